#pragma once

#include <functional>
#include <optional>
#include <span>
#include <variant>

#include "editor/property/EffectObjectType.h"
#include "editor/property/EffectPropertyId.h"
#include "editor/property/PropertyVariants.h"
#include "engine/common/Id.h"

namespace emberlume {
class Effect;
}

namespace lumeditor::controller {

// A complete copy of one property of a node or particle type, animated or static.
using PropertyCopy = std::variant<property::AnimatedPropertyVariant, property::StaticPropertyVariant>;

// One property that a property event replaces as a whole: where it is read and which typed
// event carries a new value of it. The property window re-reads the selected property
// through it and the property update controller answers curve and graph edits through it, so
// both agree on which object kinds hold which property.
struct EffectPropertyAccess {
    property::EffectObjectType objectType;
    property::EffectPropertyId propertyId;
    // A copy of the object's property; empty when the effect has no such object or the object
    // is of a kind without this property (a node converted to another type, a removed one).
    std::function<std::optional<PropertyCopy>(const emberlume::Effect&, emberlume::id_t)> read;
    // Queues the typed event with `edited`, which holds the alternative `read` gives. Only for
    // an object that `read` found.
    std::function<void(const emberlume::Effect&, emberlume::id_t, const PropertyCopy& edited)> queue;
};

// Every such property, node keys first, in key order.
std::span<const EffectPropertyAccess> effectPropertyAccesses();

// The row of the property for objects of that kind, or null.
const EffectPropertyAccess* findEffectPropertyAccess(property::EffectObjectType objectType,
                                                     property::EffectPropertyId propertyId);

}
