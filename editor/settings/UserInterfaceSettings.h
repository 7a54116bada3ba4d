#pragma once

#include <cstdint>
#include <string>

#include "editor/settings/ColorTheme.h"

namespace lumeditor::settings {

// Interface preferences. Ranges (scale 0 to 3) are enforced where the settings are applied,
// not here, so a stored out-of-range value survives until then.
struct UserInterfaceSettings {
    bool operator==(const UserInterfaceSettings& other) const = default;

    std::string language = "en";
    ColorTheme theme = ColorTheme::dark;
    std::int32_t scale = 1;
    bool tooltips = true;
    // Read once, when the main window is created.
    bool customTitleBar = false;
};

}
