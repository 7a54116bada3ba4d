#pragma once

#include <cstdint>

#include "editor/assets/EffectFileIo.h"
#include "engine/effect/SceneGraph.h"

namespace lumeditor::project {

// The cells of every acceleration grid of the scene together, counted as the effect reader
// counts them before it allocates a single grid.
std::uint64_t accelerationGridCells(const emberlume::SceneGraph& scene);

// The most text one cell of an acceleration grid takes in a saved effect: its direction and
// its strength written with the longest numbers there are (24 characters, as
// -2.2250738585072014e-308), indented as the effect writer indents them.
inline constexpr std::uint64_t maxSavedGridCellBytes = 279;
// The cells the editor lets the grids of one effect hold together. The reader takes up to
// AccelerationGridBudget::maxEffectCells, but the text of so many cells passes the size that
// an effect file may have: grids of any values within this limit take at most three quarters
// of it, and the rest of the effect keeps the last quarter, so the effect saves and opens again.
inline constexpr std::uint64_t maxEditableGridCells =
    assets::maxEffectFileSize / 4 * 3 / maxSavedGridCellBytes;

// The editor must never build an effect that it cannot save. A total above
// maxEditableGridCells raises std::out_of_range "The acceleration grids of the effect would
// hold <total> cells, more than the limit of <limit>".
void requireAccelerationGridBudget(std::uint64_t total);
// The same for an edit that takes the total from `before` cells to `after`: refused when it
// adds cells past the limit. One that leaves no more cells than it found passes, so an effect
// that is already past the limit (the previous release let the grids hold all the reader
// takes) may still shrink, or change without growing.
void requireAccelerationGridBudget(std::uint64_t before, std::uint64_t after);
// The same for an edit that turned the scene `before` into `after`.
void requireAccelerationGridBudget(const emberlume::SceneGraph& before, const emberlume::SceneGraph& after);

}
