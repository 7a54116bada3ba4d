#pragma once

#include <map>
#include <string>
#include <vector>

namespace lumeditor::test {

// One shader stage for glslangValidator; the file extension tells it the stage.
struct ShaderStageSource {
    std::string extension; // "vert", "geom" or "frag"
    std::string source;
};

// What glslangValidator reports for a set of stages compiled and linked together: whether
// it succeeded, its log, and its reflection of uniform blocks (size by block name) and
// block members (offset by member name, arrays of structures as "array.member").
struct GlslangReport {
    bool linked = false;
    std::string log;
    std::map<std::string, int> blockSizes;
    std::map<std::string, int> memberOffsets;
};

// Runs glslangValidator (package glslang-tools) with an argument vector on the stages,
// linked as one program, with its reflection query switched on.
GlslangReport validateProgram(const std::vector<ShaderStageSource>& stages);

}
