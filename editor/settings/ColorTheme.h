#pragma once

#include <cstdint>

namespace lumeditor::settings {

// Colour set of the user interface. The values are stored in the preferences by name.
enum class ColorTheme : std::int32_t {
    dark = 0,
    darcula = 1,
    light = 2,
};

}
