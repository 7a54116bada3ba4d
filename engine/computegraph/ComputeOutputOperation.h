#pragma once

#include <cstdint>

#include <nlohmann/json_fwd.hpp>

namespace emberlume {

// How a property's computed value acts on its base value or keyframes.
enum class ComputeOutputOperation : std::int32_t {
    set = 0,
    add = 1,
    multiply = 2,
};

// add is OR, multiply is AND; set and any other value give the computed value.
bool applyComputeOutputOperation(bool base, bool computed, ComputeOutputOperation operation);

// "set", "add" or "multiply"; a value outside the enumeration writes "set", and any JSON
// value other than the three names reads as set.
void to_json(nlohmann::ordered_json& j, const ComputeOutputOperation& operation);
void from_json(const nlohmann::ordered_json& j, ComputeOutputOperation& operation);

}
