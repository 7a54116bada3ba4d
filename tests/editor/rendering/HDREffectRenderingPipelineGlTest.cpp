/*
 * Renders small effects through HDREffectRenderingPipeline on a real graphics device and compares
 * the pixels read back with colours worked out by hand. Most checks are free functions that take a
 * PipelineTestScene, and the fixture tests at the end pass them to run(). The usual path is to
 * build an Effect, simulate it into an engine, hand scene.settings to the pipeline with
 * applyRenderSettings, render, and sample single pixels. Many checks set just the settings they
 * vary and count on the scene's defaults for the rest.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <spdlog/sinks/ringbuffer_sink.h>
#include <spdlog/spdlog.h>

#include "engine/asset/EffectAsset.h"
#include "engine/asset/ImageEffect.h"
#include "engine/effect/DirectionalLightSource.h"
#include "engine/effect/MaterialResource.h"
#include "editor/rendering/SimulationUtil.h"
#include "tests/editor/rendering/DrawableEffectFile.h"
#include "tests/editor/rendering/PipelineTestScene.h"
#include "tests/editor/rendering/SquareMesh.h"
#include "tests/support/CountingGraphicsDevice.h"

namespace {

using emberlume::AnimatedProperty;
using emberlume::Effect;
using emberlume::SingleThreadedEffectEngine;
using emberlume::test::PipelineTestScene;
using emberlume::test::addSingleParticle;
using emberlume::test::coveredPixels;
using emberlume::test::particleBlue;
using emberlume::test::particleRed;
using emberlume::test::simulatedEngine;
using emberlume::test::whiteImage;
using lumeditor::rendering::HDREffectRenderingPipeline;

// Looks at alpha alone, so the inverted empty pixel (255, 255, 255, 0) would count as transparent
// too.
bool transparent(const glm::ivec4& p) { return p.a == 0; }



// Tests the level sizes by themselves for each HDR row, then, for frames small enough to draw,
// that the rendered result lists exactly the matching textures.
void checkFrameTargetsFollowTheRenderSettings(PipelineTestScene& scene) {
    struct Row {
        const char* name;
        std::uint32_t width;
        std::uint32_t height;
        bool hdr;
        std::vector<glm::uvec2> bloom;
        // Large frames are only sized, not drawn, to keep the suite fast.
        bool draw = true;
    };
    // Each level halves the one before with integer division, so 45 rows become 22, then 11, 5 and
    // 2. The chain stops before a side reaches 0: 3 x 2 gives 1 x 1 and nothing more.
    const std::vector<Row> rows = {
        {"1280 x 720 gets eight levels", 1280, 720, true,
         {{640, 360}, {320, 180}, {160, 90}, {80, 45}, {40, 22}, {20, 11}, {10, 5}, {5, 2}},
         false},
        {"4096 x 4096: 24 is clamped to eight", 4096, 4096, true,
         {{2048, 2048}, {1024, 1024}, {512, 512}, {256, 256}, {128, 128}, {64, 64}, {32, 32}, {16, 16}},
         false},
        {"512 x 512 gets three", 512, 512, true, {{256, 256}, {128, 128}, {64, 64}}, false},
        {"256 x 100: 1.5 rounds to two", 256, 100, true, {{128, 50}, {64, 25}}},
        {"300 x 300: the minimum of two", 300, 300, true, {{150, 150}, {75, 75}}},
        {"1 x 1 stops before a level of no pixels", 1, 1, true, {}},
        {"3 x 2 keeps only whole-pixel levels", 3, 2, true, {{1, 1}}},
        {"HDR off has no bloom chain", 64, 64, false, {}},
    };
    Effect effect;
    // No particles and no simulation steps: these rows are about the targets, not about what is in
    // them.
    auto engine = simulatedEngine(effect, 0);
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        auto sizes = HDREffectRenderingPipeline::bloomLevelSizes(row.width, row.height);
        // bloomLevelSizes takes no HDR flag, so its result is not compared for the HDR-off row.
        // There the list of texture names further down shows that no bloom level exists.
        if (row.hdr) {
            EXPECT_EQ(sizes, row.bloom);
        }
        if (!row.draw) {
            continue;
        }
        scene.settings.frameWidth = row.width;
        scene.settings.frameHeight = row.height;
        scene.settings.hdrEnabled = row.hdr;
        scene.pipeline->applyRenderSettings(scene.settings);
        EXPECT_EQ(scene.pipeline->frameWidth(), row.width);
        EXPECT_EQ(scene.pipeline->frameHeight(), row.height);
        // Every frame size renders, also those too small for any bloom level.
        auto result = scene.pipeline->render(*engine);
        std::vector<std::string> names;
        for (const auto& [name, handle] : result.textures) {
            names.push_back(name);
            EXPECT_TRUE(scene.gl.device->hasTexture(handle)) << name;
        }
        // The order counts as well as the names, because other checks here take textures.front()
        // as the scene target. 256 x 100 gives scene, depth, motion, bloom-0, bloom-1 and final.
        std::vector<std::string> expected{"scene", "depth", "motion"};
        for (std::size_t i = 0; i < row.bloom.size(); ++i) {
            expected.push_back("bloom-" + std::to_string(i));
        }
        expected.push_back("final");
        EXPECT_EQ(names, expected);
        // Every entry names a texture of its own.
        std::set<std::uint32_t> handles;
        // A set drops duplicates, so two names sharing one texture would make it smaller than the
        // list.
        for (const auto& entry : result.textures) {
            handles.insert(entry.second);
        }
        EXPECT_EQ(handles.size(), result.textures.size());
    }
}

// Builds a second pipeline on the resources of the first and expects it to reuse them, then
// renders with it without ever giving it render settings.
void checkFrameSizeIsZeroUntilSettingsOrAFirstRender(PipelineTestScene& scene) {
    // The shared objects as the first pipeline registered them.
    const std::vector<std::string> shared{"shader-final",           "shader-tonemapping",
                                          "shader-bloom-downsample", "shader-bloom-upsample",
                                          "shader-grid",            "shader-fallback-sprite",
                                          "shader-SpriteUnlitAlpha-sprite", "shader-MeshLit-mesh",
                                          "ppshader-effect_invert", "texture-default",
                                          "sampler-default",        "sampler-bloom"};
    // Taken before the second pipeline exists; afterwards a replaced object could no longer be
    // told from the first one.
    std::vector<std::uint32_t> before;
    for (const auto& name : shared) {
        before.push_back(scene.resources->deviceHandle(name));
    }
    // Wraps the real device, so the pipeline works as usual while its creation calls are counted.
    // It is declared before the pipeline that uses it and so is destroyed after it.
    emberlume::test::CountingGraphicsDevice counting(*scene.gl.device);
    HDREffectRenderingPipeline fresh(counting, *scene.resources, nullptr);
    // The second pipeline reused them: nothing compiled, no sampler or default texture made,
    // every name still holding the very object of the first.
    EXPECT_EQ(counting.calls("createShaderProgram"), 0);
    EXPECT_EQ(counting.calls("createSampler"), 0);
    EXPECT_EQ(counting.calls("create2dTexture"), 0);
    for (std::size_t i = 0; i < shared.size(); ++i) {
        SCOPED_TRACE(shared[i]);
        // Two invalid handles would compare equal as well, so the first one has to be shown to be
        // valid.
        EXPECT_NE(before[i], lumeditor::graphics::invalidHandle);
        EXPECT_EQ(scene.resources->deviceHandle(shared[i]), before[i]);
    }
    EXPECT_EQ(fresh.frameWidth(), 0u);
    EXPECT_EQ(fresh.frameHeight(), 0u);
    Effect effect;
    auto engine = simulatedEngine(effect, 0);
    // No settings were applied, so the render has to choose a size itself: the frame goes from 0 x
    // 0 to 1 x 1.
    auto result = fresh.render(*engine);
    EXPECT_EQ(fresh.frameWidth(), 1u);
    EXPECT_EQ(fresh.frameHeight(), 1u);
    EXPECT_NE(result.finalTexture, lumeditor::graphics::invalidHandle);
}

// The textures of the result hold what their names say: "scene" the premultiplied half-float
// scene without background, "depth" the pre-pass depth (no opaque type here: all far),
// "bloom-0" the light spread around the particle, "final" the finished frame over the
// background, which only the final pass adds.
void checkResultTexturesHoldTheirStages(PipelineTestScene& scene) {
    Effect effect;
    effect.resources().images().emplace("white", whiteImage());
    // Red at half alpha, so that premultiplied and plain colour differ: 0.5 in the scene texture
    // instead of 1.0. The particle covers the middle of the frame but not the corner.
    addSingleParticle(effect, glm::dvec3(0.0), glm::dvec4(1.0, 0.0, 0.0, 0.5), 0.5);
    auto engine = simulatedEngine(effect);
    scene.settings.hdrEnabled = true;
    // Keeps the glow out of the final colour, which can then be calculated exactly, while the
    // bloom textures are still filled and can be tested.
    scene.settings.hdrBloomIntensity = 0.0;
    scene.settings.backgroundEnabled = true;
    scene.settings.backgroundColor = glm::dvec4(0.0, 1.0, 0.0, 1.0);
    scene.pipeline->applyRenderSettings(scene.settings);
    auto result = scene.pipeline->render(*engine);
    std::map<std::string, std::uint32_t> named(result.textures.begin(), result.textures.end());
    // Scene, depth, motion and final, plus the two bloom levels of this frame size. It is an
    // ASSERT because the lookups by name below need the entries.
    ASSERT_EQ(named.size(), 6u);
    EXPECT_EQ(named.at("final"), result.finalTexture);
    const std::size_t count = std::size_t{PipelineTestScene::frameSize} * PipelineTestScene::frameSize;
    // Row and column at half the frame size. For a size of 64 this would be (4096 + 64) / 2 =
    // 2080, which is 32 * 64 + 32. It works for even sizes.
    const std::size_t middle = (count + PipelineTestScene::frameSize) / 2;
    const std::size_t corner = 0;
    // Reads as floats, so the values are not rounded to bytes. The vector is sized for a full
    // frame; a bloom level is smaller and fills just its beginning.
    auto floats = [&](const char* name, lumeditor::graphics::PixelFormat format, std::size_t channels) {
        std::vector<float> values(count * channels);
        scene.gl.device->downloadTextureData(named.at(name), lumeditor::graphics::DataType::float32, format,
                                             values.data());
        return values;
    };
    auto sceneColour = floats("scene", lumeditor::graphics::PixelFormat::rgba, 4);
    EXPECT_NEAR(sceneColour[middle * 4 + 0], 0.5, 1e-3);
    EXPECT_NEAR(sceneColour[middle * 4 + 1], 0.0, 1e-3);
    EXPECT_NEAR(sceneColour[middle * 4 + 3], 0.5, 1e-3);
    EXPECT_EQ(sceneColour[corner * 4 + 3], 0.0f);
    auto depth = floats("depth", lumeditor::graphics::PixelFormat::depth, 1);
    EXPECT_EQ(depth[middle], 1.0f);
    auto bloom = floats("bloom-0", lumeditor::graphics::PixelFormat::rgba, 4);
    // The same formula for a level of half the width and height. With a frame size of 64 it would
    // be (1024 + 32) / 2 = 528, which is 16 * 32 + 16.
    const std::size_t bloomMiddle = (count / 4 + PipelineTestScene::frameSize / 2) / 2;
    EXPECT_GT(bloom[bloomMiddle * 4 + 0], 0.1f);
    EXPECT_EQ(bloom[corner * 4 + 0], 0.0f);
    auto final = scene.readBack(named.at("final"));
    // Red at half alpha over opaque green: (0.632 x 0.5, 0.5 green in linear light, 0) with
    // gamma; the corner is the background alone.
    auto atMiddle = scene.pixel(final, {PipelineTestScene::frameSize / 2, PipelineTestScene::frameSize / 2});
    // Tone mapping applies to the colour before alpha: 0.632 * 0.5 = 0.316 gives byte 151 after
    // gamma. Mapping the premultiplied 0.5 instead would give 0.393 and byte 167, well outside the
    // tolerance of 3. The green half gives 186.
    EXPECT_NEAR(atMiddle.r, std::lround(std::pow((1.0 - std::exp(-1.0)) * 0.5, 1.0 / 2.2) * 255.0), 3);
    EXPECT_NEAR(atMiddle.g, std::lround(std::pow(0.5, 1.0 / 2.2) * 255.0), 3);
    EXPECT_EQ(atMiddle.a, 255);
    EXPECT_EQ(scene.pixel(final, {0, 0}), glm::ivec4(0, 255, 0, 255));
}

// Needs no graphics device, since the id is built from the material id and the renderer type
// alone. The exact text matters: shaders are looked up in the resources under these names, such as
// "shader-flat-sprite".
TEST(HDREffectRenderingPipeline, ShaderIdsNameMaterialAndRenderer) {
    using emberlume::ParticleRendererType;
    struct Row {
        ParticleRendererType type;
        const char* expected;
    };
    // The last row is a value that matches none of the three renderers and has to fall back to the
    // sprite id.
    const Row rows[] = {{ParticleRendererType::sprite, "shader-M-sprite"},
                        {ParticleRendererType::trail, "shader-M-trail"},
                        {ParticleRendererType::mesh, "shader-M-mesh"},
                        {static_cast<ParticleRendererType>(7), "shader-M-sprite"}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.expected);
        EXPECT_EQ(HDREffectRenderingPipeline::generateShaderId("M", row.type), row.expected);
    }
}

// Draws one opaque red particle in the four combinations of HDR and post-processing. No image
// effect is applied here, so switching post-processing on must not change the colour; HDR does
// change it.
void checkDrawsAParticleOfKnownColourWhereItIs(PipelineTestScene& scene) {
    struct Row {
        const char* name;
        bool hdr;
        bool postProcessing;
    };
    const Row rows[] = {{"plain", false, false}, {"plain-post", false, true}, {"hdr", true, false},
                        {"hdr-post", true, true}};
    Effect effect;
    effect.resources().images().emplace("white", whiteImage());
    // The size is the full width, so the square spans 0.375 to 0.625 on both axes. The two points
    // tested as empty below lie clear of it.
    addSingleParticle(effect, glm::dvec3(0.5, 0.5, 0.0), particleRed, 0.25);
    auto engine = simulatedEngine(effect);
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        scene.settings.hdrEnabled = row.hdr;
        scene.settings.postProcessingEnabled = row.postProcessing;
        scene.pipeline->applyRenderSettings(scene.settings);
        auto pixels = scene.render(*engine);
        PipelineTestScene::writePng(std::string("single-particle-") + row.name, pixels);
        auto at = scene.pixel(pixels, PipelineTestScene::pixelOf2d({0.5, 0.5}));
        // 1 - e^-1 is 0.632, and gamma turns that into byte 207. Zero channels stay 0 through both
        // steps, so they are compared exactly.
        if (row.hdr) {
            // Tone mapped at exposure 1: 1 - e^-1, then gamma 1 / 2.2.
            EXPECT_NEAR(at.r, std::lround(std::pow(1.0 - std::exp(-1.0), 1.0 / 2.2) * 255.0), 2);
            EXPECT_EQ(glm::ivec3(at.g, at.b, at.a), glm::ivec3(0, 0, 255));
        } else {
            EXPECT_EQ(at, glm::ivec4(255, 0, 0, 255));
        }
        EXPECT_TRUE(transparent(scene.pixel(pixels, PipelineTestScene::pixelOf2d({-0.5, -0.5}))));
        EXPECT_TRUE(transparent(scene.pixel(pixels, PipelineTestScene::pixelOf2d({0.5, 0.0}))));
    }
}

// Files may give an emitter particle type ids the effect lacks; the engine keeps an entry for
// each, and the frame still draws what exists instead of failing as a whole.
void checkParticleTypesTheEffectLacksDrawNothing(PipelineTestScene& scene) {
    Effect effect;
    effect.resources().images().emplace("white", whiteImage());
    auto& type = addSingleParticle(effect, glm::dvec3(0.5, 0.5, 0.0), particleRed, 0.25);
    // addSingleParticle returns the particle type, so its emitter has to be found by walking the
    // scene graph.
    for (auto& node : effect.sceneGraph()) {
        if (auto* emitter = dynamic_cast<emberlume::ParticleEmitter*>(node.get())) {
            // The real type stands between two unknown ids: giving up at the first unknown one
            // would lose the red particle, and the last one must do no harm after it. This is set
            // before the engine is built from the effect.
            emitter->particleTypes({emberlume::id_t(42), type.id(), emberlume::id_t(43)});
        }
    }
    auto engine = simulatedEngine(effect);
    // Declared outside the macro, whose statement runs in a block of its own, so that the pixels
    // are still there for the checks after it.
    std::vector<std::uint8_t> pixels;
    ASSERT_NO_THROW(pixels = scene.render(*engine));
    EXPECT_EQ(scene.pixel(pixels, PipelineTestScene::pixelOf2d({0.5, 0.5})), glm::ivec4(255, 0, 0, 255));
    EXPECT_TRUE(transparent(scene.pixel(pixels, PipelineTestScene::pixelOf2d({-0.5, -0.5}))));
}

// Puts two opaque particles of the same size in the same place, so the middle pixel shows just the
// one drawn last.
void checkHigherLayersDrawOverLowerOnes(PipelineTestScene& scene) {
    struct Row {
        const char* name;
        std::uint32_t redLayer;
        std::uint32_t blueLayer;
        glm::ivec4 expected;
    };
    // In the second row red is added last and yet has to end up under blue, so drawing in the
    // order of adding would fail it.
    const Row rows[] = {{"red above", 2, 1, {255, 0, 0, 255}}, {"blue above", 0, 3, {0, 0, 255, 255}}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        Effect effect;
        effect.resources().images().emplace("white", whiteImage());
        // Added in the opposite order of the layers, so only the layer can put them right.
        addSingleParticle(effect, glm::dvec3(0.0), particleBlue, 0.5).layer(row.blueLayer);
        addSingleParticle(effect, glm::dvec3(0.0), particleRed, 0.5).layer(row.redLayer);
        auto engine = simulatedEngine(effect);
        auto pixels = scene.render(*engine);
        EXPECT_EQ(scene.pixel(pixels, PipelineTestScene::pixelOf2d({0.0, 0.0})), row.expected);
    }
}

// Checks both the colours and which of two textures ends up holding the final frame. The final
// pass writes B, and each image effect that runs reads one texture and writes the other: one
// effect ends in A, two end in B again. Hidden and unknown effects must not switch textures, and
// neither must effects while post-processing is off.
void checkImageEffectsRunInOrderThroughTwoTargets(PipelineTestScene& scene) {
    using emberlume::ImageEffect;
    struct Row {
        const char* name;
        std::vector<ImageEffect> effects;
        bool postProcessing;
        glm::ivec4 particle;
        glm::ivec4 empty;
        // True when an odd number of effects really runs.
        bool finalIsA;
    };
    const ImageEffect invert("effect_invert", {}, true);
    const ImageEffect hiddenInvert("effect_invert", {}, false);
    const ImageEffect unknown("effect_that_does_not_exist", {}, true);
    // Inverting changes the colour channels and leaves alpha alone, so an empty pixel (0, 0, 0, 0)
    // becomes (255, 255, 255, 0) and stays transparent.
    const std::vector<Row> rows = {
        {"none", {}, true, {255, 0, 0, 255}, {0, 0, 0, 0}, false},
        {"invert", {invert}, true, {0, 255, 255, 255}, {255, 255, 255, 0}, true},
        {"invert twice", {invert, invert}, true, {255, 0, 0, 255}, {0, 0, 0, 0}, false},
        {"hidden and unknown effects are skipped", {hiddenInvert, unknown, invert}, true, {0, 255, 255, 255},
         {255, 255, 255, 0}, true},
        {"post-processing off", {invert}, false, {255, 0, 0, 255}, {0, 0, 0, 0}, false},
    };
    Effect effect;
    effect.resources().images().emplace("white", whiteImage());
    addSingleParticle(effect, glm::dvec3(0.0), particleRed, 0.5);
    auto engine = simulatedEngine(effect);
    // The first render tells the two post-processing textures apart: with no effect the final
    // pass writes texture B.
    scene.pipeline->applyImageEffectSettings({});
    // The handle is compared with later frames, which works as long as the targets are kept. The
    // applyRenderSettings calls below leave the frame size as it is.
    auto textureB = scene.pipeline->render(*engine).finalTexture;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        scene.settings.postProcessingEnabled = row.postProcessing;
        scene.pipeline->applyRenderSettings(scene.settings);
        // Replaces the whole list, so each row starts without the effects of the row before it.
        scene.pipeline->applyImageEffectSettings(emberlume::ImageEffectSettings{row.effects});
        auto pixels = scene.render(*engine);
        PipelineTestScene::writePng(std::string("image-effects-") + row.name, pixels);
        EXPECT_EQ(scene.pixel(pixels, PipelineTestScene::pixelOf2d({0.0, 0.0})), row.particle);
        EXPECT_EQ(scene.pixel(pixels, PipelineTestScene::pixelOf2d({-0.8, 0.8})), row.empty);
        // With two possible textures, any handle other than B is taken for A.
        EXPECT_EQ(scene.result.finalTexture != textureB, row.finalIsA);
    }
}

// An opaque particle has to hide the background completely, and the background has to fill the
// rest opaquely. Channels of 0 and 1 are unchanged by a gamma curve, so exact comparison works.
void checkBackgroundGoesUnderTheParticles(PipelineTestScene& scene) {
    Effect effect;
    effect.resources().images().emplace("white", whiteImage());
    addSingleParticle(effect, glm::dvec3(0.0), particleRed, 0.5);
    auto engine = simulatedEngine(effect);
    scene.settings.backgroundEnabled = true;
    scene.settings.backgroundColor = glm::dvec4(0.0, 1.0, 0.0, 1.0);
    scene.pipeline->applyRenderSettings(scene.settings);
    auto pixels = scene.render(*engine);
    PipelineTestScene::writePng("background", pixels);
    EXPECT_EQ(scene.pixel(pixels, PipelineTestScene::pixelOf2d({0.0, 0.0})), glm::ivec4(255, 0, 0, 255));
    EXPECT_EQ(scene.pixel(pixels, PipelineTestScene::pixelOf2d({0.7, -0.7})), glm::ivec4(0, 255, 0, 255));
}

// The visible square runs from -1 to 1, so copies are shifted by 2. The particle at 0.9 with width
// 0.4 gets a copy centred on -1.1 that reaches from -1.3 to -0.9 and covers the sample at -0.95.
// Shifting along x, along y and along both gives the three wrapped points tested.
void checkSeamlessRenderingDrawsWrapAroundCopies(PipelineTestScene& scene) {
    struct Row {
        const char* name;
        bool seamless;
    };
    const Row rows[] = {{"seamless", true}, {"single", false}};
    Effect effect;
    effect.resources().images().emplace("white", whiteImage());
    // Hangs over the right edge (0.7 to 1.1) and the top edge.
    addSingleParticle(effect, glm::dvec3(0.9, 0.9, 0.0), particleRed, 0.4);
    auto engine = simulatedEngine(effect);
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        scene.settings.seamlessRenderingEnabled = row.seamless;
        scene.pipeline->applyRenderSettings(scene.settings);
        auto pixels = scene.render(*engine);
        PipelineTestScene::writePng(std::string("wrap-around-") + row.name, pixels);
        EXPECT_EQ(scene.pixel(pixels, PipelineTestScene::pixelOf2d({0.85, 0.85})), glm::ivec4(255, 0, 0, 255));
        // The parts beyond the right, top and both edges come back on the left, bottom and
        // opposite corner.
        for (glm::dvec2 wrapped : {glm::dvec2(-0.95, 0.85), glm::dvec2(0.85, -0.95), glm::dvec2(-0.95, -0.95)}) {
            // The same points are checked without seamless rendering, which shows that the red
            // there comes from the copies.
            auto at = scene.pixel(pixels, PipelineTestScene::pixelOf2d(wrapped));
            if (row.seamless) {
                EXPECT_EQ(at, glm::ivec4(255, 0, 0, 255));
            } else {
                EXPECT_TRUE(transparent(at));
            }
        }
        EXPECT_TRUE(transparent(scene.pixel(pixels, PipelineTestScene::pixelOf2d({0.0, 0.0}))));
    }
}

// Two sprites with different defects share a frame: one has no usable shader and shows magenta,
// the other has no usable image and shows the default texture. Neither may keep the other from
// being drawn.
void checkMaterialsThatCannotDrawFallBackVisibly(PipelineTestScene& scene) {
    Effect effect;
    effect.resources().images().emplace("white", whiteImage());
    // Left: a graph material whose graph names an unknown node type, so its shader never builds.
    auto& broken = addSingleParticle(effect, glm::dvec3(-0.5, 0.0, 0.0), particleRed, 0.4);
    emberlume::ShaderGraph unknownNode(
        emberlume::ShaderGraph::NodeMap{{emberlume::id_t(0), emberlume::ShaderNode("no_such_node", "", {}, {}, false, {})}});
    effect.resources().materials()["broken"] = emberlume::MaterialResource(
        "broken", emberlume::BlendMode::normal, emberlume::LightingMode::unlit, unknownNode);
    broken.materialInstance() = emberlume::MaterialInstance("broken", false);
    // Right: an image parameter naming a resource that was never loaded.
    addSingleParticle(effect, glm::dvec3(0.5, 0.0, 0.0), particleRed, 0.4, "missing-image");
    // The broken graph makes the rebuild throw, and the pipeline has to remain able to render
    // afterwards, which the frame below shows.
    EXPECT_THROW(scene.pipeline->rebuildMaterials(effect), emberlume::ShaderGraph::BuildException);
    auto engine = simulatedEngine(effect);
    auto pixels = scene.render(*engine);
    PipelineTestScene::writePng("fallbacks", pixels);
    EXPECT_EQ(scene.pixel(pixels, PipelineTestScene::pixelOf2d({-0.5, 0.0})), glm::ivec4(255, 0, 255, 255));
    // The default texture is opaque black: the sprite is black, not red from a stale unit.
    EXPECT_EQ(scene.pixel(pixels, PipelineTestScene::pixelOf2d({0.5, 0.0})), glm::ivec4(0, 0, 0, 255));
}

// The grid needs both a three-dimensional effect and the switch: each of the last two rows takes
// one of them away and expects an empty frame.
void checkGridIsDrawnForThreeDimensionalEffectsOnly(PipelineTestScene& scene) {
    struct Row {
        const char* name;
        bool is3d;
        bool grid;
        bool expectLines;
    };
    const Row rows[] = {{"3D with grid", true, true, true},
                        {"3D without grid", true, false, false},
                        {"2D ignores the grid", false, true, false}};
    // Straight down onto the ground from 2 units up: the grid's lines x = 0 and z = 0 cross in
    // the middle of the frame.
    emberlume::CameraSettings camera;
    camera.position = glm::dvec3(0.0, 2.0, 0.0);
    camera.pitch = -90.0;
    scene.pipeline->applyCameraSettings(camera);
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        Effect effect(row.is3d);
        // The effect has no particles, so any covered pixel in the frame can only come from the
        // grid.
        auto engine = simulatedEngine(effect, 0);
        scene.pipeline->enableGrid(row.grid);
        auto pixels = scene.render(*engine);
        PipelineTestScene::writePng(std::string("grid-") + row.name, pixels);
        // The sample positions are in pixels and depend on the camera height and the frame size.
        // Changing either one moves the lines, and the offset of 14 pixels used below has to
        // follow.
        auto centre = scene.pixel(pixels, {PipelineTestScene::frameSize / 2, PipelineTestScene::frameSize / 2});
        EXPECT_EQ(centre.a != 0, row.expectLines);
        EXPECT_EQ(coveredPixels(pixels) != 0, row.expectLines);
        // Half-way between lines nothing is drawn.
        EXPECT_TRUE(transparent(scene.pixel(pixels, {PipelineTestScene::frameSize / 2 + 14,
                                                     PipelineTestScene::frameSize / 2 + 14})));
    }
}

// Follows a graph material through three states: without a shader, built with a parameter taken
// from the instance, and rebuilt with a constant in the graph.
void checkGraphMaterialsDrawWithTheirInstanceParametersAfterARebuild(PipelineTestScene& scene) {
    emberlume::ShaderGraph graph;
    // Added first because the link below reaches it as node 0; its id is not kept.
    graph.addNode("shader_node_output");
    emberlume::id_t colour = graph.addNode("shader_node_color");
    // As a parameter node, the colour is supplied by each material instance and not fixed in the
    // graph.
    graph.nodeParameterNode(colour, true);
    graph.linkNodes(colour, 0, 0, 0);
    emberlume::MaterialResource material("Flat", emberlume::BlendMode::normal, emberlume::LightingMode::unlit, graph);
    Effect effect;
    effect.resources().images().emplace("white", whiteImage());
    // The map key is "flat" while the material's name is "Flat". The shader id further down uses
    // the key.
    effect.resources().materials()["flat"] = material;
    auto& type = addSingleParticle(effect, glm::dvec3(0.0), particleRed, 0.5);
    type.materialInstance() = emberlume::MaterialInstance("flat", material);
    // Values are stored under the id of the parameter node. The particle itself is red, so a green
    // pixel can only come from this value.
    type.materialInstance().materialParameters()[colour] =
        emberlume::VariantParameter::Value::ColorValue(glm::dvec4(0.0, 1.0, 0.0, 1.0));
    auto engine = simulatedEngine(effect);

    // Before any rebuild the material has no shader: the magenta fallback shows.
    auto before = scene.render(*engine);
    EXPECT_EQ(scene.pixel(before, PipelineTestScene::pixelOf2d({0.0, 0.0})), glm::ivec4(255, 0, 255, 255));

    scene.pipeline->rebuildMaterials(effect);
    // Confirms that the shader is registered under the id made from the material key and the
    // renderer type, before its output is judged.
    EXPECT_TRUE(scene.resources->containsWithType<lumeditor::graphics::Shader>("shader-flat-sprite"));
    auto after = scene.render(*engine);
    PipelineTestScene::writePng("graph-material", after);
    EXPECT_EQ(scene.pixel(after, PipelineTestScene::pixelOf2d({0.0, 0.0})), glm::ivec4(0, 255, 0, 255));

    // A changed graph takes effect with the next rebuild: the colour becomes a constant blue.
    graph.nodeParameterNode(colour, false);
    // The instance still holds its green value for this node, so a blue pixel also shows that a
    // node which is no longer a parameter ignores the instance.
    graph.nodeParameter(colour, 0, emberlume::VariantParameter::Value::ColorValue(glm::dvec4(0.0, 0.0, 1.0, 1.0)));
    // The local graph is separate from the one in the effect, so an edit reaches the material only
    // through this assignment.
    effect.resources().materials()["flat"].shaderGraph() = graph;
    scene.pipeline->rebuildMaterials(effect);
    auto rebuilt = scene.render(*engine);
    EXPECT_EQ(scene.pixel(rebuilt, PipelineTestScene::pixelOf2d({0.0, 0.0})), glm::ivec4(0, 0, 255, 255));
}

// Every edit of a material rebuilds its shader: the generated text (hundreds of lines) must not
// fill the log each time when it builds.
void checkRebuildsLeaveTheGeneratedShaderOutOfTheLog(PipelineTestScene& scene) {
    emberlume::ShaderGraph graph;
    graph.addNode("shader_node_output");
    emberlume::id_t colour = graph.addNode("shader_node_color");
    graph.linkNodes(colour, 0, 0, 0);
    Effect effect;
    effect.resources().materials()["flat"] =
        emberlume::MaterialResource("Flat", emberlume::BlendMode::normal, emberlume::LightingMode::unlit, graph);
    auto& type = addSingleParticle(effect, glm::dvec3(0.0), particleRed, 0.5);
    type.materialInstance() = emberlume::MaterialInstance("flat", effect.resources().materials()["flat"]);

    // The default logger is shared by the whole process, so it is kept here and put back once the
    // rebuilds are done.
    auto previous = spdlog::default_logger();
    // Keeps the last 64 messages in memory; older ones would be dropped.
    auto sink = std::make_shared<spdlog::sinks::ringbuffer_sink_mt>(64);
    auto logger = std::make_shared<spdlog::logger>("test", sink);
    // The lowest level, so that shader text logged as a mere trace message is caught too.
    logger->set_level(spdlog::level::trace);
    spdlog::set_default_logger(logger);
    scene.pipeline->rebuildMaterials(effect);
    // The second rebuild finds a shader already registered for the material, as happens on each
    // later edit.
    scene.pipeline->rebuildMaterials(effect);
    spdlog::set_default_logger(previous);

    // The rule is about shaders that build, so it has to be certain that this one did.
    EXPECT_TRUE(scene.resources->containsWithType<lumeditor::graphics::Shader>("shader-flat-sprite"));
    auto lines = sink->last_raw();
    // Without any captured line the loop below would check nothing and pass.
    EXPECT_FALSE(lines.empty());
    for (const auto& line : lines) {
        std::string text(line.payload.begin(), line.payload.end());
        // The failure text is cut to 200 characters, or a failing test would itself print the
        // whole shader.
        EXPECT_EQ(text.find("void main"), std::string::npos) << text.substr(0, 200);
        EXPECT_EQ(text.find('\n'), std::string::npos) << text.substr(0, 200);
    }
}

// One light at most is bright and the others have intensity 0, so the brightness of the sprite
// tells whether that particular light was counted.
void checkAtMostEightLightSourcesShine(PipelineTestScene& scene) {
    struct Row {
        const char* name;
        int lights;
        // Index of the light with intensity 5, counted from 0, so 7 is the eighth light; -1 means
        // none.
        int bright;
        int inactive;
        bool lit;
    };
    // The fourth row pins down how the limit counts: light 2 is inactive but still takes one of
    // the eight places, so the ninth light does not move up into it.
    const Row rows[] = {
        {"no light", 0, -1, -1, false},
        {"the eighth light shines", 8, 7, -1, true},
        {"a ninth light is ignored", 9, 8, -1, false},
        {"a ninth light is ignored even when an earlier one is inactive", 9, 8, 2, false},
        {"an inactive light adds nothing", 1, 0, 0, false},
    };
    // Without ambient light a sprite that no light reaches is black, which makes the limit of 10
    // below meaningful.
    scene.settings.ambientLighting = glm::dvec3(0.0);
    scene.pipeline->applyRenderSettings(scene.settings);
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        Effect effect;
        effect.resources().images().emplace("white", whiteImage());
        auto& type = addSingleParticle(effect, glm::dvec3(0.0), glm::dvec4(1.0), 0.5);
        type.materialInstance() = emberlume::MaterialInstance(
            "SpriteLitAlpha", true, {{emberlume::id_t(0), emberlume::VariantParameter::Value::ImageResourceValue("white")}});
        for (int i = 0; i < row.lights; ++i) {
            auto& light = effect.sceneGraph().add<emberlume::DirectionalLightSource>(emberlume::id_t());
            light.duration(100.0);
            // Shining along -Z, onto the front of the camera-facing sprite.
            light.rotation() = AnimatedProperty<glm::dvec3>(glm::dvec3(0.0, 0.0, -90.0));
            light.intensity() = AnimatedProperty<double>(i == row.bright ? 5.0 : 0.0);
            if (i == row.inactive) {
                // It starts long after the simulated time, so it has not begun when the frame is
                // drawn. It also gets the full intensity: if it were wrongly counted, the sprite
                // would be bright.
                light.start(50.0);
                light.intensity() = AnimatedProperty<double>(5.0);
            }
        }
        auto engine = simulatedEngine(effect);
        auto pixels = scene.render(*engine);
        PipelineTestScene::writePng(std::string("lights-") + row.name, pixels);
        auto at = scene.pixel(pixels, PipelineTestScene::pixelOf2d({0.0, 0.0}));
        EXPECT_EQ(at.a, 255);
        if (row.lit) {
            // The wide gap between 10 and 100 keeps the test independent of the exact shading
            // formula. Alpha is checked first, so a dark result means an unlit sprite and not a
            // missing one.
            EXPECT_GT(at.r, 100);
        } else {
            EXPECT_LT(at.r, 10);
        }
    }
}

// Counts the pixels that differ from a colour by more than 2 in at least one channel, alpha
// included. Against a red of 26, a red of 28 still matches and 29 does not.
std::size_t pixelsOtherThan(const std::vector<std::uint8_t>& pixels, const glm::ivec4& colour) {
    std::size_t count = 0;
    for (std::size_t i = 0; i < pixels.size(); i += 4) {
        glm::ivec4 p(pixels[i], pixels[i + 1], pixels[i + 2], pixels[i + 3]);
        glm::ivec4 d = glm::abs(p - colour);
        count += std::max({d.r, d.g, d.b, d.a}) > 2 ? 1 : 0;
    }
    return count;
}

// Compares two frames pixel by pixel with the same tolerance of 2 for each channel. A pixel counts
// once, however many channels differ.
std::size_t differingPixels(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b) {
    std::size_t count = 0;
    // Stops at the end of the shorter frame, so an empty one gives 0 differences. Callers that
    // require a minimum number of differences fail in that case.
    for (std::size_t i = 0; i + 3 < a.size() && i + 3 < b.size(); i += 4) {
        bool differs = false;
        for (std::size_t c = 0; c < 4; ++c) {
            differs = differs || std::abs(int(a[i + c]) - int(b[i + c])) > 2;
        }
        count += differs ? 1 : 0;
    }
    return count;
}

// The test effects of tests/data, simulated for a few steps and drawn with HDR and
// post-processing on and off, with the asset's own camera and image effects over a dark
// background (so the written frames can be looked at).
void checkEffectFilesRenderEndToEnd(PipelineTestScene& scene) {
    struct Row {
        const char* file;
        bool hdr;
        bool postProcessing;
        bool particlesVisible;
    };
    const Row rows[] = {
        {"particles_resources_3d", false, false, true},
        {"particles_resources_3d", true, true, true},
        // Its particle types emit nothing: only the background remains.
        {"scene_all_nodes", true, false, false},
        {"scene_all_nodes", false, true, false},
    };
    // 0.1 stays 0.1 through linearisation and the final gamma.
    const glm::ivec4 background(26, 26, 38, 255);
    for (const auto& row : rows) {
        std::string name = std::string(row.file) + (row.hdr ? "-hdr" : "-ldr") + (row.postProcessing ? "-post" : "");
        SCOPED_TRACE(name);
        auto asset = emberlume::test::readDrawableEffect(row.file);
        scene.settings.hdrEnabled = row.hdr;
        scene.settings.postProcessingEnabled = row.postProcessing;
        scene.settings.backgroundEnabled = true;
        // As bytes, 0.1 * 255 = 25.5 becomes 26 and 0.15 * 255 = 38.25 becomes 38, the background
        // colour expected above.
        scene.settings.backgroundColor = glm::dvec4(0.1, 0.1, 0.15, 1.0);
        scene.pipeline->applyRenderSettings(scene.settings);
        scene.pipeline->applyImageEffectSettings(asset.imageEffectSettings());
        scene.pipeline->applyCameraSettings(asset.cameraSettings());
        // Has to come before the render: graph materials without a built shader are drawn in the
        // magenta fallback, which would also count as visible particles.
        scene.pipeline->rebuildMaterials(asset.effect());
        auto engine = simulatedEngine(asset.effect(), 10);
        auto pixels = scene.render(*engine);
        PipelineTestScene::writePng(name, pixels);
        // Scene, depth, motion and final are present in each mode; HDR adds two bloom levels at
        // this frame size.
        EXPECT_EQ(scene.result.textures.size(), 4 + (row.hdr ? 2u : 0u));
        if (!row.particlesVisible) {
            // With nothing emitted, the whole frame must match the background, so this also
            // catches a stray grid or leftovers of the previous row.
            EXPECT_EQ(pixelsOtherThan(pixels, background), 0u);
            continue;
        }
        if (!row.postProcessing) {
            EXPECT_GT(pixelsOtherThan(pixels, background), 20u);
            continue;
        }
        // The image effect chain changes the picture of the same frame.
        scene.settings.postProcessingEnabled = false;
        // The engine is not advanced in between, so both pictures show the same moment and differ
        // by the post-processing setting alone.
        scene.pipeline->applyRenderSettings(scene.settings);
        auto plain = scene.render(*engine);
        PipelineTestScene::writePng(name + "-without", plain);
        EXPECT_NE(pixels, plain);
    }
}

// A frame whose every pixel is red, so whatever it leaves on a texture unit or read back shows
// in a later draw that samples it.
void renderAllRedAndReadBack(PipelineTestScene& scene, bool sceneTargetLast) {
    // The particle, 20 units wide, covers the whole frame as seen by the default camera. Callers
    // therefore have to reset the camera before calling this.
    Effect everywhere(true);
    everywhere.resources().images().emplace("white", whiteImage());
    addSingleParticle(everywhere, glm::dvec3(0.0), particleRed, 20.0);
    auto engine = simulatedEngine(everywhere);
    auto result = scene.pipeline->render(*engine);
    auto final = scene.readBack(result.finalTexture);
    // Red (tone-mapped when HDR is on) and opaque.
    auto middle = scene.pixel(final, {PipelineTestScene::frameSize / 2, PipelineTestScene::frameSize / 2});
    // Red is 255 without HDR and about 207 with it, so the limit holds in both modes. A failing
    // ASSERT leaves just this function, and the caller carries on.
    ASSERT_GT(middle.r, 150);
    ASSERT_EQ(glm::ivec3(middle.g, middle.b, middle.a), glm::ivec3(0, 0, 255));
    // Decides which texture is the last one read back, and so which one may be left on a texture
    // unit. The first entry of the result is the scene target, the final texture is the finished
    // frame.
    if (sceneTargetLast) {
        scene.readBack(result.textures.front().second);
    } else {
        scene.readBack(result.textures.front().second);
        scene.readBack(result.finalTexture);
    }
}

// Built-in materials whose instances hold no values sample the default texture (opaque black)
// in their image slot, never the texture an earlier draw or read-back left on the unit: a sprite
// left of the origin and a square mesh right of it, both facing the camera, come out black.
void checkBuiltInMaterialsWithoutValuesSampleTheDefaultTexture(PipelineTestScene& scene) {
    struct Row {
        const char* name;
        // Passed on to renderAllRedAndReadBack, which prepares the red texture for each row.
        bool sceneTargetLast;
        // Frames drawn before the one read back, without a read-back between them.
        int extraFrames;
        bool readBackBeforeEachFrame;
    };
    const Row rows[] = {
        {"export order: the final frame read back before each frame", false, 2, true},
        {"the scene target read back last", true, 0, false},
        {"scene window order: frames one after another", false, 2, false},
    };
    Effect effect(true);
    effect.resources().meshes()["square"] = emberlume::test::squareMesh(false, true);
    const glm::dvec3 spriteAt(-0.5, 0.0, 0.0);
    const glm::dvec3 meshAt(0.5, 0.0, 0.0);
    auto& sprite = addSingleParticle(effect, spriteAt, glm::dvec4(1.0), 0.5);
    // Replaces the material given by addSingleParticle with an instance that has no parameter
    // values, so its image slot is left unset.
    sprite.materialInstance() = emberlume::MaterialInstance("SpriteUnlitAlpha", true);
    auto& mesh = addSingleParticle(effect, meshAt, glm::dvec4(1.0), 0.5);
    mesh.renderer(emberlume::ParticleRendererType::mesh);
    mesh.meshRendererSettings().meshResourceId = "square";
    mesh.materialInstance() = emberlume::MaterialInstance("MeshLit", true);
    emberlume::CameraSettings camera;
    camera.position = glm::dvec3(0.0, 0.0, 3.0);
    // Full ambient light: a lit mesh shows its texture's colour as it is.
    scene.settings.ambientLighting = glm::dvec3(1.0);
    scene.pipeline->applyRenderSettings(scene.settings);
    auto engine = simulatedEngine(effect);
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // The default camera is needed for the red particle to fill the frame; the camera for the
        // two objects is applied after it.
        scene.pipeline->applyCameraSettings({});
        renderAllRedAndReadBack(scene, row.sceneTargetLast);
        scene.pipeline->applyCameraSettings(camera);
        // With 0 extra frames, the frame examined is the first one drawn after the red one. With
        // 2, the stale texture could also come from an earlier draw of this effect.
        for (int i = 0; i < row.extraFrames; ++i) {
            auto result = scene.pipeline->render(*engine);
            if (row.readBackBeforeEachFrame) {
                scene.readBack(result.finalTexture);
            }
        }
        auto pixels = scene.render(*engine);
        PipelineTestScene::writePng(std::string("unset-built-in-") + row.name, pixels);
        const glm::ivec4 black(0, 0, 0, 255);
        // Opaque black proves two things at once: the object was drawn, and it did not pick up the
        // red. A missing object would leave alpha 0.
        EXPECT_EQ(scene.pixel(pixels, PipelineTestScene::pixelOf(camera, true, spriteAt)), black);
        EXPECT_EQ(scene.pixel(pixels, PipelineTestScene::pixelOf(camera, true, meshAt + glm::dvec3(0.1, 0.1, 0.0))),
                  black);
        // Points above and between the two objects have to be empty, so the black found before
        // belongs to the objects and not to a filled frame.
        EXPECT_TRUE(transparent(scene.pixel(pixels, PipelineTestScene::pixelOf(camera, true, {0.0, 0.6, 0.0}))));
        EXPECT_TRUE(transparent(scene.pixel(pixels, PipelineTestScene::pixelOf(camera, true, {0.0, 0.0, 0.0}))));
    }
}

// A camera that frames the particles alive now: the presets keep tiny particles near their
// emitters early on, which the fit to their whole simulated time would shrink below a pixel.
emberlume::CameraSettings framingCurrentParticles(const emberlume::EffectEngine& engine) {
    // The bounds start inverted, so the first particle sets both of them. At least one living
    // particle is needed for a usable camera.
    glm::dvec3 minimum(std::numeric_limits<double>::max());
    glm::dvec3 maximum(std::numeric_limits<double>::lowest());
    for (const auto& id : engine.effect().particleRuntimeIds()) {
        const auto* particles = engine.particles(id.emitterId, id.particleTypeId);
        std::uint32_t count = engine.particleCount(id.emitterId, id.particleTypeId);
        // Not each pair of emitter and particle type has particle data in the engine.
        if (particles == nullptr) {
            continue;
        }
        auto read = particles->readPtr(0);
        for (std::uint32_t i = 0; i < count; ++i) {
            minimum = glm::min(minimum, read.globalPosition[i]);
            maximum = glm::max(maximum, read.globalPosition[i]);
        }
    }
    glm::dvec3 centre = (minimum + maximum) * 0.5;
    // Half the diagonal of the box plus a margin of 20 percent. A box of 3 x 4 x 0 has the
    // diagonal 5 and gives 2.5 * 1.2 = 3. A single particle has no extent, so the lower limit
    // gives 0.05 * 1.2 = 0.06.
    double radius = std::max(0.5 * glm::length(maximum - minimum), 0.05) * 1.2;
    emberlume::CameraSettings camera;
    if (engine.effect().is3d()) {
        // At radius / tan(30 degrees) a height of one radius fills a half view angle of 30
        // degrees. The extra radius moves the near side of the sphere out to that distance. A
        // radius of 3 gives 5.2 + 3 = 8.2 units.
        camera.position = centre + glm::dvec3(0.0, 0.0, radius / std::tan(glm::radians(30.0)) + radius);
    } else {
        camera.position = glm::dvec3(centre.x, centre.y, 1.0);
        // In two dimensions the distance does not set the visible size, so the radius goes into
        // the zoom instead.
        camera.zoom = radius;
    }
    return camera;
}

// Every shipped effect preset draws something: with its particle types hidden the same frame
// differs. The frames are drawn after a read-back, as the exporters and the scene window do.
void checkShippedPresetsDrawTheirParticles(PipelineTestScene& scene) {
    const auto presets = emberlume::test::shippedEffectPresets();
    // An empty list would skip the loop and pass without testing anything, so too few presets end
    // the check here.
    ASSERT_GE(presets.size(), 6u);
    // The frame size is given explicitly, because the smallest particles have to cover enough
    // pixels for the count at the end.
    scene.settings.frameWidth = 256;
    scene.settings.frameHeight = 256;
    for (const auto& path : presets) {
        std::string name = path.stem().string();
        SCOPED_TRACE(name);
        auto asset = emberlume::test::readDrawablePreset(path);
        scene.settings.hdrEnabled = asset.renderSettings().hdrEnabled;
        scene.pipeline->applyRenderSettings(scene.settings);
        scene.pipeline->applyImageEffectSettings(asset.imageEffectSettings());
        scene.pipeline->rebuildMaterials(asset.effect());
        SingleThreadedEffectEngine engine(asset.effect(), 256);
        // Ten steps of 0.05 bring the effect to time 0.5, early enough that particles are still
        // close to their emitters.
        for (int i = 0; i < 10; ++i) {
            engine.advance(0.05);
        }
        // The same order as in the check above: default camera, red frame, then the camera of the
        // preset. Red left on a texture unit would show up in the preset's picture.
        scene.pipeline->applyCameraSettings({});
        renderAllRedAndReadBack(scene, false);
        // Calculated from the particles as they are now; the engine is not advanced again before
        // the render, so they are still inside the view.
        scene.pipeline->applyCameraSettings(framingCurrentParticles(engine));
        auto result = scene.pipeline->render(engine);
        auto pixels = scene.readBack(result.finalTexture);
        // A copy, so hiding the types does not touch the effect that the first engine was built
        // from.
        Effect hidden = asset.effect();
        for (std::uint32_t i = 0; i < hidden.particleTypes().count(); ++i) {
            hidden.particleTypes().atIndex(i).visible(false);
        }
        // This engine is not advanced, since its frame is just the picture without particles.
        // Camera, settings and image effects are unchanged, so differences come from the
        // particles.
        SingleThreadedEffectEngine hiddenEngine(hidden, 256);
        auto without = scene.readBack(scene.pipeline->render(hiddenEngine).finalTexture);
        // A minimum of more than 20 pixels, each beyond the tolerance, so a few stray pixels do
        // not pass for a visible effect.
        EXPECT_GT(differingPixels(pixels, without), 20u);
    }
}

// Adds nothing of its own; run() and the scene handed to the checks come from the base class.
class HDREffectRenderingPipelineGl : public emberlume::test::SharedPipelineTest {};

// A check runs only when it is listed in one of these tests, so a new function has to be added to
// a run() call as well.
TEST_F(HDREffectRenderingPipelineGl, FrameTargetsAndTwoDimensionalPictures) {
    run(checkFrameTargetsFollowTheRenderSettings, checkFrameSizeIsZeroUntilSettingsOrAFirstRender,
        checkResultTexturesHoldTheirStages,
        checkDrawsAParticleOfKnownColourWhereItIs, checkParticleTypesTheEffectLacksDrawNothing,
        checkHigherLayersDrawOverLowerOnes,
        checkImageEffectsRunInOrderThroughTwoTargets, checkBackgroundGoesUnderTheParticles,
        checkSeamlessRenderingDrawsWrapAroundCopies);
}

TEST_F(HDREffectRenderingPipelineGl, MaterialsLightsGridAndEffectFiles) {
    run(checkMaterialsThatCannotDrawFallBackVisibly, checkGraphMaterialsDrawWithTheirInstanceParametersAfterARebuild,
        checkRebuildsLeaveTheGeneratedShaderOutOfTheLog,
        checkAtMostEightLightSourcesShine, checkGridIsDrawnForThreeDimensionalEffectsOnly,
        checkEffectFilesRenderEndToEnd);
}

// Both checks first draw and read back an all-red frame, then look for traces of it in what is
// drawn next.
TEST_F(HDREffectRenderingPipelineGl, MaterialSlotsNeverSampleStaleTextures) {
    run(checkBuiltInMaterialsWithoutValuesSampleTheDefaultTexture, checkShippedPresetsDrawTheirParticles);
}

}
