/*
 * Keeps the selected object and its property consistent. Every change of object drops the property
 * first, so the deselection is broadcast while the old object is still in place and the event
 * names the pair that belonged together. Selecting the same object again keeps its property.
 */
#include "editor/ui/SelectionState.h"

#include "engine/asset/EffectAsset.h"

namespace lumeditor::ui {

using property::EffectObjectId;
using property::EffectObjectType;

// Gives the null id when nothing or a particle type is selected.
emberlume::id_t SelectionState::selectedNode() const {
    return object.type == EffectObjectType::node ? object.id : emberlume::id_t{};
}

emberlume::id_t SelectionState::selectedParticleType() const {
    return object.type == EffectObjectType::particleType ? object.id : emberlume::id_t{};
}

void SelectionState::selectTyped(emberlume::id_t id, EffectObjectType type) {
    // The property belongs to the object it was selected on: another object clears it first.
    if (object.type != type || object.id != id) {
        deselectProperty();
    }
    object = EffectObjectId(id, type);
}

void SelectionState::selectNode(emberlume::id_t id) { selectTyped(id, EffectObjectType::node); }

void SelectionState::selectParticleType(emberlume::id_t id) { selectTyped(id, EffectObjectType::particleType); }

void SelectionState::selectObject(const EffectObjectId& id) {
    if (!(id == object)) {
        deselectProperty();
    }
    object = id;
}

void SelectionState::deselectObject() {
    deselectProperty();
    object = EffectObjectId();
}

void SelectionState::deselectProperty() {
    if (!property) {
        return;
    }
    // Copied because the reset below destroys the value the event still has to carry.
    const property::EffectPropertyId was = *property;
    // Handlers already see no selected property.
    property.reset();
    events::EventHandlerQueue<PropertyDeselectionEvent>::instance().broadcast(PropertyDeselectionEvent{object, was});
}

void SelectionState::validate(const emberlume::EffectAsset* asset) {
    if (asset == nullptr) {
        deselectObject();
        return;
    }
    // Without a type there is nothing to look up, and the dereference below needs one.
    if (!object.type) {
        return;
    }
    // Every type other than node is looked up among the particle types.
    const bool exists = *object.type == EffectObjectType::node
                            ? asset->effect().sceneGraph().contains(object.id)
                            : asset->effect().particleTypes().contains(object.id);
    if (!exists) {
        deselectObject();
    }
}

}
