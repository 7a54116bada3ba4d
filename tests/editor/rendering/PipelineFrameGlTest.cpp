#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "editor/rendering/Camera.h"
#include "engine/asset/ImageEffect.h"
#include "engine/effect/DirectionalLightSource.h"
#include "engine/effect/PointLightSource.h"
#include "engine/effect/SpotLightSource.h"
#include "tests/editor/rendering/PipelineTestScene.h"
#include "tests/editor/rendering/PixelExpectations.h"
#include "tests/editor/rendering/SolidImage.h"
#include "tests/editor/rendering/SquareMesh.h"

// Whole frames of the HDR pipeline checked at pixels whose values follow from the scene: tone
// mapping and bloom, the drawing order of 3D instances, the light block, the depth pre-pass with
// soft particles, and image effects with parameters.
namespace {

using emberlume::AnimatedProperty;
using emberlume::CameraSettings;
using emberlume::Effect;
using emberlume::id_t;
using emberlume::MaterialInstance;
using emberlume::test::PipelineTestScene;
using emberlume::test::addSingleParticle;
using emberlume::test::coveredPixels;
using emberlume::test::expectNear;
using emberlume::test::particleBlue;
using emberlume::test::particleRed;
using emberlume::test::simulatedEngine;
using emberlume::test::solidImage;
using emberlume::test::whiteImage;
using Value = emberlume::VariantParameter::Value;

// The byte an 8-bit target stores for a value in [0, 1].
double stored(double value) {
    return std::round(std::clamp(value, 0.0, 1.0) * 255.0) / 255.0;
}

// The final pass's byte for a linear value held in an 8-bit post-processing target.
int finalByte(double linear) {
    return static_cast<int>(std::lround(std::pow(stored(linear), 1.0 / 2.2) * 255.0));
}

CameraSettings frontCamera() {
    CameraSettings camera;
    camera.position = glm::dvec3(0.0, 0.0, 3.0);
    return camera;
}

// A sprite covering the whole 2D frame, then HDR with an exposure: each channel is
// 1 - e^(-linear x exposure), linear = colour^2.2, shown with gamma 1 / 2.2.
void checkToneMappingFollowsTheExposureCurve(PipelineTestScene& scene) {
    struct Row {
        const char* name;
        bool hdr;
        double exposure;
        double effectiveExposure;
    };
    const Row rows[] = {
        {"exposure 1", true, 1.0, 1.0},
        {"exposure 2.5", true, 2.5, 2.5},
        {"an exposure below 0.01 acts as 0.01", true, 0.001, 0.01},
        {"HDR off: the colour as it is", false, 2.5, 0.0},
    };
    const glm::dvec4 colour(1.0, 0.5, 0.25, 1.0);
    Effect effect;
    effect.resources().images().emplace("white", whiteImage());
    addSingleParticle(effect, glm::dvec3(0.0), colour, 4.0);
    auto engine = simulatedEngine(effect);
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        scene.settings.hdrEnabled = row.hdr;
        scene.settings.hdrExposure = row.exposure;
        scene.settings.hdrBloomIntensity = 0.0;
        scene.pipeline->applyRenderSettings(scene.settings);
        auto pixels = scene.render(*engine);
        PipelineTestScene::writePng(std::string("tone-mapping-") + row.name, pixels);
        glm::ivec4 expected(255);
        for (int c = 0; c < 3; ++c) {
            double linear = std::pow(colour[c], 2.2);
            expected[c] = finalByte(row.hdr ? 1.0 - std::exp(-linear * row.effectiveExposure) : linear);
        }
        expectNear(scene.pixel(pixels, {10, 10}), expected, 2);
        expectNear(scene.pixel(pixels, {64, 100}), expected, 2);
    }
}

// A half-transparent colour over the whole frame passes the bloom chain unchanged in colour, but
// every up-sampling step blends a level over the one below with (one, one minus source alpha):
// with two levels, level 0 ends with alpha 0.75 for a scene alpha of 0.5. The tone mapping
// mixes it in by the bloom intensity x 4 (at most 1), so the final alpha is 0.5 + 0.25 x that.
void checkBloomBlendsTheChainIntoTheFrame(PipelineTestScene& scene) {
    struct Row {
        const char* name;
        double bloomIntensity;
        double mix;
    };
    const Row rows[] = {
        {"no bloom", 0.0, 0.0},
        {"half", 0.125, 0.5},
        {"full", 0.25, 1.0},
        {"beyond full is full", 1.0, 1.0},
    };
    const glm::dvec4 colour(1.0, 0.5, 0.25, 0.5);
    Effect effect;
    effect.resources().images().emplace("white", whiteImage());
    addSingleParticle(effect, glm::dvec3(0.0), colour, 4.0);
    auto engine = simulatedEngine(effect);
    scene.settings.hdrEnabled = true;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        scene.settings.hdrBloomIntensity = row.bloomIntensity;
        scene.pipeline->applyRenderSettings(scene.settings);
        auto pixels = scene.render(*engine);
        ASSERT_EQ(scene.result.textures.size(), 6u);
        PipelineTestScene::writePng(std::string("bloom-uniform-") + row.name, pixels);
        glm::ivec4 expected;
        for (int c = 0; c < 3; ++c) {
            expected[c] = finalByte(1.0 - std::exp(-std::pow(colour[c], 2.2)));
        }
        expected.a = static_cast<int>(std::lround((0.5 + 0.25 * row.mix) * 255.0));
        expectNear(scene.pixel(pixels, {64, 64}), expected, 2);
        expectNear(scene.pixel(pixels, {5, 120}), expected, 2);
    }
}

// A small bright particle: bloom spreads its light around it, without bloom nothing shows there.
void checkBloomMakesABrightParticleGlow(PipelineTestScene& scene) {
    Effect effect;
    effect.resources().images().emplace("white", whiteImage());
    addSingleParticle(effect, glm::dvec3(0.0), glm::dvec4(1.0), 0.1);
    auto engine = simulatedEngine(effect);
    scene.settings.hdrEnabled = true;
    std::size_t covered[2] = {0, 0};
    glm::ivec4 beside[2];
    for (int bloom = 0; bloom < 2; ++bloom) {
        SCOPED_TRACE(bloom != 0 ? "bloom" : "no bloom");
        scene.settings.hdrBloomIntensity = bloom != 0 ? 0.25 : 0.0;
        scene.pipeline->applyRenderSettings(scene.settings);
        auto pixels = scene.render(*engine);
        PipelineTestScene::writePng(std::string("bloom-glow-") + (bloom != 0 ? "on" : "off"), pixels);
        covered[bloom] = coveredPixels(pixels);
        beside[bloom] = scene.pixel(pixels, {64 + 7, 64});
        EXPECT_GT(scene.pixel(pixels, {64, 64}).r, 100);
    }
    EXPECT_EQ(beside[0], glm::ivec4(0));
    EXPECT_GT(beside[1].a, 0);
    EXPECT_GT(covered[1], covered[0] + 50);
}

// In 3D, instances of one layer draw the farther emitter first, so the nearer one shows on top
// of blended sprites whatever order the effect lists them in; a higher layer still draws last.
void checkThreeDimensionalInstancesDrawFartherFirst(PipelineTestScene& scene) {
    struct Row {
        const char* name;
        double redZ;
        double blueZ;
        bool redAddedFirst;
        std::uint32_t redLayer;
        glm::ivec4 expected;
    };
    const Row rows[] = {
        {"red nearer, added first", 1.0, -1.0, true, 0, {255, 0, 0, 255}},
        {"red nearer, added last", 1.0, -1.0, false, 0, {255, 0, 0, 255}},
        {"blue nearer, added first", -1.0, 1.0, false, 0, {0, 0, 255, 255}},
        {"blue nearer, added last", -1.0, 1.0, true, 0, {0, 0, 255, 255}},
        {"a higher layer wins over distance", -1.0, 1.0, true, 1, {255, 0, 0, 255}},
    };
    scene.pipeline->applyCameraSettings(frontCamera());
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        Effect effect(true);
        effect.resources().images().emplace("white", whiteImage());
        auto addRed = [&] { addSingleParticle(effect, {0.0, 0.0, row.redZ}, particleRed, 0.5).layer(row.redLayer); };
        auto addBlue = [&] { addSingleParticle(effect, {0.0, 0.0, row.blueZ}, particleBlue, 0.5); };
        if (row.redAddedFirst) {
            addRed();
            addBlue();
        } else {
            addBlue();
            addRed();
        }
        auto engine = simulatedEngine(effect);
        auto pixels = scene.render(*engine);
        EXPECT_EQ(scene.pixel(pixels, PipelineTestScene::pixelOf(frontCamera(), true, {0.0, 0.0, 0.0})), row.expected);
    }
}

enum class LightKind { point, spot, directional };

// A light of intensity 10 without attenuation, active for 100 s; a spot light has a cone of
// 30 degrees that fades over its whole angle.
void addLight(Effect& effect, LightKind kind, const glm::dvec3& position, const glm::dvec3& rotation,
              const glm::dvec3& scale) {
    emberlume::LightSource* light = nullptr;
    if (kind == LightKind::spot) {
        auto& spot = effect.sceneGraph().add<emberlume::SpotLightSource>(id_t());
        spot.spotAngle() = AnimatedProperty<double>(30.0);
        spot.spotAngleAttenuation() = AnimatedProperty<double>(1.0);
        light = &spot;
    } else if (kind == LightKind::point) {
        light = &effect.sceneGraph().add<emberlume::PointLightSource>(id_t());
    } else {
        light = &effect.sceneGraph().add<emberlume::DirectionalLightSource>(id_t());
    }
    light->duration(100.0);
    light->position() = AnimatedProperty<glm::dvec3>(position);
    light->rotation() = AnimatedProperty<glm::dvec3>(rotation);
    light->scale() = AnimatedProperty<glm::dvec3>(scale);
    light->intensity() = AnimatedProperty<double>(10.0);
    light->attenuation() = AnimatedProperty<double>(0.0);
}

// Lit sprites facing the camera, lit by one light each time with no ambient light: the light
// block must carry the light's position, its range from the x scale, its direction from a
// rotation about more than one axis and its spot angle in radians.
void checkLightBlockCarriesPositionRangeDirectionAndAngle(PipelineTestScene& scene) {
    struct Row {
        const char* name;
        bool spot;
        glm::dvec3 position;
        glm::dvec3 rotation;
        glm::dvec3 scale;
        bool leftLit;
        bool rightLit;
    };
    // The spot light at (0, 0, 1) is turned by 26.565 degrees about y after the quarter turn
    // about x that points it along -z: it aims at (-0.5, 0, 0) with a cone of 30 degrees.
    const Row rows[] = {
        {"point light on the right, range 0.8 from the x scale", false, {0.5, 0.0, 0.5}, {0, 0, 0}, {0.8, 100, 100},
         false, true},
        {"point light on the left", false, {-0.5, 0.0, 0.5}, {0, 0, 0}, {0.8, 100, 100}, true, false},
        {"spot light turned about two axes", true, {0.0, 0.0, 1.0}, {0, 26.565051, -90}, {10, 10, 10}, true, false},
        {"spot light turned the other way", true, {0.0, 0.0, 1.0}, {0, -26.565051, -90}, {10, 10, 10}, false, true},
    };
    scene.settings.ambientLighting = glm::dvec3(0.0);
    scene.pipeline->applyRenderSettings(scene.settings);
    scene.pipeline->applyCameraSettings(frontCamera());
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        Effect effect(true);
        effect.resources().images().emplace("white", whiteImage());
        for (double x : {-0.5, 0.5}) {
            auto& type = addSingleParticle(effect, {x, 0.0, 0.0}, glm::dvec4(1.0), 0.3);
            type.materialInstance() =
                MaterialInstance("SpriteLitAlpha", true, {{id_t(0), Value::ImageResourceValue("white")}});
        }
        addLight(effect, row.spot ? LightKind::spot : LightKind::point, row.position, row.rotation, row.scale);
        auto engine = simulatedEngine(effect);
        auto pixels = scene.render(*engine);
        PipelineTestScene::writePng(std::string("light-block-") + row.name, pixels);
        for (double x : {-0.5, 0.5}) {
            SCOPED_TRACE(x < 0.0 ? "left sprite" : "right sprite");
            auto at = scene.pixel(pixels, PipelineTestScene::pixelOf(frontCamera(), true, {x, 0.0, 0.0}));
            EXPECT_EQ(at.a, 255);
            if ((x < 0.0 ? row.leftLit : row.rightLit)) {
                EXPECT_GT(at.r, 60);
            } else {
                EXPECT_LT(at.r, 5);
            }
        }
    }
}

// A light flattened to a scale of 0 along one axis still faces its way and shines as with a
// tiny scale there: the two lit sprites show the same pixels either way, in 2D and 3D.
void checkFlattenedLightsShineAsATinyScaleDoes(PipelineTestScene& scene) {
    struct Row {
        const char* name;
        LightKind kind;
        glm::dvec3 position;
        glm::dvec3 rotation;
    };
    const Row rows[] = {
        {"point light", LightKind::point, {0.5, 0.0, 0.5}, {0, 0, 0}},
        {"spot light", LightKind::spot, {0.0, 0.0, 1.0}, {0, 26.565051, -90}},
        {"directional light", LightKind::directional, {0.0, 0.0, 1.0}, {20, 26.565051, -70}},
    };
    scene.settings.ambientLighting = glm::dvec3(0.0);
    scene.pipeline->applyRenderSettings(scene.settings);
    scene.pipeline->applyCameraSettings(frontCamera());
    auto render = [&](const Row& row, bool is3d, const glm::dvec3& scale) {
        Effect effect(is3d);
        effect.resources().images().emplace("white", whiteImage());
        for (double x : {-0.5, 0.5}) {
            auto& type = addSingleParticle(effect, {x, 0.0, 0.0}, glm::dvec4(1.0), 0.3);
            type.materialInstance() =
                MaterialInstance("SpriteLitAlpha", true, {{id_t(0), Value::ImageResourceValue("white")}});
        }
        addLight(effect, row.kind, row.position, row.rotation, scale);
        auto engine = simulatedEngine(effect);
        std::vector<glm::ivec4> sprites;
        auto pixels = scene.render(*engine);
        for (double x : {-0.5, 0.5}) {
            sprites.push_back(scene.pixel(pixels, is3d ? PipelineTestScene::pixelOf(frontCamera(), true, {x, 0.0, 0.0})
                                                       : PipelineTestScene::pixelOf2d({x, 0.0})));
        }
        return sprites;
    };
    for (bool is3d : {false, true}) {
        for (const auto& row : rows) {
            for (int axis = 0; axis < 3; ++axis) {
                SCOPED_TRACE(std::string(is3d ? "3D " : "2D ") + row.name + ", flat along " + "xyz"[axis]);
                glm::dvec3 flat(10.0);
                glm::dvec3 tiny(10.0);
                flat[axis] = 0.0;
                tiny[axis] = 1e-12;
                const auto flatSprites = render(row, is3d, flat);
                const auto tinySprites = render(row, is3d, tiny);
                for (std::size_t i = 0; i < flatSprites.size(); ++i) {
                    expectNear(flatSprites[i], tinySprites[i], 2);
                }
            }
        }
    }
}

// An opaque black square mesh at z = 0 and, 0.1 in front of it, a red sprite that hangs over
// its right edge. Only the opaque mesh reaches the depth pre-pass. Soft particles fade the
// sprite where it comes close to the mesh's depth: smoothstep (0, 0.5, 0.1) = 0.104 of its red
// over black; where nothing lies behind it the sprite stays whole.
void checkDepthPrePassFeedsSoftParticles(PipelineTestScene& scene) {
    struct Row {
        const char* name;
        bool soft;
        double transition;
        int overMeshRed;
    };
    const Row rows[] = {
        {"soft particles off", false, 0.5, 255},
        {"transition 0.5 fades close to the mesh", true, 0.5, finalByte(0.104)},
        {"transition 0 is a hard edge: in front shows whole", true, 0.0, 255},
    };
    const CameraSettings camera = frontCamera();
    scene.pipeline->applyCameraSettings(camera);
    lumeditor::rendering::Camera frameCamera(camera, 1.0, true);
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        Effect effect(true);
        effect.resources().images().emplace("white", whiteImage());
        effect.resources().meshes()["square"] = emberlume::test::squareMesh(false, true);
        auto& wall = addSingleParticle(effect, glm::dvec3(0.0), glm::dvec4(1.0), 1.0);
        wall.renderer(emberlume::ParticleRendererType::mesh);
        wall.meshRendererSettings().meshResourceId = "square";
        wall.materialInstance() = MaterialInstance("MeshUnlit", true);
        auto& sprite = addSingleParticle(effect, {0.5, 0.0, 0.1}, particleRed, 0.6);
        sprite.materialInstance() = MaterialInstance("SpriteUnlitAlpha", true,
                                                     {{id_t(0), Value::ImageResourceValue("white")},
                                                      {id_t(40), Value::BoolValue(row.soft)},
                                                      {id_t(41), Value::FloatValue(row.transition)}});
        auto engine = simulatedEngine(effect);
        auto pixels = scene.render(*engine);
        PipelineTestScene::writePng(std::string("soft-particles-") + row.name, pixels);
        auto overMesh = scene.pixel(pixels, PipelineTestScene::pixelOf(camera, true, {0.35, 0.0, 0.1}));
        expectNear(overMesh, {row.overMeshRed, 0, 0, 255}, 4);
        auto pastMesh = scene.pixel(pixels, PipelineTestScene::pixelOf(camera, true, {0.7, 0.0, 0.1}));
        EXPECT_EQ(pastMesh, glm::ivec4(255, 0, 0, 255));
        EXPECT_EQ(scene.pixel(pixels, PipelineTestScene::pixelOf(camera, true, {-0.3, 0.0, 0.0})),
                  glm::ivec4(0, 0, 0, 255));

        // The depth target holds the mesh's depth and nothing of the blended sprite.
        std::vector<float> depth(std::size_t{PipelineTestScene::frameSize} * PipelineTestScene::frameSize);
        scene.gl.device->downloadTextureData(scene.result.textures[1].second, lumeditor::graphics::DataType::float32,
                                             lumeditor::graphics::PixelFormat::depth, depth.data());
        auto depthAt = [&](const glm::dvec3& world) {
            glm::ivec2 p = PipelineTestScene::pixelOf(camera, true, world);
            return depth[static_cast<std::size_t>(p.y) * PipelineTestScene::frameSize + static_cast<std::size_t>(p.x)];
        };
        glm::dvec4 clip = frameCamera.projectionMatrix() * frameCamera.viewMatrix() * glm::dvec4(-0.3, 0.0, 0.0, 1.0);
        EXPECT_NEAR(depthAt({-0.3, 0.0, 0.0}), (clip.z / clip.w + 1.0) * 0.5, 1e-4);
        EXPECT_EQ(depthAt({0.7, 0.0, 0.1}), 1.0f);
        EXPECT_EQ(depthAt({0.0, 0.8, 0.0}), 1.0f);
    }
}

// Image effects with parameters, through a whole frame: a red sprite turned grey by the
// luminance weights (a float and a float3 parameter), or posterized (an int parameter).
void checkImageEffectsWithParametersChangeTheFrame(PipelineTestScene& scene) {
    using emberlume::ImageEffect;
    struct Row {
        const char* name;
        std::vector<ImageEffect> effects;
        glm::dvec4 colour;
        glm::ivec4 expected;
    };
    const glm::dvec3 luminance(0.299, 0.587, 0.114);
    const double halfGrey = 0.299 * 0.5;
    const std::vector<Row> rows{
        {"grayscale", {ImageEffect("effect_grayscale", {Value::FloatValue(1.0), Value::Float3Value(luminance)}, true)},
         particleRed, {finalByte(0.299), finalByte(0.299), finalByte(0.299), 255}},
        {"grayscale by half",
         {ImageEffect("effect_grayscale", {Value::FloatValue(0.5), Value::Float3Value(luminance)}, true)}, particleRed,
         {finalByte(0.5 + halfGrey), finalByte(halfGrey), finalByte(halfGrey), 255}},
        {"grayscale weighing blue only",
         {ImageEffect("effect_grayscale", {Value::FloatValue(1.0), Value::Float3Value({0.0, 0.0, 1.0})}, true)},
         particleRed, {0, 0, 0, 255}},
        // 0.5 becomes 0.2176 in linear light, stored as 55 / 255; four levels round it to 0.25.
        {"posterize to four levels", {ImageEffect("effect_posterize", {Value::IntValue(4)}, true)},
         {0.5, 0.5, 0.5, 1.0}, {finalByte(0.25), finalByte(0.25), finalByte(0.25), 255}},
        {"posterize to two levels", {ImageEffect("effect_posterize", {Value::IntValue(2)}, true)},
         {0.5, 0.5, 0.5, 1.0}, {0, 0, 0, 255}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        Effect effect;
        effect.resources().images().emplace("white", whiteImage());
        addSingleParticle(effect, glm::dvec3(0.0), row.colour, 0.5);
        auto engine = simulatedEngine(effect);
        scene.pipeline->applyImageEffectSettings(emberlume::ImageEffectSettings{row.effects});
        auto pixels = scene.render(*engine);
        PipelineTestScene::writePng(std::string("image-effect-") + row.name, pixels);
        expectNear(scene.pixel(pixels, PipelineTestScene::pixelOf2d({0.0, 0.0})), row.expected, 2);
        EXPECT_EQ(scene.pixel(pixels, PipelineTestScene::pixelOf2d({0.8, 0.8})).a, 0);
    }
}

// A white sprite on the image "tex": the frame shows the pixels of the image the effect holds
// now, however it came there, and a texture goes when its image leaves the effect.
void checkImageTexturesFollowTheirResources(PipelineTestScene& scene) {
    struct Row {
        const char* name;
        std::function<void(Effect&)> change;
        glm::ivec4 expected;
        bool sameTexture;
    };
    Effect effect;
    auto& type = addSingleParticle(effect, glm::dvec3(0.0), glm::dvec4(1.0), 0.5, "tex");
    (void)type;
    const std::vector<Row> rows{
        {"first frame: red", [](Effect& e) { e.resources().images()["tex"] = solidImage(255, 0, 0); },
         {255, 0, 0, 255}, false},
        {"unchanged: the same texture", [](Effect&) {}, {255, 0, 0, 255}, true},
        {"a copy of the effect shares the pixels", [](Effect& e) { e = Effect(e); }, {255, 0, 0, 255}, true},
        {"equal pixels imported again: kept", [](Effect& e) { e.resources().images()["tex"] = solidImage(255, 0, 0); },
         {255, 0, 0, 255}, true},
        {"re-imported with other pixels: green",
         [](Effect& e) { e.resources().images()["tex"] = solidImage(0, 255, 0); }, {0, 255, 0, 255}, false},
        {"written in place: blue",
         [](Effect& e) {
             auto& data = e.resources().images()["tex"].data();
             for (std::size_t i = 0; i < data.size(); i += 4) {
                 data[i + 1] = 0;
                 data[i + 2] = 255;
             }
         },
         {0, 0, 255, 255}, false},
        {"another size under the id", [](Effect& e) {
             std::vector<std::uint8_t> pixels(8 * 8 * 4, 255);
             e.resources().images()["tex"] = emberlume::ImageResource("big", 8, 8, 4, emberlume::ColorSpace::linear,
                                                                      pixels.data());
         },
         {255, 255, 255, 255}, false},
    };
    std::uint32_t previous = lumeditor::graphics::invalidHandle;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        row.change(effect);
        auto engine = simulatedEngine(effect);
        auto pixels = scene.render(*engine);
        EXPECT_EQ(scene.pixel(pixels, PipelineTestScene::pixelOf2d({0.0, 0.0})), row.expected);
        std::uint32_t handle = scene.resources->deviceHandle("texture-tex");
        EXPECT_NE(handle, lumeditor::graphics::invalidHandle);
        EXPECT_EQ(handle == previous, row.sameTexture);
        previous = handle;
    }

    // The image leaves the effect: its texture is released, the slot draws the default texture.
    effect.resources().images().erase("tex");
    auto engine = simulatedEngine(effect);
    auto pixels = scene.render(*engine);
    EXPECT_FALSE(scene.resources->contains("texture-tex"));
    EXPECT_FALSE(scene.gl.device->hasTexture(previous));
    EXPECT_EQ(scene.pixel(pixels, PipelineTestScene::pixelOf2d({0.0, 0.0})), glm::ivec4(0, 0, 0, 255));

    // Another effect (another project) with other pixels under the same id shows its own.
    Effect other;
    other.resources().images()["tex"] = solidImage(0, 255, 0);
    addSingleParticle(other, glm::dvec3(0.0), glm::dvec4(1.0), 0.5, "tex");
    effect.resources().images()["tex"] = solidImage(255, 0, 0);
    auto first = simulatedEngine(effect);
    auto second = simulatedEngine(other);
    EXPECT_EQ(scene.pixel(scene.render(*first), PipelineTestScene::pixelOf2d({0.0, 0.0})), glm::ivec4(255, 0, 0, 255));
    EXPECT_EQ(scene.pixel(scene.render(*second), PipelineTestScene::pixelOf2d({0.0, 0.0})),
              glm::ivec4(0, 255, 0, 255));
}

class PipelineFrameGl : public emberlume::test::SharedPipelineTest {};

TEST_F(PipelineFrameGl, ToneMappingAndBloom) {
    run(checkToneMappingFollowsTheExposureCurve, checkBloomBlendsTheChainIntoTheFrame,
        checkBloomMakesABrightParticleGlow);
}

TEST_F(PipelineFrameGl, OrderLightsDepthAndImageEffects) {
    run(checkThreeDimensionalInstancesDrawFartherFirst, checkLightBlockCarriesPositionRangeDirectionAndAngle,
        checkFlattenedLightsShineAsATinyScaleDoes, checkDepthPrePassFeedsSoftParticles, checkImageEffectsWithParametersChangeTheFrame,
        checkImageTexturesFollowTheirResources);
}

}
