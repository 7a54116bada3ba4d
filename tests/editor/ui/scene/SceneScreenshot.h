#pragma once

// GLEW before anything that includes the system OpenGL header.
#include "tests/support/GlTestContext.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include "editor/app/Application.h"
#include "editor/events/EventQueueRegistry.h"
#include "editor/project/EffectProject.h"
#include "editor/project/SceneRuntime.h"
#include "editor/rendering/BuiltInMaterialRepository.h"
#include "editor/rendering/GraphicsResourceCollection.h"
#include "editor/rendering/HDREffectRenderingPipeline.h"
#include "editor/ui/Context.h"
#include "editor/ui/UserInterface.h"
#include "engine/asset/ImageEffectSettings.h"
#include "engine/computegraph/ComputeGraph.h"
#include "tests/support/ShaderLanguageFixture.h"
#include "tests/support/ImGuiCapture.h"
#include "tests/support/ManualClock.h"
#include "tests/support/PngFile.h"

namespace lumeditor::ui::test {

struct Rgba {
    int r = 0;
    int g = 0;
    int b = 0;
    int a = 0;
    int brightness() const { return r + g + b; }
};

// The editor's whole interface drawn on real OpenGL at a screen size of the test's choosing,
// with a project playing in it as the program shows it: the HDR pipeline renders the running
// simulation at the scene window's settings, the interface root shows it in the scene window.
class SceneScreenshot {
public:
    SceneScreenshot(std::unique_ptr<project::EffectProject> shown, int width, int height)
        : width(width), height(height), gl(width, height), project(std::move(shown)) {
        events::EventQueueRegistry::resetAll();
        const emberlume::EffectAsset& asset = project->effectAsset();
        pipeline = std::make_unique<rendering::HDREffectRenderingPipeline>(*gl.device, resources, threadPool);
        pipeline->applyImageEffectSettings(asset.imageEffectSettings());
        pipeline->applyRenderSettings(lumeditor::Application::sceneRenderSettings(asset.previewSettings(), 4096));
        pipeline->rebuildMaterials(asset.effect());
        runtime = std::make_unique<project::SceneRuntime>(asset, threadPool, clock);
        root = std::make_unique<UserInterface>(*gl.window, *gl.device, resources, presets, settings, statistics);
        root->effectRenderingPipeline(pipeline.get());
        root->effectAsset(&asset, &project->effectCommandStack());
        root->effectEngine(&runtime->effectEngine());
        target = gl.createColorTarget(static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height));
    }
    ~SceneScreenshot() {
        root.reset();
        runtime.reset();
        pipeline.reset();
        events::EventQueueRegistry::resetAll();
    }

    // What every screenshot needs before its project is made: fresh event queues and the
    // process-wide catalogues the application loads at start-up.
    static void prepareProcess() {
        events::EventQueueRegistry::resetAll();
        emberlume::test::loadCompiledLanguage();
        emberlume::ComputeGraph::nodeFactory.registerBuiltInNodes();
        if (emberlume::ImageEffectSettings::effectCollection.effectTypes().empty()) {
            emberlume::ImageEffectSettings::loadEffectCollection();
        }
    }

    // Lets the simulation run for the given seconds of wall time, in steps of a tenth of a
    // second (the sum of the steps is compared as it adds up, so 1.0 takes eleven steps).
    void play(double seconds) {
        for (double t = 0.0; t < seconds; t += 0.1) {
            clock.advance(0.1);
            runtime->advance(1.0 / 60.0);
        }
    }

    // One frame of the interface, drawn into the colour target and read back.
    void draw() {
        context.beginFrame();
        root->display();
        pixels = emberlume::test::renderImGuiFrame(gl, target, width, height);
    }

    void save(const std::string& folder, const std::string& name) const {
        std::filesystem::create_directories(folder);
        emberlume::test::writeRgbaPng(folder + "/" + name + ".png", static_cast<std::uint32_t>(width),
                                      static_cast<std::uint32_t>(height), pixels);
    }

    // A pixel of a read-back screen, y growing downwards.
    static Rgba pixelOf(const std::vector<std::uint8_t>& screen, int screenWidth, int screenHeight, int x, int y) {
        std::size_t row = static_cast<std::size_t>(screenHeight - 1 - y);
        std::size_t i = (row * static_cast<std::size_t>(screenWidth) + static_cast<std::size_t>(x)) * 4;
        return {screen[i], screen[i + 1], screen[i + 2], screen[i + 3]};
    }
    Rgba at(int x, int y) const { return pixelOf(pixels, width, height, x, y); }

    // The scene image region as ImGui laid it out in the last frame.
    ImRect imageRegion() const {
        for (ImGuiWindow* window : GImGui->Windows) {
            if (std::string(window->Name).find("###scene_view/scene_") != std::string::npos) {
                return window->Rect();
            }
        }
        ADD_FAILURE() << "no scene image region";
        return ImRect();
    }

    const emberlume::EffectAsset& asset() const { return project->effectAsset(); }
    const emberlume::EffectEngine& engine() const { return runtime->effectEngine(); }

    const int width;
    const int height;
    emberlume::test::GlTestContext gl;
    Context context{*gl.window, *gl.device};
    rendering::GraphicsResourceCollection resources;
    rendering::BuiltInMaterialRepository materials;
    std::shared_ptr<emberlume::ThreadPool> threadPool = std::make_shared<emberlume::ThreadPool>(2);
    assets::CachedAssetLoader<emberlume::EffectAsset> presets{
        [](const std::filesystem::path&) -> emberlume::EffectAsset { throw std::runtime_error("no presets"); }};
    settings::UserSettings settings;
    performance::PerformanceStats statistics;
    emberlume::test::ManualClock clock;
    std::unique_ptr<project::EffectProject> project;
    std::unique_ptr<rendering::HDREffectRenderingPipeline> pipeline;
    std::unique_ptr<project::SceneRuntime> runtime;
    std::unique_ptr<UserInterface> root;
    emberlume::test::ColorTarget target;
    std::vector<std::uint8_t> pixels;
};

}
