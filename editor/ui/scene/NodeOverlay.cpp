/*
 * Turns drags of the shared gizmos into queued edits of a node's position, rotation or scale. Each
 * display function follows the same path: it shows its gizmo for the node, reads the result back
 * and, if the gizmo reports a modification, hands a small change function to queueEdit, which
 * applies it to a copy of the property and queues that copy. The node itself is only read here, so
 * an edit reaches it through the queued event alone. Position edits shift the whole curve, while
 * rotation and scale edits write the first keyframe only. A shown asset is required, since the
 * scene graph is read from it.
 */
#include "editor/ui/scene/NodeOverlay.h"

#include <algorithm>
#include <cmath>

#include <imgui.h>

#include "editor/events/ApplicationEvents.h"
#include "editor/events/EventChannel.h"
#include "editor/events/NodeEvents.h"
#include "editor/ui/SelectionState.h"
#include "editor/ui/scene/BaseTransforms.h"
#include "editor/ui/scene/GizmoOverlay.h"

namespace lumeditor::ui {

namespace {

using Property = emberlume::AnimatedProperty<glm::dvec3>;

// The edit every gizmo makes: the whole property, its keyframes changed, rebuilt and queued
// with a refresh of the property panels. The controller merges a drag into one undo entry.
template <typename Event, typename Change>
void queueEdit(const emberlume::Node& node, const Property& property, Change change) {
    // The event carries its own copy, so it stays valid however the node changes before the event
    // is handled.
    Property copy = property;
    // The curve is edited outside the property and put back before recalculateResult(), which
    // would otherwise work from the old keyframes.
    emberlume::Curve<glm::dvec3> keyframes = copy.keyframes();
    change(keyframes);
    copy.keyframes(keyframes);
    copy.recalculateResult();
    events::EventChannel::queue(Event{node.id(), std::move(copy)});
    events::EventChannel::queue(PropertyRefreshEvent{});
}

// The first keyframe (the one with the smallest position) set to a value; a curve without
// keyframes stays empty.
auto firstKeyframe(const glm::dvec3& value) {
    // The value is captured by copy because the returned function outlives the reference it was
    // passed as.
    return [value](emberlume::Curve<glm::dvec3>& keyframes) {
        if (keyframes.points().empty()) {
            return;
        }
        // updateCache() has to follow the write, or the curve would keep a cache built from the
        // old value.
        keyframes.setPointValue(0, value);
        keyframes.updateCache();
    };
}

// Moves the curve as a whole, so that an animated path keeps its form under a drag: keyframes at x
// 10 and 40 with an offset of 3 become 13 and 43.
auto movedBy(const glm::dvec3& offset) {
    return [offset](emberlume::Curve<glm::dvec3>& keyframes) { keyframes = emberlume::moveCurve(keyframes, offset); };
}

// The stored first scale keyframe, whose signs a scale read back from a matrix keeps.
glm::dvec3 storedScale(const emberlume::Node& node) {
    // Without keyframes the answer is 1 on each axis, which counts no axis as mirrored.
    const auto& points = node.scale().keyframes().points();
    return points.empty() ? glm::dvec3(1.0) : points.front().value;
}

}

// The six indices must stay distinct and below firstDerivedGizmoIndex, or a drag of one handle
// could be taken for a drag of another.
NodeOverlay::NodeOverlay(SceneState& sceneState, SelectionState& selectionState, const char* icon)
    : SceneOverlay(sceneState, selectionState), icon(icon),
      translationGizmo3d(sceneState, 0, GizmoType3d::translation),
      rotationGizmo3d(sceneState, 1, GizmoType3d::rotation), scalingGizmo3d(sceneState, 2, GizmoType3d::scaling),
      translationGizmo2d(sceneState, 3), widthGizmo2d(sceneState, 4), heightGizmo2d(sceneState, 5) {}

// The simulated pose is read through the engine, so base must be true while there is none. The
// angles are read with positive signs on all three axes; unlike displayRotationGizmo3d, this does
// not flip mirrored axes back.
NodeOverlay::NodePose NodeOverlay::nodePose(const emberlume::Node& node, bool base) const {
    emberlume::Transform transform =
        base ? sceneGraph().globalBaseTransform(node.id(), baseContext())
             : sceneGraph().globalTransform(node.id(), effectEngine()->runtimeContext(), true);
    NodePose pose;
    pose.position = transform.position();
    pose.rotation = rotationOf(transform.matrix(), glm::dvec3(1.0)).value_or(glm::dvec3(0.0));
    pose.scale = transform.scale();
    return pose;
}

glm::dvec3 NodeOverlay::nodePosition(const emberlume::Node& node, bool base) const {
    return (base ? sceneGraph().globalBaseTransform(node.id(), baseContext())
                 : sceneGraph().globalTransform(node.id(), effectEngine()->runtimeContext(), true))
        .position();
}

emberlume::id_t NodeOverlay::shownSelectedNode() const {
    emberlume::id_t selected = selectionState.selectedNode();
    return sceneGraph().contains(selected) ? selected : emberlume::id_t();
}

const emberlume::SceneGraph& NodeOverlay::sceneGraph() const { return effectAsset()->effect().sceneGraph(); }

std::optional<double> NodeOverlay::snapDistance(GizmoType3d kind) const {
    const settings::SceneSettings* settings = sceneSettings();
    if (settings == nullptr) {
        return std::nullopt;
    }
    // Each gizmo kind has its own switch and step; whatever is neither rotation nor scaling uses
    // the translation setting.
    const settings::SceneSettings::SnapSetting& setting = kind == GizmoType3d::rotation ? settings->snapRotation
                                                          : kind == GizmoType3d::scaling ? settings->snapScaling
                                                                                         : settings->snapTranslation;
    if (!setting.enabled) {
        return std::nullopt;
    }
    // Within the tool bar's range: a preferences file may hold a step of 0 or below.
    return GizmoOverlay::snapDistance(*settings, kind);
}

void NodeOverlay::displayTranslationGizmo2d(const emberlume::Node& node, const DrawDomain& domain) {
    const emberlume::id_t nodeId = node.id();
    // One gizmo serves all nodes in turn, so its active look is set again before each display.
    translationGizmo2d.showActive(selectionState.selectedNode() == nodeId);
    glm::dvec3 p = translationGizmo2d.display(domain, sceneGraph(), nodeId);
    if (!translationGizmo2d.modified()) {
        return;
    }
    // Read only in frames of a drag: in 2D every node of a big scene shows this handle.
    glm::dvec3 base = sceneGraph().localBaseTransform(nodeId, baseContext()).position();
    // A drag may start on the handle of a node that is not selected; the drag then selects it.
    if (selectionState.selectedNode() != nodeId) {
        selectionState.selectNode(nodeId);
    }
    // The offset is taken from the base position, so a base x of 4 and a dragged x of 6.5 shift
    // the curve by 2.5. Its z is 0, which keeps a 2D drag from changing the depth of the
    // keyframes.
    queueEdit<NodePositionEvent>(node, node.position(), movedBy(glm::dvec3(p.x - base.x, p.y - base.y, 0.0)));
    ImGui::SetTooltip("%s %s (%.2f, %.2f)", icon, node.name().c_str(), p.x, p.y);
}

void NodeOverlay::displayWidthControlGizmo2d(const emberlume::Node& node, const DrawDomain& domain, bool swapAxes) {
    displaySizeGizmo2d(node, domain, swapAxes, SizeEdit::width);
}

void NodeOverlay::displayHeightControlGizmo2d(const emberlume::Node& node, const DrawDomain& domain, bool swapAxes) {
    displaySizeGizmo2d(node, domain, swapAxes, SizeEdit::height);
}

void NodeOverlay::displaySingleSizeControlGizmo2d(const emberlume::Node& node, const DrawDomain& domain,
                                                  bool swapAxes) {
    displaySizeGizmo2d(node, domain, swapAxes, SizeEdit::uniform);
}

void NodeOverlay::displaySizeGizmo2d(const emberlume::Node& node, const DrawDomain& domain, bool swapAxes,
                                     SizeEdit edit) {
    const emberlume::id_t nodeId = node.id();
    // The uniform edit borrows the width gizmo, so a node should show either that one or the width
    // handle, not both in one frame.
    TransformationGizmo2d& gizmo = edit == SizeEdit::height ? heightGizmo2d : widthGizmo2d;
    gizmo.showActive(selectionState.selectedNode() == nodeId);
    // The handles sit half a unit out on a local axis, which is the edge of a node of size 1
    // before its scale is applied. swapAxes changes only where a handle sits: the width handle
    // still edits size.x.
    const glm::dvec2 alongX(0.5, 0.0);
    const glm::dvec2 alongY(0.0, 0.5);
    double d = 0.0;
    if (edit == SizeEdit::height) {
        d = gizmo.displayDeltaY(domain, sceneGraph(), nodeId, swapAxes ? alongX : alongY);
    } else {
        d = gizmo.displayDeltaX(domain, sceneGraph(), nodeId, swapAxes ? alongY : alongX);
    }
    if (!gizmo.modified()) {
        return;
    }
    queueEdit<NodeScaleEvent>(node, node.scale(), [edit, d](emberlume::Curve<glm::dvec3>& keyframes) {
        if (keyframes.points().empty()) {
            return;
        }
        // The handle marks half the size, so the full size changes by twice its movement: a width
        // of 10 with a d of 3 becomes 16, and with a d of -6 it would be -2 and is raised to
        // minimumSize2d.
        glm::dvec3 size = keyframes.points().front().value;
        // max() with the bound first turns a NaN component into the bound as well.
        auto grown = [d](double component) { return std::max(minimumSize2d, component + 2.0 * d); };
        switch (edit) {
        case SizeEdit::width:
            size.x = grown(size.x);
            break;
        case SizeEdit::height:
            size.y = grown(size.y);
            break;
        case SizeEdit::uniform:
            // All three components follow x, whatever y and z were: (10, 4, 1) with a d of 3
            // becomes (16, 16, 16).
            size = glm::dvec3(grown(size.x));
            break;
        }
        firstKeyframe(size)(keyframes);
    });
}

void NodeOverlay::displayTranslationGizmo3d(const emberlume::Node& node, const DrawDomain& domain) {
    translationGizmo3d.snapDistance(snapDistance(GizmoType3d::translation));
    glm::dvec3 base = sceneGraph().localBaseTransform(node.id(), baseContext()).position();
    emberlume::Transform t = translationGizmo3d.display(domain, sceneGraph(), node.id());
    glm::dvec3 p = t.position();
    if (translationGizmo3d.modified()) {
        queueEdit<NodePositionEvent>(node, node.position(), movedBy(p - base));
    }
    // The tooltip depends on used() rather than modified(), so it does not need a change in this
    // very frame.
    if (translationGizmo3d.used()) {
        ImGui::SetTooltip("%s %s (%.2f, %.2f, %.2f)", icon, node.name().c_str(), p.x, p.y, p.z);
    }
}

void NodeOverlay::displayRotationGizmo3d(const emberlume::Node& node, const DrawDomain& domain) {
    rotationGizmo3d.snapDistance(snapDistance(GizmoType3d::rotation));
    emberlume::Transform t = rotationGizmo3d.display(domain, sceneGraph(), node.id());
    // A mirrored node reads its angles with its mirrored axes flipped back.
    std::optional<glm::dvec3> rotation = rotationOf(t.matrix(), storedScale(node));
    // When no angles can be read from the matrix nothing is queued, and the stored rotation stays
    // as it is.
    if (rotationGizmo3d.modified() && rotation) {
        queueEdit<NodeRotationEvent>(node, node.rotation(), firstKeyframe(*rotation));
    }
    if (rotationGizmo3d.used() && rotation) {
        ImGui::SetTooltip("%s %s (%.2f\xc2\xb0, %.2f\xc2\xb0, %.2f\xc2\xb0)", icon, node.name().c_str(), rotation->x,
                          rotation->y, rotation->z);
    }
}

void NodeOverlay::displayScalingGizmo3d(const emberlume::Node& node, const DrawDomain& domain) {
    scalingGizmo3d.snapDistance(snapDistance(GizmoType3d::scaling));
    emberlume::Transform t = scalingGizmo3d.display(domain, sceneGraph(), node.id());
    // Axis lengths lose the sign: a mirrored node stays mirrored.
    const glm::dvec3 stored = storedScale(node);
    glm::dvec3 scale = signedScaleOf(t.matrix(), stored);
    for (int axis = 0; axis < 3; ++axis) {
        // A flat node keeps its scale of 0, but a drag collapses no axis of sound length: no
        // child could be placed under it any more.
        if (std::abs(scale[axis]) < minimumGizmoScale && !(std::abs(stored[axis]) < minimumGizmoScale)) {
            // The stored sign decides the side: an axis stored as -2 and dragged almost to 0 stops
            // at -minimumGizmoScale, so it neither vanishes nor flips.
            scale[axis] = stored[axis] < 0.0 ? -minimumGizmoScale : minimumGizmoScale;
        }
    }
    if (scalingGizmo3d.modified()) {
        queueEdit<NodeScaleEvent>(node, node.scale(), firstKeyframe(scale));
    }
    if (scalingGizmo3d.used()) {
        ImGui::SetTooltip("%s %s (%.2f, %.2f, %.2f)", icon, node.name().c_str(), scale.x, scale.y, scale.z);
    }
}

}
