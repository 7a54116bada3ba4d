#pragma once

#include <optional>

#include "editor/controller/EventHandler.h"
#include "editor/events/PropertyNotificationEvents.h"
#include "editor/project/EffectProjectState.h"
#include "engine/computegraph/AnimatedProperty.h"
#include "engine/computegraph/StaticProperty.h"

namespace lumeditor::controller {

// Turns the whole-property edits of the curve and graph editors into the typed property event
// of that property, carrying the complete new value, so the controller of the object's kind
// applies it as one undoable command like any edit from a property page. It only reads the
// project; both notifications reach it at once, so its dispatch has nothing to deliver.
class PropertyUpdateController final : public EventHandler {
public:
    static constexpr const char* failureTitle = "Failed to update property";

    explicit PropertyUpdateController(const project::EffectProjectState& projectState);
    ~PropertyUpdateController() override;

    void dispatch() override;

    void onEvent(const ui::ComputeGraphUpdatedEvent& event);
    void onEvent(const ui::KeyframesUpdatedEvent& event);

    template <typename T>
    emberlume::StaticProperty<T> withComputeGraph(const emberlume::StaticProperty<T>& property,
                                                  const emberlume::ComputeGraph& graph,
                                                  std::optional<emberlume::ComputeOutputOperation> operation) const;
    template <typename T>
    emberlume::AnimatedProperty<T> withComputeGraph(const emberlume::AnimatedProperty<T>& property,
                                                    const emberlume::ComputeGraph& graph,
                                                    std::optional<emberlume::ComputeOutputOperation> operation,
                                                    std::optional<emberlume::ComputeOutputTarget> target) const;
    template <typename T>
    static emberlume::AnimatedProperty<T> withKeyframes(const emberlume::AnimatedProperty<T>& property,
                                                        const emberlume::Curve<T>& keyframes);

private:
    const project::EffectProjectState& projectState;
};

template <typename T>
emberlume::StaticProperty<T> PropertyUpdateController::withComputeGraph(
    const emberlume::StaticProperty<T>& property, const emberlume::ComputeGraph& graph,
    std::optional<emberlume::ComputeOutputOperation> operation) const {
    emberlume::StaticProperty<T> edited = property;
    edited.computeGraph(graph);
    if (operation) {
        edited.computeOutputOperation(*operation);
    }
    emberlume::refreshProperty(projectState.project->effectAsset().effect().inputs(), edited);
    return edited;
}

template <typename T>
emberlume::AnimatedProperty<T> PropertyUpdateController::withComputeGraph(
    const emberlume::AnimatedProperty<T>& property, const emberlume::ComputeGraph& graph,
    std::optional<emberlume::ComputeOutputOperation> operation,
    std::optional<emberlume::ComputeOutputTarget> target) const {
    emberlume::AnimatedProperty<T> edited = property;
    edited.computeGraph(graph);
    if (operation) {
        edited.computeOutputOperation(*operation);
    }
    if (target) {
        edited.computeOutputTarget(*target);
    }
    emberlume::refreshProperty(projectState.project->effectAsset().effect().inputs(), edited);
    return edited;
}

// The graph is not evaluated again: the result follows the new keyframes and the output the
// graph last computed.
template <typename T>
emberlume::AnimatedProperty<T> PropertyUpdateController::withKeyframes(const emberlume::AnimatedProperty<T>& property,
                                                                       const emberlume::Curve<T>& keyframes) {
    emberlume::AnimatedProperty<T> edited = property;
    edited.keyframes(keyframes);
    return edited;
}

}
