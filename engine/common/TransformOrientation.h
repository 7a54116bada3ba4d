#pragma once

#include <glm/vec3.hpp>

#include "engine/common/Transform.h"

namespace emberlume {

// Whether each of the transform's three axes has a length that a division can use, so that
// Transform::rotation() reads finite angles from it.
bool keepsEveryAxis(const Transform& transform);

// The transform's rotation in degrees for whatever has to face the node's way. A transform
// that keeps every axis gives exactly Transform::rotation(), so nothing changes for it. One
// that flattens axes to nothing (a scale of 0) gives the rotation of the frame completed from
// the axes it keeps, which is where a tiny scale leads: a lost axis becomes the normal of the
// two kept ones, turned so that the frame is mirrored as `mirrored` says (the sign of a lost
// axis cannot be read from the matrix); with one axis kept the others are the nearest to the
// unturned ones; with none the rotation is zero.
glm::dvec3 orientation(const Transform& transform, bool mirrored);

}
