#include "engine/effect/AccelerationGridBudget.h"

#include <string>

#include "engine/common/DeserializationException.h"
#include "engine/effect/AccelerationField.h"

namespace emberlume {

void AccelerationGridBudget::add(std::int32_t x, std::int32_t y, std::int32_t z) {
    for (std::int32_t size : {x, y, z}) {
        if (size > AccelerationField::maxGridSize) {
            throw DeserializationException("Acceleration grid size " + std::to_string(size) + " exceeds " +
                                           std::to_string(AccelerationField::maxGridSize));
        }
    }
    // With every size bounded a field adds at most 10^6 cells, so the sum stays far from
    // overflowing 64 bits for any number of fields a text can hold.
    total += AccelerationField::cellCount(x, y, z);
}

void AccelerationGridBudget::check() const {
    if (total > maxEffectCells) {
        throw DeserializationException("The acceleration grids of the effect hold " + std::to_string(total) +
                                       " cells, more than the limit of " + std::to_string(maxEffectCells));
    }
}

}
