/*
 * Builds a one-colour unlit material, shows it through a MaterialRenderer in an OpenGL context and
 * checks the picture by sampling pixels. The graph is compiled into a BuildResult, which goes to
 * the renderer together with its asset; each mesh mode is then rendered, read back, saved as a PNG
 * and compared at three points. The closing step gives the same renderer broken shader code, so it
 * depends on a valid material having been set before.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "editor/graphics/GraphicsDeviceException.h"
#include "editor/rendering/GraphicsResourceCollection.h"
#include "editor/rendering/MaterialRenderer.h"
#include "engine/asset/MaterialAsset.h"
#include "shadergraph/ShaderLanguageFixture.h"
#include "support/GlTestContext.h"
#include "support/PngFile.h"

namespace {

using emberlume::ShaderGraph;
using lumeditor::rendering::MaterialRenderer;

constexpr std::uint32_t size = 64;

// Output of the final pass for a linear value: gamma 1 / 2.2, in bytes.
int gammaByte(double linear) {
    // A linear 0.5 becomes 0.5^(1/2.2) = 0.7297, times 255 is 186.08, so 186.
    return static_cast<int>(std::lround(std::pow(linear, 1.0 / 2.2) * 255.0));
}

glm::ivec4 pixel(const std::vector<std::uint8_t>& pixels, int x, int y) {
    // Rows are packed without padding at four bytes per pixel: (32, 32) starts at (32 * 64 + 32) *
    // 4 = 8320. Row 0 is the bottom of the picture, so a y near size is the top.
    std::size_t i = (static_cast<std::size_t>(y) * size + static_cast<std::size_t>(x)) * 4;
    return glm::ivec4(pixels[i], pixels[i + 1], pixels[i + 2], pixels[i + 3]);
}

void expectNear(const glm::ivec4& actual, const glm::ivec4& expected, int tolerance) {
    for (int c = 0; c < 4; ++c) {
        EXPECT_NEAR(actual[c], expected[c], tolerance) << "component " << c;
    }
}

// An unlit material whose colour is a parameter node holding `colour`.
emberlume::MaterialAsset colourMaterial(const glm::dvec4& colour, emberlume::BlendMode blendMode) {
    ShaderGraph graph;
    // The returned id is dropped, so the literal ids used further on depend on the order of the
    // addNode calls.
    graph.addNode("shader_node_output");
    emberlume::id_t node = graph.addNode("shader_node_color");
    graph.nodeParameterNode(node, true);
    graph.nodeParameter(node, 0, emberlume::VariantParameter::Value::ColorValue(colour));
    graph.linkNodes(node, 0, 0, 0);
    emberlume::MaterialAsset asset;
    asset.material() = emberlume::MaterialResource("Preview", blendMode, emberlume::LightingMode::unlit, graph);
    return asset;
}

TEST(MaterialRendererGl, DrawsTheMaterialOnItsBackgroundAndGround) {
    emberlume::test::loadCompiledLanguage();
    // Locals are destroyed in reverse order: the renderer goes first, then the resources, and the
    // context with its device last. Keep this order, as the renderer is constructed from both.
    emberlume::test::GlTestContext gl;
    lumeditor::rendering::GraphicsResourceCollection resources;
    MaterialRenderer renderer(*gl.device, resources, size, size);

    // Nothing to show before a material is set.
    EXPECT_EQ(renderer.render(), lumeditor::graphics::invalidHandle);

    auto asset = colourMaterial(glm::dvec4(1.0, 0.0, 0.0, 1.0), emberlume::BlendMode::off);
    ShaderGraph::BuildResult build;
    asset.material().shaderGraph().build(build, emberlume::id_t(0));
    renderer.set(asset, build);

    struct Row {
        const char* name;
        MaterialRenderer::MeshMode mode;
    };
    const Row rows[] = {{"sprite", MaterialRenderer::MeshMode::sprite}, {"sphere", MaterialRenderer::MeshMode::sphere}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        renderer.meshMode(row.mode);
        EXPECT_EQ(renderer.meshMode(), row.mode);
        std::uint32_t texture = renderer.render();
        // An invalid handle ends the test here, because the readback below needs a texture.
        ASSERT_NE(texture, lumeditor::graphics::invalidHandle);
        std::vector<std::uint8_t> pixels(size * size * 4);
        gl.device->downloadTextureData(texture, lumeditor::graphics::DataType::uint8,
                                       lumeditor::graphics::PixelFormat::rgba, pixels.data());
        emberlume::test::writeRgbaPng(std::string("material-preview-") + row.name + ".png", size, size, pixels);
        // The material (the parameter node's red) in the middle of the frame.
        expectNear(pixel(pixels, size / 2, size / 2), {255, 0, 0, 255}, 1);
        // The light-blue background at the top, the grey ground close to the camera at the bottom.
        expectNear(pixel(pixels, 2, size - 2), {gammaByte(0.56), gammaByte(0.74), gammaByte(0.86), 255}, 2);
        expectNear(pixel(pixels, size / 2, 1), {gammaByte(0.5), gammaByte(0.5), gammaByte(0.5), 255}, 2);
    }

    // A shader that does not compile leaves the previous preview in place.
    ShaderGraph::BuildResult broken = build;
    broken.mainCode = "this is not GLSL;";
    EXPECT_THROW(renderer.set(asset, broken), lumeditor::graphics::GraphicsDeviceException);
    EXPECT_NE(renderer.render(), lumeditor::graphics::invalidHandle);
}

}
