/*
 * Turns user-interface events about particle emitters into edits of the open project's effect. The
 * constructor subscribes the controller to its event types and the destructor takes it off again.
 * Adding an emitter goes through editEffect, the property events through editNodeProperty; both
 * drop the event while no project is open. The lambdas handed to them make their checks before the
 * first change and refuse by throwing, so a refused property event leaves the emitter with its old
 * values.
 */
#include "editor/controller/ParticleEmitterController.h"

#include <stdexcept>
#include <string>

#include "editor/controller/NodeEdits.h"
#include "engine/common/CurveJson.h"
#include "engine/effect/ParticleEmitter.h"

namespace lumeditor::controller {

using emberlume::ParticleEmitter;
using project::CommandFlag;
using property::EffectPropertyId;

namespace {

std::string idText(emberlume::id_t id) { return std::to_string(id.value()); }

// A preset's sub-emitter hangs below the first particle type of its parent emitter, so the
// parent must be an emitter with at least one. Checked before the preset is merged, so that a
// refused request never touches the effect.
void requireSubEmitterParent(const emberlume::Effect& effect, emberlume::id_t parentId) {
    // The caller passes only a parent that parentInScene found, so at has a node to return.
    // Casting the pointer gives null for a node of another class, which lets a wrong class and an
    // emitter without particle types share one message.
    const auto* parent = dynamic_cast<const ParticleEmitter*>(&effect.sceneGraph().at(parentId));
    if (parent == nullptr || parent->particleTypes().empty()) {
        throw std::invalid_argument(std::string(ParticleEmitterController::subEmitterParentError) + " " +
                                    idText(parentId));
    }
}

// The grid field offers sizes within these bounds, so a new size outside them is refused. The
// effect file reader keeps whatever size a file holds, though, and a stored size passes
// unchanged: an emitter loaded with a grid of 0 or 1 can still have its distribution changed.
void requireEmitterGridSize(const char* axis, std::uint32_t size, std::uint32_t storedSize) {
    // This comes before the bounds, so a stored size of 1 that is sent back as 1 passes, while
    // changing that 1 to another size goes on to the check below.
    if (size == storedSize) {
        return;
    }
    // Both bounds are themselves allowed sizes.
    if (size < ParticleEmitter::minGridSize || size > ParticleEmitter::maxGridSize) {
        throw std::out_of_range(std::string("Emitter grid size ") + axis + " " + std::to_string(size) +
                                " is outside [" + std::to_string(ParticleEmitter::minGridSize) + ", " +
                                std::to_string(ParticleEmitter::maxGridSize) + "]");
    }
}

// Throws for an id the effect does not hold, naming the id; the setters that call it do so before
// they change anything.
void requireParticleType(const emberlume::Effect& effect, emberlume::id_t particleTypeId) {
    if (!effect.particleTypes().contains(particleTypeId)) {
        throw std::out_of_range("Particle type " + idText(particleTypeId) + " does not exist");
    }
}

}

ParticleEmitterController::ParticleEmitterController(
    const project::EffectProjectState& projectState,
    assets::CachedAssetLoader<emberlume::EffectAsset>& effectAssetLoader)
    : projectState(projectState), effectAssetLoader(effectAssetLoader) {
    // Subscribing comes after both references are bound, since the handlers read them.
    Events::subscribe(this);
}

ParticleEmitterController::~ParticleEmitterController() { Events::unsubscribe(this); }

void ParticleEmitterController::dispatch() { Events::dispatch(); }

void ParticleEmitterController::onEvent(const ui::ParticleEmitterAddEvent& event) {
    // The renderer flag accompanies this edit because it can bring new objects into the effect;
    // the property edits below ask only for merging.
    editEffect(projectState, "action_add", "label_emitter", +CommandFlag::rendererUpdate,
               [&](project::EffectProject& project, emberlume::Effect& effect) {
                   // A parent id that the scene does not hold becomes the empty id here, so the
                   // emitter lands at the top of the scene and the request is not refused.
                   emberlume::id_t parent = parentInScene(effect, event.parentId);
                   if (!event.presetPath) {
                       project.addEmptyParticleEmitter(parent, event.subEmitter);
                       return;
                   }
                   // The parent is only examined when there is one: a sub-emitter request whose
                   // parent was resolved to none skips the check, and the flag is still handed on
                   // to the project.
                   if (event.subEmitter && parent.valid()) {
                       requireSubEmitterParent(effect, parent);
                   }
                   // Dereferencing the path relies on the early return above for requests without
                   // a preset.
                   project.addParticleEmitter(parent, *event.presetPath, event.subEmitter, effectAssetLoader);
               });
}

void ParticleEmitterController::onEvent(const ui::ParticleEmitterPrimaryEvent& event) {
    editNodeProperty<ParticleEmitter>(projectState, event.emitterId, EffectPropertyId::emitterPrimary,
                                      +CommandFlag::merge,
                                      [&](ParticleEmitter& emitter) { emitter.primary(event.primary); });
}

// The same particle type may be listed twice; one that the effect lacks is refused, so the
// emitter never names a particle type that is not there.
void ParticleEmitterController::onEvent(const ui::ParticleEmitterAddParticleTypeEvent& event) {
    editNodeProperty<ParticleEmitter>(projectState, event.emitterId, EffectPropertyId::emitterParticleTypes,
                                      +CommandFlag::merge, [&](ParticleEmitter& emitter) {
                                          // The setter receives the emitter alone, so the effect
                                          // is fetched again through the project. The pointer
                                          // needs no test here: editNodeProperty has already
                                          // returned if no project is open.
                                          requireParticleType(openProject(projectState)->effectAsset().effect(),
                                                              event.particleTypeId);
                                          emitter.addParticleType(event.particleTypeId);
                                      });
}

// Detaching what the emitter does not list would record a step that changes nothing.
void ParticleEmitterController::onEvent(const ui::ParticleEmitterRemoveParticleTypeEvent& event) {
    editNodeProperty<ParticleEmitter>(
        projectState, event.emitterId, EffectPropertyId::emitterParticleTypes, +CommandFlag::merge,
        [&](ParticleEmitter& emitter) {
            if (!emitter.hasParticleType(event.particleTypeId)) {
                throw std::out_of_range("Particle emitter " + idText(event.emitterId) +
                                        " does not emit particle type " + idText(event.particleTypeId));
            }
            emitter.removeParticleType(event.particleTypeId);
        });
}

void ParticleEmitterController::onEvent(const ui::ParticleEmitterShapeEvent& event) {
    editNodeProperty<ParticleEmitter>(projectState, event.emitterId, EffectPropertyId::emitterShape,
                                      +CommandFlag::merge, [&](ParticleEmitter& emitter) {
                                          // Shape and path change together in one edit. The path
                                          // is checked first, so a refused path leaves the old
                                          // shape in place too.
                                          requireFinite("Emitter path", event.path);
                                          emitter.shape(event.shape);
                                          emitter.path() = event.path;
                                      });
}

void ParticleEmitterController::onEvent(const ui::ParticleEmitterDistributionEvent& event) {
    editNodeProperty<ParticleEmitter>(projectState, event.emitterId,
                                      EffectPropertyId::emitterParticleDistribution, +CommandFlag::merge,
                                      [&](ParticleEmitter& emitter) {
                                          // All three axes are judged against the stored grid
                                          // before any setter runs. With a stored grid of 1 x 4 x
                                          // 4 and a sent grid of 1 x 8 x 4, x and z pass as
                                          // unchanged and only y must lie within the bounds; if it
                                          // fails, distribution and grid order stay as they were
                                          // as well.
                                          requireEmitterGridSize("x", event.gridSizeX, emitter.gridSizeX());
                                          requireEmitterGridSize("y", event.gridSizeY, emitter.gridSizeY());
                                          requireEmitterGridSize("z", event.gridSizeZ, emitter.gridSizeZ());
                                          emitter.distribution(event.distribution);
                                          emitter.gridOrder(event.gridOrder);
                                          emitter.gridSize(event.gridSizeX, event.gridSizeY, event.gridSizeZ);
                                      });
}

void ParticleEmitterController::onEvent(const ui::ParticleEmitterEmissionModeEvent& event) {
    editNodeProperty<ParticleEmitter>(projectState, event.emitterId, EffectPropertyId::emitterParticleEmission,
                                      +CommandFlag::merge,
                                      [&](ParticleEmitter& emitter) { emitter.emissionMode(event.emissionMode); });
}

void ParticleEmitterController::onEvent(const ui::ParticleEmitterDirectionEvent& event) {
    editNodeProperty<ParticleEmitter>(projectState, event.emitterId, EffectPropertyId::emitterDirection,
                                      +CommandFlag::merge, [&](ParticleEmitter& emitter) {
                                          // Checked ahead of the mode, so that a refused direction
                                          // does not leave the emitter with the new mode and the
                                          // old direction.
                                          requireFinite(propertyName(EffectPropertyId::emitterDirection),
                                                        event.direction);
                                          emitter.directionMode(event.directionMode);
                                          emitter.direction() = event.direction;
                                      });
}

void ParticleEmitterController::onEvent(const ui::ParticleEmitterSpreadEvent& event) {
    // Hands over the accessor that returns a changeable reference; setNodeProperty checks the
    // value for finite numbers and then assigns it through that reference.
    setNodeProperty<ParticleEmitter>(projectState, event.objectId, EffectPropertyId::emitterSpread, +CommandFlag::merge,
                                     &ParticleEmitter::spread, event.property);
}

}
