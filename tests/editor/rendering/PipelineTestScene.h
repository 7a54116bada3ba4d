#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <glm/glm.hpp>
#include <gtest/gtest.h>

#include "editor/rendering/BuiltInMaterialRepository.h"
#include "editor/rendering/Camera.h"
#include "editor/rendering/GraphicsResourceCollection.h"
#include "editor/rendering/HDREffectRenderingPipeline.h"
#include "engine/computegraph/ComputeGraph.h"
#include "engine/asset/ImageEffectSettings.h"
#include "engine/effect/Effect.h"
#include "engine/effect/ImageResource.h"
#include "engine/effect/ParticleEmitter.h"
#include "engine/engine/SingleThreadedEffectEngine.h"
#include "tests/support/ShaderLanguageFixture.h"
#include "tests/support/GlTestContext.h"
#include "tests/support/PngFile.h"

namespace emberlume::test {

// A context with the process-wide catalogues the application loads at start-up, a resource
// collection and one HDR pipeline on a square frame.
class PipelineTestScene {
public:
    static constexpr std::uint32_t frameSize = 128;

    explicit PipelineTestScene(bool hdr = false) : gl(64, 64) {
        loadCompiledLanguage();
        ComputeGraph::nodeFactory.registerBuiltInNodes();
        if (ImageEffectSettings::effectCollection.effectTypes().empty()) {
            ImageEffectSettings::loadEffectCollection();
        }
        resources = std::make_unique<lumeditor::rendering::GraphicsResourceCollection>();
        pipeline = std::make_unique<lumeditor::rendering::HDREffectRenderingPipeline>(*gl.device, *resources, nullptr);
        settings.frameWidth = frameSize;
        settings.frameHeight = frameSize;
        settings.hdrEnabled = hdr;
        pipeline->applyRenderSettings(settings);
    }

    ~PipelineTestScene() {
        pipeline.reset();
        resources.reset();
    }

    // Back to the settings of a new scene: square frame, HDR off, no image effects, the default
    // camera, no grid.
    void reset() {
        settings = RenderSettings();
        settings.frameWidth = frameSize;
        settings.frameHeight = frameSize;
        settings.hdrEnabled = false;
        pipeline->applyRenderSettings(settings);
        pipeline->applyImageEffectSettings({});
        pipeline->applyCameraSettings({});
        pipeline->enableGrid(false);
    }

    // Renders the engine's state and reads the final image back, bottom row first.
    std::vector<std::uint8_t> render(const EffectEngine& engine) {
        result = pipeline->render(engine);
        return readBack(result.finalTexture);
    }

    std::vector<std::uint8_t> readBack(std::uint32_t texture) {
        std::vector<std::uint8_t> pixels(std::size_t{pipeline->frameWidth()} * pipeline->frameHeight() * 4);
        gl.device->downloadTextureData(texture, lumeditor::graphics::DataType::uint8,
                                       lumeditor::graphics::PixelFormat::rgba, pixels.data());
        return pixels;
    }

    // The pixel a point of a 2D effect falls on, for the default camera (zoom 1, centre 0).
    static glm::ivec2 pixelOf2d(const glm::dvec2& point) {
        return glm::ivec2((point + 1.0) * 0.5 * static_cast<double>(frameSize));
    }

    // The pixel a world point falls on through the frame camera of the given settings.
    static glm::ivec2 pixelOf(const CameraSettings& camera, bool is3d, const glm::dvec3& world) {
        lumeditor::rendering::Camera frame(camera, 1.0, is3d);
        glm::dvec4 clip = frame.projectionMatrix() * frame.viewMatrix() * glm::dvec4(world, 1.0);
        glm::dvec2 ndc = glm::dvec2(clip) / clip.w;
        return glm::ivec2(glm::floor((ndc + 1.0) * 0.5 * static_cast<double>(frameSize)));
    }

    static glm::ivec4 pixel(const std::vector<std::uint8_t>& pixels, glm::ivec2 at) {
        std::size_t i = (static_cast<std::size_t>(at.y) * frameSize + static_cast<std::size_t>(at.x)) * 4;
        return glm::ivec4(pixels[i], pixels[i + 1], pixels[i + 2], pixels[i + 3]);
    }

    static void writePng(const std::string& name, const std::vector<std::uint8_t>& pixels) {
        std::filesystem::create_directories("pipeline-frames");
        writeRgbaPng("pipeline-frames/" + name + ".png", frameSize, frameSize, pixels);
    }

    GlTestContext gl;
    lumeditor::rendering::BuiltInMaterialRepository builtInMaterials;
    std::unique_ptr<lumeditor::rendering::GraphicsResourceCollection> resources;
    std::unique_ptr<lumeditor::rendering::HDREffectRenderingPipeline> pipeline;
    RenderSettings settings;
    lumeditor::rendering::EffectRenderingPipeline::RenderResult result;
};

// Building a pipeline compiles every pass, material and image effect shader, which costs
// seconds under the sanitizers; so the test cases of a suite share one context and pipeline,
// each check starting from the settings of a new scene.
class SharedPipelineTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { shared = new PipelineTestScene(); }
    static void TearDownTestSuite() {
        delete shared;
        shared = nullptr;
    }

    template <typename... Checks>
    static void run(Checks... checks) {
        for (auto check : {checks...}) {
            shared->reset();
            check(*shared);
        }
    }

    static inline PipelineTestScene* shared = nullptr;
};

// The pixels of an RGBA image whose alpha is not 0.
inline std::size_t coveredPixels(const std::vector<std::uint8_t>& pixels) {
    std::size_t covered = 0;
    for (std::size_t i = 3; i < pixels.size(); i += 4) {
        covered += pixels[i] != 0 ? 1 : 0;
    }
    return covered;
}

// The effect simulated for a number of steps of 0.05 s.
inline std::unique_ptr<SingleThreadedEffectEngine> simulatedEngine(const Effect& effect, int steps = 2) {
    auto engine = std::make_unique<SingleThreadedEffectEngine>(effect, 16);
    for (int i = 0; i < steps; ++i) {
        engine->advance(0.05);
    }
    return engine;
}

// Opaque particle colours, in linear light.
inline const glm::dvec4 particleRed(1.0, 0.0, 0.0, 1.0);
inline const glm::dvec4 particleBlue(0.0, 0.0, 1.0, 1.0);

// A 4 x 4 opaque white image, so a sprite material multiplies it into the particle colour.
inline ImageResource whiteImage() {
    std::vector<std::uint8_t> white(4 * 4 * 4, 255);
    return ImageResource("white", 4, 4, 4, ColorSpace::linear, white.data());
}

// One particle type drawn with the unlit alpha sprite material on the given image, emitted
// once at the emitter's position and kept still for a long life.
inline ParticleType& addSingleParticle(Effect& effect, const glm::dvec3& position, const glm::dvec4& color,
                                       double size, const std::string& image = "white") {
    auto& type = effect.particleTypes().add();
    type.count() = AnimatedProperty<double>(1.0);
    type.lifespan() = AnimatedProperty<double>(100.0);
    type.initialVelocity() = AnimatedProperty<double>(0.0);
    type.initialSize() = AnimatedProperty<double>(size);
    type.color() = AnimatedProperty<glm::dvec4>(color);
    type.materialInstance() = MaterialInstance(
        "SpriteUnlitAlpha", true,
        {{id_t(0), VariantParameter::Value::ImageResourceValue(image)}});
    auto& emitter = effect.sceneGraph().add<ParticleEmitter>(id_t());
    emitter.position() = AnimatedProperty<glm::dvec3>(position);
    emitter.emissionMode(ParticleEmitter::EmissionMode::burst_start);
    emitter.duration(100.0);
    emitter.particleTypes({type.id()});
    return type;
}

}
