#pragma once

#include <string>
#include <type_traits>

#include <glm/fwd.hpp>
#include <nlohmann/json.hpp>

#include "editor/property/EffectPropertyId.h"
#include "engine/common/VectorJson.h"

// The effect file writes a NaN or an infinity as null, and the reader then refuses the whole
// file; preferences likewise. Controllers therefore refuse every event that carries a number
// that is not finite, before anything changes: thrown inside a project's change function, the
// check ends as that operation's error event, with nothing recorded.
namespace lumeditor::controller {

// Throws std::invalid_argument naming `what` and the value.
void requireFinite(const std::string& what, double value);

template <glm::length_t L, typename T, glm::qualifier Q>
void requireFinite(const std::string& what, const glm::vec<L, T, Q>& value) {
    for (glm::length_t component = 0; component < L; ++component) {
        requireFinite(what, static_cast<double>(value[component]));
    }
}

// Every number of the value as the effect file would hold it: curves, properties with their
// compute graphs, parameter values, settings records.
void requireFiniteWritten(const std::string& what, const nlohmann::ordered_json& written);

template <typename T>
    requires(!std::is_arithmetic_v<T>)
void requireFinite(const std::string& what, const T& value) {
    requireFiniteWritten(what, nlohmann::ordered_json(value));
}

// The label key of the property names it in the message.
std::string propertyName(property::EffectPropertyId propertyId);

}
