#pragma once

#include "editor/property/EffectObjectId.h"
#include "editor/property/EffectPropertyId.h"
#include "editor/property/PropertyVariants.h"

// Notifications that keep the compute graph editor and the keyframe editor in step with the
// selected property. All are delivered at once with
// `EventHandlerQueue<E>::instance().broadcast`, never queued. They carry complete copies of
// the property, never references into the project.
namespace lumeditor::ui {

// The object and property that were selected until now; sent only when one was selected.
struct PropertyDeselectionEvent {
    property::EffectObjectId objectId;
    property::EffectPropertyId propertyId{};
};

struct AnimatedPropertySelectionEvent {
    property::EffectObjectId objectId;
    property::EffectPropertyId propertyId{};
    property::AnimatedPropertyVariant property;
};

struct StaticPropertySelectionEvent {
    property::EffectObjectId objectId;
    property::EffectPropertyId propertyId{};
    property::StaticPropertyVariant property;
};

// The new state of the selected property, in the alternative of the last selection.
struct AnimatedPropertyUpdateEvent {
    property::AnimatedPropertyVariant property;
};

struct StaticPropertyUpdateEvent {
    property::StaticPropertyVariant property;
};

}
