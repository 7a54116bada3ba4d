#pragma once

#include <optional>

#include <glm/vec3.hpp>

#include "editor/ui/scene/DrawDomain.h"
#include "editor/ui/scene/SceneOverlay.h"
#include "editor/ui/scene/TransformationGizmo2d.h"
#include "editor/ui/scene/TransformationGizmo3d.h"
#include "engine/effect/Node.h"

namespace lumeditor::ui {

// Base of the overlays that draw one kind of scene node each. It holds the kind's icon and
// six gizmos, shared by every node of the kind (the node's id tells their drags apart), and
// turns a drag of one of them into an edit of a node's position, rotation or scale: a copy of
// the whole property with its keyframes changed, queued for the node controller with a request
// that the property panels re-read their values. Gizmos work on the keyframes at time 0 (base
// transforms), whatever the playback time.
//
// Derived overlays set the gizmos' sizes, colours, shapes and the scaling gizmo's axes, and
// call the operations once a frame for each node that shows the gizmo: the 2D ones only for 2D
// effects, the 3D ones only for 3D effects, and only for nodes of the shown asset.
class NodeOverlay : public SceneOverlay {
public:
    // Gizmo indices 0 to 5 are taken here; derived overlays number their own from this on.
    static constexpr int firstDerivedGizmoIndex = 6;
    // No size handle makes a node smaller than this.
    static constexpr double minimumSize2d = 0.1;

    // The icon is a string literal holding one icon glyph; it is not copied.
    NodeOverlay(SceneState& sceneState, SelectionState& selectionState, const char* icon);

    void displayTranslationGizmo2d(const emberlume::Node& node, const DrawDomain& domain);
    // The width handle on the node's local x axis at half its width (on its y axis with
    // `swapAxes`); edits the first scale keyframe's x.
    void displayWidthControlGizmo2d(const emberlume::Node& node, const DrawDomain& domain, bool swapAxes);
    void displayHeightControlGizmo2d(const emberlume::Node& node, const DrawDomain& domain, bool swapAxes);
    // The width handle editing x, y and z of the first scale keyframe alike.
    void displaySingleSizeControlGizmo2d(const emberlume::Node& node, const DrawDomain& domain, bool swapAxes);
    void displayTranslationGizmo3d(const emberlume::Node& node, const DrawDomain& domain);
    void displayRotationGizmo3d(const emberlume::Node& node, const DrawDomain& domain);
    void displayScalingGizmo3d(const emberlume::Node& node, const DrawDomain& domain);

protected:
    // Where a node stands in the world: its time-0 pose, or its simulated one (which needs
    // the engine). A collapsed axis has no angles and reads as unturned.
    struct NodePose {
        glm::dvec3 position{0.0};
        glm::dvec3 rotation{0.0};
        glm::dvec3 scale{1.0};
    };
    NodePose nodePose(const emberlume::Node& node, bool base) const;
    // The position alone, without reading angles back.
    glm::dvec3 nodePosition(const emberlume::Node& node, bool base) const;
    // The selected node when the shown asset holds it, else the null id.
    emberlume::id_t shownSelectedNode() const;
    // Of the shown asset; requires one.
    const emberlume::SceneGraph& sceneGraph() const;

    const char* icon;
    TransformationGizmo3d translationGizmo3d;
    TransformationGizmo3d rotationGizmo3d;
    TransformationGizmo3d scalingGizmo3d;
    TransformationGizmo2d translationGizmo2d;
    TransformationGizmo2d widthGizmo2d;
    TransformationGizmo2d heightGizmo2d;

private:
    enum class SizeEdit { width, height, uniform };

    void displaySizeGizmo2d(const emberlume::Node& node, const DrawDomain& domain, bool swapAxes, SizeEdit edit);
    // The snap step of a 3D gizmo kind from the scene preferences; none without them.
    std::optional<double> snapDistance(GizmoType3d kind) const;
};

}
