#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>

#include <glm/vec3.hpp>

#include "engine/common/Curve.h"
#include "engine/common/Id.h"
#include "engine/computegraph/AnimatedProperty.h"
#include "engine/effect/ParticleEmitter.h"

// Requests to change particle emitters, applied by the particle emitter controller. All are
// queued with `EventChannel::queue` except `ParticleEmitterShapeEvent`, see there.
namespace lumeditor::ui {

// Without a preset an empty emitter is added, with one the preset file's emitter. A parent
// that is not in the scene gives a top-level emitter; a sub-emitter is not primary.
struct ParticleEmitterAddEvent {
    std::optional<std::filesystem::path> presetPath;
    emberlume::id_t parentId;
    bool subEmitter = false;
};

struct ParticleEmitterPrimaryEvent {
    emberlume::id_t emitterId;
    bool primary = false;
};

struct ParticleEmitterAddParticleTypeEvent {
    emberlume::id_t emitterId;
    emberlume::id_t particleTypeId;
};

struct ParticleEmitterRemoveParticleTypeEvent {
    emberlume::id_t emitterId;
    emberlume::id_t particleTypeId;
};

// Shape and path change together. The property page queues it when a shape is chosen; its
// path reset and the viewport's path editing deliver it at once with
// `EventHandlerQueue<ParticleEmitterShapeEvent>::instance().broadcast`, so the change is
// visible in the frame in which it is made.
struct ParticleEmitterShapeEvent {
    emberlume::id_t emitterId;
    emberlume::ParticleEmitter::Shape shape = emberlume::ParticleEmitter::Shape::point;
    emberlume::Curve<glm::dvec3> path;
};

// Distribution, grid order and grid size change together.
struct ParticleEmitterDistributionEvent {
    emberlume::id_t emitterId;
    emberlume::ParticleEmitter::Distribution distribution = emberlume::ParticleEmitter::Distribution::uniform;
    emberlume::ParticleEmitter::GridOrder gridOrder = emberlume::ParticleEmitter::GridOrder::x_y_z;
    std::uint32_t gridSizeX = 5;
    std::uint32_t gridSizeY = 5;
    std::uint32_t gridSizeZ = 5;
};

struct ParticleEmitterEmissionModeEvent {
    emberlume::id_t emitterId;
    emberlume::ParticleEmitter::EmissionMode emissionMode = emberlume::ParticleEmitter::EmissionMode::continuous;
};

// The direction mode and the whole direction property (degrees) change together.
struct ParticleEmitterDirectionEvent {
    emberlume::id_t emitterId;
    emberlume::ParticleEmitter::DirectionMode directionMode = emberlume::ParticleEmitter::DirectionMode::fixed;
    emberlume::AnimatedProperty<glm::dvec3> direction;
};

// Typed property event: the complete new spread property (degrees).
struct ParticleEmitterSpreadEvent {
    emberlume::id_t objectId;
    emberlume::AnimatedProperty<double> property;
};

}
