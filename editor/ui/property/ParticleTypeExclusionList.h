#pragma once

#include <optional>
#include <set>

#include "engine/common/Id.h"

namespace emberlume {
class Effect;
}

namespace lumeditor::ui {

// The particle types a force field or a collider ignores: a list box of their names with a
// context menu that removes the clicked type or adds one of the types not yet excluded. It
// edits nothing itself: the caller sends the whole new set. Ids of types that no longer exist
// stay in the set unseen and go out with it.
class ParticleTypeExclusionList {
public:
    // Draws the list under the ImGui id "##exclusion_list" and its menu "exclusion_menu". Returns
    // the whole new set in the frame in which the artist changed it.
    std::optional<std::set<emberlume::id_t>> display(const emberlume::Effect& effect,
                                                     const std::set<emberlume::id_t>& excluded);

    // The type the menu was opened on; null while the menu is closed or was opened on no type.
    emberlume::id_t contextParticleType() const { return contextParticleTypeId; }

private:
    bool displayList(const emberlume::Effect& effect, const std::set<emberlume::id_t>& excluded);
    std::optional<std::set<emberlume::id_t>> displayMenu(const emberlume::Effect& effect,
                                                         const std::set<emberlume::id_t>& excluded);

    emberlume::id_t contextParticleTypeId;
};

}
