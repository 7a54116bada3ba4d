#pragma once

#include <cstdint>
#include <vector>

#include "editor/settings/ColorTheme.h"

namespace lumeditor::ui {

// The generic folder and file icons of the file browser: 32 x 32 RGBA pixels, outline glyphs
// on a transparent background, white on the dark themes and black on the light one, so the
// glyph always stands out from the panel behind it.
std::vector<std::uint8_t> defaultFileIconPixels(bool folder, settings::ColorTheme theme);

}
