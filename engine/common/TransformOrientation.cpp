#include "engine/common/TransformOrientation.h"

#include <array>
#include <cmath>

namespace emberlume {

namespace {

// Dividing by the length gives a direction: not zero, not so small that the reciprocal
// overflows, not infinite or NaN.
bool usableLength(double length) {
    const double reciprocal = 1.0 / length;
    return std::isfinite(reciprocal) && reciprocal != 0.0;
}

bool unit(const glm::dvec3& v, glm::dvec3& result) {
    const double length = glm::length(v);
    if (!usableLength(length)) {
        return false;
    }
    result = v / length;
    return true;
}

using Frame = std::array<glm::dvec3, 3>;

// Axes `next` and `last` of a frame whose axis `kept` is a unit vector: the unturned axis
// `next` with its part along the kept axis taken away, or the unturned axis `last` where the
// two are parallel; then the normal of the two.
void completeAroundAxis(Frame& frame, int kept, double handedness) {
    const int next = (kept + 1) % 3;
    const int last = (kept + 2) % 3;
    for (int candidate : {next, last}) {
        glm::dvec3 unturned(0.0);
        unturned[candidate] = 1.0;
        if (unit(unturned - glm::dot(unturned, frame[kept]) * frame[kept], frame[next])) {
            break;
        }
    }
    frame[last] = handedness * glm::cross(frame[kept], frame[next]);
}

}

bool keepsEveryAxis(const Transform& transform) {
    const glm::dmat4& m = transform.matrix();
    return usableLength(glm::length(m[0])) && usableLength(glm::length(m[1])) && usableLength(glm::length(m[2]));
}

glm::dvec3 orientation(const Transform& transform, bool mirrored) {
    if (keepsEveryAxis(transform)) {
        return transform.rotation();
    }
    const double handedness = mirrored ? -1.0 : 1.0;
    const glm::dmat4& m = transform.matrix();
    Frame frame{};
    std::array<bool, 3> kept{};
    int keptCount = 0;
    for (int axis = 0; axis < 3; ++axis) {
        kept[axis] = unit(glm::dvec3(m[axis]), frame[axis]);
        keptCount += kept[axis] ? 1 : 0;
    }
    if (keptCount == 0) {
        return glm::dvec3(0.0);
    }
    int lost = 0;
    while (kept[lost]) {
        ++lost;
    }
    const int next = (lost + 1) % 3;
    const int last = (lost + 2) % 3;
    glm::dvec3 normal(0.0);
    if (keptCount == 2 && unit(glm::cross(frame[next], frame[last]), normal)) {
        frame[lost] = handedness * normal;
    } else {
        // One axis kept, or two along one line: only that line is known.
        completeAroundAxis(frame, kept[next] ? next : last, handedness);
    }
    glm::dmat4 completed(1.0);
    for (int axis = 0; axis < 3; ++axis) {
        completed[axis] = glm::dvec4(frame[axis], 0.0);
    }
    return Transform(completed).rotation();
}

}
