/*
 * Rewrites rotation keyframes from world orientation to one relative to the node.
 */
#include "editor/assets/LegacyEffectCurves.h"

#include "engine/common/Transform.h"

namespace lumeditor::assets {

namespace {

// No translation and unit scale leave a pure rotation.
glm::dmat4 rotationMatrix(const glm::dvec3& angles) {
    return emberlume::Transform(glm::dvec3(0.0), angles, glm::dvec3(1.0)).matrix();
}

}

void applyInverseRotation(emberlume::AnimatedProperty<glm::dvec3>& property,
                          const emberlume::AnimatedProperty<glm::dvec3>& rotation) {
    emberlume::Curve<glm::dvec3> keyframes = property.keyframes();
    auto points = keyframes.points();
    for (auto& point : points) {
        // The inverse stands on the left so that the node's rotation times the result gives the
        // old value again; a value equal to the node's rotation becomes the identity.
        glm::dmat4 unrotated = glm::inverse(rotationMatrix(rotation.at(point.position))) * rotationMatrix(point.value);
        point.value = emberlume::Transform(unrotated).rotation();
    }
    // Control values were offsets in the old orientation; they are reset rather than turned.
    keyframes.points(points);
    property.keyframes(keyframes);
}

}
