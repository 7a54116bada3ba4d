#pragma once

#include <cstdint>

namespace lumeditor::property {

// How a property's value input is drawn and what its components are called in the keyframe
// editor: standard "X Y Z W", size "W H L" (a negative size reads as infinite), the two angle
// kinds "R Y P" with a dial, colour "R G B A".
enum class EffectPropertyDisplayType : std::int32_t {
    standard = 0,
    size = 1,
    angle = 2,
    angleRange = 3,
    color = 4,
};

}
