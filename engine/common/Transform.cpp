/*
 * Builds a 4x4 matrix from position, angles and scale, and reads those parts back. The constructor
 * scales three unit rotation columns and puts the position in the fourth; rotation() divides the
 * lengths out again and scale() measures them. Products multiply whole matrices, so a result can
 * hold shear that these readers do not report.
 */
#include "engine/common/Transform.h"

#include <cmath>

namespace emberlume {

Transform::Transform(const glm::dvec3& position, const glm::dvec3& rotation, const glm::dvec3& scale) {
    double h = rotation.y * degreesToRadians;
    double q = rotation.z * degreesToRadians;
    double b = rotation.x * degreesToRadians;
    double ch = std::cos(h), sh = std::sin(h);
    double cq = std::cos(q), sq = std::sin(q);
    double cb = std::cos(b), sb = std::sin(b);
    transformMatrix[0] = scale.x * glm::dvec4(ch * cb + sh * sq * sb, sb * cq, -sh * cb + ch * sq * sb, 0.0);
    transformMatrix[1] = scale.y * glm::dvec4(-ch * sb + sh * sq * cb, cb * cq, sb * sh + ch * sq * cb, 0.0);
    transformMatrix[2] = scale.z * glm::dvec4(sh * cq, -sq, ch * cq, 0.0);
    transformMatrix[3] = glm::dvec4(position, 1.0);
}

glm::dvec3 Transform::position() const { return glm::dvec3(transformMatrix[3]); }

// Divides by the column lengths, so all three must be nonzero; orientation() handles flattened
// transforms.
glm::dvec3 Transform::rotation() const {
    glm::dvec4 c0 = transformMatrix[0] / glm::length(transformMatrix[0]);
    glm::dvec4 c1 = transformMatrix[1] / glm::length(transformMatrix[1]);
    glm::dvec4 c2 = transformMatrix[2] / glm::length(transformMatrix[2]);
    double t1 = std::atan2(c2.x, c2.z);
    // The two y entries are sin(b) and cos(b) times cos(q), so this root is |cos(q)| and t2 stays
    // within 90 degrees of zero.
    double length = std::sqrt(c0.y * c0.y + c1.y * c1.y);
    double t2 = std::atan2(-c2.y, length);
    double s1 = std::sin(t1);
    double k1 = std::cos(t1);
    // Undoing the turn t1 leaves plain sin(b) and cos(b), with no cos(q) factor that would vanish
    // near 90 degrees.
    double t3 = std::atan2(s1 * c1.z - k1 * c1.x, k1 * c0.x - s1 * c0.z);
    return glm::dvec3(t3, t1, t2) * radiansToDegrees;
}

glm::dvec3 Transform::scale() const {
    return glm::dvec3(glm::length(glm::dvec3(transformMatrix[0])), glm::length(glm::dvec3(transformMatrix[1])),
                      glm::length(glm::dvec3(transformMatrix[2])));
}

Transform operator*(const Transform& a, const Transform& b) { return Transform(a.matrix() * b.matrix()); }

glm::dvec4 operator*(const Transform& t, const glm::dvec4& v) { return t.matrix() * v; }

// Exact comparison: a NaN entry makes a transform unequal to itself.
bool operator==(const Transform& a, const Transform& b) {
    for (int column = 0; column < 4; ++column) {
        for (int row = 0; row < 4; ++row) {
            if (!(a.matrix()[column][row] == b.matrix()[column][row])) {
                return false;
            }
        }
    }
    return true;
}

bool operator!=(const Transform& a, const Transform& b) { return !(a == b); }

}
