#pragma once

#include <cstdint>

#include <imgui.h>

#include "editor/ui/scene/NodeOverlay.h"
#include "engine/effect/LightSource.h"

namespace lumeditor::ui {

// Draws the light sources of a 3D effect: a marker at each light and its extent by kind (a
// line of one unit in a directional light's direction, a sphere of a point light's range, the
// cone of a spot light), and the gizmos of the selected light. A light's range and cone length
// are its scale x, so the scaling gizmo offers only that axis. 2D effects have no lights.
class LightSourceOverlay final : public NodeOverlay {
public:
    static constexpr std::int32_t circleSegmentCount = 64;
    static constexpr float lineThickness = 2.0f;
    static constexpr float positionMarkerSize = 8.0f;
    static inline const ImU32 selectedColor = ImGui::ColorConvertFloat4ToU32(ImVec4(1.0f, 0.1f, 1.0f, 1.0f));
    static inline const ImU32 unselectedColor = ImGui::ColorConvertFloat4ToU32(ImVec4(1.0f, 0.1f, 1.0f, 0.25f));

    LightSourceOverlay(SceneState& sceneState, SelectionState& selectionState);

    void draw(ImVec2 position, ImVec2 size) override;

    // At the time-0 pose with `base` (the spot angle from its keyframes at life 0), else at
    // the simulated pose with the spot angle the simulation has now.
    void drawLightSource(const DrawDomain& domain, const emberlume::LightSource& light, bool base,
                         bool selected) const;
    void drawLightSourceControls(const DrawDomain& domain, const emberlume::LightSource& light);
};

}
