#pragma once

#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

namespace emberlume {

// Affine transform held as a column-major 4x4 matrix acting on column vectors, composed as
// T(position) * Ry(rotation.y) * Rx(rotation.z) * Rz(rotation.x) * S(scale). Rotation x turns
// within the XY plane of 2D effects; angles are in degrees.
class Transform {
public:
    Transform() = default;
    explicit Transform(const glm::dmat4& matrix) : transformMatrix(matrix) {}
    Transform(const glm::dvec3& position, const glm::dvec3& rotation, const glm::dvec3& scale);

    const glm::dmat4& matrix() const { return transformMatrix; }

    glm::dvec3 position() const;
    // x in [-180, 180] about Z, y in [-180, 180] about Y, z in [-90, 90] about X.
    glm::dvec3 rotation() const;
    // Column lengths, so a negative scale reads back as its absolute value.
    glm::dvec3 scale() const;

    static constexpr double degreesToRadians = 0.017453292519943295;
    static constexpr double radiansToDegrees = 57.29577951308232;

private:
    glm::dmat4 transformMatrix = glm::dmat4(1.0);
};

Transform operator*(const Transform& a, const Transform& b);
glm::dvec4 operator*(const Transform& t, const glm::dvec4& v);
bool operator==(const Transform& a, const Transform& b);
bool operator!=(const Transform& a, const Transform& b);

}
