#pragma once

#include <cstddef>
#include <functional>

#include "engine/common/Id.h"

namespace emberlume {
class ParticleTypeCollection;
}

namespace lumeditor::ui {

// The list boxes of the property pages: six lines high, drawing only their visible rows, with
// a context menu opened by a right click on a row or on the empty part of the list.
class PropertyListBox {
public:
    // Draws the list box `id` with `count` rows; `row` draws the visible row of that index and
    // returns whether a right click released over it asks for the menu. A right click on the
    // list elsewhere asks for it too. Returns the index whose row asked, -1 for the list itself,
    // nothing (-2) when the menu was not asked for.
    static constexpr long noRequest = -2;
    static constexpr long listRequest = -1;
    static long display(const char* id, std::size_t count, const std::function<bool(std::size_t)>& row);

    // Row `index` naming a particle type by its name, highlighted when it is the context menu's
    // type; a type that no longer exists draws nothing. Returns whether it asks for the menu.
    static bool particleTypeRow(const emberlume::ParticleTypeCollection& types, emberlume::id_t typeId,
                                std::size_t index, emberlume::id_t contextTypeId);

    // Whether a right click was released over the item just drawn (also while a popup is
    // open, so another right click moves the menu).
    static bool contextClickedItem();
};

}
