#pragma once

#include <cstdint>

#include <nlohmann/json_fwd.hpp>

namespace emberlume {

// What an animated property's computed value acts on: the whole curve, or the keyframe at
// `index` of the keyframe curve's point list.
struct ComputeOutputTarget {
    enum Type : std::int32_t {
        result = 0,
        keyframe = 1,
    };

    ComputeOutputTarget() = default;
    ComputeOutputTarget(Type type, std::uint32_t index) : type(type), index(index) {}

    bool operator==(const ComputeOutputTarget& other) const = default;

    Type type = result;
    std::uint32_t index = 0;
};

// {"type": "result" or "keyframe", "index": n}. A missing "index" reads as 0, an index
// outside the unsigned 32-bit range is refused with a DeserializationException; a missing
// or unknown "type" reads as result.
void to_json(nlohmann::ordered_json& j, const ComputeOutputTarget& target);
void from_json(const nlohmann::ordered_json& j, ComputeOutputTarget& target);

}
