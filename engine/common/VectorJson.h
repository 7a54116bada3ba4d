#pragma once

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>
#include <nlohmann/json_fwd.hpp>

namespace emberlume {

// Vectors are objects with one number per component, keys "x", "y", "z", "w" in that order.
void to_json(nlohmann::ordered_json& j, const glm::dvec2& v);
void to_json(nlohmann::ordered_json& j, const glm::dvec3& v);
void to_json(nlohmann::ordered_json& j, const glm::dvec4& v);

// Lenient readers: a number gives (n, 0, ...); an object takes each present key (which must
// hold a number) and 0 for missing ones; any other JSON value gives the zero vector.
void from_json(const nlohmann::ordered_json& j, glm::dvec2& v);
void from_json(const nlohmann::ordered_json& j, glm::dvec3& v);
void from_json(const nlohmann::ordered_json& j, glm::dvec4& v);

}

// glm's vectors live in namespace glm, where argument-dependent lookup would never find the
// functions above; the serializer routes the JSON library's conversions to them.
template <glm::length_t L>
struct nlohmann::adl_serializer<glm::vec<L, double, glm::defaultp>> {
    static void to_json(nlohmann::ordered_json& j, const glm::vec<L, double, glm::defaultp>& v) { emberlume::to_json(j, v); }
    static void from_json(const nlohmann::ordered_json& j, glm::vec<L, double, glm::defaultp>& v) {
        emberlume::from_json(j, v);
    }
};
