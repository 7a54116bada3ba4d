#pragma once

// GLEW before anything that includes the system OpenGL header.
#include "tests/support/GlTestContext.h"

#include <cstdint>
#include <filesystem>
#include <functional>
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
#include "tests/support/ImGuiGlFrame.h"
#include "tests/support/ManualClock.h"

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
        : width(width), height(height), frame(width, height, lumeditor::test::ImGuiGlFrame::Gui::editorWindow),
          gl(frame.gl), project(std::move(shown)) {
        events::EventQueueRegistry::resetAll();
        show();
    }
    // The project made once the interface's resources exist, as the program makes a new one:
    // what making it announces reaches them.
    SceneScreenshot(const std::function<std::unique_ptr<project::EffectProject>()>& makeProject, int width, int height)
        : width(width), height(height), frame(width, height, lumeditor::test::ImGuiGlFrame::Gui::editorWindow),
          gl(frame.gl) {
        events::EventQueueRegistry::resetAll();
        project = makeProject();
        show();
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
        frame.frame([this] { root->display(); });
    }

    void save(const std::string& folder, const std::string& name) const { frame.writePng(folder + "/" + name + ".png"); }

    // The last frame drawn.
    const lumeditor::test::FramePixels& pixels() const { return frame.pixels(); }

    // A pixel of a read-back screen, y growing downwards.
    static Rgba pixelOf(const lumeditor::test::FramePixels& screen, int x, int y) {
        const lumeditor::test::Rgba pixel = screen.at(x, y);
        return {pixel[0], pixel[1], pixel[2], pixel[3]};
    }
    Rgba at(int x, int y) const { return pixelOf(pixels(), x, y); }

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
    lumeditor::test::ImGuiGlFrame frame;
    emberlume::test::GlTestContext& gl;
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

private:
    // The project in the editor's rendering pipeline and interface.
    void show() {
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
    }
};

}
