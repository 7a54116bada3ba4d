/*
 * Runs the scene state's shared manipulator on a matrix and writes the result back only when it
 * changed and is finite. The node and keyframe variants differ only in their evaluation context:
 * both pass the node's world matrix through the matrix version and bring the result into the
 * parent's space. The flags describe the latest display call, so they must be read before the next
 * one.
 */
#include "editor/ui/scene/TransformationGizmo3d.h"

#include <cmath>

#include <imgui.h>
#include <imgui_internal.h>

#include "editor/gizmo/Manipulator.h"
#include "editor/ui/scene/BaseTransforms.h"

namespace lumeditor::ui {

TransformationGizmo3d::TransformationGizmo3d(SceneState& sceneState, int gizmoIndex, GizmoType3d type)
    : sceneState(sceneState), index(gizmoIndex), gizmoType(type) {}

// Rotation keeps rotateScreen even with all axes off, whereas translation and scaling then give no
// operations and display returns early.
unsigned TransformationGizmo3d::operations() const {
    auto pick = [this](unsigned x, unsigned y, unsigned z) {
        return (xAxis ? x : 0u) | (yAxis ? y : 0u) | (zAxis ? z : 0u);
    };
    switch (gizmoType) {
    case GizmoType3d::translation:
        return pick(gizmo::translateX, gizmo::translateY, gizmo::translateZ);
    case GizmoType3d::rotation:
        return pick(gizmo::rotateX, gizmo::rotateY, gizmo::rotateZ) | gizmo::rotateScreen;
    case GizmoType3d::scaling:
        return pick(gizmo::scaleX, gizmo::scaleY, gizmo::scaleZ);
    }
    return 0u;
}

int TransformationGizmo3d::manipulatorId(const property::EffectObjectId& object) const {
    // The hash runs over the raw bytes, so the members are all int-sized and leave no padding,
    // whose undefined bytes could change the id between frames. A missing object type is keyed as
    // -1.
    struct Key {
        unsigned id;
        int type;
        int gizmo;
    } key{object.id.value(), object.type ? static_cast<int>(*object.type) : -1, index};
    return static_cast<int>(ImHashData(&key, sizeof(key)));
}

void TransformationGizmo3d::display(const DrawDomain& domain, const property::EffectObjectId& object,
                                    glm::dmat4& matrix) {
    modifiedFlag = false;
    usedFlag = false;
    unsigned ops = operations();
    // Leaves before the manipulator or the scene state is touched; both flags are already false.
    if (ops == 0u) {
        return;
    }
    gizmo::Manipulator& manipulator = sceneState.manipulator();
    int id = manipulatorId(object);
    // Stays zero for a snap distance that is not finite or not positive; the manipulator then gets
    // zero steps rather than null.
    glm::vec3 steps(0.0f);
    if (snap && std::isfinite(*snap) && *snap > 0.0) {
        steps = glm::vec3(static_cast<float>(*snap));
    }
    // The manipulator works in single precision. Only a changed result is copied back, so an
    // untouched matrix keeps its double values.
    glm::mat4 manipulated(matrix);
    bool changed = manipulator.manipulate(id, glm::mat4(domain.viewMatrix()), glm::mat4(domain.projectionMatrix()),
                                          ops, gizmo::Mode::world, manipulated, snap ? &steps : nullptr);
    glm::dmat4 result(manipulated);
    modifiedFlag = changed && finiteMatrix(result);
    if (modifiedFlag) {
        matrix = result;
        sceneState.requestGizmoSelection(object, index);
    } else {
        sceneState.deselectGizmo();
    }
    usedFlag = manipulator.isUsing(id);
}

emberlume::Transform TransformationGizmo3d::display(const DrawDomain& domain, const emberlume::SceneGraph& sceneGraph,
                                                    emberlume::id_t nodeId) {
    return displayNode(domain, sceneGraph, nodeId, baseContext());
}

emberlume::Transform TransformationGizmo3d::display(const DrawDomain& domain, const emberlume::SceneGraph& sceneGraph,
                                                    emberlume::id_t nodeId, std::size_t keyframeIndex) {
    return displayNode(domain, sceneGraph, nodeId,
                       keyframeContext(sceneGraph.at(nodeId), keyframeIndex, maxKeyframePosition));
}

emberlume::Transform TransformationGizmo3d::displayNode(const DrawDomain& domain,
                                                        const emberlume::SceneGraph& sceneGraph,
                                                        emberlume::id_t nodeId,
                                                        const emberlume::RuntimeContext& context) {
    BaseTransforms base = baseTransforms(sceneGraph, nodeId, context);
    glm::dmat4 m = base.global.matrix();
    display(domain, property::EffectObjectId(nodeId, property::EffectObjectType::node), m);
    if (!modifiedFlag) {
        return sceneGraph.localBaseTransform(nodeId, context);
    }
    std::optional<glm::dmat4> parentInverse = safeInverse(base.parent.matrix());
    glm::dmat4 local(1.0);
    if (parentInverse) {
        // With an unrotated, unscaled parent at (5, 0, 0), a node dragged to world (8, 0, 0) gets
        // the local position (3, 0, 0).
        local = *parentInverse * m;
    }
    // Only the parent must be invertible: a node of scale 0 on an axis (a flat plane or
    // rectangle) still has a position and a scale to write, and its overlay reads the angles
    // with that axis guarded.
    if (!parentInverse || !finiteMatrix(local)) {
        // The matrix version has already set this flag, so it is taken back to match the unchanged
        // transform returned; used() keeps what the manipulator reported.
        modifiedFlag = false;
        return sceneGraph.localBaseTransform(nodeId, context);
    }
    return emberlume::Transform(local);
}

}
