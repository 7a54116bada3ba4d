#pragma once

#include <cstdint>
#include <optional>

#include "editor/events/EventHandlerQueue.h"
#include "editor/events/PropertySelectionEvents.h"
#include "editor/property/EffectObjectId.h"
#include "editor/property/EffectPropertyId.h"
#include "engine/common/Id.h"

namespace emberlume {
class EffectAsset;
}

namespace lumeditor::ui {

// The editor-wide selection: the selected node or particle type, and the property of it that
// the curve and graph editors edit. Selecting an object sends nothing (windows read the
// selection every frame); selecting or deselecting a property broadcasts at once, with a copy
// of the property, so the editors can load it in the same frame. Main thread only.
class SelectionState {
public:
    const property::EffectObjectId& selectedObject() const { return object; }
    emberlume::id_t selectedNode() const;
    emberlume::id_t selectedParticleType() const;
    const std::optional<property::EffectPropertyId>& selectedProperty() const { return property; }

    void selectNode(emberlume::id_t id);
    void selectParticleType(emberlume::id_t id);
    void selectObject(const property::EffectObjectId& id);
    void deselectObject();

    template <typename T>
    void selectAnimatedProperty(property::EffectPropertyId id, const emberlume::AnimatedProperty<T>& value) {
        if (!hasObject()) {
            return;
        }
        property = id;
        events::EventHandlerQueue<AnimatedPropertySelectionEvent>::instance().broadcast(
            AnimatedPropertySelectionEvent{object, id, property::AnimatedPropertyVariant(value)});
    }

    template <typename T>
    void selectStaticProperty(property::EffectPropertyId id, const emberlume::StaticProperty<T>& value) {
        if (!hasObject()) {
            return;
        }
        property = id;
        events::EventHandlerQueue<StaticPropertySelectionEvent>::instance().broadcast(
            StaticPropertySelectionEvent{object, id, property::StaticPropertyVariant(value)});
    }

    // Marks the property selected without telling anyone.
    void selectProperty(property::EffectPropertyId id) { property = id; }
    void deselectProperty();

    // Drops a selection whose object is gone from the asset (or everything without an asset).
    void validate(const emberlume::EffectAsset* asset);

private:
    bool hasObject() const { return object.id.valid() && object.type.has_value(); }
    void selectTyped(emberlume::id_t id, property::EffectObjectType type);

    property::EffectObjectId object;
    std::optional<property::EffectPropertyId> property;
};

}
