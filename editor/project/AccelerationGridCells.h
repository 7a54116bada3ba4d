#pragma once

#include <cstdint>

#include "engine/effect/SceneGraph.h"

namespace lumeditor::project {

// The cells of every acceleration grid of the scene together, counted as the effect reader
// counts them before it allocates a single grid.
std::uint64_t accelerationGridCells(const emberlume::SceneGraph& scene);

// The reader refuses an effect whose grids hold more cells than AccelerationGridBudget allows,
// so the editor must never build one: it would save and never open again. A total above the
// limit raises std::out_of_range "The acceleration grids of the effect would hold <total>
// cells, more than the limit of <limit>".
void requireAccelerationGridBudget(std::uint64_t total);
// The same for an edit that turned `before` into `after`: refused when it adds cells past the
// limit. One that leaves no more cells than it found passes, so an effect that is already past
// the limit may still shrink.
void requireAccelerationGridBudget(const emberlume::SceneGraph& before, const emberlume::SceneGraph& after);

}
