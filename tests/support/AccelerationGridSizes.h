#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

#include <glm/glm.hpp>

#include "engine/effect/AccelerationField.h"

namespace emberlume::test {

// Grid sizes, none above AccelerationField::maxGridSize, whose cells add up to exactly `cells`:
// as many grids of the largest size as fit, then one grid of whole layers, one of whole rows
// and one of the cells left.
inline std::vector<glm::ivec3> accelerationGridSizesHolding(std::uint64_t cells) {
    const int side = AccelerationField::maxGridSize;
    const std::uint64_t layer = std::uint64_t(side) * side;
    std::vector<glm::ivec3> sizes;
    while (cells > 0) {
        glm::ivec3 size(side, side, static_cast<int>(std::min<std::uint64_t>(side, cells / layer)));
        if (size.z == 0) {
            size = glm::ivec3(side, static_cast<int>(cells / side), 1);
        }
        if (size.y == 0) {
            size = glm::ivec3(static_cast<int>(cells), 1, 1);
        }
        sizes.push_back(size);
        cells -= AccelerationField::cellCount(size.x, size.y, size.z);
    }
    return sizes;
}

}
