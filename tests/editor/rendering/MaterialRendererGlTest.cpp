/*
 * Renders small shader-graph materials through MaterialRenderer into a square GL target and checks
 * single pixels of what comes back. Helpers make the graph and its asset; a test then builds the
 * graph's shader code, passes both to set, picks a mesh, calls render and downloads the texture
 * whose handle it returns. The shader language is loaded before a graph is made, and the renderer
 * is created last because it is built from the device and the resource collection. Within a test
 * these objects live on between previews, so later steps depend on what earlier ones left behind.
 */
#include <gtest/gtest.h>
#include <spdlog/sinks/ringbuffer_sink.h>
#include <spdlog/spdlog.h>

#include <cmath>
#include <string>
#include <vector>

#include "editor/graphics/GraphicsDeviceException.h"
#include "editor/graphics/Shader.h"
#include "editor/rendering/GraphicsResourceCollection.h"
#include "editor/rendering/MaterialRenderer.h"
#include "editor/rendering/TextureFactory.h"
#include "engine/asset/MaterialAsset.h"
#include "tests/support/ShaderLanguageFixture.h"
#include "tests/editor/rendering/PixelExpectations.h"
#include "tests/editor/rendering/SolidImage.h"
#include "tests/support/GlTestContext.h"
#include "tests/support/PngFile.h"

namespace {

using emberlume::ShaderGraph;
using emberlume::test::expectNear;
using emberlume::test::solidImage;
using lumeditor::rendering::MaterialRenderer;

// Side of the target in pixels, shared by the renderer and the download buffers of 64 * 64 * 4 =
// 16384 bytes. The tests also sample at fixed distances from the middle, such as 5 or 15 pixels,
// and those do not scale when this changes.
constexpr std::uint32_t size = 64;

// Output of the final pass for a linear value: gamma 1 / 2.2, in bytes.
int gammaByte(double linear) {
    // Rounds to the nearest byte instead of truncating: 0.5 gives 0.7297 * 255 = 186.08, so 186.
    // The ends stay put, 0 at 0 and 1 at 255. Alpha must not go through here, as it takes no
    // gamma.
    return static_cast<int>(std::lround(std::pow(linear, 1.0 / 2.2) * 255.0));
}

// Reads one RGBA pixel from tightly packed rows. Row 0 is the bottom of the picture, so a larger y
// lies higher up. For x = 32, y = 1 the offset is (1 * 64 + 32) * 4 = 384. Nothing is
// range-checked: x and y must lie in 0 to 63.
glm::ivec4 pixel(const std::vector<std::uint8_t>& pixels, int x, int y) {
    std::size_t i = (static_cast<std::size_t>(y) * size + static_cast<std::size_t>(x)) * 4;
    return glm::ivec4(pixels[i], pixels[i + 1], pixels[i + 2], pixels[i + 3]);
}

// An unlit material whose colour is a parameter node holding `colour`.
emberlume::MaterialAsset colourMaterial(const glm::dvec4& colour, emberlume::BlendMode blendMode,
                                        emberlume::LightingMode lighting = emberlume::LightingMode::unlit) {
    ShaderGraph graph;
    // The output node has to be added first, because the link below and the build calls in the
    // tests refer to it by the literal id 0.
    graph.addNode("shader_node_output");
    emberlume::id_t node = graph.addNode("shader_node_color");
    graph.nodeParameterNode(node, true);
    graph.nodeParameter(node, 0, emberlume::VariantParameter::Value::ColorValue(colour));
    graph.linkNodes(node, 0, 0, 0);
    emberlume::MaterialAsset asset;
    asset.material() = emberlume::MaterialResource("Preview", blendMode, lighting, graph);
    return asset;
}

TEST(MaterialRendererGl, DrawsTheMaterialOnItsBackgroundAndGround) {
    emberlume::test::loadCompiledLanguage();
    // Locals are destroyed in reverse order, so the renderer and then the collection go while this
    // context still exists. Keep the declarations in this order.
    emberlume::test::GlTestContext gl;
    lumeditor::rendering::GraphicsResourceCollection resources;
    MaterialRenderer renderer(*gl.device, resources, size, size);

    // Nothing to show before a material is set.
    EXPECT_EQ(renderer.render(), lumeditor::graphics::invalidHandle);

    auto asset = colourMaterial(glm::dvec4(1.0, 0.0, 0.0, 1.0), emberlume::BlendMode::off);
    ShaderGraph::BuildResult build;
    // Generates the shader code starting from node 0, the output node.
    asset.material().shaderGraph().build(build, emberlume::id_t(0));
    renderer.set(asset, build);

    struct Row {
        const char* name;
        MaterialRenderer::MeshMode mode;
    };
    const Row rows[] = {{"sprite", MaterialRenderer::MeshMode::sprite}, {"sphere", MaterialRenderer::MeshMode::sphere}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // The mesh changes without another call to set, so the material and its shader must carry
        // over from one row to the next.
        renderer.meshMode(row.mode);
        EXPECT_EQ(renderer.meshMode(), row.mode);
        std::uint32_t texture = renderer.render();
        // An assertion rather than an expectation: without a valid handle there is no texture to
        // download, so the test ends here.
        ASSERT_NE(texture, lumeditor::graphics::invalidHandle);
        std::vector<std::uint8_t> pixels(size * size * 4);
        gl.device->downloadTextureData(texture, lumeditor::graphics::DataType::uint8,
                                       lumeditor::graphics::PixelFormat::rgba, pixels.data());
        // Written before the pixels are compared, so a failing row leaves its picture too.
        emberlume::test::writeRgbaPng(std::string("material-preview-") + row.name + ".png", size, size, pixels);
        // The material (the parameter node's red) in the middle of the frame.
        expectNear(pixel(pixels, size / 2, size / 2), {255, 0, 0, 255}, 1);
        // The light-blue background at the top, the grey ground close to the camera at the bottom.
        expectNear(pixel(pixels, 2, size - 2), {gammaByte(0.56), gammaByte(0.74), gammaByte(0.86), 255}, 2);
        expectNear(pixel(pixels, size / 2, 1), {gammaByte(0.5), gammaByte(0.5), gammaByte(0.5), 255}, 2);
    }

    // A shader that does not compile leaves the previous preview in place.
    ShaderGraph::BuildResult broken = build;
    // The rest of the working build is kept, so the bad main code alone makes the compilation
    // fail.
    broken.mainCode = "this is not GLSL;";
    EXPECT_THROW(renderer.set(asset, broken), lumeditor::graphics::GraphicsDeviceException);
    // This shows that a preview is still rendered after the failed set; its pixels are not
    // compared.
    EXPECT_NE(renderer.render(), lumeditor::graphics::invalidHandle);
}

// Takes one material through the whole path from graph to pixels and returns the bytes in the
// layout that pixel() expects. The renderer keeps the material and mesh mode afterwards, so a
// later render call without set shows this material again.
std::vector<std::uint8_t> renderPreview(emberlume::test::GlTestContext& gl, MaterialRenderer& renderer,
                                        const emberlume::MaterialAsset& asset, MaterialRenderer::MeshMode mode,
                                        const std::string& name) {
    ShaderGraph::BuildResult build;
    asset.material().shaderGraph().build(build, emberlume::id_t(0));
    renderer.set(asset, build);
    renderer.meshMode(mode);
    std::uint32_t texture = renderer.render();
    std::vector<std::uint8_t> pixels(size * size * 4);
    gl.device->downloadTextureData(texture, lumeditor::graphics::DataType::uint8,
                                   lumeditor::graphics::PixelFormat::rgba, pixels.data());
    emberlume::test::writeRgbaPng("material-preview-" + name + ".png", size, size, pixels);
    return pixels;
}

TEST(MaterialRendererGl, BlendModesComposeTheMaterialOverTheBackground) {
    // Colour (0.4, 0.2, 0, 0.5) in linear light (the colour node linearises what it holds),
    // premultiplied to (0.2, 0.1, 0, 0.5), over the light-blue background (0.56, 0.74, 0.86, 1),
    // then the gamma pass with the background switched off.
    struct Row {
        const char* name;
        emberlume::BlendMode mode;
        glm::dvec4 composed;
    };
    // With source alpha 0.5 the normal mode halves the background before adding: red is 0.2 + 0.56
    // * 0.5 = 0.48, which is byte 183 after gamma. Additive keeps the whole background, 0.76 in
    // red. Subtractive takes the source from the halved background, 0.28 - 0.2 = 0.08, and leaves
    // alpha at 0.5.
    const Row rows[] = {
        {"normal", emberlume::BlendMode::normal, {0.2 + 0.28, 0.1 + 0.37, 0.43, 1.0}},
        {"additive", emberlume::BlendMode::additive, {0.2 + 0.56, 0.1 + 0.74, 0.86, 1.0}},
        {"subtractive", emberlume::BlendMode::subtractive, {0.28 - 0.2, 0.37 - 0.1, 0.43, 0.5}},
        {"off: written as it is", emberlume::BlendMode::off, {0.2, 0.1, 0.0, 0.5}},
    };
    emberlume::test::loadCompiledLanguage();
    emberlume::test::GlTestContext gl;
    lumeditor::rendering::GraphicsResourceCollection resources;
    MaterialRenderer renderer(*gl.device, resources, size, size);
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // Encoded with the inverse curve so that linearising gives back 0.4 and 0.2; the node
        // therefore holds about 0.659 and 0.481. Alpha is passed as it is.
        const glm::dvec4 colour(std::pow(0.4, 1.0 / 2.2), std::pow(0.2, 1.0 / 2.2), 0.0, 0.5);
        auto pixels = renderPreview(gl, renderer, colourMaterial(colour, row.mode),
                                    MaterialRenderer::MeshMode::sprite, std::string("blend-") + row.name);
        // Alpha is scaled without gamma: 0.5 * 255 = 127.5 rounds to 128, whereas the colour
        // channels go through the curve.
        glm::ivec4 expected(gammaByte(row.composed.r), gammaByte(row.composed.g), gammaByte(row.composed.b),
                            static_cast<int>(std::lround(row.composed.a * 255.0)));
        // Above the middle the view passes over the ground, so the background lies behind.
        expectNear(pixel(pixels, size / 2, size / 2 + 15), expected, 3);
    }
}

TEST(MaterialRendererGl, LitMaterialsFollowTheOneLightAndUnlitOnesDoNot) {
    // The light shines along (0.4, -1, 0): from the upper left onto the sphere.
    emberlume::test::loadCompiledLanguage();
    emberlume::test::GlTestContext gl;
    lumeditor::rendering::GraphicsResourceCollection resources;
    MaterialRenderer renderer(*gl.device, resources, size, size);
    // Fills alpha with 1 as well, so the material is opaque.
    const glm::dvec4 white(1.0);
    auto lit = renderPreview(gl, renderer,
                             colourMaterial(white, emberlume::BlendMode::off, emberlume::LightingMode::lit),
                             MaterialRenderer::MeshMode::sphere, "lit-sphere");
    auto unlit = renderPreview(gl, renderer, colourMaterial(white, emberlume::BlendMode::off),
                               MaterialRenderer::MeshMode::sphere, "unlit-sphere");
    // The sphere spans about a third of the frame around its centre.
    const int c = size / 2;
    // Rows count upwards, so adding to y moves up: this is pixel (27, 37), and the other sample is
    // its mirror image through the centre at (37, 27).
    const glm::ivec4 upperLeft = pixel(lit, c - 5, c + 5);
    const glm::ivec4 lowerRight = pixel(lit, c + 5, c - 5);
    // The margin of 40 bytes demands a clear difference in shading, not one that rounding could
    // cause.
    EXPECT_GT(upperLeft.r, lowerRight.r + 40);
    EXPECT_EQ(upperLeft.a, 255);
    // Turned away from the light only the dim ambient light remains, far below white.
    EXPECT_LT(lowerRight.r, 200);
    // Compared exactly, because a linear value of 1 stays 1 under gamma and gives 255 on both
    // sides of the sphere.
    EXPECT_EQ(pixel(unlit, c - 5, c + 5), glm::ivec4(255, 255, 255, 255));
    EXPECT_EQ(pixel(unlit, c + 5, c - 5), glm::ivec4(255, 255, 255, 255));
}

// An opaque unlit material that shows the image "tex".
emberlume::MaterialAsset imageMaterial(const emberlume::ImageResource& image) {
    ShaderGraph graph;
    // Added first to get the id 0 that renderPreview passes to build.
    emberlume::id_t output = graph.addNode("shader_node_output");
    emberlume::id_t coord = graph.addNode("shader_node_vertex_texturecoord");
    emberlume::id_t texture = graph.addNode("shader_node_texture_image");
    graph.nodeParameter(texture, 0, emberlume::VariantParameter::Value::ImageResourceValue("tex"));
    graph.linkNodes(coord, texture, 0, 0);
    graph.linkNodes(texture, output, 0, 0);
    emberlume::MaterialAsset asset;
    asset.material() = emberlume::MaterialResource("Preview", emberlume::BlendMode::off,
                                                   emberlume::LightingMode::unlit, graph);
    // The key must equal the name stored in the texture node, since that name is what ties the
    // graph to the image.
    asset.images()["tex"] = image;
    return asset;
}

TEST(MaterialRendererGl, ImageTexturesFollowTheMaterialsImages) {
    emberlume::test::loadCompiledLanguage();
    emberlume::test::GlTestContext gl;
    lumeditor::rendering::GraphicsResourceCollection resources;
    MaterialRenderer renderer(*gl.device, resources, size, size);
    // Each call sets the material on the same renderer, so the order of the calls below is part of
    // the test.
    auto centre = [&](const emberlume::MaterialAsset& asset, const std::string& name) {
        auto pixels = renderPreview(gl, renderer, asset, MaterialRenderer::MeshMode::sprite, "image-" + name);
        return pixel(pixels, size / 2, size / 2);
    };
    auto red = imageMaterial(solidImage(255, 0, 0));
    EXPECT_EQ(centre(red, "red"), glm::ivec4(255, 0, 0, 255));
    // The collection keeps the image under its name with "texture-" in front. The handle is
    // remembered to tell a kept texture from a new one with equal pixels.
    const std::uint32_t redTexture = resources.deviceHandle("texture-tex");

    // Set again with the very same image: the texture stays.
    EXPECT_EQ(centre(red, "red-again"), glm::ivec4(255, 0, 0, 255));
    EXPECT_EQ(resources.deviceHandle("texture-tex"), redTexture);

    // Another renderer put other pixels under the name: the preview shows its own again.
    resources.add("texture-tex", lumeditor::rendering::createImageTexture(*gl.device, solidImage(0, 0, 255)));
    std::vector<std::uint8_t> pixels(size * size * 4);
    // The material is not set again, so render alone has to bring back the red in place of the
    // blue.
    gl.device->downloadTextureData(renderer.render(), lumeditor::graphics::DataType::uint8,
                                   lumeditor::graphics::PixelFormat::rgba, pixels.data());
    EXPECT_EQ(pixel(pixels, size / 2, size / 2), glm::ivec4(255, 0, 0, 255));

    // The same file imported again with other pixels.
    EXPECT_EQ(centre(imageMaterial(solidImage(0, 255, 0)), "green"), glm::ivec4(0, 255, 0, 255));

    // A material without the image releases its texture; the sampler then reads the default.
    auto without = imageMaterial(solidImage(0, 255, 0));
    // The graph still names "tex", so the shader keeps its sampler although the asset no longer
    // supplies an image.
    without.images().clear();
    // The default reads as opaque black, not as the green left by the previous material.
    EXPECT_EQ(centre(without, "without"), glm::ivec4(0, 0, 0, 255));
    EXPECT_FALSE(resources.contains("texture-tex"));
}

TEST(MaterialRendererGl, SetLogsOnlyTheCreatingMessageOfItsShader) {
    emberlume::test::loadCompiledLanguage();
    emberlume::test::GlTestContext gl;
    lumeditor::rendering::GraphicsResourceCollection resources;
    MaterialRenderer renderer(*gl.device, resources, size, size);
    // The default logger is global to the process, so it is kept here and put back before the
    // checks. The renderer already exists, so messages from its construction are not captured.
    auto previous = spdlog::default_logger();
    // Room for 16 messages, well above the two expected, so unwanted ones show up in the
    // comparison instead of pushing others out.
    auto sink = std::make_shared<spdlog::sinks::ringbuffer_sink_mt>(16);
    auto logger = std::make_shared<spdlog::logger>("test", sink);
    // Lets every level through, so an extra message fails the test however low its level.
    logger->set_level(spdlog::level::trace);
    // Level and text without the time, which makes the lines comparable as whole strings.
    logger->set_pattern("[%l] %v");
    spdlog::set_default_logger(logger);
    auto asset = colourMaterial(glm::dvec4(1.0), emberlume::BlendMode::normal);
    ShaderGraph::BuildResult build;
    asset.material().shaderGraph().build(build, emberlume::id_t(0));
    // Twice: the second replaces the first shader, still without an "Adding" message.
    renderer.set(asset, build);
    renderer.set(asset, build);
    spdlog::set_default_logger(previous);
    const std::string creating = "[debug] Creating graphics resource \"shader-matpreview-main\"...\n";
    // Compares the full list, so building the graph must not log anything either.
    EXPECT_EQ(sink->last_formatted(), (std::vector<std::string>{creating, creating}));
    EXPECT_TRUE(resources.containsWithType<lumeditor::graphics::Shader>("shader-matpreview-main"));
}

}
