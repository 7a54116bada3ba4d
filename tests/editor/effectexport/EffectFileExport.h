#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "editor/effectexport/EffectExporter.h"
#include "tests/editor/rendering/DrawableEffectFile.h"
#include "tests/editor/rendering/PipelineTestScene.h"

namespace lumeditor::effectexport::test {

// The colour of the exports drawn over an opaque background.
inline const glm::dvec4 darkBackground(0.1, 0.1, 0.15, 1.0);

// An effect file of tests/data drawn by the real pipeline on a small frame, for short exports
// whose output the decoders of other tools then read. The same settings render the frames
// again into a list, the reference the decoded files are compared with.
class EffectFileExport {
public:
    static constexpr std::uint32_t side = 64;
    static constexpr double timeStep = 1.0 / 24.0;
    static constexpr std::uint32_t particleCapacity = 2000;

    explicit EffectFileExport(const std::string& file)
        : asset(emberlume::test::readDrawableEffect(file)), pool(std::make_shared<emberlume::ThreadPool>(2)) {
        scene.pipeline->applyImageEffectSettings(asset.imageEffectSettings());
        scene.pipeline->applyCameraSettings(asset.cameraSettings());
        scene.pipeline->rebuildMaterials(asset.effect());
    }

    // The settings of a short export, which the pipeline draws with from now on. Without a
    // background colour the frames are transparent where no particle is. Post-processing stays
    // off so the background keeps exactly its colour.
    emberlume::RenderSettings use(double captureRate, double duration, std::optional<glm::dvec4> background) {
        emberlume::RenderSettings settings = scene.settings;
        settings.frameWidth = side;
        settings.frameHeight = side;
        settings.captureRate = captureRate;
        settings.duration = duration;
        settings.postProcessingEnabled = false;
        settings.backgroundEnabled = background.has_value();
        settings.backgroundColor = background.value_or(glm::dvec4(0.0, 0.0, 0.0, 1.0));
        scene.pipeline->applyRenderSettings(settings);
        return settings;
    }

    // Every frame an exporter with these settings receives, as read back (bottom row first).
    // The frames of the settings asked last are kept, since several cases share them.
    std::vector<std::vector<std::uint8_t>> renderedFrames(const emberlume::RenderSettings& settings) {
        if (referenceSettings && *referenceSettings == settings) {
            return referenceFrames;
        }
        FrameListEffectExporter exporter(pool, *scene.pipeline, asset.effect(), particleCapacity, timeStep, settings);
        runToEnd(exporter);
        std::shared_ptr<ImageFrameList> list = exporter.frameList();
        referenceFrames.clear();
        for (std::uint32_t index = 0; index < list->frameCount(); ++index) {
            referenceFrames.push_back(list->loadAndStoreIfNeeded(index).memoryData());
        }
        referenceSettings = settings;
        return referenceFrames;
    }

    static void runToEnd(EffectExporter& exporter) {
        for (int step = 0; step < 10000 && !exporter.finished(); ++step) {
            exporter.advance();
        }
        ASSERT_TRUE(exporter.finished());
    }

    // Steps until the exporter has handed on `frames` frames, short of its end.
    static void runFrames(EffectExporter& exporter, std::uint32_t frames) {
        for (int step = 0; step < 10000 && exporter.renderedFrameCount() < frames; ++step) {
            exporter.advance();
        }
        ASSERT_FALSE(exporter.finished());
    }

    // A copy of an exported file in the test's working folder, for a person to look at.
    static void keepForViewing(const std::filesystem::path& file, const std::string& name) {
        std::filesystem::create_directories("exported-effects");
        std::filesystem::copy_file(file, std::filesystem::path("exported-effects") / name,
                                   std::filesystem::copy_options::overwrite_existing);
    }

    // The background colour as the pipeline writes it into 8-bit channels.
    static glm::ivec4 backgroundPixel(const glm::dvec4& colour) {
        return glm::ivec4(std::lround(colour.r * 255.0), std::lround(colour.g * 255.0), std::lround(colour.b * 255.0),
                          std::lround(colour.a * 255.0));
    }

    emberlume::test::PipelineTestScene scene;
    emberlume::EffectAsset asset;
    std::shared_ptr<emberlume::ThreadPool> pool;

private:
    std::optional<emberlume::RenderSettings> referenceSettings;
    std::vector<std::vector<std::uint8_t>> referenceFrames;
};

// The video and the animated image exports share one suite, and so one scene: building a
// pipeline compiles every shader, which takes seconds under the sanitizers.
class RenderedEffectExportGlTest : public testing::Test {
public:
    static void SetUpTestSuite() { scene = new EffectFileExport("particles_resources_3d"); }
    static void TearDownTestSuite() {
        delete scene;
        scene = nullptr;
    }

    static inline EffectFileExport* scene = nullptr;
};

}
