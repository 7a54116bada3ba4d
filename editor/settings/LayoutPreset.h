#pragma once

#include <cstdint>

namespace lumeditor::settings {

// The dock layouts the main window can rebuild itself from.
enum class LayoutPreset : std::int32_t {
    twoColumns = 0,
    threeColumns = 1,
};

}
