/*
 * These helpers evaluate a node at the fixed time at which the editing handles work and split the
 * resulting matrices back into the rotation and scale that a handle can write. A caller builds a
 * context with baseContext or keyframeContext, passes it to baseTransforms, and takes the matrices
 * apart with safeInverse, rotationOf and signedScaleOf. No state is kept between calls. A matrix
 * that cannot be inverted or read as angles yields an empty optional, which callers must test
 * before they use the result.
 */
#include "editor/ui/scene/BaseTransforms.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>

namespace lumeditor::ui {

emberlume::RuntimeContext baseContext() { return emberlume::RuntimeContext(0.0, 0.0); }

emberlume::RuntimeContext keyframeContext(const emberlume::Node& node, std::size_t keyframeIndex,
                                          double maxPosition) {
    const auto& points = node.position().keyframes().points();
    if (keyframeIndex >= points.size()) {
        throw std::out_of_range("Keyframe index " + std::to_string(keyframeIndex) + " beyond the " +
                                std::to_string(points.size()) + " keyframes of the position of node " +
                                std::to_string(node.id().value()));
    }
    // For a node that starts at 2 with duration 4, a keyframe at position 0.5 is evaluated at time
    // 2 + 4 x 0.5 = 4.
    double position = std::min(maxPosition, points[keyframeIndex].position);
    return emberlume::RuntimeContext(node.start() + node.duration() * position, 0.0);
}

BaseTransforms baseTransforms(const emberlume::SceneGraph& sceneGraph, emberlume::id_t nodeId,
                              const emberlume::RuntimeContext& context) {
    return BaseTransforms{sceneGraph.globalBaseTransform(nodeId, context),
                          sceneGraph.parentBaseTransform(nodeId, context)};
}

bool finiteVector(const glm::dvec3& vector) {
    return std::isfinite(vector.x) && std::isfinite(vector.y) && std::isfinite(vector.z);
}

bool finiteMatrix(const glm::dmat4& matrix) {
    for (int column = 0; column < 4; ++column) {
        for (int row = 0; row < 4; ++row) {
            if (!std::isfinite(matrix[column][row])) {
                return false;
            }
        }
    }
    return true;
}

bool axesAboveFloor(const glm::dmat4& matrix) {
    for (int axis = 0; axis < 3; ++axis) {
        // Negated so that NaN fails as well.
        if (!(glm::length(glm::dvec3(matrix[axis])) >= minimumGizmoScale)) {
            return false;
        }
    }
    return true;
}

std::optional<glm::dmat4> safeInverse(const glm::dmat4& matrix) {
    if (!finiteMatrix(matrix) || !axesAboveFloor(matrix)) {
        return std::nullopt;
    }
    // Axes of sound length can still be (nearly) parallel.
    double det = glm::determinant(glm::dmat3(matrix));
    // For perpendicular axes the determinant equals the product of the axis lengths, so comparing
    // the two tests the angles alone, whatever the scale. A uniform scale of 0.01 has a
    // determinant of 1e-6 but also a volume of 1e-6, and passes.
    double volume = glm::length(glm::dvec3(matrix[0])) * glm::length(glm::dvec3(matrix[1])) *
                    glm::length(glm::dvec3(matrix[2]));
    if (!(std::abs(det) > 1e-9 * volume)) {
        return std::nullopt;
    }
    glm::dmat4 inverse = glm::inverse(matrix);
    // Finite input can still overflow here: a translation of 1e308 under a scale of 1e-4 would
    // need 1e312.
    if (!finiteMatrix(inverse)) {
        return std::nullopt;
    }
    return inverse;
}

glm::dvec3 signsOf(const glm::dvec3& vector) {
    return glm::dvec3(vector.x < 0.0 ? -1.0 : 1.0, vector.y < 0.0 ? -1.0 : 1.0, vector.z < 0.0 ? -1.0 : 1.0);
}

std::optional<glm::dvec3> rotationOf(const glm::dmat4& matrix, const glm::dvec3& scaleSigns) {
    if (!finiteMatrix(matrix)) {
        return std::nullopt;
    }
    glm::dmat4 unmirrored = matrix;
    int collapsed = -1;
    for (int axis = 0; axis < 3; ++axis) {
        // A mirrored matrix is not a pure rotation, so the negative axes are turned round before
        // any angles are read.
        unmirrored[axis] *= signsOf(scaleSigns)[axis];
        if (!(glm::length(glm::dvec3(matrix[axis])) >= minimumGizmoScale)) {
            if (collapsed >= 0) {
                return std::nullopt;
            }
            collapsed = axis;
        }
    }
    if (collapsed >= 0) {
        // A flat node (one scale of 0) still faces one way: its two sound axes fix the third,
        // rebuilt as their right-handed normal.
        glm::dvec3 a = glm::normalize(glm::dvec3(unmirrored[(collapsed + 1) % 3]));
        // The cyclic order keeps the normal right-handed: with axis 1 collapsed, a is axis 2 and b
        // is axis 0, and z cross x gives y.
        glm::dvec3 b = glm::normalize(glm::dvec3(unmirrored[(collapsed + 2) % 3]));
        unmirrored[collapsed] = glm::dvec4(glm::cross(a, b), 0.0);
    }
    glm::dvec3 rotation = emberlume::Transform(unmirrored).rotation();
    if (!finiteVector(rotation)) {
        return std::nullopt;
    }
    return rotation;
}

// Lengths of (2, 3, 1) with the signs of (-5, 1, 0) give (-2, 3, 1); only the sign of each
// component of scaleSigns counts.
glm::dvec3 signedScaleOf(const glm::dmat4& matrix, const glm::dvec3& scaleSigns) {
    return emberlume::Transform(matrix).scale() * signsOf(scaleSigns);
}

}
