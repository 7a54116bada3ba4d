/*
 * Converts double vectors of two to four components to and from JSON objects. Two templates hold
 * the logic for every length, and the overloads at the end let the argument type choose it.
 */
#include "engine/common/VectorJson.h"

#include <nlohmann/json.hpp>

namespace emberlume {

namespace {

constexpr const char* componentKeys[] = {"x", "y", "z", "w"};

template <glm::length_t L>
void writeVector(nlohmann::ordered_json& j, const glm::vec<L, double>& v) {
    j = nlohmann::ordered_json::object();
    for (glm::length_t i = 0; i < L; ++i) {
        j[componentKeys[i]] = v[i];
    }
}

template <glm::length_t L>
void readVector(const nlohmann::ordered_json& j, glm::vec<L, double>& v) {
    // Starting from zero leaves absent components at 0. Filling a local first means that a `get`
    // which throws on a non-numeric member leaves `v` as it was.
    glm::vec<L, double> result(0.0);
    if (j.is_number()) {
        result[0] = j.get<double>();
    } else if (j.is_object()) {
        for (glm::length_t i = 0; i < L; ++i) {
            auto member = j.find(componentKeys[i]);
            if (member != j.end()) {
                result[i] = member->get<double>();
            }
        }
    }
    v = result;
}

}

void to_json(nlohmann::ordered_json& j, const glm::dvec2& v) { writeVector(j, v); }
void to_json(nlohmann::ordered_json& j, const glm::dvec3& v) { writeVector(j, v); }
void to_json(nlohmann::ordered_json& j, const glm::dvec4& v) { writeVector(j, v); }
void from_json(const nlohmann::ordered_json& j, glm::dvec2& v) { readVector(j, v); }
void from_json(const nlohmann::ordered_json& j, glm::dvec3& v) { readVector(j, v); }
void from_json(const nlohmann::ordered_json& j, glm::dvec4& v) { readVector(j, v); }

}
