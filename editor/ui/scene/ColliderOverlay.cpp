/*
 * Draws the effect's colliders over the scene and turns mouse input on them into events. Each
 * frame draw goes through the colliders, paints each one through drawCollider and then shows its
 * handles through drawColliderControls, both of which branch on the concrete collider class. In 2D
 * it ends with drawVertices, which collects the points clicked with Ctrl held until finishDrawing
 * sends them. The colliders are const here, so vertex changes leave as queued events that carry
 * the complete vertex list. The vertex handles and the pending points are the state that lives
 * from one frame to the next.
 */
#include "editor/ui/scene/ColliderOverlay.h"

#include "editor/events/ColliderEvents.h"
#include "editor/events/EventChannel.h"
#include "editor/ui/Icons.h"
#include "editor/ui/ImGuiDrawUtil.h"
#include "editor/ui/SelectionState.h"
#include "editor/ui/scene/OverlayGeometry.h"
#include "editor/ui/scene/PrimitiveRenderer.h"

namespace lumeditor::ui {

const ImU32 ColliderOverlay::selectedColor = ImGui::ColorConvertFloat4ToU32(ImVec4(1.0f, 0.55f, 0.1f, 1.0f));
// The same orange at a quarter of the opacity, so the two states differ in strength and not in
// hue.
const ImU32 ColliderOverlay::unselectedColor = ImGui::ColorConvertFloat4ToU32(ImVec4(1.0f, 0.55f, 0.1f, 0.25f));

ColliderOverlay::ColliderOverlay(SceneState& sceneState, SelectionState& selectionState)
    : NodeOverlay(sceneState, selectionState, icons::vectorPolygonVariant) {}

// Dereferences the asset without a test, so it may be called only after draw has found one.
bool ColliderOverlay::is3d() const { return effectAsset()->effect().is3d(); }

emberlume::Transform ColliderOverlay::pose(const emberlume::Node& node, bool base) const {
    return ui::nodePose(effectAsset()->effect().sceneGraph(), node.id(), *effectEngine(), base);
}

void ColliderOverlay::draw(ImVec2 position, ImVec2 size) {
    // The other drawing methods use the asset and the engine without testing them, so this check
    // has to stay ahead of every call below.
    if (effectAsset() == nullptr || effectEngine() == nullptr) {
        return;
    }
    emberlume::id_t selectedId = selectedNodeIn(effectAsset()->effect().sceneGraph(), selectionState.selectedNode());
    DrawDomain domain = createDrawDomain(position, size);
    for (emberlume::id_t id : nodeIdsOf<emberlume::Collider>(effectAsset()->effect().sceneGraph())) {
        const auto* collider = nodeOf<emberlume::Collider>(effectAsset()->effect().sceneGraph(), id);
        bool selected = id == selectedId;
        // The selected collider stays visible and editable even while the overlay is switched off;
        // the others are skipped.
        if (collider == nullptr || (!enabled() && !selected)) {
            continue;
        }
        drawCollider(domain, *collider, true, selected);
        if (selected) {
            // The selected collider is drawn twice: above at its base pose in the strong colour,
            // and here at the other pose in the faint one, so the two can be told apart where they
            // differ.
            drawCollider(domain, *collider, false, false);
        }
        // In 2D an unselected collider gets handles too, since dragging one of its vertices is a
        // way to select it. In 3D the gizmos appear for the selected collider alone.
        if (selected || !is3d()) {
            drawColliderControls(domain, *collider, selected);
        }
    }
    if (!is3d()) {
        drawVertices(domain);
    }
}

// A collider of any other class falls through both casts and draws nothing.
void ColliderOverlay::drawCollider(const DrawDomain& domain, const emberlume::Collider& collider, bool base,
                                   bool selected) const {
    if (const auto* line = dynamic_cast<const emberlume::LineCollider*>(&collider)) {
        drawLineCollider(domain, *line, base, selected);
    } else if (const auto* plane = dynamic_cast<const emberlume::PlaneCollider*>(&collider)) {
        drawPlaneCollider(domain, *plane, base, selected);
    }
}

void ColliderOverlay::drawVertexDisc(const DrawDomain& domain, const glm::dvec3& point, ImU32 color) const {
    ImVec2 s = domain.worldToScreen(point);
    // The radius is measured on screen, so the disc follows the camera's zoom: if 0.025 scene
    // units span 10 pixels, the radius is 2.5 pixels.
    float radius = 0.25f * (domain.worldToScreen(point + glm::dvec3(selectionSize)).x - s.x);
    ImGui::DrawCircle(domain.drawList(), s, radius, color, circleSegmentCount);
}

void ColliderOverlay::drawLineCollider(const DrawDomain& domain, const emberlume::LineCollider& collider, bool base,
                                       bool selected) const {
    if (is3d()) {
        return;
    }
    ImU32 color = selected ? selectedColor : unselectedColor;
    glm::dmat4 transform = pose(collider, base).matrix();
    const auto& points = collider.points();
    for (std::size_t k = 0; k < points.size(); ++k) {
        glm::dvec3 w = transformPoint(transform, points[k]);
        drawVertexDisc(domain, w, color);
        // The line stays open: three vertices give three discs but two segments, as the last
        // vertex has no successor.
        if (k + 1 < points.size()) {
            ImGui::DrawLine(domain.drawList(), domain.worldToScreen(w),
                            domain.worldToScreen(transformPoint(transform, points[k + 1])), color, lineThickness);
        }
    }
}

void ColliderOverlay::drawPlaneCollider(const DrawDomain& domain, const emberlume::PlaneCollider& collider, bool base,
                                        bool selected) const {
    // The shape is one unit wide in the collider's own space and centred on its origin, so the
    // pose alone gives it place, direction and extent. A pose with an x scale of 4 and no parent
    // scale shows a segment 4 units long.
    ImU32 color = selected ? selectedColor : unselectedColor;
    glm::dmat4 transform = pose(collider, base).matrix();
    if (is3d()) {
        std::vector<glm::dvec3> square;
        for (glm::dvec3 corner : {glm::dvec3(-0.5, 0.0, -0.5), glm::dvec3(0.5, 0.0, -0.5), glm::dvec3(0.5, 0.0, 0.5),
                                  glm::dvec3(-0.5, 0.0, 0.5)}) {
            square.push_back(transformPoint(transform, corner));
        }
        // In 3D a corner can lie behind the camera, where plain projection would mirror it, so the
        // square goes through the primitive renderer, which clips first. The last argument closes
        // the outline from the fourth corner back to the first.
        PrimitiveRenderer(domain, true).drawPolyline(square, color, lineThickness, true);
        return;
    }
    glm::dvec3 e = transformPoint(transform, glm::dvec3(-0.5, 0.0, 0.0));
    ImVec2 a = domain.worldToScreen(e);
    ImVec2 b = domain.worldToScreen(transformPoint(transform, glm::dvec3(0.5, 0.0, 0.0)));
    float radius = 0.25f * (domain.worldToScreen(e + glm::dvec3(selectionSize)).x - a.x);
    ImGui::DrawCircle(domain.drawList(), a, radius, color, circleSegmentCount);
    ImGui::DrawCircle(domain.drawList(), b, radius, color, circleSegmentCount);
    ImGui::DrawLine(domain.drawList(), a, b, color, lineThickness);
}

void ColliderOverlay::drawColliderControls(const DrawDomain& domain, const emberlume::Collider& collider,
                                           bool selected) {
    if (const auto* line = dynamic_cast<const emberlume::LineCollider*>(&collider)) {
        drawLineColliderControls(domain, *line, selected);
    } else if (const auto* plane = dynamic_cast<const emberlume::PlaneCollider*>(&collider)) {
        drawPlaneColliderControls(domain, *plane, selected);
    }
}

void ColliderOverlay::drawPlaneColliderControls(const DrawDomain& domain, const emberlume::PlaneCollider& collider,
                                                bool selected) {
    if (is3d()) {
        // One gizmo is shown at a time, chosen by the mode in the scene state that the whole view
        // shares.
        switch (sceneState.gizmoType()) {
        case GizmoType3d::translation:
            displayTranslationGizmo3d(collider, domain);
            break;
        case GizmoType3d::rotation:
            displayRotationGizmo3d(collider, domain);
            break;
        case GizmoType3d::scaling:
            scalingGizmo3d.enableAxes(true, true, true);
            displayScalingGizmo3d(collider, domain);
            break;
        }
        return;
    }
    for (TransformationGizmo2d* gizmo : {&translationGizmo2d, &widthGizmo2d}) {
        gizmo->size(selectionSize, true);
        gizmo->color(unselectedColor);
        gizmo->activeColor(selectedColor);
    }
    displayTranslationGizmo2d(collider, domain);
    // The width handle is kept for the selected collider; an unselected plane offers translation
    // only.
    if (selected) {
        displayWidthControlGizmo2d(collider, domain, false);
    }
}

void ColliderOverlay::drawLineColliderControls(const DrawDomain& domain, const emberlume::LineCollider& collider,
                                               bool selected) {
    if (is3d()) {
        return;
    }
    // The handles sit at the transform for simulation time 0, so what a drag writes does not
    // depend on the playback time.
    const emberlume::Transform base =
        effectAsset()->effect().sceneGraph().globalBaseTransform(collider.id(), baseContext());
    const property::EffectObjectId object(collider.id(), property::EffectObjectType::node);
    const auto& points = collider.points();
    // The gizmos are a pool shared by all line colliders. It grows to the largest vertex count met
    // and never shrinks here: after a collider with 5 vertices, one with 3 uses the first three
    // gizmos.
    while (vertexGizmos.size() < points.size()) {
        std::optional<int> index = pointGizmoIndex(firstVertexGizmoIndex, vertexGizmos.size());
        // Without a free index the pool stops growing. The display loop is bounded by the pool's
        // size as well, so the remaining vertices are drawn but have no handle.
        if (!index) {
            break;
        }
        TransformationGizmo2d& gizmo = vertexGizmos.emplace_back(sceneState, *index);
        gizmo.size(selectionSize, true);
        gizmo.color(unselectedColor);
        gizmo.activeColor(selectedColor);
    }
    // Computed once, as all vertices of the collider share the same space.
    std::optional<glm::dmat4> toLocal = safeInverse(base.matrix());
    for (std::size_t k = 0; k < points.size() && k < vertexGizmos.size(); ++k) {
        glm::dvec3 w = transformPoint(base.matrix(), points[k]);
        vertexGizmos[k].showActive(selected);
        // A drag comes back through w, in scene coordinates. The modified flag must be read before
        // the next collider displays the same pooled gizmo.
        vertexGizmos[k].display(domain, object, w);
        // A collider scaled to nothing has no space to put a dragged vertex back into.
        if (!vertexGizmos[k].modified() || !toLocal) {
            continue;
        }
        // Dragging a vertex of an unselected collider selects it, so the selection matches what is
        // being edited.
        if (selectionState.selectedNode() != collider.id()) {
            selectionState.selectNode(collider.id());
        }
        glm::dvec3 local = transformPoint(*toLocal, w);
        // The event replaces the whole list, so the untouched vertices are copied along with the
        // moved one. Its z is set to 0 because line colliders are flat.
        std::vector<glm::dvec3> vertices = points;
        vertices[k] = glm::dvec3(local.x, local.y, 0.0);
        events::EventChannel::queue(ColliderVerticesEvent{collider.id(), vertices});
        ImGui::SetTooltip("%s %s (%.2f, %.2f)", icon, collider.name().c_str(), vertices[k].x, vertices[k].y);
    }
}

void ColliderOverlay::drawVertices(const DrawDomain& domain) {
    const auto& scene = effectAsset()->effect().sceneGraph();
    // Null unless the selected node is a line collider; the drawn points then form a new collider
    // instead of extending one.
    const auto* target = nodeOf<emberlume::LineCollider>(scene, selectionState.selectedNode());
    // Previews the join: new points are appended after the target's last vertex, so that vertex is
    // linked to the first drawn point. The vertex is in the collider's own space and needs the
    // base transform, while drawn points are already in scene coordinates.
    if (!drawnPoints.empty() && target != nullptr && !target->points().empty()) {
        glm::dmat4 base = scene.globalBaseTransform(target->id(), baseContext()).matrix();
        ImGui::DrawLine(domain.drawList(), domain.worldToScreen(drawnPoints.front()),
                        domain.worldToScreen(transformPoint(base, target->points().back())), unselectedColor,
                        lineThickness);
    }
    for (std::size_t k = 0; k < drawnPoints.size(); ++k) {
        // The last drawn point is linked to the mouse, which previews the segment that the next
        // click would fix.
        ImVec2 to = k + 1 < drawnPoints.size() ? domain.worldToScreen(drawnPoints[k + 1]) : ImGui::GetMousePos();
        ImGui::DrawLine(domain.drawList(), domain.worldToScreen(drawnPoints[k]), to, unselectedColor, lineThickness);
    }
    const bool ctrl = ImGui::GetIO().KeyCtrl;
    if (ImGui::IsWindowHovered() && ImGui::IsMouseClicked(ImGuiMouseButton_Left) && ctrl) {
        drawnPoints.push_back(pointUnderScreen(domain, ImGui::GetMousePos(), false));
        return;
    }
    // Releasing Ctrl ends the drawing. The test for pending points makes this happen once, since
    // finishDrawing empties the list.
    if (!drawnPoints.empty() && !ctrl) {
        finishDrawing(target);
    }
}

void ColliderOverlay::finishDrawing(const emberlume::LineCollider* target) {
    std::vector<glm::dvec3> drawn;
    // The pending points are taken out first, so each return below leaves the list empty and the
    // next frame cannot send them again.
    drawn.swap(drawnPoints);
    if (target == nullptr) {
        // A line needs two points; a single click is dropped.
        if (drawn.size() >= 2) {
            events::EventChannel::queue(ColliderAddEvent{emberlume::ColliderType::line, drawn, emberlume::id_t()});
        }
        return;
    }
    emberlume::Transform base = effectAsset()->effect().sceneGraph().globalBaseTransform(target->id(), baseContext());
    std::optional<glm::dmat4> toLocal = safeInverse(base.matrix());
    // A collapsed collider has no inverse, so the drawn points cannot be placed in its space and
    // are dropped.
    if (!toLocal) {
        return;
    }
    std::vector<glm::dvec3> vertices = target->points();
    // Points are appended in click order: a target with 3 vertices and 2 drawn points sends 5, the
    // old ones unchanged in front.
    for (const glm::dvec3& point : drawn) {
        glm::dvec3 local = transformPoint(*toLocal, point);
        vertices.push_back(glm::dvec3(local.x, local.y, 0.0));
    }
    events::EventChannel::queue(ColliderVerticesEvent{target->id(), vertices});
}

}
