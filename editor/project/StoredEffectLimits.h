#pragma once

#include "engine/asset/EffectAsset.h"

namespace lumeditor::project {

// An effect whose acceleration grids hold more cells than maxEditableGridCells would not fit
// in a file, and the effect reader refuses a file that holds more particle types, effect
// inputs, triggers or image effects than it reads: an edit that builds such an effect would
// make one that cannot be saved or that never opens again. Refuses with
// std::out_of_range an edit that turned `before` into `after` and grows one of them past its
// limit, naming the count and the limit. An edit that grows none passes, so an effect that is
// already past a limit may still shrink.
void requireStoredEffectLimits(const emberlume::EffectAsset& before, const emberlume::EffectAsset& after);
// The same for the effect alone: everything above but the image effects.
void requireStoredEffectLimits(const emberlume::Effect& before, const emberlume::Effect& after);

}
