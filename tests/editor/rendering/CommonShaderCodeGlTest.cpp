/*
 * Checks the GLSL functions in ShaderSources::commonShaderSource by running them on a real OpenGL
 * context and comparing the results with hand-worked or CPU-computed numbers. The tests turn their
 * rows into GLSL statements, and CommonCode joins those into one fragment shader, draws it over a
 * row of pixels and reads the floats back. Pixel i belongs to statement i, so results must be
 * matched to rows by index. The lighting tests take their expected values from a double-precision
 * copy of the reflectance formula.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "editor/graphics/Shader.h"
#include "editor/rendering/MeshFactory.h"
#include "editor/rendering/ShaderSources.h"
#include "tests/support/GlTestContext.h"

using emberlume::test::GlTestContext;
using namespace lumeditor::graphics;
using namespace lumeditor::rendering;

namespace {

// Evaluates GLSL expressions that use the common shader code on the real context: each
// expression becomes the colour of a one-pixel floating-point target.
class CommonCode {
public:
    // The quad is built on gl's device, so gl must already exist here; this relies on gl being
    // declared before quad.
    CommonCode() : quad(createScreenQuadMesh(*gl.device)) {}

    // Pixel i of a row of pixels evaluates expression i, so one program serves them all.
    std::vector<glm::dvec4> evaluate(const std::vector<std::string>& expressions) {
        // The count serves as texture width, viewport width and result size, and the three must
        // agree for pixel i to line up with expression i.
        auto count = static_cast<std::uint32_t>(expressions.size());
        // A 32-bit float target keeps values outside 0 to 1, such as an angle of -90 or a
        // highlight near 50900, which a normalised format would clamp.
        std::uint32_t target = gl.device->create2dTexture(TextureDataFormat::rgba32f, count, 1, DataType::float32,
                                                          PixelFormat::rgba, false, nullptr);
        FrameBufferAttachment color(FrameBufferAttachment::Buffer::color0, FrameBufferAttachment::Target::texture,
                                    target);
        std::uint32_t frameBuffer = gl.device->createFrameBuffer(&color, 1);
        // GLSL wants the #version line first, so the common code is placed after it and ahead of
        // main. Pixel centres lie at 0.5, 1.5 and so on, hence truncating gl_FragCoord.x yields 0,
        // 1 and so on.
        std::string fragment = "#version 330 core\n" + ShaderSources::commonShaderSource +
                               "\nout vec4 out_Color;\nvoid main() {\n    int i = int(gl_FragCoord.x);\n"
                               "    out_Color = vec4(0.0);\n";
        // The braces give an expression its own scope, so several of them can declare a local of
        // the same name, as the point light rows do with l.
        for (std::uint32_t i = 0; i < count; ++i) {
            fragment += "    if (i == " + std::to_string(i) + ") {\n        " + expressions[i] + "\n    }\n";
        }
        fragment += "}\n";
        Shader shader(*gl.device, "#version 330 core\nlayout(location = 0) in vec4 p;\nvoid main() { gl_Position = "
                                  "vec4(p.xy, 0.0, 1.0); }\n",
                      fragment, "", "");
        DrawCommand command(quad->geometry());
        command.frameBuffer = frameBuffer;
        command.shader = shader.deviceHandle();
        // Blending would mix the output with what the target held and scale it by alpha, while the
        // tests compare raw components, alpha included.
        command.renderState.blend = 0;
        command.renderState.depthTest = 0;
        gl.device->setViewport(0, 0, static_cast<int>(count), 1);
        gl.device->draw(command);
        // The download writes count tightly packed float vec4s, which the return statement widens
        // to double for the comparisons.
        std::vector<glm::vec4> result(count);
        gl.device->downloadTextureData(target, DataType::float32, PixelFormat::rgba, result.data());
        return {result.begin(), result.end()};
    }

    // Wraps an argument list of vec4 as an assignment to the output.
    static std::string colour(const std::string& arguments) { return "out_Color = vec4(" + arguments + ");"; }

private:
    // Declared before quad on purpose: members are destroyed in reverse order, so the mesh is
    // released while its context still exists.
    GlTestContext gl;
    std::unique_ptr<Mesh> quad;
};

// The range factor at d = 1 for a range of 2: (1 / 2)^4 = 0.0625, and (1 - 0.0625)^2 = 0.87890625.
const double pointFactorHalfRange = std::pow(1.0 - 0.0625, 2.0);

}

// Evaluates the whole table in one draw and compares four components per row. Expressions that
// yield fewer than four values are padded with constants, so the padding is checked as well.
TEST(CommonShaderCode, FunctionsComputeTheirFormulas) {
    struct Row {
        std::string name;
        std::string expression; // a vec4 constructor argument list
        glm::dvec4 expected;
    };
    // Some expected values traced: 0.5^2.2 = 0.21764 for toLinearColor. Life 0.6 of 8 frames is
    // 4.8, so frame 4, which in a 4 x 2 sheet is column 0 of the second row, offset (0, 0.5). The
    // fade at 0.1 of 0.5 has t = 0.2 and 3t^2 - 2t^3 = 0.104. The motion vector divides by w
    // first: (0.5, 1, 0.25) - (0, 1, 0.5) = (0.5, 0, -0.25). Rows with zero vectors, zero sheet
    // sizes or unknown modes pin the fallback results.
    const std::vector<Row> rows{
        {"toLinearColor", "toLinearColor(vec4(0.5, 0.5, 0.5, 0.3))", {0.217637640824, 0.217637640824, 0.217637640824, 0.3}},
        {"rotate2d turns positive angles clockwise", "rotate2d(vec2(1.0, 0.0), vec2(0.0), 90.0), 0.0, 0.0",
         {0.0, -1.0, 0.0, 0.0}},
        {"rotate2d about a pivot", "rotate2d(vec2(2.0, 1.0), vec2(1.0, 1.0), 180.0), 0.0, 0.0", {0.0, 1.0, 0.0, 0.0}},
        {"rotate3d: the first angle turns about Z", "rotate3d(vec3(1.0, 0.0, 0.0), vec3(0.0), vec3(90.0, 0.0, 0.0)), 0.0",
         {0.0, 1.0, 0.0, 0.0}},
        {"rotate3d: the second angle turns about Y", "rotate3d(vec3(0.0, 0.0, 1.0), vec3(0.0), vec3(0.0, 90.0, 0.0)), 0.0",
         {1.0, 0.0, 0.0, 0.0}},
        {"rotate3d: the third angle turns about X", "rotate3d(vec3(0.0, 1.0, 0.0), vec3(0.0), vec3(0.0, 0.0, 90.0)), 0.0",
         {0.0, 0.0, 1.0, 0.0}},
        {"rotate3d about a pivot", "rotate3d(vec3(2.0, 1.0, 0.0), vec3(1.0, 1.0, 0.0), vec3(180.0, 0.0, 0.0)), 0.0",
         {0.0, 1.0, 0.0, 0.0}},
        {"orientedAngle clockwise", "orientedAngle(vec2(0.0, 1.0), vec2(1.0, 0.0)), 0.0, 0.0, 0.0", {90.0, 0, 0, 0}},
        {"orientedAngle counter-clockwise", "orientedAngle(vec2(0.0, 1.0), vec2(-1.0, 0.0)), 0.0, 0.0, 0.0",
         {-90.0, 0, 0, 0}},
        {"lookAt maps -Z to the direction", "lookAt(vec3(1.0, 0.0, 0.0)) * vec3(0.0, 0.0, -1.0), 0.0", {1, 0, 0, 0}},
        {"lookAt straight up keeps a basis", "lookAt(vec3(0.0, 2.0, 0.0)) * vec3(0.0, 0.0, -1.0), 0.0", {0, 1, 0, 0}},
        {"sprite sheet frame 4 of 4 x 2 at life 0.6 looping",
         "spriteSheetAnimation(vec2(0.0), 0.6, 0, 0, 8, 4, 2, 1.0, true), 0.0, 0.0", {0.0, 0.5, 0, 0}},
        {"sprite sheet origin bottom right", "spriteSheetAnimation(vec2(0.0), 0.0, 1, 0, 8, 4, 2, 1.0, false), 0.0, 0.0",
         {0.75, 0.0, 0, 0}},
        {"sprite sheet unknown origin", "spriteSheetAnimation(vec2(0.3, 0.7), 0.5, 9, 0, 8, 4, 2, 1.0, false), 0.0, 0.0",
         {0.3, 0.7, 0, 0}},
        {"sprite sheet zero rows and columns", "spriteSheetAnimation(vec2(0.5), 0.5, 0, 0, 0, 0, 0, 0.0, true), 0.0, 0.0",
         {0.5, 0.5, 0, 0}},
        {"blend multiply", "blend(vec4(0.8, 0.5, 0.2, 0.5), vec4(0.5, 0.5, 0.5, 0.5), 0)", {0.4, 0.25, 0.1, 0.25}},
        {"blend add saturates", "blend(vec4(0.8, 0.8, 0.8, 1.0), vec4(0.5, 0.5, 0.5, 0.5), 1)", {1, 1, 1, 0.5}},
        {"blend subtract", "blend(vec4(0.8, 0.2, 0.5, 1.0), vec4(0.5, 0.5, 0.5, 1.0), 2)", {0.3, 0.0, 0.0, 1.0}},
        {"blend difference", "blend(vec4(0.2, 0.8, 0.5, 1.0), vec4(0.5, 0.5, 0.5, 0.5), 3)", {0.3, 0.3, 0.0, 0.5}},
        {"blend screen", "blend(vec4(0.5, 0.5, 0.5, 1.0), vec4(0.5, 0.5, 0.5, 1.0), 4)", {0.75, 0.75, 0.75, 1.0}},
        {"blend overlay", "blend(vec4(0.25, 0.75, 0.5, 1.0), vec4(0.5, 0.5, 0.5, 1.0), 5)", {0.25, 0.75, 0.5, 1.0}},
        {"blend lighten", "blend(vec4(0.2, 0.8, 0.5, 1.0), vec4(0.5, 0.5, 0.5, 1.0), 6)", {0.5, 0.8, 0.5, 1.0}},
        {"blend darken", "blend(vec4(0.2, 0.8, 0.5, 1.0), vec4(0.5, 0.5, 0.5, 1.0), 7)", {0.2, 0.5, 0.5, 1.0}},
        {"blend colour only keeps alpha", "blend(vec4(0.2, 0.8, 0.5, 0.5), vec4(0.1, 0.2, 0.3, 0.5), 8)",
         {0.1, 0.2, 0.3, 0.25}},
        {"blend unknown mode", "blend(vec4(0.2, 0.8, 0.5, 0.5), vec4(0.1, 0.2, 0.3, 0.5), 12)", {0.2, 0.8, 0.5, 0.5}},
        {"lookAt of no direction keeps the orientation", "lookAt(vec3(0.0)) * vec3(0.0, 0.0, -1.0), 0.0",
         {0, 0, -1, 0}},
        {"lookAt of no direction keeps x", "lookAt(vec3(0.0)) * vec3(1.0, 0.0, 0.0), 0.0", {1, 0, 0, 0}},
        {"normalizeOrZero of a zero vector", "normalizeOrZero(vec3(0.0)), 1.0", {0, 0, 0, 1}},
        {"normalizeOrZero of a vector", "normalizeOrZero(vec3(0.0, 3.0, 4.0)), 1.0", {0, 0.6, 0.8, 1}},
        {"fadeIn without transition: a hard step", "fadeIn(0.0, 0.05), fadeIn(0.0, 0.0), fadeIn(0.0, -1.0), 0.0",
         {1, 0, 0, 0}},
        {"fadeIn with a transition", "fadeIn(0.5, 0.1), fadeIn(0.5, 0.5), 0.0, 0.0", {0.104, 1, 0, 0}},
        {"distanceFade without transition shows everything beyond the near plane",
         "distanceFade(0.5, 0.1, 10.0, 0.0), 0.0, 0.0, 0.0", {1, 0, 0, 0}},
        {"linearDepth at the planes", "linearDepth(0.0, 0.1, 10.0), linearDepth(1.0, 0.1, 10.0), 0.0, 0.0",
         {0.1, 10.0, 0, 0}},
        {"distanceFade at the near plane", "distanceFade(0.0, 0.1, 10.0, 0.5), 0.0, 0.0, 0.0", {0, 0, 0, 0}},
        {"calculateMotionVector", "calculateMotionVector(vec4(1.0, 2.0, 0.5, 2.0), vec4(0.0, 1.0, 0.5, 1.0), 0.7)",
         {0.5, 0.0, -0.25, 0.7}},
        {"noise2d stays in range", "step(-1.0, noise2d(vec2(3.7, -1.2))), step(noise2d(vec2(3.7, -1.2)), 1.0), 0.0, 0.0",
         {1, 1, 0, 0}},
    };
    std::vector<std::string> expressions;
    for (const auto& row : rows) {
        expressions.push_back(CommonCode::colour(row.expression));
    }
    // The temporary CommonCode and its context are gone after this statement; the results are
    // plain CPU values and outlive it.
    auto results = CommonCode().evaluate(expressions);
    for (std::size_t r = 0; r < rows.size(); ++r) {
        SCOPED_TRACE(rows[r].name);
        for (int i = 0; i < 4; ++i) {
            // The absolute tolerance leaves room for single-precision shader arithmetic and for
            // the rounded expected values; the row name and component index identify a failure.
            EXPECT_NEAR(results[r][i], rows[r].expected[i], 2e-4) << "component " << i;
        }
    }
}

TEST(CommonShaderCode, PointLightFallsOffWithinItsRange) {
    // A white dielectric lit head-on from distance d by a point light of range 2, attenuation 0;
    // the lit colour is the head-on reflectance times the range factor (1 - (d / 2)^4)^2.
    struct Row {
        std::string name;
        double distance;
        double factor;
    };
    const std::vector<Row> rows{
        {"at half the range", 1.0, pointFactorHalfRange},
        {"at the range", 2.0, 0.0},
        {"beyond the range", 3.0, 0.0},
    };
    // These entries are complete statements rather than argument lists, because pointLighting
    // returns its result through its last parameter, so they bypass CommonCode::colour.
    std::vector<std::string> expressions;
    for (const auto& row : rows) {
        // The light sits on the +Z axis straight above the shaded origin, whose normal is also +Z.
        // std::to_string writes six decimals, so 1.0 becomes 1.000000, a valid GLSL float literal.
        std::string light = "LightSource(vec4(0.0, 0.0, " + std::to_string(row.distance) +
                            ", 1.0), vec4(0.0), vec4(1.0), 1.0, 2.0, 0.0, 0.0, 1.0, 1)";
        expressions.push_back("vec3 l = vec3(0.0); pointLighting(" + light +
                              ", vec3(0.0), vec3(0.0, 0.0, 1.0), vec3(0.0, 0.0, 1.0), vec3(1.0), 0.5, 0.0, l); "
                              "out_Color = vec4(l, 0.0);");
    }
    auto results = CommonCode().evaluate(expressions);
    // Diffuse part 0.96 / pi = 0.3056, plus the specular peak for roughness 0.5, where roughness^4
    // = 0.0625: 5.093 * 0.04 / 4.0001 = 0.0509. The sum is about 0.3565, so the row at half the
    // range expects about 0.3133.
    const double headOn = 0.96 / M_PI + 1.0 / (M_PI * 0.0625) * 0.04 / 4.0001;
    for (std::size_t r = 0; r < rows.size(); ++r) {
        SCOPED_TRACE(rows[r].name);
        EXPECT_NEAR(results[r].x, headOn * rows[r].factor, 2e-4);
    }
    // Two of the three rows expect 0, so this bound, independent of the formula above, makes sure
    // that light does arrive inside the range.
    EXPECT_GT(results[0].x, 0.1);
}

namespace {

// The GGX normal distribution as written: a2 = roughness^4, d = (N . H)^2 (a2 - 1) + 1,
// a2 / (pi d^2).
double distributionGgx(double nDotH, double roughness) {
    // Worked out in double, so the reference avoids the shader's rounding. With N . H = 1, d
    // shrinks to a2 and the result is 1 / (pi a2), or 5.093 at roughness 0.5. Roughness 0 at that
    // point would give 0 / 0, so callers must pass a positive roughness there.
    double a2 = std::pow(roughness, 4.0);
    double d = nDotH * nDotH * (a2 - 1.0) + 1.0;
    return a2 / (M_PI * d * d);
}

// Cook-Torrance reflectance of a white dielectric lit and seen along the normal, with light of
// radiance 1: H = N, the Fresnel term is F0 = 0.04 and the geometry term is 1.
double headOnReflectance(double roughness) {
    // The 0.0001 added to the denominator 4 (N . V)(N . L) belongs to the formula being matched,
    // so it has to stay in step with the shader.
    double specular = distributionGgx(1.0, roughness) * 0.04 / (4.0 + 0.0001);
    // The diffuse share is what Fresnel leaves over, 1 - 0.04 = 0.96, spread over pi.
    return 0.96 / M_PI + specular;
}

}

TEST(CommonShaderCode, SharpHighlightsKeepTheirFullPeak) {
    // Smooth surfaces concentrate the highlight: the peak grows as 1 / (pi roughness^4), far
    // above 10^3 below a roughness of about 0.116, and nothing may cap it there.
    struct Row {
        std::string name;
        double roughness;
        double nDotH;
    };
    // The rows beside the peak check the shape as well as the height: at roughness 0.05 the
    // distribution drops from about 50900 at N . H = 1 to about 2 at 0.9995.
    const std::vector<Row> rows{
        {"roughness 0.05 at the peak", 0.05, 1.0},
        {"roughness 0.05 just beside the peak", 0.05, 0.9995},
        {"roughness 0.1 at the peak", 0.1, 1.0},
        {"roughness 0.1 beside the peak", 0.1, 0.999},
        {"roughness 0.1 away from the peak", 0.1, 0.99},
        {"roughness 0.5 at the peak", 0.5, 1.0},
    };
    std::vector<std::string> expressions;
    for (const auto& row : rows) {
        // Builds a unit half vector in the XZ plane whose Z component is N . H, since the normal
        // is +Z. For 0.9995 the X component is 0.031619.
        std::string h = "vec3(" + std::to_string(std::sqrt(1.0 - row.nDotH * row.nDotH)) + ", 0.0, " +
                        std::to_string(row.nDotH) + ")";
        std::string r = std::to_string(row.roughness);
        // Red carries the distribution for the tilted half vector. Green carries the full lighting
        // with the directions all along the normal, so it depends on roughness alone and repeats
        // for rows that share one.
        expressions.push_back("out_Color = vec4(distributionGGX(vec3(0.0, 0.0, 1.0), " + h + ", " + r +
                              "), lighting(vec3(0.0, 0.0, 1.0), vec3(0.0, 0.0, 1.0), vec3(0.0, 0.0, 1.0), vec3(1.0), "
                              "vec3(1.0), " + r + ", 0.0).x, 0.0, 0.0);");
    }
    auto results = CommonCode().evaluate(expressions);
    for (std::size_t r = 0; r < rows.size(); ++r) {
        SCOPED_TRACE(rows[r].name);
        double expected = distributionGgx(rows[r].nDotH, rows[r].roughness);
        // Single precision loses about a percent in 1 - (1 - a2) at the smallest roughness; a cap
        // would miss by far more (a factor of 50 at roughness 0.05).
        EXPECT_NEAR(results[r].x, expected, expected * 1e-2);
        // A relative tolerance is needed because the values span from about 0.36 at roughness 0.5
        // to about 510 at 0.05.
        double highlight = headOnReflectance(rows[r].roughness);
        EXPECT_NEAR(results[r].y, highlight, highlight * 1e-2);
    }
}

TEST(CommonShaderCode, PerfectMirrorHasNoDistributionInsteadOfNaN) {
    // Roughness 0 where N meets H is 0 / 0; elsewhere the distribution of a mirror is 0.
    auto results = CommonCode().evaluate(
        {"out_Color = vec4(distributionGGX(vec3(0.0, 0.0, 1.0), vec3(0.0, 0.0, 1.0), 0.0), "
         "distributionGGX(vec3(0.0, 0.0, 1.0), normalize(vec3(0.1, 0.0, 1.0)), 0.0), "
         "lighting(vec3(0.0, 0.0, 1.0), vec3(0.0, 0.0, 1.0), vec3(0.0, 0.0, 1.0), vec3(1.0), vec3(1.0), 0.0, 0.0).x, "
         "0.0);"});
    // NaN compares unequal to everything, itself included, so these exact comparisons also fail if
    // the division by zero leaks through.
    EXPECT_EQ(results[0].x, 0.0);
    EXPECT_EQ(results[0].y, 0.0);
    // With the distribution at 0 the specular part vanishes and the diffuse 0.96 / pi, about
    // 0.3056, remains.
    EXPECT_NEAR(results[0].z, 0.96 / M_PI, 2e-4);
}
