/*
 * Refuses NaN and infinities, whether they come as a single number or anywhere inside a JSON
 * value, and supplies the property names that callers put into the refusal message.
 */
#include "editor/controller/FiniteNumbers.h"

#include <cmath>
#include <cstdint>
#include <stdexcept>
#include <vector>

#include <nlohmann/json.hpp>
#include <spdlog/fmt/fmt.h>

#include "editor/property/EffectPropertyMetadata.h"

namespace lumeditor::controller {

void requireFinite(const std::string& what, double value) {
    if (!std::isfinite(value)) {
        throw std::invalid_argument(fmt::format("{} holds {}, which is not a finite number", what, value));
    }
}

// Walked with a list of its own, so that the nesting of a value never decides the depth of the
// call stack here.
void requireFiniteWritten(const std::string& what, const nlohmann::ordered_json& written) {
    // Holds pointers into the given value, which must stay unchanged during the walk; an empty
    // array or object adds nothing and passes.
    std::vector<const nlohmann::ordered_json*> pending{&written};
    while (!pending.empty()) {
        const nlohmann::ordered_json& value = *pending.back();
        pending.pop_back();
        // Integers, booleans and null cannot hold a NaN or an infinity, so they pass unchecked.
        if (value.is_number_float()) {
            requireFinite(what, value.get<double>());
        } else if (value.is_structured()) {
            for (const auto& element : value) {
                pending.push_back(&element);
            }
        }
    }
}

std::string propertyName(property::EffectPropertyId propertyId) {
    const auto& rows = property::EffectPropertyMetadata::properties;
    // An id without a row still gets a name, such as Property 7.
    const auto row = rows.find(propertyId);
    return row != rows.end() ? row->second.name
                             : "Property " + std::to_string(static_cast<std::uint32_t>(propertyId));
}

}
