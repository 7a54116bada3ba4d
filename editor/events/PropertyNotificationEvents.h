#pragma once

#include <optional>

#include "editor/property/EffectObjectId.h"
#include "editor/property/EffectPropertyId.h"
#include "editor/property/PropertyVariants.h"
#include "engine/computegraph/ComputeGraph.h"
#include "engine/computegraph/ComputeOutputOperation.h"
#include "engine/computegraph/ComputeOutputTarget.h"

// Notifications with which the curve and graph editors report an edited property. Both are
// always delivered at once with `EventHandlerQueue<E>::instance().broadcast`, never queued;
// the property update controller answers each with at most one queued typed property event
// (see `PropertyUpdateTable.h`).
namespace lumeditor::ui {

// The complete new keyframe curve, in the alternative of the property's value type.
// `refreshProperty` asks the property window to re-read the selected property.
struct KeyframesUpdatedEvent {
    property::EffectObjectId objectId;
    property::EffectPropertyId propertyId{};
    property::KeyframeCurveVariant curve;
    bool refreshProperty = false;
};

// The complete new compute graph; operation and target replace the property's ones only when
// present (the target only for animated properties).
struct ComputeGraphUpdatedEvent {
    property::EffectObjectId objectId;
    property::EffectPropertyId propertyId{};
    emberlume::ComputeGraph computeGraph;
    std::optional<emberlume::ComputeOutputOperation> outputOperation;
    std::optional<emberlume::ComputeOutputTarget> outputTarget;
};

}
