#pragma once

#include <random>

#include "editor/controller/EventHandler.h"
#include "editor/controller/EventTypeList.h"
#include "editor/events/ForceFieldEvents.h"
#include "editor/project/EffectProjectState.h"

namespace lumeditor::controller {

// Applies the editing events of force fields: adding a field, changing its kind and its
// nineteen properties. Besides plain assignments it fills an acceleration grid with random
// cells and imports vector-field files.
class ForceFieldController final : public EventHandler {
public:
    static constexpr const char* vectorFieldErrorTitle = "Failed to load vector field";

    using Events = EventTypeList<
        ui::ForceFieldAddEvent, ui::ForceFieldTypeEvent, ui::ForceFieldInfiniteEvent, ui::ForceFieldExclusionListEvent,
        ui::ForceFieldStrengthEvent, ui::ForceFieldAccelerationDirectionEvent, ui::ForceFieldAccelerationArrowEvent,
        ui::ForceFieldAccelerationDirectionVarianceEvent, ui::ForceFieldAccelerationStrengthVarianceEvent,
        ui::ForceFieldAccelerationGridEvent, ui::ForceFieldVectorFieldResourceEvent,
        ui::ForceFieldVectorFieldFilterEvent, ui::ForceFieldVectorFieldTightnessEvent, ui::ForceFieldNoiseOctavesEvent,
        ui::ForceFieldNoiseFrequencyEvent, ui::ForceFieldNoisePersistenceEvent, ui::ForceFieldNoiseLacunarityEvent,
        ui::ForceFieldNoiseAnimatedEvent, ui::ForceFieldNoiseAnimationTimeScaleEvent,
        ui::ForceFieldNoiseAnimationTimeBaseEvent, ui::ForceFieldDragVelocityInfluenceEvent,
        ui::ForceFieldDragSizeInfluenceEvent>;

    explicit ForceFieldController(const project::EffectProjectState& projectState);
    ~ForceFieldController() override;

    void dispatch() override;

    void onEvent(const ui::ForceFieldAddEvent& event);
    void onEvent(const ui::ForceFieldTypeEvent& event);
    void onEvent(const ui::ForceFieldInfiniteEvent& event);
    void onEvent(const ui::ForceFieldExclusionListEvent& event);
    void onEvent(const ui::ForceFieldStrengthEvent& event);
    void onEvent(const ui::ForceFieldAccelerationDirectionEvent& event);
    void onEvent(const ui::ForceFieldAccelerationArrowEvent& event);
    void onEvent(const ui::ForceFieldAccelerationDirectionVarianceEvent& event);
    void onEvent(const ui::ForceFieldAccelerationStrengthVarianceEvent& event);
    void onEvent(const ui::ForceFieldAccelerationGridEvent& event);
    void onEvent(const ui::ForceFieldVectorFieldResourceEvent& event);
    void onEvent(const ui::ForceFieldVectorFieldFilterEvent& event);
    void onEvent(const ui::ForceFieldVectorFieldTightnessEvent& event);
    void onEvent(const ui::ForceFieldNoiseOctavesEvent& event);
    void onEvent(const ui::ForceFieldNoiseFrequencyEvent& event);
    void onEvent(const ui::ForceFieldNoisePersistenceEvent& event);
    void onEvent(const ui::ForceFieldNoiseLacunarityEvent& event);
    void onEvent(const ui::ForceFieldNoiseAnimatedEvent& event);
    void onEvent(const ui::ForceFieldNoiseAnimationTimeScaleEvent& event);
    void onEvent(const ui::ForceFieldNoiseAnimationTimeBaseEvent& event);
    void onEvent(const ui::ForceFieldDragVelocityInfluenceEvent& event);
    void onEvent(const ui::ForceFieldDragSizeInfluenceEvent& event);

private:
    // A uniform number in [-1, 1) from the controller's own sequence.
    double drawSigned();

    const project::EffectProjectState& projectState;
    // Seeded once with the default seed, so the first grid of a run is always the same; every
    // grid of the run continues the sequence, and undo does not rewind it.
    std::mt19937 randomEngine;
};

}
