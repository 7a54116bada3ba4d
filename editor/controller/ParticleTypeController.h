/*
 * Declares a controller whose events and handlers are kept as two matching lists: the Events alias
 * names the event types, and the class has one onEvent overload for each of them, in the same
 * order. The base class reaches the controller through the virtual dispatch, while the overloads
 * are plain functions picked by the static type of the event. The private helpers take over the
 * material and renderer edits, which touch the project as well as a single type. Between events
 * the controller keeps just a reference to the shared project state and a random engine.
 */
#pragma once

#include <random>

#include "editor/controller/EventHandler.h"
#include "editor/controller/EventTypeList.h"
#include "editor/events/ParticleTypeEvents.h"
#include "editor/events/ParticleTypePropertyEvents.h"
#include "editor/project/EffectProjectState.h"

namespace lumeditor::controller {

// Applies every edit of a particle type as one undoable command of the open project: adding,
// removing, duplicating, renaming and re-parenting types, and each of their properties. Edits
// of one property of one type merge while the user drags; material and renderer changes keep
// the two consistent with each other.
class ParticleTypeController final : public EventHandler {
public:
    using Events = EventTypeList<
        ui::ParticleTypeAddEvent, ui::ParticleTypeRemoveEvent, ui::ParticleTypeDuplicateEvent,
        ui::ParticleTypeNameEvent, ui::ParticleTypeParentEvent, ui::ParticleTypeMotionPathEvent,
        ui::ParticleTypeParticleNumberEvent, ui::ParticleTypeLifespanEvent, ui::ParticleTypeLifespanVarianceEvent,
        ui::ParticleTypePositionRelativeEvent, ui::ParticleTypeMotionPathForceEvent,
        ui::ParticleTypeInitialVelocityEvent, ui::ParticleTypeInheritedVelocityEvent,
        ui::ParticleTypeVelocityVarianceEvent, ui::ParticleTypeAccelerationEvent,
        ui::ParticleTypeRadialAccelerationEvent, ui::ParticleTypeRotationModeEvent,
        ui::ParticleTypeAlignmentModeEvent, ui::ParticleTypeInitialRotationEvent, ui::ParticleTypeRotationEvent,
        ui::ParticleTypeRotationBySpeedEvent, ui::ParticleTypeRotationVarianceEvent,
        ui::ParticleTypeAngularVelocityVarianceEvent, ui::ParticleTypePivotEvent, ui::ParticleTypePhysicalSizeEvent,
        ui::ParticleTypeWeightEvent, ui::ParticleTypeBounceEvent, ui::ParticleTypeFrictionEvent,
        ui::ParticleTypeVisibilityEvent, ui::ParticleTypeLayerEvent, ui::ParticleTypeMaterialEvent,
        ui::ParticleTypeMaterialParametersEvent, ui::ParticleTypeRendererEvent, ui::ParticleTypeInitialSizeEvent,
        ui::ParticleTypeSizeEvent, ui::ParticleTypeSizeVarianceEvent, ui::ParticleTypeStretchEvent,
        ui::ParticleTypeColorEvent, ui::ParticleTypeColorVarianceEvent, ui::ParticleTypeInitialOpacityEvent,
        ui::ParticleTypeOpacityEvent, ui::ParticleTypeOpacityVarianceEvent>;

    // Only a reference to the state is kept, so the state must outlive the controller. Opening
    // another project replaces the object inside that state, so a handler has to fetch the project
    // anew for each event rather than remember it.
    explicit ParticleTypeController(const project::EffectProjectState& projectState);
    ~ParticleTypeController() override;

    // This is the one entry point that callers holding an EventHandler can use; the onEvent
    // overloads below are not virtual and cannot be reached through the base.
    void dispatch() override;

    // A new kind of edit needs two additions that must agree: its type in Events and an overload
    // here. An overload alone still compiles, but its event type is then absent from the list that
    // this class handles.
    void onEvent(const ui::ParticleTypeAddEvent& event);
    void onEvent(const ui::ParticleTypeRemoveEvent& event);
    void onEvent(const ui::ParticleTypeDuplicateEvent& event);
    void onEvent(const ui::ParticleTypeNameEvent& event);
    void onEvent(const ui::ParticleTypeParentEvent& event);
    void onEvent(const ui::ParticleTypeMotionPathEvent& event);
    void onEvent(const ui::ParticleTypeParticleNumberEvent& event);
    void onEvent(const ui::ParticleTypeLifespanEvent& event);
    void onEvent(const ui::ParticleTypeLifespanVarianceEvent& event);
    void onEvent(const ui::ParticleTypePositionRelativeEvent& event);
    void onEvent(const ui::ParticleTypeMotionPathForceEvent& event);
    void onEvent(const ui::ParticleTypeInitialVelocityEvent& event);
    void onEvent(const ui::ParticleTypeInheritedVelocityEvent& event);
    void onEvent(const ui::ParticleTypeVelocityVarianceEvent& event);
    void onEvent(const ui::ParticleTypeAccelerationEvent& event);
    void onEvent(const ui::ParticleTypeRadialAccelerationEvent& event);
    void onEvent(const ui::ParticleTypeRotationModeEvent& event);
    void onEvent(const ui::ParticleTypeAlignmentModeEvent& event);
    void onEvent(const ui::ParticleTypeInitialRotationEvent& event);
    void onEvent(const ui::ParticleTypeRotationEvent& event);
    void onEvent(const ui::ParticleTypeRotationBySpeedEvent& event);
    void onEvent(const ui::ParticleTypeRotationVarianceEvent& event);
    void onEvent(const ui::ParticleTypeAngularVelocityVarianceEvent& event);
    void onEvent(const ui::ParticleTypePivotEvent& event);
    void onEvent(const ui::ParticleTypePhysicalSizeEvent& event);
    void onEvent(const ui::ParticleTypeWeightEvent& event);
    void onEvent(const ui::ParticleTypeBounceEvent& event);
    void onEvent(const ui::ParticleTypeFrictionEvent& event);
    void onEvent(const ui::ParticleTypeVisibilityEvent& event);
    void onEvent(const ui::ParticleTypeLayerEvent& event);
    void onEvent(const ui::ParticleTypeMaterialEvent& event);
    void onEvent(const ui::ParticleTypeMaterialParametersEvent& event);
    void onEvent(const ui::ParticleTypeRendererEvent& event);
    void onEvent(const ui::ParticleTypeInitialSizeEvent& event);
    void onEvent(const ui::ParticleTypeSizeEvent& event);
    void onEvent(const ui::ParticleTypeSizeVarianceEvent& event);
    void onEvent(const ui::ParticleTypeStretchEvent& event);
    void onEvent(const ui::ParticleTypeColorEvent& event);
    void onEvent(const ui::ParticleTypeColorVarianceEvent& event);
    void onEvent(const ui::ParticleTypeInitialOpacityEvent& event);
    void onEvent(const ui::ParticleTypeOpacityEvent& event);
    void onEvent(const ui::ParticleTypeOpacityVarianceEvent& event);

private:
    // Project and type are passed separately because a material change can reach beyond the type.
    // The type reference must stay valid for the whole call, so it must not be kept after the
    // project's set of types changes.
    void changeMaterial(project::EffectProject& project, emberlume::ParticleType& type,
                        const ui::ParticleTypeMaterialEvent& event);
    // Not static, unlike changeRenderer: the numbers for a new custom material come from
    // randomEngine, and each draw advances that member's state.
    void createCustomMaterial(project::EffectProject& project, emberlume::ParticleType& type);
    // Being static, it can use neither projectState nor randomEngine; what it changes must come
    // through the project and type it is given.
    static void changeRenderer(project::EffectProject& project, emberlume::ParticleType& type,
                               const ui::ParticleTypeRendererEvent& event);

    // The const covers the state object, not the project it points to: this controller cannot
    // install another project, but it can still edit the open one.
    const project::EffectProjectState& projectState;
    // Never reseeded, so the numbers of new custom materials follow one sequence per run.
    std::mt19937 randomEngine;
};

}
