#pragma once

// The context first: GLEW must come before any other OpenGL header.
#include "tests/support/ImGuiGlFrame.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include <imgui.h>

#include "editor/performance/PerformanceStats.h"
#include "editor/project/EffectProject.h"
#include "editor/project/SceneRuntime.h"
#include "editor/rendering/Camera.h"
#include "editor/settings/UserSettings.h"
#include "editor/ui/SelectionState.h"
#include "editor/ui/scene/DrawDomain.h"
#include "editor/ui/scene/SceneCameraController.h"
#include "editor/ui/scene/SceneState.h"
#include "editor/ui/scene/SceneWindow.h"
#include "engine/engine/ThreadPool.h"
#include "tests/support/ManualClock.h"

namespace lumeditor::ui::test {

// The scene window with its overlays drawn by the interface's OpenGL back end into an
// offscreen target, over a project whose simulation stands still at time 0. No scene texture
// is rendered: what shows is the overlays over the window (and, in 2D, the checkerboard).
class OverlayScreenshot {
public:
    static constexpr int width = 520;
    static constexpr int height = 560;

    explicit OverlayScreenshot(const emberlume::EffectAsset& asset)
        : project(asset), runtime(project.effectAsset(), threadPool, clock) {
        userSettings.sceneSettings.playing = false;
        window.open();
        window.effectAsset(&project.effectAsset());
        window.effectEngine(&runtime.effectEngine());
        frame();
        frame();
    }

    void frame() {
        gl.frame([this] {
            ImGui::SetNextWindowPos(ImVec2(0.0f, 0.0f));
            ImGui::SetNextWindowSize(ImVec2(static_cast<float>(width), static_cast<float>(height)));
            window.display();
        });
    }

    DrawDomain domain() const {
        const emberlume::EffectAsset& asset = project.effectAsset();
        rendering::Camera camera(asset.cameraSettings(), 1.0, asset.effect().is3d());
        return DrawDomain(nullptr, window.framePosition(), window.frameSize(), camera.viewMatrix(),
                          camera.projectionMatrix());
    }
    ImVec2 screen(const glm::dvec3& world) const { return domain().worldToScreen(world); }

    // Writes the frame as PNG under the build's test folder and keeps its pixels for `pixel`.
    std::filesystem::path save(const std::string& name) {
        return gl.writePng(std::filesystem::current_path() / "scene-frames" / (name + ".png"));
    }
    lumeditor::test::Rgba pixel(ImVec2 at) const {
        return gl.at(static_cast<int>(at.x), static_cast<int>(at.y));
    }

    lumeditor::test::ImGuiGlFrame gl{width, height};
    emberlume::test::ManualClock clock;
    std::shared_ptr<emberlume::ThreadPool> threadPool = std::make_shared<emberlume::ThreadPool>(1);
    project::EffectProject project;
    project::SceneRuntime runtime;
    settings::UserSettings userSettings;
    SelectionState selection;
    SceneState sceneState;
    SceneCameraController cameraController{userSettings.sceneSettings};
    performance::PerformanceStats statistics;
    SceneWindow window{userSettings.sceneSettings, selection, sceneState, cameraController, *gl.gl.device,
                       statistics};
};

}
