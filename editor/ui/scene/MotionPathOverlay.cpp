/*
 * Shows the motion path of a node or particle type and lets the user select, move, remove and
 * append its keyframes. Each frame draw copies the path, works out where its keyframes appear,
 * applies the mouse input to the copy, and queues the whole path as an event if something changed.
 * The curve is drawn from the edited copy, so a change is visible before the event is handled. The
 * selected index and the 2D gizmos outlive the frame, while the shown positions are computed anew.
 */
#include "editor/ui/scene/MotionPathOverlay.h"

#include <optional>

#include "editor/events/ApplicationEvents.h"
#include "editor/events/EditorRequestEvents.h"
#include "editor/events/EventChannel.h"
#include "editor/events/EventHandlerQueue.h"
#include "editor/events/NodeEvents.h"
#include "editor/events/ParticleTypePropertyEvents.h"
#include "editor/ui/ImGuiDrawUtil.h"
#include "editor/ui/scene/OverlayGeometry.h"
#include "editor/ui/scene/PrimitiveRenderer.h"
#include "engine/effect/ParticleType.h"

namespace lumeditor::ui {

namespace {

constexpr int keyframeCircleSegments = 32;
constexpr float pointGizmo2dPixels = 8.0f;

// One keyframe where the view shows it, computed before any input of the frame.
struct ShownKeyframe {
    // The position before the perspective division, kept because the test for points behind the
    // camera needs it.
    glm::dvec4 clip{0.0};
    ImVec2 screen{0.0f, 0.0f};
    bool visible = true;
};

}

const ImU32 MotionPathOverlay::pathColor = ImGui::ColorConvertFloat4ToU32(ImVec4(1.0f, 1.0f, 1.0f, 1.0f));

MotionPathOverlay::MotionPathOverlay(SceneState& sceneState, SelectionState& selectionState)
    : SceneOverlay(sceneState, selectionState),
      pointGizmo3d(sceneState, motionPathGizmo3dIndex, GizmoType3d::translation) {}

void MotionPathOverlay::draw(ImVec2 position, ImVec2 size) {
    if (!enabled() || effectAsset() == nullptr || !motionPathObjectExists(*effectAsset(), objectId)) {
        return;
    }
    const emberlume::EffectAsset& asset = *effectAsset();
    const bool is3d = asset.effect().is3d();
    const bool isNode = objectId.type == property::EffectObjectType::node;
    const auto& scene = asset.effect().sceneGraph();
    DrawDomain domain = createDrawDomain(position, size);
    PrimitiveRenderer renderer(domain, is3d);

    // A copy: edits below reach the effect through the queued event alone.
    emberlume::AnimatedProperty<glm::dvec3> path =
        isNode ? scene.at(objectId.id).position() : asset.effect().particleTypes().at(objectId.id).motionPath();
    emberlume::Curve<glm::dvec3> curve = path.keyframes();
    const emberlume::Transform transform = motionPathTransform(asset, objectId);

    std::vector<ShownKeyframe> shown;
    shown.reserve(curve.points().size());
    for (const auto& point : curve.points()) {
        ShownKeyframe keyframe;
        keyframe.clip = domain.worldToClip(transformPoint(transform.matrix(), point.value));
        // A point behind the camera has no meaningful screen position, so in 3D it is neither
        // drawn nor clickable. In 2D every point counts as visible.
        keyframe.visible = !is3d || inFrontOfCamera(keyframe.clip);
        keyframe.screen = keyframe.visible ? domain.clipToScreen(keyframe.clip) : ImVec2(0.0f, 0.0f);
        shown.push_back(keyframe);
    }
    // The gizmos are kept between frames and added as the path grows, one per keyframe. When the
    // indices run out the remaining keyframes get no gizmo, but they can still be selected and
    // removed.
    while (!is3d && pointGizmos2d.size() < curve.points().size()) {
        std::optional<int> index = motionPathPointGizmoIndex(pointGizmos2d.size());
        if (!index) {
            break;
        }
        TransformationGizmo2d& gizmo = pointGizmos2d.emplace_back(sceneState, *index);
        gizmo.color(pathColor);
        gizmo.activeColor(pathColor);
        gizmo.size(pointGizmo2dPixels, false);
    }

    const bool hovered = ImGui::IsWindowHovered();
    const bool clicked = ImGui::IsMouseClicked(ImGuiMouseButton_Left);
    const bool shift = ImGui::GetIO().KeyShift;
    bool modified = false;
    bool inUse = false;
    bool removed = false;
    // A node's first keyframe is left out, so it can be neither moved nor removed here. A particle
    // type's path starts at index 0.
    for (std::size_t i = isNode ? 1 : 0; i < curve.points().size() && !removed; ++i) {
        if (!shown[i].visible) {
            continue;
        }
        ImVec2 s = shown[i].screen;
        if (hovered && clicked &&
            ImGui::IsMouseHoveringRect(ImVec2(s.x - pathPointRadius, s.y - pathPointRadius),
                                       ImVec2(s.x + pathPointRadius, s.y + pathPointRadius))) {
            // Removing a point moves the later ones down by one, while shown still holds the old
            // order. The loop must therefore stop here, and one click removes at most one
            // keyframe.
            if (shift) {
                curve.removePoint(i);
                removed = true;
                break;
            }
            // The loop goes on after a selection, so where keyframes overlap the one with the
            // highest index stays selected.
            selectedPointIndex = i;
            events::EventHandlerQueue<MotionPathSelectionEvent>::instance().broadcast(MotionPathSelectionEvent{i});
        }
        std::optional<glm::dvec3> moved;
        // In 3D one gizmo serves the whole path and sits on the selected keyframe; in 2D each
        // keyframe has its own.
        if (is3d && i == selectedPointIndex) {
            pointGizmo3d.snapDistance(translationSnap(sceneSettings()));
            if (isNode) {
                emberlume::Transform local = pointGizmo3d.display(domain, scene, objectId.id, i);
                if (pointGizmo3d.modified()) {
                    moved = local.position();
                }
            } else {
                // A particle type has no scene transform to go through, so the point is wrapped in
                // a matrix that only translates. The gizmo edits that matrix in place, and its
                // last column is the new value.
                glm::dmat4 matrix(1.0);
                matrix[3] = glm::dvec4(curve.points()[i].value, 1.0);
                pointGizmo3d.display(domain, objectId, matrix);
                if (pointGizmo3d.modified()) {
                    moved = glm::dvec3(matrix[3]);
                }
            }
            // A gizmo can be in use without having moved anything yet. Remembering that keeps a
            // shift-click on it from also appending a keyframe.
            inUse = inUse || pointGizmo3d.used();
        } else if (!is3d && i < pointGizmos2d.size()) {
            TransformationGizmo2d& gizmo = pointGizmos2d[i];
            glm::dvec3 value = curve.points()[i].value;
            if (isNode) {
                value = gizmo.display(domain, scene, objectId.id, i);
            } else {
                gizmo.display(domain, objectId, value);
            }
            if (gizmo.modified()) {
                moved = value;
                inUse = true;
            }
        }
        if (moved) {
            curve.setPointValue(i, *moved);
            modified = true;
        }
    }

    bool send = modified || removed;
    // Tested after the loop, because the same shift-click that removes a keyframe would otherwise
    // append a new one at that spot.
    if (!send && !inUse && hovered && clicked && shift) {
        glm::dvec3 point = pointUnderScreen(domain, ImGui::GetMousePos(), is3d);
        // A parent scaled to nothing has no space to put the point into.
        if (std::optional<glm::dmat4> toPath = safeInverse(transform.matrix())) {
            glm::dvec3 value = transformPoint(*toPath, point);
            // The way back through the inverse can leave a small depth, and a 2D path has to stay
            // in its plane.
            if (!is3d) {
                value.z = 0.0;
            }
            appendMotionPathKeyframe(curve, value);
            send = true;
        }
    }
    if (send) {
        path.keyframes(curve);
        // The cached result still belongs to the old keyframes, so it is renewed before the path
        // is sent.
        path.recalculateResult();
        if (isNode) {
            events::EventChannel::queue(NodePositionEvent{objectId.id, path});
        } else {
            events::EventChannel::queue(ParticleTypeMotionPathEvent{objectId.id, path});
        }
        events::EventChannel::queue(PropertyRefreshEvent{});
    }

    // The node's keyframes are in its parent's space and need the transform; a particle type's are
    // drawn as they are.
    if (isNode) {
        renderer.drawCurve(curve, transform, pathColor, lineThickness);
    } else {
        renderer.drawCurve(curve, pathColor, lineThickness);
    }
    if (is3d) {
        // These circles use the positions from before the input, so after an edit they follow the
        // curve one frame later at the earliest. In 2D the gizmos mark the keyframes instead.
        for (const ShownKeyframe& keyframe : shown) {
            if (keyframe.visible) {
                ImGui::DrawCircleOutline(domain.drawList(), keyframe.screen, pathPointRadius, pathColor,
                                         keyframeCircleSegments, lineThickness);
            }
        }
    }
}

}
