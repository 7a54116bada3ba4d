/*
 * Sums the cells of a scene's acceleration grids and refuses edits that push the sum past the
 * editor's limit. The scene overload counts both states and passes the totals on; the single-total
 * check runs only when the sum has grown.
 */
#include "editor/project/AccelerationGridCells.h"

#include <stdexcept>
#include <string>

#include "engine/effect/AccelerationField.h"
#include "engine/effect/AccelerationGridBudget.h"

namespace lumeditor::project {

std::uint64_t accelerationGridCells(const emberlume::SceneGraph& scene) {
    std::uint64_t total = 0;
    for (const auto& node : scene) {
        // The cast gives null for other node kinds, which add nothing.
        if (const auto* field = dynamic_cast<const emberlume::AccelerationField*>(node.get())) {
            total += emberlume::AccelerationField::cellCount(
                field->accelerationGridSizeX(), field->accelerationGridSizeY(), field->accelerationGridSizeZ());
        }
    }
    return total;
}

void requireAccelerationGridBudget(std::uint64_t total) {
    // Stops the build if the editor's limit ever exceeds what the reader accepts.
    static_assert(maxEditableGridCells <= emberlume::AccelerationGridBudget::maxEffectCells);
    if (total > maxEditableGridCells) {
        throw std::out_of_range("The acceleration grids of the effect would hold " + std::to_string(total) +
                                " cells, more than the limit of " + std::to_string(maxEditableGridCells));
    }
}

void requireAccelerationGridBudget(std::uint64_t before, std::uint64_t after) {
    // Going from 900 to 900 or 800 cells passes whatever the limit is.
    if (after > before) {
        requireAccelerationGridBudget(after);
    }
}

void requireAccelerationGridBudget(const emberlume::SceneGraph& before, const emberlume::SceneGraph& after) {
    requireAccelerationGridBudget(accelerationGridCells(before), accelerationGridCells(after));
}

}
