/*
 * Gives the properties of a particle type their own event types, so a handler is chosen by type
 * instead of by property key. Every struct pairs the id of the particle type with one payload: an
 * `AnimatedProperty` where keyframes are possible, a `StaticProperty` where they are not.
 * `PropertyUpdateTable.cpp` names these types by `typeid` and marks each route `animated` or
 * `staticOnly` to match the payload here. Changing a payload's kind therefore means changing its
 * route as well.
 */
#pragma once

#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include "engine/common/Id.h"
#include "engine/computegraph/AnimatedProperty.h"
#include "engine/computegraph/StaticProperty.h"

// Typed property events of particle types: each carries one complete new property that
// replaces the particle type's one as a whole. All are queued with `EventChannel::queue` and
// applied by the particle type controller's next dispatch, whether a property page sent them
// or the property update controller re-sent them after a curve or graph edit.
namespace lumeditor::ui {

struct ParticleTypeMotionPathEvent {
    emberlume::id_t objectId;
    emberlume::AnimatedProperty<glm::dvec3> property;
};

// Static although the path itself is animated: a keyframe edit of key 43 finds no route, only a
// graph edit does.
struct ParticleTypeMotionPathForceEvent {
    emberlume::id_t objectId;
    emberlume::StaticProperty<double> property;
};

struct ParticleTypeParticleNumberEvent {
    emberlume::id_t objectId;
    emberlume::AnimatedProperty<double> property;
};

struct ParticleTypeLifespanEvent {
    emberlume::id_t objectId;
    emberlume::AnimatedProperty<double> property;
};

// Like the other variances in this header it is static, so an edit of its compute graph leads to
// this event but a keyframe edit never does.
struct ParticleTypeLifespanVarianceEvent {
    emberlume::id_t objectId;
    emberlume::StaticProperty<double> property;
};

struct ParticleTypeInitialVelocityEvent {
    emberlume::id_t objectId;
    emberlume::AnimatedProperty<double> property;
};

struct ParticleTypeInheritedVelocityEvent {
    emberlume::id_t objectId;
    emberlume::AnimatedProperty<double> property;
};

struct ParticleTypeVelocityVarianceEvent {
    emberlume::id_t objectId;
    emberlume::StaticProperty<double> property;
};

struct ParticleTypeAccelerationEvent {
    emberlume::id_t objectId;
    emberlume::AnimatedProperty<double> property;
};

struct ParticleTypeRadialAccelerationEvent {
    emberlume::id_t objectId;
    emberlume::AnimatedProperty<double> property;
};

// Has a key of its own, 54, while the event below answers both 55 and 56.
struct ParticleTypeInitialRotationEvent {
    emberlume::id_t objectId;
    emberlume::AnimatedProperty<glm::dvec3> property;
};

// One property serves as rotation or as angular velocity, by the rotation mode.
struct ParticleTypeRotationEvent {
    emberlume::id_t objectId;
    emberlume::AnimatedProperty<glm::dvec3> property;
};

struct ParticleTypeRotationBySpeedEvent {
    emberlume::id_t objectId;
    emberlume::AnimatedProperty<glm::dvec3> property;
};

// Unlike the rotation itself, the two variances do not share an event: key 58 leads here and key
// 59 to `ParticleTypeAngularVelocityVarianceEvent`.
struct ParticleTypeRotationVarianceEvent {
    emberlume::id_t objectId;
    emberlume::StaticProperty<glm::dvec3> property;
};

struct ParticleTypeAngularVelocityVarianceEvent {
    emberlume::id_t objectId;
    emberlume::StaticProperty<glm::dvec3> property;
};

struct ParticleTypePivotEvent {
    emberlume::id_t objectId;
    emberlume::StaticProperty<glm::dvec3> property;
};

struct ParticleTypePhysicalSizeEvent {
    emberlume::id_t objectId;
    emberlume::AnimatedProperty<double> property;
};

struct ParticleTypeWeightEvent {
    emberlume::id_t objectId;
    emberlume::AnimatedProperty<double> property;
};

struct ParticleTypeBounceEvent {
    emberlume::id_t objectId;
    emberlume::AnimatedProperty<double> property;
};

struct ParticleTypeFrictionEvent {
    emberlume::id_t objectId;
    emberlume::AnimatedProperty<double> property;
};

// One number, whereas `ParticleTypeSizeEvent` carries three components, so the two payload types
// are not interchangeable.
struct ParticleTypeInitialSizeEvent {
    emberlume::id_t objectId;
    emberlume::AnimatedProperty<double> property;
};

struct ParticleTypeSizeEvent {
    emberlume::id_t objectId;
    emberlume::AnimatedProperty<glm::dvec3> property;
};

struct ParticleTypeSizeVarianceEvent {
    emberlume::id_t objectId;
    emberlume::StaticProperty<double> property;
};

struct ParticleTypeStretchEvent {
    emberlume::id_t objectId;
    emberlume::AnimatedProperty<glm::dvec3> property;
};

struct ParticleTypeColorEvent {
    emberlume::id_t objectId;
    emberlume::AnimatedProperty<glm::dvec4> property;
};

// Four components like the colour it belongs to, but static.
struct ParticleTypeColorVarianceEvent {
    emberlume::id_t objectId;
    emberlume::StaticProperty<glm::dvec4> property;
};

struct ParticleTypeInitialOpacityEvent {
    emberlume::id_t objectId;
    emberlume::AnimatedProperty<double> property;
};

struct ParticleTypeOpacityEvent {
    emberlume::id_t objectId;
    emberlume::AnimatedProperty<double> property;
};

struct ParticleTypeOpacityVarianceEvent {
    emberlume::id_t objectId;
    emberlume::StaticProperty<double> property;
};

}
