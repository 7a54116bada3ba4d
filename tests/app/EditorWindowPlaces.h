#pragma once

#include "tests/support/EditorProgram.h"

namespace lumeditor::test {

// Places in the editor's 1280 x 720 window at the first start (interface scale 1, dark theme),
// measured from its screenshots; the menu bar and the property window sit there in every layout.

// The File menu's title in the menu bar.
inline constexpr Point fileMenu{25, 14};
// The property window's tab buttons run down its left side, 40 pixels apart (a 16 pixel icon
// with half a font size of padding on each side, plus the spacing): general, visual, ...
inline constexpr Point visualTab{798, 143};

}  // namespace lumeditor::test
