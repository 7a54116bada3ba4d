#pragma once

#include <cstdint>

#include <imgui.h>

#include "editor/ui/scene/NodeOverlay.h"
#include "engine/effect/GroupNode.h"

namespace lumeditor::ui {

// Marks every group node with a small disc (2D) or sphere (3D) and shows the gizmos of the
// selected group; in 2D every group shows its move handle, so that any group can be picked
// and dragged. A selected group is marked twice: bright at its time-0 pose, which the gizmos
// edit, and faint where the simulation has it now.
class GroupNodeOverlay final : public NodeOverlay {
public:
    static constexpr std::int32_t circleSegmentCount = 64;
    static constexpr float lineThickness = 2.0f;
    static constexpr double selectionSize = 0.05;
    static inline const ImU32 selectedColor = ImGui::ColorConvertFloat4ToU32(ImVec4(1.0f, 1.0f, 1.0f, 1.0f));
    static inline const ImU32 unselectedColor = ImGui::ColorConvertFloat4ToU32(ImVec4(1.0f, 1.0f, 1.0f, 0.25f));

    GroupNodeOverlay(SceneState& sceneState, SelectionState& selectionState);

    void draw(ImVec2 position, ImVec2 size) override;

    // At the time-0 pose with `base`, else at the simulated one.
    void drawNode(const DrawDomain& domain, const emberlume::GroupNode& node, bool base, bool selected) const;
    void drawNodeControls(const DrawDomain& domain, const emberlume::GroupNode& node);
};

}
