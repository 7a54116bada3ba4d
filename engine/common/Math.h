#pragma once

#include <cstdint>

#include <glm/mat2x2.hpp>
#include <glm/mat3x3.hpp>
#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

namespace emberlume {

// The world's up direction is +Y.
extern const glm::dvec2 worldUpVector2;
extern const glm::dvec3 worldUpVector3;
extern const glm::dvec4 worldUpVector4;

// Raw access to the components of scalars, vectors and matrices (matrices column by column),
// so editors can address them by index.
inline std::int64_t* valuePtr(std::int64_t& v) { return &v; }
inline const std::int64_t* valuePtr(const std::int64_t& v) { return &v; }
inline double* valuePtr(double& v) { return &v; }
inline const double* valuePtr(const double& v) { return &v; }
inline double* valuePtr(glm::dvec2& v) { return &v.x; }
inline const double* valuePtr(const glm::dvec2& v) { return &v.x; }
inline double* valuePtr(glm::dvec3& v) { return &v.x; }
inline const double* valuePtr(const glm::dvec3& v) { return &v.x; }
inline double* valuePtr(glm::dvec4& v) { return &v.x; }
inline const double* valuePtr(const glm::dvec4& v) { return &v.x; }
inline double* valuePtr(glm::dmat2& m) { return &m[0].x; }
inline const double* valuePtr(const glm::dmat2& m) { return &m[0].x; }
inline double* valuePtr(glm::dmat3& m) { return &m[0].x; }
inline const double* valuePtr(const glm::dmat3& m) { return &m[0].x; }
inline double* valuePtr(glm::dmat4& m) { return &m[0].x; }
inline const double* valuePtr(const glm::dmat4& m) { return &m[0].x; }

}
