#include "editor/controller/PropertyUpdateController.h"

#include <exception>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <variant>

#include "editor/controller/EffectPropertyTable.h"
#include "editor/events/ErrorEvent.h"
#include "editor/events/EventChannel.h"
#include "editor/events/PropertyUpdateTable.h"

namespace lumeditor::controller {

using emberlume::AnimatedProperty;
using emberlume::StaticProperty;
using property::EffectObjectType;
using property::EffectPropertyId;

namespace {

// One notification on its way to a new property value: exactly one of the two is set.
struct Edit {
    const PropertyUpdateController& controller;
    const ui::ComputeGraphUpdatedEvent* graph = nullptr;
    const ui::KeyframesUpdatedEvent* keys = nullptr;
};

template <typename T>
StaticProperty<T> rebuilt(const StaticProperty<T>& property, const Edit& edit) {
    if (edit.graph == nullptr) {
        throw std::logic_error("A static property has no keyframes to replace");
    }
    return edit.controller.withComputeGraph(property, edit.graph->computeGraph, edit.graph->outputOperation);
}

// A curve of another value type than the property's is refused by std::get.
template <typename T>
AnimatedProperty<T> rebuilt(const AnimatedProperty<T>& property, const Edit& edit) {
    if (edit.graph != nullptr) {
        return edit.controller.withComputeGraph(property, edit.graph->computeGraph, edit.graph->outputOperation,
                                                edit.graph->outputTarget);
    }
    return PropertyUpdateController::withKeyframes(property, std::get<emberlume::Curve<T>>(edit.keys->curve));
}

// The edited copy, in the alternative of the property it was made from.
PropertyCopy rebuiltCopy(const PropertyCopy& property, const Edit& edit) {
    return std::visit(
        [&](const auto& typed) {
            using Variant = std::decay_t<decltype(typed)>;
            return std::visit([&](const auto& current) { return PropertyCopy(Variant(rebuilt(current, edit))); },
                              typed);
        },
        property);
}

}

PropertyUpdateController::PropertyUpdateController(const project::EffectProjectState& projectState)
    : projectState(projectState) {
    events::EventChannel::subscribe<ui::ComputeGraphUpdatedEvent>(this);
    events::EventChannel::subscribe<ui::KeyframesUpdatedEvent>(this);
}

PropertyUpdateController::~PropertyUpdateController() {
    events::EventChannel::withdraw<ui::ComputeGraphUpdatedEvent>(this);
    events::EventChannel::withdraw<ui::KeyframesUpdatedEvent>(this);
}

void PropertyUpdateController::dispatch() {}

namespace {

// The notifications arrive inside the user interface's own delivery: a failure (an object
// that is gone, a node of another kind, a curve of the wrong value type) must not unwind
// into it. Nothing has been queued when it fails and the project is only read, so it stays
// as it was; the error event is logged by the application and shown to the user.
void queueTypedEvent(const project::EffectProjectState& state, const property::EffectObjectId& object,
                     EffectPropertyId propertyId, ui::PropertyNotification notification, const Edit& edit) {
    try {
        if (state.project == nullptr || !object.type ||
            ui::findPropertyUpdateRoute(object, propertyId, notification) == nullptr) {
            return;
        }
        const EffectPropertyAccess* row = findEffectPropertyAccess(*object.type, propertyId);
        if (row == nullptr) {
            return;
        }
        const emberlume::Effect& effect = state.project->effectAsset().effect();
        std::optional<PropertyCopy> current = row->read(effect, object.id);
        if (!current) {
            throw std::out_of_range("Object " + std::to_string(object.id.value()) + " has no property " +
                                    std::to_string(static_cast<std::uint32_t>(propertyId)));
        }
        row->queue(effect, object.id, rebuiltCopy(*current, edit));
    } catch (const std::exception& failure) {
        ui::raiseError(PropertyUpdateController::failureTitle, failure.what());
    }
}

}

void PropertyUpdateController::onEvent(const ui::ComputeGraphUpdatedEvent& event) {
    queueTypedEvent(projectState, event.objectId, event.propertyId, ui::PropertyNotification::computeGraph,
                    Edit{*this, &event, nullptr});
}

void PropertyUpdateController::onEvent(const ui::KeyframesUpdatedEvent& event) {
    queueTypedEvent(projectState, event.objectId, event.propertyId, ui::PropertyNotification::keyframes,
                    Edit{*this, nullptr, &event});
}

}
