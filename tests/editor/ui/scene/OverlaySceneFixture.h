#pragma once

// GLEW before anything that includes the system OpenGL header.
#include "tests/support/GlTestContext.h"

#include <cmath>
#include <string>

#include <imgui.h>

#include "editor/performance/PerformanceStats.h"
#include "editor/rendering/Camera.h"
#include "editor/ui/SelectionState.h"
#include "editor/ui/scene/DrawDomain.h"
#include "editor/ui/scene/SceneCameraController.h"
#include "editor/ui/scene/SceneState.h"
#include "editor/ui/scene/SceneWindow.h"
#include "engine/asset/EffectAsset.h"
#include "tests/support/EditorDriver.h"

namespace lumeditor::ui::test {

// The scene window with all its overlays over a real project, its controllers and the event
// bus, driven frame by frame with synthetic input. The window's content region is a square,
// so the scene frame is the image itself.
class OverlayScene {
public:
    explicit OverlayScene(const emberlume::EffectAsset& asset) : driver(asset) {
        driver.show(window, ImVec2(440.0f, 480.0f));
    }

    // The projection the overlays use in this frame, for placing the mouse and reading back.
    DrawDomain domain() {
        const emberlume::EffectAsset& asset = driver.asset();
        rendering::Camera camera(asset.cameraSettings(), 1.0, asset.effect().is3d());
        return DrawDomain(nullptr, window.framePosition(), window.frameSize(), camera.viewMatrix(),
                          camera.projectionMatrix());
    }
    // The pixel under the world point: ImGui floors the mouse position every frame.
    ImVec2 screen(const glm::dvec3& world) {
        ImVec2 exact = domain().worldToScreen(world);
        return ImVec2(std::floor(exact.x), std::floor(exact.y));
    }
    glm::dvec3 world(ImVec2 screen) {
        glm::dvec3 point = domain().screenToWorld(screen, 0.0);
        return glm::dvec3(point.x, point.y, 0.0);
    }
    std::string json() { return emberlume::serializeEffectAsset(driver.asset(), -1); }
    std::size_t undoCount() { return driver.project().effectCommandStack().undoCommands().size(); }

    void ctrl(bool down) { ImGui::GetIO().KeyCtrl = down; }
    void shift(bool down) { ImGui::GetIO().KeyShift = down; }

    emberlume::test::GlTestContext gl{64, 64};
    EditorDriver driver;
    SelectionState selection;
    SceneState sceneState;
    SceneCameraController cameraController{driver.userSettings.sceneSettings};
    performance::PerformanceStats statistics;
    SceneWindow window{driver.userSettings.sceneSettings, selection, sceneState, cameraController, *gl.device,
                       statistics};
};

}
