#pragma once

#include <optional>
#include <set>

#include "engine/common/Id.h"

namespace emberlume {
class Effect;
}

namespace lumeditor::ui {

// The list of particle types that a collider or force field ignores, with a context menu that
// removes the clicked type or adds one the set does not hold yet. The owning page sends the
// whole new set in its own event.
class ParticleTypeExclusionList {
public:
    // Draws the list box "##exclusion_list" and its menu "exclusion_menu"; the new set when an
    // entry was removed or added in this frame. Ids of particle types that no longer exist are
    // not shown and stay in the set.
    std::optional<std::set<emberlume::id_t>> display(const emberlume::Effect& effect,
                                                     const std::set<emberlume::id_t>& excluded);

private:
    // The type that the list highlights and its menu refers to; null while the menu is closed.
    emberlume::id_t contextParticleTypeId;
};

}
