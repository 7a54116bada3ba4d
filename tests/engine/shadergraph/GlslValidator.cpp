/*
 * Wraps material code into a complete fragment shader and checks shader sources with the external
 * glslangValidator program. A batch is written to scratch files and checked in a single process,
 * whose exit status and log become the result. When a batch of several fails, each source is
 * checked again alone, so that every result carries its own verdict and log.
 */
#include "tests/engine/shadergraph/GlslValidator.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include "tests/support/ScratchFolder.h"

// POSIX leaves it to the program to declare this variable; it passes the parent's environment to
// the child.
extern char** environ;

namespace emberlume::test {

namespace {

// One scratch folder per process, removed at exit.
const std::filesystem::path& scratchFolder() {
    static const ScratchFolder folder;
    return folder.path();
}

std::string readFile(const std::filesystem::path& path) {
    // A file that cannot be opened yields an empty string, not an error.
    std::ifstream in(path);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Runs the program with the arguments, stdout and stderr going to the log file; returns
// its exit status, or -1 when it could not be started or did not exit normally.
int run(const std::vector<std::string>& arguments, const std::filesystem::path& logPath) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, logPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    // Must come after the open above: stderr becomes a copy of the redirected stdout, and both
    // write to the log through one file offset without overwriting each other.
    posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
    std::vector<char*> argv;
    for (const auto& argument : arguments) {
        // The spawn call wants non-const pointers. They point into the caller's strings, which
        // outlive the call.
        argv.push_back(const_cast<char*>(argument.c_str()));
    }
    argv.push_back(nullptr);
    pid_t pid = 0;
    // Searches PATH for the program and returns the error number directly instead of setting
    // errno.
    int error = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (error != 0) {
        return -1;
    }
    int status = 0;
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) {
        return -1;
    }
    // An exit status lies in 0..255, so it cannot be confused with the -1 used for failures.
    return WEXITSTATUS(status);
}

const char* const commonFunctions = R"(
vec4 toLinearColor(vec4 c) {
    return vec4(pow(c.rgb, vec3(2.2)), c.a);
}

float noiseRandom(float x) {
    return fract(sin(x) * 43758.5453123);
}

float noise1d(float x) {
    return mix(noiseRandom(floor(x)), noiseRandom(floor(x) + 1.0), fract(x));
}

float noise2d(vec2 v) {
    return noise1d(v.x + 57.0 * v.y);
}

float linearDepth(float depth, float zNear, float zFar) {
    return 2.0 * zNear * zFar / (zNear + zFar - (2.0 * depth - 1.0) * (zFar - zNear));
}

float softParticleFade(sampler2D depthTexture, vec3 fragCoord, float cameraNear, float cameraFar, vec2 screenSize,
                       float transitionSize) {
    float fragmentDepth = linearDepth(fragCoord.z, cameraNear, cameraFar);
    float sceneDepth = linearDepth(texture(depthTexture, fragCoord.xy / screenSize).r, cameraNear, cameraFar);
    return smoothstep(0.0, transitionSize, clamp(sceneDepth - fragmentDepth, 0.0, 1.0));
}

float distanceFade(float fragDepth, float cameraNear, float cameraFar, float transitionSize) {
    return smoothstep(0.0, transitionSize, linearDepth(fragDepth, cameraNear, cameraFar) - cameraNear);
}
)";

}

GlslCheck compileFragmentShader(const std::string& source) {
    return compileFragmentShaders({source}).front();
}

std::vector<GlslCheck> compileFragmentShaders(const std::vector<std::string>& sources) {
    if (sources.empty()) {
        return {};
    }
    static int counter = 0;
    const std::filesystem::path& folder = scratchFolder();
    // The counter gives each call its own names, such as material0.log and material0-1.frag, so
    // the nested calls below do not overwrite the files of the batch. The .frag ending tells the
    // validator the shader stage.
    const std::string stem = "material" + std::to_string(counter++);
    const auto logPath = folder / (stem + ".log");
    std::vector<std::string> arguments{"glslangValidator"};
    for (std::size_t i = 0; i < sources.size(); ++i) {
        const auto sourcePath = folder / (stem + "-" + std::to_string(i) + ".frag");
        std::ofstream out(sourcePath);
        out << sources[i];
        if (!out) {
            return std::vector<GlslCheck>(sources.size(), GlslCheck{false, "cannot write " + sourcePath.string()});
        }
        arguments.push_back(sourcePath.string());
    }
    const int status = run(arguments, logPath);
    // One exit status covers the whole batch and cannot tell which source failed. Three sources
    // with one bad one take 1 + 3 runs; a batch of one skips this branch, which ends the
    // recursion.
    if (status != 0 && sources.size() > 1) {
        std::vector<GlslCheck> checks;
        for (const std::string& source : sources) {
            checks.push_back(compileFragmentShader(source));
        }
        return checks;
    }
    GlslCheck check{status == 0, readFile(logPath)};
    if (status < 0) {
        check.log = "glslangValidator could not be run (package glslang-tools)\n" + check.log;
    }
    // Reached with a single source or a batch that passed as a whole, so one result fits all.
    return std::vector<GlslCheck>(sources.size(), check);
}

std::string materialFragmentShader(const std::string& parameterCode, const std::string& mainCode) {
    // These inputs have the names and types of the outputs in GlslEvaluator's vertex shader, which
    // lets the two link; a change on one side needs the same change on the other.
    std::string source = R"(#version 330 core
in vec3 v_WorldPosition;
in vec3 v_WorldNormal;
in vec2 v_TextureCoord;
in vec4 v_Color;
in vec3 v_Velocity;
in float v_Life;
flat in int v_Id;

layout(location = 0) out vec4 out_Color;

uniform mat4 u_ViewMatrix;
uniform vec4 u_Viewport;
uniform vec4 u_CameraRange;
uniform float u_EffectTime;
uniform float u_EmitterTime;

layout(std140) uniform ub_MaterialParameters {
)";
    // GLSL does not allow a uniform block without members, so a material without parameters gets a
    // placeholder.
    source += parameterCode.empty() ? "int lumt_dummy_;\n" : parameterCode;
    source += "};\n\nuniform sampler2D u_DepthTexture;\n";
    for (int i = 0; i < 8; ++i) {
        source += "uniform sampler2D u_Texture" + std::to_string(i) + ";\n";
    }
    source += "\nconst int c_ValueBufferSize = 100;\n";
    source += commonFunctions;
    source += R"(
void main() {
    out_Color = vec4(0.0);
    vec3 out_Emission = vec3(0.0);
    float out_Roughness = 0.5;
    float out_Metallic = 0.0;
)";
    // Placed after the defaults, so the material code may assign any of the outputs or leave them
    // alone.
    source += mainCode;
    // Emission, roughness and metallic all feed the final colour: with the default 0.5 and 0.0, an
    // emission of 0.2 adds 0.1.
    source += "\n    out_Color.rgb += out_Emission * (out_Roughness + out_Metallic);\n}\n";
    return source;
}

}
