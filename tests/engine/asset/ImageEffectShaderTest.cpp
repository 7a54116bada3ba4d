/*
 * Puts the code of each catalogue type into a complete fragment shader and has the external
 * program glslangValidator compile it, so that program must be available where the tests run. Each
 * shader passes through a file in the temporary directory, and the exit code decides the result. A
 * deliberately broken body shows that the check can fail.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "engine/asset/ImageEffectSettings.h"
#include "engine/common/StringUtil.h"
#include "tests/support/ProcessRunner.h"

using emberlume::ImageEffectSettings;

namespace {

// The image-effect pass as the renderer wraps a type's code: the uniform blocks in their
// std140 layout, the samplers, PI and the utility functions, with the code as the body of
// main.
const char* const passTemplate = R"(#version 330 core

layout(std140) uniform ub_Global {
    mat4 u_ProjectionMatrix;
    mat4 u_ViewMatrix;
    vec4 u_Viewport;
    vec4 u_CameraPosition;
    vec4 u_CameraRange;
    float u_Time;
    int u_Effect3d;
};

layout(std140) uniform ub_PostProcessParameters {
    vec4 u_ParameterFloat[256];
    ivec4 u_ParameterInt[64];
};

in vec2 v_TextureCoord;
layout(location = 0) out vec4 out_Color;

uniform sampler2D s_Texture0;
uniform sampler2D s_Texture1;

const float PI = 3.14159265;

float normpdf(float x, float sigma) {
    return 0.39894 * exp(-0.5 * x * x / (sigma * sigma)) / sigma;
}

float normpdf3(vec3 v, float sigma) {
    return 0.39894 * exp(-0.5 * dot(v, v) / (sigma * sigma)) / sigma;
}

vec4 toLinearColor(vec4 c) {
    return vec4(pow(c.rgb, vec3(2.2)), c.a);
}

vec3 rgb2hsv(vec3 c) {
    vec4 K = vec4(0.0, -1.0 / 3.0, 2.0 / 3.0, -1.0);
    vec4 p = mix(vec4(c.bg, K.wz), vec4(c.gb, K.xy), step(c.b, c.g));
    vec4 q = mix(vec4(p.xyw, c.r), vec4(c.r, p.yzx), step(p.x, c.r));
    float d = q.x - min(q.w, q.y);
    float e = 1.0e-10;
    return vec3(abs(q.z + (q.w - q.y) / (6.0 * d + e)), d / (q.x + e), q.x);
}

vec3 rgb2hsl(vec3 c) {
    vec4 K = vec4(0.0, -1.0 / 3.0, 2.0 / 3.0, -1.0);
    vec4 p = mix(vec4(c.bg, K.wz), vec4(c.gb, K.xy), step(c.b, c.g));
    vec4 q = mix(vec4(p.xyw, c.r), vec4(c.r, p.yzx), step(p.x, c.r));
    float d = q.x - min(q.w, q.y);
    float h = abs((q.w - q.y) / (6.0 * d + 1.0e-10) + q.z);
    float l = q.x - d * 0.5;
    float s = d / (1.0 - abs(2.0 * l - 1.0) + 1.0e-10);
    return vec3(h, s, l);
}

vec3 hsv2rgb(vec3 c) {
    return c.z * mix(vec3(1.0), clamp(abs(fract(c.x + vec3(1.0, 2.0 / 3.0, 1.0 / 3.0)) * 6.0 - 3.0) - 1.0, 0.0, 1.0), c.y);
}

vec3 hsl2rgb(vec3 c) {
    vec3 rgb = clamp(vec3(abs(6.0 * c.x - 3.0) - 1.0, 2.0 - abs(6.0 * c.x - 2.0), 2.0 - abs(6.0 * c.x - 4.0)), 0.0, 1.0);
    return (rgb - 0.5) * (1.0 - abs(2.0 * c.z - 1.0)) * c.y + c.z;
}

void analyzeColors(ivec2 lower, ivec2 upper, out vec3 mean, out float variance) {
    vec3 sum = vec3(0.0);
    vec3 squares = vec3(0.0);
    float count = 0.0;
    for (int j = lower.y; j < upper.y; ++j) {
        for (int i = lower.x; i < upper.x; ++i) {
            vec3 c = texture(s_Texture0, v_TextureCoord + vec2(float(i), float(j)) / u_Viewport.zw).rgb;
            sum += c;
            squares += c * c;
            count += 1.0;
        }
    }
    count = max(count, 1.0);
    mean = sum / count;
    variance = length(abs(squares / count - mean * mean));
}

void main() {
{main}
}
)";

// The name becomes part of the file name, so it must be valid there. The .frag ending tells
// glslangValidator which shader stage to compile.
emberlume::test::ProcessResult validate(const std::string& name, const std::string& code) {
    std::string path = ::testing::TempDir() + "emberlume_" + name + ".frag";
    {
        // The inner block closes the stream before the validator starts; otherwise the end of the
        // shader could still sit in the buffer.
        std::ofstream file(path, std::ios::binary | std::ios::trunc);
        // The replacement comes before the text it replaces: code goes in where {main} stands.
        file << emberlume::replaceString(passTemplate, code, "{main}");
    }
    auto result = emberlume::test::runProcess({"glslangValidator", path});
    // The result already holds the exit code and the output, so the file is no longer needed.
    std::remove(path.c_str());
    return result;
}

}

// Loads the collection itself, so it does not rely on another suite having run first.
TEST(ImageEffectShader, EveryCatalogueBodyCompilesInsideThePass) {
    ImageEffectSettings::loadEffectCollection();
    const auto& types = ImageEffectSettings::effectCollection.effectTypes();
    // Keeps the loop from passing without having checked anything if the collection were empty.
    ASSERT_EQ(types.size(), 19u);
    for (const auto& type : types) {
        SCOPED_TRACE(type.name);
        auto result = validate(type.name, type.code);
        // Prints the validator's messages on failure; together with the traced type name they
        // point to the faulty line.
        EXPECT_EQ(result.exitCode, 0) << result.output;
    }
}

// Guards the test above, which would prove nothing if the validator accepted every input.
TEST(ImageEffectShader, TheValidatorRejectsABrokenBody) {
    auto result = validate("broken", "out_Color = undefinedColor;\n");
    EXPECT_NE(result.exitCode, 0) << result.output;
    // A non-zero exit code could also come from some other failure, so the output must name the
    // undeclared identifier to show that the shader was really compiled.
    EXPECT_NE(result.output.find("undefinedColor"), std::string::npos) << result.output;
}
