#pragma once

#include <cstdint>

namespace lumeditor::property {

// The kinds of editable object. The values are stored with property metadata and carried by
// events, so they never change.
enum class EffectObjectType : std::int32_t {
    node = 0,
    particleType = 1,
};

}
