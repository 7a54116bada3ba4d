#pragma once

#include <string>
#include <vector>

namespace emberlume::test {

struct GlslCheck {
    bool compiled = false;
    std::string log;
};

// Compiles one fragment shader with glslangValidator (Debian package glslang-tools), run
// with an argument vector, never through a shell. A validator that cannot be started
// counts as a failed compile with the reason in the log.
GlslCheck compileFragmentShader(const std::string& source);

// The same for many shaders, one result each in their order. They are compiled together in
// one run of the validator, whose start (building its built-in symbol tables) takes most of a
// run; should any of them fail, each is compiled alone again, so that every result and log is
// the shader's own.
std::vector<GlslCheck> compileFragmentShaders(const std::vector<std::string>& sources);

// A GLSL 3.30 fragment shader around generated material code, declaring what the
// renderer's material templates provide: varyings, uniforms, samplers, the value buffer
// size, the output variables and the common functions that node snippets call.
std::string materialFragmentShader(const std::string& parameterCode, const std::string& mainCode);

}
