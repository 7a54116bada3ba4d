#pragma once

#include <ostream>

#include <glm/glm.hpp>

// Lets GoogleTest print glm vectors and matrices in failure messages instead of raw bytes.
namespace glm {

template <length_t L, typename T, qualifier Q>
void PrintTo(const vec<L, T, Q>& v, std::ostream* os) {
    *os << "(";
    for (length_t k = 0; k < L; ++k) {
        *os << (k ? ", " : "") << v[k];
    }
    *os << ")";
}

template <length_t C, length_t R, typename T, qualifier Q>
void PrintTo(const mat<C, R, T, Q>& m, std::ostream* os) {
    *os << "columns ";
    for (length_t c = 0; c < C; ++c) {
        PrintTo(m[c], os);
    }
}

}
