#pragma once

#include <cstdint>
#include <filesystem>
#include <set>

#include <glm/vec3.hpp>

#include "engine/common/Id.h"
#include "engine/computegraph/AnimatedProperty.h"
#include "engine/computegraph/StaticProperty.h"
#include "engine/effect/ForceField.h"
#include "engine/effect/VectorField.h"

// Requests to change force fields. All are queued with `EventChannel::queue` and applied by
// the force field controller's next dispatch.
namespace lumeditor::ui {

// Adds a field of `type` at a world position; a parent that is not in the scene gives a
// top-level field.
struct ForceFieldAddEvent {
    emberlume::ForceFieldType type = emberlume::ForceFieldType::attraction;
    glm::dvec3 position = glm::dvec3(0.0);
    emberlume::id_t parentId;
};

// Replaces the node by a force field of another type.
struct ForceFieldTypeEvent {
    emberlume::id_t forceFieldId;
    emberlume::ForceFieldType type = emberlume::ForceFieldType::attraction;
};

struct ForceFieldInfiniteEvent {
    emberlume::id_t forceFieldId;
    bool infinite = false;
};

// The particle types the field ignores, replacing the whole set.
struct ForceFieldExclusionListEvent {
    emberlume::id_t forceFieldId;
    std::set<emberlume::id_t> exclusionSet;
};

// Resizes the acceleration grid; the handler refills every cell with new random values.
struct ForceFieldAccelerationGridEvent {
    emberlume::id_t forceFieldId;
    std::int32_t gridSizeX = 0;
    std::int32_t gridSizeY = 0;
    std::int32_t gridSizeZ = 0;
};

// A vector field file to import and point the field at.
struct ForceFieldVectorFieldResourceEvent {
    emberlume::id_t forceFieldId;
    std::filesystem::path path;
};

struct ForceFieldVectorFieldFilterEvent {
    emberlume::id_t forceFieldId;
    emberlume::VectorField::Filter filter = emberlume::VectorField::Filter::none;
};

struct ForceFieldNoiseAnimatedEvent {
    emberlume::id_t forceFieldId;
    bool animated = false;
};

// Typed property events: the complete new property replaces the field's one as a whole.

struct ForceFieldStrengthEvent {
    emberlume::id_t objectId;
    emberlume::AnimatedProperty<double> property;
};

struct ForceFieldAccelerationDirectionEvent {
    emberlume::id_t objectId;
    emberlume::AnimatedProperty<glm::dvec3> property;
};

// The arrow of an acceleration field dragged in the scene view: direction and strength change
// together, as one undoable edit, so that a drag merges into one undo entry.
struct ForceFieldAccelerationArrowEvent {
    emberlume::id_t objectId;
    emberlume::AnimatedProperty<glm::dvec3> direction;
    emberlume::AnimatedProperty<double> strength;
};

struct ForceFieldAccelerationDirectionVarianceEvent {
    emberlume::id_t objectId;
    emberlume::AnimatedProperty<double> property;
};

struct ForceFieldAccelerationStrengthVarianceEvent {
    emberlume::id_t objectId;
    emberlume::AnimatedProperty<double> property;
};

struct ForceFieldVectorFieldTightnessEvent {
    emberlume::id_t objectId;
    emberlume::AnimatedProperty<double> property;
};

struct ForceFieldNoiseOctavesEvent {
    emberlume::id_t objectId;
    emberlume::StaticProperty<std::int64_t> property;
};

struct ForceFieldNoiseFrequencyEvent {
    emberlume::id_t objectId;
    emberlume::AnimatedProperty<double> property;
};

struct ForceFieldNoisePersistenceEvent {
    emberlume::id_t objectId;
    emberlume::AnimatedProperty<double> property;
};

struct ForceFieldNoiseLacunarityEvent {
    emberlume::id_t objectId;
    emberlume::AnimatedProperty<double> property;
};

struct ForceFieldNoiseAnimationTimeScaleEvent {
    emberlume::id_t objectId;
    emberlume::StaticProperty<double> property;
};

struct ForceFieldNoiseAnimationTimeBaseEvent {
    emberlume::id_t objectId;
    emberlume::StaticProperty<double> property;
};

struct ForceFieldDragVelocityInfluenceEvent {
    emberlume::id_t objectId;
    emberlume::StaticProperty<double> property;
};

struct ForceFieldDragSizeInfluenceEvent {
    emberlume::id_t objectId;
    emberlume::StaticProperty<double> property;
};

}
