/*
 * Compiles and links shader stages with the external glslangValidator and turns its printed
 * reflection into a GlslangReport. validateProgram writes the stages to scratch files, runs the
 * tool on them and passes its output to readReflection, which fills in the block sizes and member
 * offsets.
 */
#include "tests/editor/rendering/GlslangReflection.h"

#include <filesystem>
#include <fstream>
#include <sstream>

#include "tests/support/ProcessRunner.h"
#include "tests/support/ScratchFolder.h"

namespace lumeditor::test {

namespace {

// One folder per test process, removed at exit.
const std::filesystem::path& scratchFolder() {
    static const emberlume::test::ScratchFolder folder;
    return folder.path();
}

// Lines such as "u_Pivot: offset 16, type 8b52, ..." and "ub_Global: offset -1, type
// ffffffff, size 184, ...".
void readReflection(const std::string& output, GlslangReport& report) {
    std::istringstream lines(output);
    std::string line;
    enum class Section { other, uniforms, blocks } section = Section::other;
    while (std::getline(lines, line)) {
        if (line == "Uniform reflection:") {
            section = Section::uniforms;
            continue;
        }
        if (line == "Uniform block reflection:") {
            section = Section::blocks;
            continue;
        }
        auto colon = line.find(": offset ");
        if (line.empty() || colon == std::string::npos) {
            // A blank line ends the current section; other lines without an offset are skipped and
            // leave it open.
            section = line.empty() ? Section::other : section;
            continue;
        }
        std::string name = line.substr(0, colon);
        if (section == Section::uniforms) {
            // The separator is 9 characters long and std::stoi stops at the comma, so "u_Pivot:
            // offset 16, type" yields 16.
            report.memberOffsets[name] = std::stoi(line.substr(colon + 9));
        } else if (section == Section::blocks) {
            auto size = line.find(", size ");
            if (size != std::string::npos) {
                report.blockSizes[name] = std::stoi(line.substr(size + 7));
            }
        }
    }
}

}

GlslangReport validateProgram(const std::vector<ShaderStageSource>& stages) {
    // Counts on across calls, so later programs do not overwrite earlier files.
    static int counter = 0;
    std::vector<std::string> arguments{"glslangValidator", "-l", "-q"};
    for (const auto& stage : stages) {
        auto path = scratchFolder() / ("program" + std::to_string(counter++) + "." + stage.extension);
        // The temporary stream closes at the end of this statement, so the source is on disk
        // before the tool starts.
        std::ofstream(path) << stage.source;
        arguments.push_back(path.string());
    }
    auto result = emberlume::test::runProcess(arguments);
    GlslangReport report;
    report.linked = result.exitCode == 0;
    report.log = result.output;
    readReflection(result.output, report);
    return report;
}

}
