#pragma once

#include <cstdint>

namespace lumeditor::effectexport {

// The corner of a sprite sheet that holds the first frame.
enum class SpriteSheetOrigin : std::int32_t {
    bottomLeft = 0,
    bottomRight = 1,
    topLeft = 2,
    topRight = 3,
};

}
