#pragma once

#include <cstdint>
#include <string>

#include "engine/common/Id.h"
#include "engine/effect/MaterialInstance.h"
#include "engine/effect/ParticleRendererSettings.h"
#include "engine/effect/ParticleType.h"

// Requests to add, remove, duplicate, rename and re-parent particle types and to change their
// settings. All are queued with `EventChannel::queue` and applied by the particle type
// controller's next dispatch, which drains its types in a fixed order of its own, not in the
// order they were sent. `UserInterface` also receives `ParticleTypeRemoveEvent`, first, to
// clear the selection. The typed property events are in `ParticleTypePropertyEvents.h`.
namespace lumeditor::ui {

// A null parent makes a top-level particle type; the parent is stored as it comes.
struct ParticleTypeAddEvent {
    emberlume::ParticleRendererType rendererType = emberlume::ParticleRendererType::sprite;
    emberlume::id_t parentId;
};

struct ParticleTypeRemoveEvent {
    emberlume::id_t particleTypeId;
};

struct ParticleTypeDuplicateEvent {
    emberlume::id_t particleTypeId;
};

// Ignored by the handler when the name is empty or used by a node or particle type.
struct ParticleTypeNameEvent {
    emberlume::id_t particleTypeId;
    std::string name;
};

// The moved type's children take its former parent; a null parent means top level.
struct ParticleTypeParentEvent {
    emberlume::id_t particleTypeId;
    emberlume::id_t parentId;
};

// Whether particle positions follow the emitter.
struct ParticleTypePositionRelativeEvent {
    emberlume::id_t particleTypeId;
    bool positionRelative = false;
};

struct ParticleTypeRotationModeEvent {
    emberlume::id_t particleTypeId;
    emberlume::RotationMode rotationMode = emberlume::RotationMode::angle;
};

struct ParticleTypeAlignmentModeEvent {
    emberlume::id_t particleTypeId;
    emberlume::AlignmentMode alignmentMode = emberlume::AlignmentMode::none;
};

// The new visibility, never a command to invert it.
struct ParticleTypeVisibilityEvent {
    emberlume::id_t particleTypeId;
    bool visible = true;
};

struct ParticleTypeLayerEvent {
    emberlume::id_t particleTypeId;
    std::uint32_t layer = 0;
};

// A built-in material's name or a material resource id of the effect, as `builtInMaterial`
// says; an empty id asks for a new custom material.
struct ParticleTypeMaterialEvent {
    emberlume::id_t particleTypeId;
    std::string materialId;
    bool builtInMaterial = false;
};

// The value of every material parameter by shader parameter id, replacing them as a whole.
struct ParticleTypeMaterialParametersEvent {
    emberlume::id_t particleTypeId;
    emberlume::MaterialInstance::ParameterValues materialParameters;
};

// The renderer and all three settings records, the current ones with one change applied.
struct ParticleTypeRendererEvent {
    emberlume::id_t particleTypeId;
    emberlume::ParticleRendererType renderer = emberlume::ParticleRendererType::sprite;
    emberlume::ParticleSpriteRendererSettings spriteRendererSettings;
    emberlume::ParticleTrailRendererSettings trailRendererSettings;
    emberlume::ParticleMeshRendererSettings meshRendererSettings;
};

}
