#pragma once

#include <string>

#include <glm/glm.hpp>

namespace emberlume::test {

// Runs a fragment shader on Mesa's software rasteriser (OSMesa, Debian package
// libosmesa6-dev, loaded at run time) for one pixel and reads back its colour output as
// 32-bit floats. Every sampler reads a 64 x 64 texture whose texel holds its own centre's
// texture coordinate in red and green, so sampling positions can be read back.
class GlslEvaluator {
public:
    // The process-wide evaluator; the OpenGL context stays current on the calling thread.
    static GlslEvaluator& instance();

    // Empty when the context is ready, else why it is not.
    const std::string& failure() const { return problem; }

    // The first colour output of the shader; throws std::runtime_error with the compiler's
    // or linker's log when the shader does not build.
    glm::dvec4 evaluate(const std::string& fragmentSource);

    static constexpr int coordinateTextureSize = 64;

private:
    GlslEvaluator();
    void createTarget();

    std::string problem;
    unsigned int program = 0;
};

}
