#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <imgui.h>
#include <nlohmann/json.hpp>

#include "editor/events/ApplicationEvents.h"
#include "editor/events/EventChannel.h"
#include "editor/events/NodeEvents.h"
#include "editor/rendering/Camera.h"
#include "editor/ui/SelectionState.h"
#include "editor/ui/scene/NodeOverlay.h"
#include "editor/ui/scene/SceneState.h"
#include "engine/asset/EffectAsset.h"
#include "tests/support/EditorDriver.h"
#include "tests/support/MouseHarness.h"

namespace lumeditor::ui::test {

// Makes the node repeat with start 0 and duration 2, moving from its position at life 0 to
// x 1 at life 1.
inline void repeatMoving(emberlume::Node& node) {
    node.duration(2.0);
    node.repeat(true);
    emberlume::Curve<glm::dvec3> keyframes = node.position().keyframes();
    keyframes.addPoint(1.0, glm::dvec3(1.0, 0.0, 0.0));
    node.position().keyframes(keyframes);
    node.position().recalculateResult();
}

// A node overlay whose frame is whatever the test asks of it, with its gizmos in reach.
class ProbeNodeOverlay final : public NodeOverlay {
public:
    ProbeNodeOverlay(SceneState& sceneState, SelectionState& selectionState)
        : NodeOverlay(sceneState, selectionState, "icon") {}
    using NodeOverlay::heightGizmo2d;
    using NodeOverlay::rotationGizmo3d;
    using NodeOverlay::scalingGizmo3d;
    using NodeOverlay::translationGizmo2d;
    using NodeOverlay::translationGizmo3d;
    using NodeOverlay::widthGizmo2d;

    void draw(ImVec2 position, ImVec2 size) override {
        if (effectAsset() == nullptr) {
            return;
        }
        body(*this, createDrawDomain(position, size));
    }

    std::function<void(ProbeNodeOverlay&, const DrawDomain&)> body = [](ProbeNodeOverlay&, const DrawDomain&) {};
};

// One overlay drawn over a square scene frame at the origin, the way the scene window draws
// its overlays: the scene state begins the frame (ending a released drag) first, and the gizmo
// requests are resolved after, favouring the selected object. Under it the real project, node controller
// and event bus (the editor driver).
template <typename Overlay>
class OverlayHarness {
public:
    static constexpr float frameSide = 400.0f;

    explicit OverlayHarness(const emberlume::EffectAsset& asset) : driver(asset) {
        overlay.effectAsset(&driver.asset());
        overlay.effectEngine(&driver.engine());
        overlay.sceneSettings(&driver.userSettings.sceneSettings);
        driver.draw([this] { drawFrame(); });
        driver.frame();
    }

    void drawFrame() {
        // The application delivers the refresh requests of the previous frame at the start of
        // the next; no controller of the driver handles them.
        events::EventChannel::dispatch<PropertyRefreshEvent>();
        // An undo replaces the asset: the overlay is handed the current one every frame, as
        // the scene window is.
        overlay.effectAsset(&driver.asset());
        beginWidgetWindow(frameSide, frameSide);
        sceneState.beginFrame(
            ImGui::GetWindowDrawList(), gizmo::Viewport{glm::dvec2(0.0), glm::dvec2(frameSide, frameSide)});
        overlay.draw(ImVec2(0.0f, 0.0f), ImVec2(frameSide, frameSide));
        endWidgetWindow();
        const property::EffectObjectId& selected = selection.selectedObject();
        sceneState.resolveGizmoSelection(
            [&selected](const property::EffectObjectId& object, int) { return object == selected ? 1 : 0; });
    }

    const emberlume::Node& node(emberlume::id_t id) { return driver.asset().effect().sceneGraph().at(id); }
    const emberlume::Node& nodeAt(std::uint32_t index) { return driver.asset().effect().sceneGraph().atIndex(index); }
    // The overlays' mapping for the asset's camera.
    DrawDomain domain() {
        const emberlume::EffectAsset& asset = driver.asset();
        rendering::Camera camera(asset.cameraSettings(), 1.0, asset.effect().is3d());
        return DrawDomain(nullptr, ImVec2(0.0f, 0.0f), ImVec2(frameSide, frameSide), camera.viewMatrix(),
                          camera.projectionMatrix());
    }
    ImVec2 screen(const glm::dvec3& world) { return domain().worldToScreen(world); }
    std::string json() {
        nlohmann::ordered_json j;
        to_json(j, driver.asset());
        return j.dump();
    }
    // Points of the last frame's overlay drawing in exactly that colour (anti-aliasing fringes
    // have other alphas).
    std::vector<ImVec2> drawnIn(ImU32 color) const {
        std::vector<ImVec2> points;
        ImGuiWindow* window = ImGui::FindWindowByName("widget");
        if (window == nullptr) {
            return points;
        }
        for (const ImDrawVert& vertex : window->DrawList->VtxBuffer) {
            if (vertex.col == color) {
                points.push_back(vertex.pos);
            }
        }
        return points;
    }
    std::size_t eventCount() const {
        return positions.events.size() + rotations.events.size() + scales.events.size();
    }

    EditorDriver driver;
    SceneState sceneState;
    SelectionState selection;
    Overlay overlay{sceneState, selection};
    EventRecorder<NodePositionEvent> positions;
    EventRecorder<NodeRotationEvent> rotations;
    EventRecorder<NodeScaleEvent> scales;
    EventRecorder<PropertyRefreshEvent> refreshes;
};

class NodeOverlayHarness : public OverlayHarness<ProbeNodeOverlay> {
public:
    using OverlayHarness::OverlayHarness;
    void show(std::function<void(ProbeNodeOverlay&, const DrawDomain&)> body) { overlay.body = std::move(body); }
};
}
