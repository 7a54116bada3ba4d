/*
 * Runs material, tone-mapping and final-pass shaders on the GPU and compares the floating-point
 * pixels they write with the same formulas worked out on the CPU in double precision. Each test
 * builds a shader, uploads its input textures and uniform blocks, draws one screen quad through
 * the fixture and checks the pixels that come back. Block names and samplers are matched by
 * position: the place of a name in the shader's list is the binding point or texture slot the test
 * fills. All draws of a test share one small target, so its pixels have to be read back before the
 * next draw.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "editor/graphics/Shader.h"
#include "editor/rendering/MeshFactory.h"
#include "editor/rendering/PipelineUniformBlocks.h"
#include "editor/rendering/ShaderSources.h"
#include "tests/support/GlTestContext.h"

using emberlume::test::GlTestContext;
using lumeditor::graphics::BufferType;
using lumeditor::graphics::DataType;
using lumeditor::graphics::DrawCommand;
using lumeditor::graphics::FrameBufferAttachment;
using lumeditor::graphics::PixelFormat;
using lumeditor::graphics::Shader;
using lumeditor::graphics::TextureDataFormat;
using namespace lumeditor::rendering;

namespace {

// Also the texel count of the scene and image rows sampled in the post-process tests. With both at
// 4, pixel i samples at (i + 0.5) / 4, the centre of texel i, so each pixel can be compared with
// one input texel.
constexpr std::uint32_t width = 4;

std::string filled(const std::string& source) {
    return ShaderSources::generateShaderCode(source, "", "");
}

// Feeds a material fragment stage with fixed varyings across a screen quad: a surface at the
// origin facing +Z, white particle colour, the given life.
std::string materialTestVertexSource(float life) {
    // The life is pasted in as source text. std::to_string writes six decimals, so 0.5 becomes
    // 0.500000, a valid GLSL float literal, but a different life needs a newly compiled shader.
    // Position and normal are the same at every vertex, so only the texture coordinate and clip
    // position vary across the quad, the coordinate running from 0 to 1 as the position runs from
    // -1 to 1.
    return R"(#version 330 core
layout(location = 0) in vec4 in_Position;
out vec3 v_WorldPosition;
out vec3 v_WorldNormal;
out vec2 v_TextureCoord;
out vec4 v_Color;
out vec3 v_Velocity;
out vec4 v_CurrClipPosition;
out vec4 v_PrevClipPosition;
out float v_Life;
flat out int v_Id;
void main() {
    v_WorldPosition = vec3(0.0);
    v_WorldNormal = vec3(0.0, 0.0, 1.0);
    v_TextureCoord = (in_Position.xy + vec2(1.0)) * 0.5;
    v_Color = vec4(1.0);
    v_Velocity = vec3(0.0);
    v_CurrClipPosition = vec4(in_Position.xy, 0.0, 1.0);
    v_PrevClipPosition = v_CurrClipPosition;
    v_Life = )" + std::to_string(life) +
           R"(;
    v_Id = 0;
    gl_Position = v_CurrClipPosition;
}
)";
}

// False for infinities as well as NaN, in any of the four components.
bool finite(const glm::vec4& v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z) && std::isfinite(v.w);
}

// The assertion returns from this helper only, not from the calling test, so the caller's loop
// goes on to the remaining pixels and rows. The tolerance is absolute, applied to each component.
void expectColorNear(const glm::vec4& actual, const glm::dvec4& expected, double tolerance = 1e-4) {
    ASSERT_TRUE(finite(actual)) << actual.x << ", " << actual.y << ", " << actual.z << ", " << actual.w;
    for (int i = 0; i < 4; ++i) {
        EXPECT_NEAR(actual[i], expected[i], tolerance) << "component " << i;
    }
}

// Draws a screen quad into a 4 x 1 floating-point target and reads it back.
class ShaderOutput : public ::testing::Test {
protected:
    // Runs before each test, when the context member already exists. The target texture has to be
    // created before the frame buffer that takes it as its colour attachment.
    void SetUp() override {
        quad = createScreenQuadMesh(device());
        target = floatTexture(std::vector<glm::vec4>(width, glm::vec4(0.0f)), width, 1);
        FrameBufferAttachment color(FrameBufferAttachment::Buffer::color0, FrameBufferAttachment::Target::texture,
                                    target);
        frameBuffer = device().createFrameBuffer(&color, 1);
    }

    lumeditor::graphics::GraphicsDeviceGL3& device() { return *gl.device; }

    // Only the pointer is handed on, so `texels` must hold w * h entries, with the first row at
    // the bottom of the texture. 32-bit float storage keeps inputs such as 4.0 unclamped and free
    // of 8-bit rounding, which the tight tolerances depend on.
    std::uint32_t floatTexture(const std::vector<glm::vec4>& texels, std::uint32_t w, std::uint32_t h) {
        return device().create2dTexture(TextureDataFormat::rgba32f, w, h, DataType::float32, PixelFormat::rgba, false,
                                        texels.data());
    }

    // Uploads the object's raw bytes, so Block has to be a plain struct whose memory layout
    // matches the uniform block declared in the shader.
    template <typename Block>
    void bindBlock(const Block& block, std::uint32_t bindingPoint) {
        bindBytes(&block, sizeof(Block), bindingPoint);
    }

    void bindBytes(const void* data, std::size_t size, std::uint32_t bindingPoint) {
        // The buffer has the size uniformBufferSize gives for the data, which must not be smaller
        // than `size`, or the copy below would overrun it. Bytes after the data stay zero.
        std::vector<unsigned char> image(uniformBufferSize(static_cast<std::uint32_t>(size)), 0);
        std::memcpy(image.data(), data, size);
        auto size32 = static_cast<std::uint32_t>(image.size());
        std::uint32_t buffer = device().createBuffer(BufferType::uniform, size32, image.data());
        device().bindBuffer(buffer, bindingPoint, 0, size32);
    }

    // Textures go into slots by their index, so callers list them in the order of the sampler
    // names given to the shader. The target is not cleared first: the quad covers all of it, so
    // nothing of an earlier draw remains.
    std::vector<glm::vec4> draw(Shader& shader, const std::vector<std::uint32_t>& textures) {
        DrawCommand command(quad->geometry());
        command.frameBuffer = frameBuffer;
        command.shader = shader.deviceHandle();
        for (std::size_t i = 0; i < textures.size(); ++i) {
            command.textures[i] = textures[i];
        }
        command.textureCount = static_cast<std::uint32_t>(textures.size());
        // With blending on, the stored colour would depend on the target's earlier content and the
        // output alpha. Off, the target receives exactly what the fragment stage returns,
        // including colours with alpha 0.
        command.renderState.blend = 0;
        command.renderState.depthTest = 0;
        device().setViewport(0, 0, width, 1);
        device().draw(command);
        std::vector<glm::vec4> pixels(width);
        device().downloadTextureData(target, DataType::float32, PixelFormat::rgba, pixels.data());
        return pixels;
    }

    // Declared first so that it is destroyed last: the quad below is released while the context
    // still exists.
    GlTestContext gl;
    std::unique_ptr<Mesh> quad;
    std::uint32_t target = 0;
    std::uint32_t frameBuffer = 0;
};

// Premultiplied scene texels: transparent, opaque, half transparent, over-bright.
const std::vector<glm::vec4> sceneTexels{
    {0.0f, 0.0f, 0.0f, 0.0f}, {0.5f, 0.25f, 1.0f, 1.0f}, {0.1f, 0.2f, 0.3f, 0.5f}, {2.0f, 4.0f, 0.0f, 1.0f}};

// Undoes premultiplication: (0.1, 0.2, 0.3, 0.5) becomes (0.2, 0.4, 0.6). Alpha 0 gives black
// instead of 0 / 0, the value expected of the shaders too.
glm::dvec3 straight(const glm::dvec4& c) {
    return c.a > 0.0 ? glm::dvec3(c) / c.a : glm::dvec3(0.0);
}


// The expected value blends the premultiplied scene with the bloom colour, alpha included, then
// divides by alpha and maps each channel with 1 - exp(-c * exposure). At exposure 1 without bloom,
// the red 0.5 of the opaque texel becomes 1 - exp(-0.5), about 0.393.
TEST_F(ShaderOutput, ToneMappingReturnsStraightAlphaWithoutNaN) {
    Shader shader(device(), filled(ShaderSources::passthroughVertexShaderSource),
                  filled(ShaderSources::toneMappingFragmentShaderSource), "", "",
                  {"", "", "", "", "ub_PostProcessParameters"}, {"s_HdrTexture", "s_BloomTexture"});
    std::uint32_t scene = floatTexture(sceneTexels, width, 1);
    const glm::dvec4 bloomColor(0.3, 0.6, 0.9, 1.0);
    // One colour throughout, so the result does not depend on where the bloom texture is sampled.
    std::uint32_t bloom = floatTexture(std::vector<glm::vec4>(width, glm::vec4(bloomColor)), width, 1);
    struct Row {
        std::string name;
        int hdr;
        double exposure, bloomIntensity, effectiveExposure;
    };
    // `effectiveExposure` is the exposure the shader should end up using, written out by hand so
    // that the lower limit is tested against a literal, not against a copy of the clamp.
    const std::vector<Row> rows{
        {"exposure 1 without bloom", 1, 1.0, 0.0, 1.0},
        {"exposure 2.5", 1, 2.5, 0.0, 2.5},
        {"exposure below 0.01 acts as 0.01", 1, 0.001, 0.0, 0.01},
        {"full bloom reads the bloom texture alone", 1, 1.0, 1.0, 1.0},
        {"bloom intensity clamped to 1", 1, 1.0, 3.0, 1.0},
        {"without HDR the colour is only un-premultiplied", 0, 1.0, 0.0, 1.0},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        PostProcessParametersUniformBlock parameters;
        parameters.parameterInt[0] = glm::ivec4(row.hdr);
        parameters.parameterFloat[0].x = static_cast<float>(row.exposure);
        parameters.parameterFloat[1].x = static_cast<float>(row.bloomIntensity);
        bindBlock(parameters, 4);
        auto pixels = draw(shader, {scene, bloom});
        for (std::uint32_t i = 0; i < width; ++i) {
            SCOPED_TRACE("pixel " + std::to_string(i));
            glm::dvec4 col(sceneTexels[i]);
            // Exposure and bloom play no part here, and values above 1 must come through
            // unclamped: the texel (2, 4, 0, 1) is expected back unchanged.
            if (row.hdr == 0) {
                expectColorNear(pixels[i], glm::dvec4(straight(col), col.a));
                continue;
            }
            // Mirrors the upper limit on the intensity. At 3.0 the weight becomes 1, the scene
            // drops out and the result equals that of the full bloom row; unclamped, the scene
            // would get a weight of -2.
            double b = std::min(row.bloomIntensity, 1.0);
            col = col * (1.0 - b) + bloomColor * b;
            glm::dvec3 mapped = glm::dvec3(1.0) - glm::exp(-straight(col) * row.effectiveExposure);
            expectColorNear(pixels[i], glm::dvec4(mapped, col.a));
        }
    }
}

// The expected value is the "over" operator on straight-alpha colours in linear light, followed by
// gamma encoding. For the third texel on the half transparent grey, alpha is 0.5 * 0.5 + 0.5 =
// 0.75 and red is (0.218 * 0.25 + 0.2 * 0.5) / 0.75, about 0.206, which encodes to about 0.49.
TEST_F(ShaderOutput, FinalPassComposesOverTheBackgroundWithoutNaN) {
    Shader shader(device(), filled(ShaderSources::passthroughVertexShaderSource),
                  filled(ShaderSources::finalFragmentShaderSource), "", "", {"", "", "", "", "ub_PostProcessParameters"},
                  {"s_Texture0"});
    // Straight-alpha colours from tone mapping.
    const std::vector<glm::vec4> image{
        {0.0f, 0.0f, 0.0f, 0.0f}, {0.5f, 0.25f, 1.0f, 1.0f}, {0.2f, 0.4f, 0.6f, 0.5f}, {1.0f, 1.0f, 1.0f, 0.25f}};
    std::uint32_t texture = floatTexture(image, width, 1);
    struct Row {
        std::string name;
        int background;
        glm::dvec4 color;
    };
    const std::vector<Row> rows{
        {"background off", 0, {0.3, 0.3, 0.3, 1.0}},
        {"opaque red background", 1, {1.0, 0.0, 0.0, 1.0}},
        {"half transparent grey background", 1, {0.5, 0.5, 0.5, 0.5}},
        {"fully transparent background", 1, {0.2, 0.9, 0.4, 0.0}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        PostProcessParametersUniformBlock parameters;
        parameters.parameterInt[0] = glm::ivec4(row.background);
        // The same slot whose x holds the exposure in the tone-mapping test carries the background
        // colour here, since both passes read their parameters from one general block.
        parameters.parameterFloat[0] = glm::vec4(row.color);
        bindBlock(parameters, 4);
        auto pixels = draw(shader, {texture});
        for (std::uint32_t i = 0; i < width; ++i) {
            SCOPED_TRACE("pixel " + std::to_string(i));
            glm::dvec4 col(image[i]);
            glm::dvec4 out = col;
            if (row.background != 0) {
                // The background colour is given gamma-encoded while the image is linear, so it is
                // decoded before the two are mixed.
                glm::dvec3 g = glm::pow(glm::dvec3(row.color), glm::dvec3(2.2));
                double alpha = row.color.a * (1.0 - col.a) + col.a;
                // Alpha is 0 only where a transparent texel meets the fully transparent
                // background; black is expected there, as dividing would give NaN.
                glm::dvec3 rgb = alpha > 0.0 ? (g * row.color.a * (1.0 - col.a) + glm::dvec3(col) * col.a) / alpha
                                             : glm::dvec3(0.0);
                out = glm::dvec4(rgb, alpha);
            }
            // Only the colour is gamma-encoded; alpha stays linear. With the background off, the
            // image is encoded without any mixing.
            expectColorNear(pixels[i], glm::dvec4(glm::pow(glm::dvec3(out), glm::dvec3(1.0 / 2.2)), out.a));
            // Compared exactly, not within the tolerance: over an opaque background even a
            // slightly lower alpha would count as transparency in the final image.
            if (row.background != 0 && row.color.a == 1.0) {
                EXPECT_EQ(pixels[i].a, 1.0f);
            }
        }
    }
}

namespace {

// One light set-up and its expected effect on a surface at the origin facing +Z.
struct LightRow {
    std::string name;
    LightSourceUniform light;
    float roughness;
    // Added to the ambient term; the reflectance of a white dielectric lit head-on.
    double direct;
};

// The direction is the way the light travels, so (0, 0, -1) strikes the +Z surface head-on and (0,
// 0, 1) reaches it from behind.
LightSourceUniform directional(glm::vec3 direction) {
    LightSourceUniform light;
    light.type = 0;
    light.direction = glm::vec4(direction, 0.0f);
    light.intensity = 1.0f;
    return light;
}

// Both kinds point down -Z, towards the test surface. `spotAngle` matters for type 2, the spot
// rows; the point rows pass 0.
LightSourceUniform positioned(int type, glm::vec3 position, float spotAngle) {
    LightSourceUniform light;
    light.type = type;
    light.position = glm::vec4(position, 1.0f);
    light.direction = glm::vec4(0.0f, 0.0f, -1.0f, 0.0f);
    light.intensity = 1.0f;
    light.range = 10.0f;
    light.attenuation = 0.0f;
    light.spotAngle = spotAngle;
    return light;
}

// Cook-Torrance for N = V = L on a white dielectric: F = 0.04, G = 1.
double headOnLitReflectance(double roughness) {
    // With the half vector on the normal, the GGX distribution a2 / (pi * a2^2) shortens to 1 /
    // (pi * a2). Roughness 0 would make it 0 / 0, and the expected highlight is then 0, leaving
    // the diffuse part 0.96 / pi. Roughness 0.5 gives a2 = 0.0625, a distribution of about 5.09
    // and a total of about 0.357.
    double a2 = std::pow(roughness, 4.0);
    double ndf = a2 == 0.0 ? 0.0 : 1.0 / (M_PI * a2);
    return 0.96 / M_PI + ndf * 0.04 / 4.0001;
}

}

// Both lit materials must give the ambient term plus the single light's share, with the unused
// slots adding neither light nor NaN. The head-on directional row at roughness 0.5, for example,
// expects about 0.218 + 0.357 = 0.574.
TEST_F(ShaderOutput, LitMaterialsSkipEmptyLightSlots) {
    std::uint32_t white = floatTexture(std::vector<glm::vec4>(4, glm::vec4(1.0f)), 2, 2);
    GlobalUniformBlock global;
    // On the +Z axis, so the view direction from the origin equals the surface normal, as
    // headOnLitReflectance assumes.
    global.cameraPosition = glm::vec4(0.0f, 0.0f, 2.0f, 0.0f);
    global.viewport = glm::vec4(0.0f, 0.0f, width, 1.0f);
    global.cameraRange = glm::vec4(0.01f, 100.0f, 0.0f, 0.0f);
    bindBlock(global, 0);
    bindBlock(ParticleTypeUniformBlock(), 1);
    // The ambient light of 0.5 set further down, decoded from gamma to linear: about 0.218.
    const double ambient = std::pow(0.5, 2.2);
    // A point at distance 1 of a light of range 10: (1 - (1 / 10)^4)^2.
    const double rangeFade = std::pow(1.0 - 1e-4, 2.0);

    // The rows with a direct share of 0 cover light from behind, a light at distance 0, whose
    // direction has no length to normalise, and a cone with no opening. Each must leave the plain
    // ambient colour.
    const std::vector<LightRow> rows{
        {"eight empty slots", LightSourceUniform(), 0.5f, 0.0},
        {"directional light along the view", directional({0, 0, -1}), 0.5f, headOnLitReflectance(0.5)},
        {"directional light from behind", directional({0, 0, 1}), 0.5f, 0.0},
        {"roughness 0 under a head-on light", directional({0, 0, -1}), 0.0f, headOnLitReflectance(0.0)},
        {"point light in the surface", positioned(1, {0, 0, 0}, 0.0f), 0.5f, 0.0},
        {"point light one unit in front", positioned(1, {0, 0, 1}, 0.0f), 0.5f, headOnLitReflectance(0.5) * rangeFade},
        {"spot light on its axis", positioned(2, {0, 0, 1}, float(M_PI / 2)), 0.5f,
         headOnLitReflectance(0.5) * rangeFade * (1.0 - 0.0001)},
        {"spot light with a zero angle", positioned(2, {0, 0, 1}, 0.0f), 0.5f, 0.0},
    };
    for (const auto& text : {ShaderSources::litMaterialShaderSource, ShaderSources::spriteLitMaterialShaderSource}) {
        Shader shader(device(), materialTestVertexSource(0.0f), filled(text), "", "",
                      {"ub_Global", "ub_ParticleType", "ub_LightSources", "ub_MaterialParameters"},
                      {"u_DepthTexture", "u_MainTexture"});
        // A CPU copy of the material block, sized by the shader itself and filled by uniform name.
        // It is kept across the rows, so only the roughness has to be rewritten before each
        // upload. One row, one column and one frame make the sheet the whole white texture.
        std::vector<unsigned char> parameters(shader.uniformBlockSize("ub_MaterialParameters"), 0);
        shader.setUniformInt("u_SpriteSheetRowNumber", 1, parameters.data());
        shader.setUniformInt("u_SpriteSheetColumnNumber", 1, parameters.data());
        shader.setUniformInt("u_SpriteAnimationNumFrames", 1, parameters.data());
        shader.setUniformFloat("u_SpriteAnimationDuration", 1.0f, parameters.data());
        for (const auto& row : rows) {
            SCOPED_TRACE(row.name);
            shader.setUniformFloat("u_Roughness", row.roughness, parameters.data());
            bindBytes(parameters.data(), parameters.size(), 3);
            // Built anew for each row, so the other slots keep their default state and no light
            // carries over from the row before.
            LightSourcesUniformBlock lights;
            lights.ambientLight = glm::vec4(0.5f, 0.5f, 0.5f, 0.0f);
            lights.lightSources[3] = row.light; // a light between empty slots
            bindBlock(lights, 2);
            auto pixels = draw(shader, {white, white});
            double expected = ambient + row.direct;
            // One pixel is enough, because position, normal and texture colour are the same across
            // the quad.
            expectColorNear(pixels[1], glm::dvec4(expected, expected, expected, 1.0), 2e-4);
        }
    }
}

TEST_F(ShaderOutput, SpriteSheetFramesAndZeroDivisors) {
    // An 8 x 8 texture whose texels hold their own centre's coordinate, read back through the
    // multiply blend with a white particle: the output is where the sheet was sampled.
    std::vector<glm::vec4> coordinates;
    // x runs fastest, matching the row-by-row order of the upload: texel (x, y) is entry y * 8 +
    // x.
    for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 8; ++x) {
            coordinates.emplace_back((x + 0.5f) / 8.0f, (y + 0.5f) / 8.0f, 0.0f, 1.0f);
        }
    }
    std::uint32_t sheet = floatTexture(coordinates, 8, 8);
    bindBlock(GlobalUniformBlock(), 0);
    bindBlock(ParticleTypeUniformBlock(), 1);
    struct Row {
        std::string name;
        float life;
        int rows, columns, frames, origin;
        float duration;
        bool loop;
        glm::vec2 corner; // of the cell sampled; the cell is 1/rows by 1/columns
    };
    // Frames advance along x first, in cells 1/rows wide and 1/columns high. At life 0.5 of 8
    // frames, frame 4 is column 0 of the second line, corner (0, 0.5). At the end the index 8 is
    // held at 7, corner (0.75, 0.5), unless looping takes it back to 0. Looping at 0.6 gives 4.8,
    // cut down to frame 4. Origin 3 mirrors both axes, so frame 0 lands where frame 7 was.
    const std::vector<Row> rows{
        {"first frame", 0.0f, 4, 2, 8, 0, 1.0f, false, {0.0f, 0.0f}},
        {"halfway shows frame 4", 0.5f, 4, 2, 8, 0, 1.0f, false, {0.0f, 0.5f}},
        {"end stays on the last frame", 1.0f, 4, 2, 8, 0, 1.0f, false, {0.75f, 0.5f}},
        {"looping wraps at the duration", 1.0f, 4, 2, 8, 0, 1.0f, true, {0.0f, 0.0f}},
        {"looping at 0.6", 0.6f, 4, 2, 8, 0, 1.0f, true, {0.0f, 0.5f}},
        {"origin top right", 0.0f, 4, 2, 8, 3, 1.0f, false, {0.75f, 0.5f}},
        {"zero sheet and duration show the whole texture", 0.5f, 0, 0, 0, 0, 0.0f, false, {0.0f, 0.0f}},
        {"zero duration with a looping sheet", 0.5f, 4, 2, 8, 0, 0.0f, true, {0.0f, 0.0f}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // Compiled inside the loop because the row's life is part of the vertex source.
        Shader shader(device(), materialTestVertexSource(row.life),
                      filled(ShaderSources::spriteUnlitMaterialShaderSource), "", "",
                      {"ub_Global", "ub_ParticleType", "", "ub_MaterialParameters"}, {"u_DepthTexture", "u_MainTexture"});
        std::vector<unsigned char> parameters(shader.uniformBlockSize("ub_MaterialParameters"), 0);
        shader.setUniformInt("u_SpriteSheetRowNumber", row.rows, parameters.data());
        shader.setUniformInt("u_SpriteSheetColumnNumber", row.columns, parameters.data());
        shader.setUniformInt("u_SpriteAnimationNumFrames", row.frames, parameters.data());
        shader.setUniformInt("u_SpriteSheetOrigin", row.origin, parameters.data());
        shader.setUniformFloat("u_SpriteAnimationDuration", row.duration, parameters.data());
        shader.setUniformInt("u_SpriteAnimationLoop", row.loop ? 1 : 0, parameters.data());
        bindBytes(parameters.data(), parameters.size(), 3);
        auto pixels = draw(shader, {sheet, sheet});
        // A row or column count of 0 is expected to act as 1, which makes the cell the whole
        // texture.
        glm::vec2 cell(1.0f / std::max(row.rows, 1), 1.0f / std::max(row.columns, 1));
        for (std::uint32_t i = 0; i < width; ++i) {
            SCOPED_TRACE("pixel " + std::to_string(i));
            glm::vec2 uv((i + 0.5f) / width, 0.5f);
            glm::vec2 sampled = row.corner + cell * uv;
            // Snaps to the centre of the texel hit, as nearest sampling does. For pixel 1 of the
            // halfway row, uv is (0.375, 0.5) and the sample point (0.09375, 0.75); that is texel
            // (0, 6), which stores (0.0625, 0.8125). Neighbouring texels differ by 0.125, so a
            // wrong cell or a filtered sample falls far outside the tolerance.
            glm::vec2 texelCentre = (glm::floor(sampled * 8.0f) + 0.5f) / 8.0f;
            expectColorNear(pixels[i], glm::dvec4(texelCentre.x, texelCentre.y, 0.0, 1.0), 1e-5);
        }
    }
}

}
