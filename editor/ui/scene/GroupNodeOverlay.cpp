/*
 * Marks the group nodes of an effect in the scene view and lets the user edit them with gizmos.
 * Each frame draw walks the scene graph, skips nodes that are not groups, and hands a group to
 * drawNode for its mark and, where it may be edited, to drawNodeControls. Both take a different
 * path for 2D and 3D effects. They use the effect asset without testing it, so they rely on the
 * null check at the top of draw.
 */
#include "editor/ui/scene/GroupNodeOverlay.h"

#include <cmath>

#include "editor/ui/Icons.h"
#include "editor/ui/ImGuiDrawUtil.h"
#include "editor/ui/scene/PrimitiveRenderer.h"

namespace lumeditor::ui {

GroupNodeOverlay::GroupNodeOverlay(SceneState& sceneState, SelectionState& selectionState)
    : NodeOverlay(sceneState, selectionState, icons::group) {
    translationGizmo2d.size(selectionSize, true);
    translationGizmo2d.color(unselectedColor);
    translationGizmo2d.activeColor(selectedColor);
}

void GroupNodeOverlay::draw(ImVec2 position, ImVec2 size) {
    if (effectAsset() == nullptr || effectEngine() == nullptr) {
        return;
    }
    const emberlume::id_t selectedId = shownSelectedNode();
    const DrawDomain domain = createDrawDomain(position, size);
    const bool is3d = effectAsset()->effect().is3d();
    for (const auto& node : sceneGraph()) {
        const auto* group = dynamic_cast<const emberlume::GroupNode*>(node.get());
        if (group == nullptr) {
            continue;
        }
        const bool selected = group->id() == selectedId;
        // Switching the overlay off hides the other groups but keeps the selected one, so it can
        // still be edited.
        if (!enabled() && !selected) {
            continue;
        }
        drawNode(domain, *group, true, selected);
        if (selected) {
            drawNode(domain, *group, false, false);
        }
        if (selected || !is3d) {
            drawNodeControls(domain, *group);
        }
    }
}

void GroupNodeOverlay::drawNode(const DrawDomain& domain, const emberlume::GroupNode& node, bool base,
                                bool selected) const {
    const glm::dvec3 position = nodePosition(node, base);
    const ImU32 color = selected ? selectedColor : unselectedColor;
    if (effectAsset()->effect().is3d()) {
        // The extent is a diameter: 2 * 0.05 gives a sphere of radius 0.05.
        PrimitiveRenderer(domain, true)
            .drawSphereOutline(position, glm::dvec3(2.0 * selectionSize), glm::dvec3(0.0), glm::dvec3(0.0), color,
                               circleSegmentCount, lineThickness);
        return;
    }
    const ImVec2 centre = domain.worldToScreen(position);
    // Projecting a second point turns a scene length into pixels, so the disc follows the zoom. At
    // 400 pixels per unit, 0.05 becomes 20 pixels and the radius 5, which is below 16 and leaves
    // the segment count to ImGui.
    const float radius = 0.25f * (domain.worldToScreen(position + glm::dvec3(selectionSize)).x - centre.x);
    if (std::isfinite(radius) && std::isfinite(centre.x) && std::isfinite(centre.y)) {
        // A disc of a few pixels shows no more of 64 segments than of the few that ImGui's own
        // tessellation gives it (0: by radius, from a table), and a scene of a thousand groups
        // draws a thousand of them each frame.
        const int segments = std::abs(radius) < 16.0f ? 0 : circleSegmentCount;
        ImGui::DrawCircle(domain.drawList(), centre, radius, color, segments);
    }
}

void GroupNodeOverlay::drawNodeControls(const DrawDomain& domain, const emberlume::GroupNode& node) {
    // In 2D the move handle shows whatever gizmo kind is chosen.
    if (!effectAsset()->effect().is3d()) {
        displayTranslationGizmo2d(node, domain);
        return;
    }
    switch (sceneState.gizmoType()) {
    case GizmoType3d::translation:
        displayTranslationGizmo3d(node, domain);
        break;
    case GizmoType3d::rotation:
        displayRotationGizmo3d(node, domain);
        break;
    case GizmoType3d::scaling:
        displayScalingGizmo3d(node, domain);
        break;
    }
}

}
