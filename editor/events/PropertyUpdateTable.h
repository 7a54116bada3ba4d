#pragma once

#include <span>
#include <typeinfo>

#include "editor/property/EffectObjectId.h"
#include "editor/property/EffectObjectType.h"
#include "editor/property/EffectPropertyId.h"

namespace lumeditor::ui {

// The two notifications with which the curve and graph editors report an edit.
enum class PropertyNotification {
    keyframes,
    computeGraph,
};

// Which typed property event answers an edit of one property key. Animated properties are
// answered after keyframe and graph edits, static ones only after graph edits (they have no
// keyframes). Settings that are not properties (lifetime, modes, resources, ...) have no route.
struct PropertyUpdateRoute {
    property::EffectObjectType objectType;
    property::EffectPropertyId propertyId;
    // The event type queued in answer, for example `typeid(NodePositionEvent)`.
    const std::type_info* event;
    bool afterKeyframes;
    bool afterComputeGraph;
};

// Every route, node keys first, in key order.
std::span<const PropertyUpdateRoute> propertyUpdateRoutes();

// The route that answers `notification` for the object's property, or null when the
// notification is to be ignored: the object has no type or one without routes, the key has
// no route for that object type, or the route does not answer that notification.
const PropertyUpdateRoute* findPropertyUpdateRoute(const property::EffectObjectId& object,
                                                   property::EffectPropertyId propertyId,
                                                   PropertyNotification notification);

}
