/*
 * Renders small effects through the HDR pipeline on a real OpenGL context and checks frame sizes,
 * texture lists and single pixels. Most of the work sits in free check functions that take a
 * shared scene: they build an effect, simulate it, apply settings to the pipeline, render and read
 * pixels back. The fixture at the end builds that scene once per suite, and run() resets its
 * settings before each check, so a check may change them without cleaning up. Changes to
 * scene.settings reach the pipeline only through applyRenderSettings.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "engine/asset/EffectAsset.h"
#include "engine/asset/ImageEffect.h"
#include "engine/effect/DirectionalLightSource.h"
#include "engine/effect/MaterialResource.h"
#include "rendering/DrawableEffectFile.h"
#include "rendering/PipelineTestScene.h"

namespace {

using emberlume::AnimatedProperty;
using emberlume::Effect;
using emberlume::SingleThreadedEffectEngine;
using emberlume::test::PipelineTestScene;
using emberlume::test::addSingleParticle;
using emberlume::test::whiteImage;
using lumeditor::rendering::HDREffectRenderingPipeline;

// The channels are 0 or 1, which a gamma curve leaves as they are, so checks without HDR can ask
// for exact bytes.
const glm::dvec4 red(1.0, 0.0, 0.0, 1.0);
const glm::dvec4 blue(0.0, 0.0, 1.0, 1.0);

// Looks at alpha alone: an inverted empty pixel is (255, 255, 255, 0) and still counts as
// transparent.
bool transparent(const glm::ivec4& p) { return p.a == 0; }

// Starts at byte 3 and steps by four, so it visits just the alpha bytes of the RGBA data.
std::size_t coveredPixels(const std::vector<std::uint8_t>& pixels) {
    std::size_t covered = 0;
    for (std::size_t i = 3; i < pixels.size(); i += 4) {
        covered += pixels[i] != 0 ? 1 : 0;
    }
    return covered;
}

// Advances in steps of 0.05 seconds, so the default leaves the engine at 0.1 seconds; zero steps
// give an engine that has not moved. Callers declare the effect before the engine, so the effect
// outlives it.
std::unique_ptr<SingleThreadedEffectEngine> simulated(const Effect& effect, int steps = 2) {
    auto engine = std::make_unique<SingleThreadedEffectEngine>(effect, 16);
    for (int i = 0; i < steps; ++i) {
        engine->advance(0.05);
    }
    return engine;
}


// Each level halves both sides with whole-number division, and the chain stops before a side
// becomes 0. So 1280 x 720 runs down to 5 x 2 by way of 80 x 45 and 40 x 22, 3 x 2 gives a single
// 1 x 1 level, and 1 x 1 gives none, although the minimum is otherwise two.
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
    // The level counts fit six per 1024 pixels of width: 4096 gives 24, clamped to eight, 1280
    // gives 7.5, rounded to eight, 512 gives three and 256 gives 1.5, rounded to two.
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
    // An empty effect is enough here, because the check reads sizes, names and handles but no
    // pixels.
    Effect effect;
    auto engine = simulated(effect, 0);
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // bloomLevelSizes gets the frame size and knows nothing of the HDR setting, so its answer
        // is compared only in the HDR rows. The row without HDR shows the missing chain through
        // the texture names further down.
        auto sizes = HDREffectRenderingPipeline::bloomLevelSizes(row.width, row.height);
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
        // The names are compared as a list, so their order counts too. For 3 x 2 with HDR it is
        // scene, depth, motion, bloom-0, final.
        std::vector<std::string> names;
        for (const auto& [name, handle] : result.textures) {
            names.push_back(name);
            EXPECT_TRUE(scene.gl.device->hasTexture(handle)) << name;
        }
        std::vector<std::string> expected{"scene", "depth", "motion"};
        for (std::size_t i = 0; i < row.bloom.size(); ++i) {
            expected.push_back("bloom-" + std::to_string(i));
        }
        expected.push_back("final");
        EXPECT_EQ(names, expected);
        // The final texture has to be the last entry, matching "final" at the end of the expected
        // names.
        EXPECT_EQ(result.finalTexture, result.textures.back().second);
    }
}

void checkFrameSizeIsZeroUntilSettingsOrAFirstRender(PipelineTestScene& scene) {
    // A second pipeline on the same device and resource collection, because the shared one has
    // already been given a frame size by reset().
    HDREffectRenderingPipeline fresh(*scene.gl.device, *scene.resources, nullptr);
    EXPECT_EQ(fresh.frameWidth(), 0u);
    EXPECT_EQ(fresh.frameHeight(), 0u);
    Effect effect;
    auto engine = simulated(effect, 0);
    auto result = fresh.render(*engine);
    // Rendering without any settings does not fail: the frame grows from 0 x 0 to 1 x 1 and still
    // yields a valid final texture.
    EXPECT_EQ(fresh.frameWidth(), 1u);
    EXPECT_EQ(fresh.frameHeight(), 1u);
    EXPECT_NE(result.finalTexture, lumeditor::graphics::invalidHandle);
    // The second pipeline found the shared objects registered by the first.
    EXPECT_TRUE(scene.resources->containsWithType<lumeditor::graphics::Shader>("shader-final"));
    EXPECT_TRUE(scene.resources->containsWithType<lumeditor::graphics::Shader>("shader-SpriteUnlitAlpha-sprite"));
    EXPECT_TRUE(scene.resources->containsWithType<lumeditor::graphics::Shader>("ppshader-effect_invert"));
}

// The id comes from a static function, so this test needs neither a context nor the fixture. The
// last row casts 7 to the enum to show that a value outside the named renderers falls back to the
// sprite id.
TEST(HDREffectRenderingPipeline, ShaderIdsNameMaterialAndRenderer) {
    using emberlume::ParticleRendererType;
    struct Row {
        ParticleRendererType type;
        const char* expected;
    };
    const Row rows[] = {{ParticleRendererType::sprite, "shader-M-sprite"},
                        {ParticleRendererType::trail, "shader-M-trail"},
                        {ParticleRendererType::mesh, "shader-M-mesh"},
                        {static_cast<ParticleRendererType>(7), "shader-M-sprite"}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.expected);
        EXPECT_EQ(HDREffectRenderingPipeline::generateShaderId("M", row.type), row.expected);
    }
}

// The particle covers 0.375 to 0.625 on both axes. The point (-0.5, -0.5) would catch a picture
// mirrored on both axes, and (0.5, 0.0) one stretched too far down.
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
    addSingleParticle(effect, glm::dvec3(0.5, 0.5, 0.0), red, 0.25);
    auto engine = simulated(effect);
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        scene.settings.hdrEnabled = row.hdr;
        scene.settings.postProcessingEnabled = row.postProcessing;
        scene.pipeline->applyRenderSettings(scene.settings);
        auto pixels = scene.render(*engine);
        PipelineTestScene::writePng(std::string("single-particle-") + row.name, pixels);
        auto at = scene.pixel(pixels, PipelineTestScene::pixelOf2d({0.5, 0.5}));
        if (row.hdr) {
            // Tone mapped: 1 - e^-1 before gamma, so red stays clearly the only colour.
            EXPECT_GT(at.r, 150);
            EXPECT_LT(at.g, 40);
            EXPECT_LT(at.b, 40);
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
    auto& type = addSingleParticle(effect, glm::dvec3(0.5, 0.5, 0.0), red, 0.25);
    // dynamic_cast gives null for nodes that are not emitters, so those are passed over.
    for (auto& node : effect.sceneGraph()) {
        if (auto* emitter = dynamic_cast<emberlume::ParticleEmitter*>(node.get())) {
            // The real id stands between two unknown ones, so a missing type is met both before
            // and after the one that must be drawn.
            emitter->particleTypes({emberlume::id_t(42), type.id(), emberlume::id_t(43)});
        }
    }
    auto engine = simulated(effect);
    std::vector<std::uint8_t> pixels;
    // pixels is declared outside the macro so the checks below can use it. ASSERT macros return
    // from the function on failure, which works because the checks return void.
    ASSERT_NO_THROW(pixels = scene.render(*engine));
    EXPECT_EQ(scene.pixel(pixels, PipelineTestScene::pixelOf2d({0.5, 0.5})), glm::ivec4(255, 0, 0, 255));
    EXPECT_TRUE(transparent(scene.pixel(pixels, PipelineTestScene::pixelOf2d({-0.5, -0.5}))));
}

void checkHigherLayersDrawOverLowerOnes(PipelineTestScene& scene) {
    struct Row {
        const char* name;
        std::uint32_t redLayer;
        std::uint32_t blueLayer;
        glm::ivec4 expected;
    };
    const Row rows[] = {{"red above", 2, 1, {255, 0, 0, 255}}, {"blue above", 0, 3, {0, 0, 255, 255}}};
    // Both particles sit at the centre with the same size, so one hides the other completely. In
    // "blue above" blue is added first and still has to win, which rules out the order of adding
    // as the reason.
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        Effect effect;
        effect.resources().images().emplace("white", whiteImage());
        // Added in the opposite order of the layers, so only the layer can put them right.
        addSingleParticle(effect, glm::dvec3(0.0), blue, 0.5).layer(row.blueLayer);
        addSingleParticle(effect, glm::dvec3(0.0), red, 0.5).layer(row.redLayer);
        auto engine = simulated(effect);
        auto pixels = scene.render(*engine);
        EXPECT_EQ(scene.pixel(pixels, PipelineTestScene::pixelOf2d({0.0, 0.0})), row.expected);
    }
}

// One inversion turns red into cyan and keeps alpha, so the empty corner becomes (255, 255, 255,
// 0). Each effect that really runs switches the target of the final result: none ends in B, one in
// A, two in B again. Hidden and unknown effects do not count, so a list of three with one usable
// effect ends in A.
void checkImageEffectsRunInOrderThroughTwoTargets(PipelineTestScene& scene) {
    using emberlume::ImageEffect;
    struct Row {
        const char* name;
        std::vector<ImageEffect> effects;
        bool postProcessing;
        glm::ivec4 particle;
        glm::ivec4 empty;
        bool finalIsA;
    };
    const ImageEffect invert("effect_invert", {}, true);
    // The last argument is the visibility; false keeps the effect in the list without running it.
    const ImageEffect hiddenInvert("effect_invert", {}, false);
    const ImageEffect unknown("effect_that_does_not_exist", {}, true);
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
    addSingleParticle(effect, glm::dvec3(0.0), red, 0.5);
    auto engine = simulated(effect);
    // The first render tells the two post-processing textures apart: with no effect the final
    // pass writes texture B.
    scene.pipeline->applyImageEffectSettings({});
    // This handle is compared in each row, so the check relies on the pipeline keeping its
    // textures when settings of the same frame size are applied again.
    auto textureB = scene.pipeline->render(*engine).finalTexture;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        scene.settings.postProcessingEnabled = row.postProcessing;
        scene.pipeline->applyRenderSettings(scene.settings);
        // Replaces the whole list of effects, so nothing from the row before is left over.
        scene.pipeline->applyImageEffectSettings(emberlume::ImageEffectSettings{row.effects});
        auto pixels = scene.render(*engine);
        PipelineTestScene::writePng(std::string("image-effects-") + row.name, pixels);
        EXPECT_EQ(scene.pixel(pixels, PipelineTestScene::pixelOf2d({0.0, 0.0})), row.particle);
        EXPECT_EQ(scene.pixel(pixels, PipelineTestScene::pixelOf2d({-0.8, 0.8})), row.empty);
        // scene.render() also leaves its result in scene.result, which is where the texture behind
        // the pixels just read is found.
        EXPECT_EQ(scene.result.finalTexture != textureB, row.finalIsA);
    }
}

void checkBackgroundGoesUnderTheParticles(PipelineTestScene& scene) {
    Effect effect;
    effect.resources().images().emplace("white", whiteImage());
    addSingleParticle(effect, glm::dvec3(0.0), red, 0.5);
    auto engine = simulated(effect);
    scene.settings.backgroundEnabled = true;
    // An opaque colour with channels of 0 and 1, so the pixel at (0.7, -0.7), well outside the
    // particle's 0.25 reach, can be compared exactly.
    scene.settings.backgroundColor = glm::dvec4(0.0, 1.0, 0.0, 1.0);
    scene.pipeline->applyRenderSettings(scene.settings);
    auto pixels = scene.render(*engine);
    PipelineTestScene::writePng("background", pixels);
    EXPECT_EQ(scene.pixel(pixels, PipelineTestScene::pixelOf2d({0.0, 0.0})), glm::ivec4(255, 0, 0, 255));
    EXPECT_EQ(scene.pixel(pixels, PipelineTestScene::pixelOf2d({0.7, -0.7})), glm::ivec4(0, 255, 0, 255));
}

void checkSeamlessRenderingDrawsWrapAroundCopies(PipelineTestScene& scene) {
    struct Row {
        const char* name;
        bool seamless;
    };
    const Row rows[] = {{"seamless", true}, {"single", false}};
    Effect effect;
    effect.resources().images().emplace("white", whiteImage());
    // Hangs over the right edge (0.7 to 1.1) and the top edge.
    addSingleParticle(effect, glm::dvec3(0.9, 0.9, 0.0), red, 0.4);
    auto engine = simulated(effect);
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
            auto at = scene.pixel(pixels, PipelineTestScene::pixelOf2d(wrapped));
            if (row.seamless) {
                EXPECT_EQ(at, glm::ivec4(255, 0, 0, 255));
            } else {
                EXPECT_TRUE(transparent(at));
            }
        }
        // The centre stays empty in both rows, so the copies are shifted by a whole frame and not
        // spread over the picture.
        EXPECT_TRUE(transparent(scene.pixel(pixels, PipelineTestScene::pixelOf2d({0.0, 0.0}))));
    }
}

// Two failures share one frame: the left sprite has no usable shader and turns magenta, the right
// one has no image and turns black. Both remain opaque, so a broken material can be seen instead
// of vanishing.
void checkMaterialsThatCannotDrawFallBackVisibly(PipelineTestScene& scene) {
    Effect effect;
    effect.resources().images().emplace("white", whiteImage());
    // Left: a graph material whose graph names an unknown node type, so its shader never builds.
    auto& broken = addSingleParticle(effect, glm::dvec3(-0.5, 0.0, 0.0), red, 0.4);
    emberlume::ShaderGraph unknownNode(
        emberlume::ShaderGraph::NodeMap{{emberlume::id_t(0), emberlume::ShaderNode("no_such_node", "", {}, {}, false, {})}});
    effect.resources().materials()["broken"] = emberlume::MaterialResource(
        "broken", emberlume::BlendMode::normal, emberlume::LightingMode::unlit, unknownNode);
    broken.materialInstance() = emberlume::MaterialInstance("broken", false);
    // Right: an image parameter naming a resource that was never loaded.
    addSingleParticle(effect, glm::dvec3(0.5, 0.0, 0.0), red, 0.4, "missing-image");
    // The build error reaches the caller of rebuildMaterials, yet the pipeline must stay usable:
    // the same scene is rendered right after it.
    EXPECT_THROW(scene.pipeline->rebuildMaterials(effect), emberlume::ShaderGraph::BuildException);
    auto engine = simulated(effect);
    auto pixels = scene.render(*engine);
    PipelineTestScene::writePng("fallbacks", pixels);
    EXPECT_EQ(scene.pixel(pixels, PipelineTestScene::pixelOf2d({-0.5, 0.0})), glm::ivec4(255, 0, 255, 255));
    // The default texture is opaque black: the sprite is black, not red from a stale unit.
    EXPECT_EQ(scene.pixel(pixels, PipelineTestScene::pixelOf2d({0.5, 0.0})), glm::ivec4(0, 0, 0, 255));
}

void checkGridIsDrawnForThreeDimensionalEffectsOnly(PipelineTestScene& scene) {
    struct Row {
        const char* name;
        bool is3d;
        bool grid;
        bool expectLines;
    };
    // The camera is set once for all rows; only the kind of effect and the grid switch change. The
    // effects are empty, so any covered pixel must come from the grid.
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
        auto engine = simulated(effect, 0);
        scene.pipeline->enableGrid(row.grid);
        auto pixels = scene.render(*engine);
        PipelineTestScene::writePng(std::string("grid-") + row.name, pixels);
        auto centre = scene.pixel(pixels, {PipelineTestScene::frameSize / 2, PipelineTestScene::frameSize / 2});
        EXPECT_EQ(centre.a != 0, row.expectLines);
        // Counts the whole frame, so the rows without lines must be completely empty and not just
        // clear at the centre.
        EXPECT_EQ(coveredPixels(pixels) != 0, row.expectLines);
        // Half-way between lines nothing is drawn.
        EXPECT_TRUE(transparent(scene.pixel(pixels, {PipelineTestScene::frameSize / 2 + 14,
                                                     PipelineTestScene::frameSize / 2 + 14})));
    }
}

// Goes through three stages with one engine: magenta before a build, green from the instance
// parameter after it, and blue once the graph holds a constant. This pins down that a graph change
// is picked up by rebuildMaterials and not by rendering.
void checkGraphMaterialsDrawWithTheirInstanceParametersAfterARebuild(PipelineTestScene& scene) {
    emberlume::ShaderGraph graph;
    graph.addNode("shader_node_output");
    emberlume::id_t colour = graph.addNode("shader_node_color");
    // Marks the colour as a parameter of the material, so an instance can override it under the
    // node's id, as materialParameters()[colour] does below.
    graph.nodeParameterNode(colour, true);
    graph.linkNodes(colour, 0, 0, 0);
    emberlume::MaterialResource material("Flat", emberlume::BlendMode::normal, emberlume::LightingMode::unlit, graph);
    Effect effect;
    effect.resources().images().emplace("white", whiteImage());
    effect.resources().materials()["flat"] = material;
    auto& type = addSingleParticle(effect, glm::dvec3(0.0), red, 0.5);
    type.materialInstance() = emberlume::MaterialInstance("flat", material);
    type.materialInstance().materialParameters()[colour] =
        emberlume::VariantParameter::Value::ColorValue(glm::dvec4(0.0, 1.0, 0.0, 1.0));
    auto engine = simulated(effect);

    // Before any rebuild the material has no shader: the magenta fallback shows.
    auto before = scene.render(*engine);
    EXPECT_EQ(scene.pixel(before, PipelineTestScene::pixelOf2d({0.0, 0.0})), glm::ivec4(255, 0, 255, 255));

    scene.pipeline->rebuildMaterials(effect);
    // The id is the one generateShaderId forms from the material's key "flat", not from its name
    // "Flat".
    EXPECT_TRUE(scene.resources->containsWithType<lumeditor::graphics::Shader>("shader-flat-sprite"));
    auto after = scene.render(*engine);
    PipelineTestScene::writePng("graph-material", after);
    EXPECT_EQ(scene.pixel(after, PipelineTestScene::pixelOf2d({0.0, 0.0})), glm::ivec4(0, 255, 0, 255));

    // A changed graph takes effect with the next rebuild: the colour becomes a constant blue.
    graph.nodeParameterNode(colour, false);
    graph.nodeParameter(colour, 0, emberlume::VariantParameter::Value::ColorValue(glm::dvec4(0.0, 0.0, 1.0, 1.0)));
    // The effect's material was filled from the earlier graph, so the changed local graph has to
    // be written back before the rebuild can see it.
    effect.resources().materials()["flat"].shaderGraph() = graph;
    scene.pipeline->rebuildMaterials(effect);
    auto rebuilt = scene.render(*engine);
    EXPECT_EQ(scene.pixel(rebuilt, PipelineTestScene::pixelOf2d({0.0, 0.0})), glm::ivec4(0, 0, 255, 255));
}

// Only the light at index bright shines, so the brightness of the sprite tells whether that one
// light was used. With nine lights it is index 8, just past the limit. In the fourth row light 2
// is inactive but still takes one of the eight places, so index 8 stays dark. The value -1 matches
// no index.
void checkAtMostEightLightSourcesShine(PipelineTestScene& scene) {
    struct Row {
        const char* name;
        int lights;
        int bright;
        int inactive;
        bool lit;
    };
    const Row rows[] = {
        {"no light", 0, -1, -1, false},
        {"the eighth light shines", 8, 7, -1, true},
        {"a ninth light is ignored", 9, 8, -1, false},
        {"a ninth light is ignored even when an earlier one is inactive", 9, 8, 2, false},
        {"an inactive light adds nothing", 1, 0, 0, false},
    };
    // Without ambient light an unlit sprite is black, so any brightness must come from the lights.
    // Its alpha is still checked as 255, which tells a dark sprite from a missing one.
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
                // The engine stops at 0.1 seconds, long before this light starts at 50. It gets
                // the full intensity of 5.0, so it would show clearly if it were used too early.
                light.start(50.0);
                light.intensity() = AnimatedProperty<double>(5.0);
            }
        }
        auto engine = simulated(effect);
        auto pixels = scene.render(*engine);
        PipelineTestScene::writePng(std::string("lights-") + row.name, pixels);
        auto at = scene.pixel(pixels, PipelineTestScene::pixelOf2d({0.0, 0.0}));
        EXPECT_EQ(at.a, 255);
        if (row.lit) {
            EXPECT_GT(at.r, 100);
        } else {
            EXPECT_LT(at.r, 10);
        }
    }
}

// A pixel counts once if its worst channel is off by more than 2. Against a background red of 26,
// a red of 28 still matches and 29 does not. The signed vectors keep the subtraction from wrapping
// around.
std::size_t pixelsOtherThan(const std::vector<std::uint8_t>& pixels, const glm::ivec4& colour) {
    std::size_t count = 0;
    for (std::size_t i = 0; i < pixels.size(); i += 4) {
        glm::ivec4 p(pixels[i], pixels[i + 1], pixels[i + 2], pixels[i + 3]);
        glm::ivec4 d = glm::abs(p - colour);
        count += std::max({d.r, d.g, d.b, d.a}) > 2 ? 1 : 0;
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
        scene.settings.backgroundColor = glm::dvec4(0.1, 0.1, 0.15, 1.0);
        scene.pipeline->applyRenderSettings(scene.settings);
        scene.pipeline->applyImageEffectSettings(asset.imageEffectSettings());
        scene.pipeline->applyCameraSettings(asset.cameraSettings());
        // The materials are rebuilt for each file before it is drawn, because a graph material
        // without a built shader would show as magenta.
        scene.pipeline->rebuildMaterials(asset.effect());
        // Ten steps take the effect to 0.5 seconds, giving its emitters time to produce particles.
        auto engine = simulated(asset.effect(), 10);
        auto pixels = scene.render(*engine);
        PipelineTestScene::writePng(name, pixels);
        // Scene, depth, motion and final make four textures; HDR adds the two bloom levels of the
        // test's frame size.
        EXPECT_EQ(scene.result.textures.size(), 4 + (row.hdr ? 2u : 0u));
        if (!row.particlesVisible) {
            EXPECT_EQ(pixelsOtherThan(pixels, background), 0u);
            continue;
        }
        if (!row.postProcessing) {
            EXPECT_GT(pixelsOtherThan(pixels, background), 20u);
            continue;
        }
        // The image effect chain changes the picture of the same frame.
        scene.settings.postProcessingEnabled = false;
        scene.pipeline->applyRenderSettings(scene.settings);
        auto plain = scene.render(*engine);
        PipelineTestScene::writePng(name + "-without", plain);
        EXPECT_NE(pixels, plain);
    }
}

// Building a pipeline compiles every pass, material and image effect shader, which costs
// seconds under the sanitizers; so few test cases share one context and pipeline, each check
// starting from the same settings.
class HDREffectRenderingPipelineGl : public ::testing::Test {
protected:
    // GoogleTest calls this once before the first test of the suite and the matching teardown
    // after the last, so both tests below use the same scene.
    static void SetUpTestSuite() { shared = new PipelineTestScene(); }
    static void TearDownTestSuite() {
        delete shared;
        shared = nullptr;
    }
    // The scene outlives each check, so everything a check may have changed is set again here:
    // render settings, image effects, camera and grid. A new kind of pipeline state that checks
    // alter needs its own line. Nothing here removes built shaders, so a check that expects the
    // fallback before a rebuild needs a material key that no earlier check has built.
    static void reset() {
        shared->settings = emberlume::RenderSettings();
        shared->settings.frameWidth = PipelineTestScene::frameSize;
        shared->settings.frameHeight = PipelineTestScene::frameSize;
        shared->settings.hdrEnabled = false;
        shared->pipeline->applyRenderSettings(shared->settings);
        shared->pipeline->applyImageEffectSettings({});
        shared->pipeline->applyCameraSettings({});
        shared->pipeline->enableGrid(false);
    }

    // Takes the checks as function pointers of one type, which the braced list in the loop
    // requires, and runs them in the order written. A failed ASSERT leaves just the check it is
    // in; the remaining ones still run after their own reset().
    template <typename... Checks>
    static void run(Checks... checks) {
        for (auto check : {checks...}) {
            reset();
            check(*shared);
        }
    }

    static PipelineTestScene* shared;
};

// Null until SetUpTestSuite has run, so the scene can be used from tests of this fixture but not
// during static initialisation.
PipelineTestScene* HDREffectRenderingPipelineGl::shared = nullptr;

TEST_F(HDREffectRenderingPipelineGl, FrameTargetsAndTwoDimensionalPictures) {
    run(checkFrameTargetsFollowTheRenderSettings, checkFrameSizeIsZeroUntilSettingsOrAFirstRender,
        checkDrawsAParticleOfKnownColourWhereItIs, checkParticleTypesTheEffectLacksDrawNothing,
        checkHigherLayersDrawOverLowerOnes,
        checkImageEffectsRunInOrderThroughTwoTargets, checkBackgroundGoesUnderTheParticles,
        checkSeamlessRenderingDrawsWrapAroundCopies);
}

TEST_F(HDREffectRenderingPipelineGl, MaterialsLightsGridAndEffectFiles) {
    // The grid check moves the camera to look straight down; reset() undoes that before the effect
    // files are drawn, and that check then applies the camera of each file.
    run(checkMaterialsThatCannotDrawFallBackVisibly, checkGraphMaterialsDrawWithTheirInstanceParametersAfterARebuild,
        checkAtMostEightLightSourcesShine, checkGridIsDrawnForThreeDimensionalEffectsOnly,
        checkEffectFilesRenderEndToEnd);
}

}
