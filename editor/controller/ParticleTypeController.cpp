/*
 * Turns user-interface events about particle types into edits of the open project's effect.
 * Adding, removing, duplicating, renaming and re-parenting go through editTypes; changes to one
 * type's properties go through editProperty, mostly by way of setProperty, which checks and
 * replaces a whole value. These helpers do nothing while no project is open, and a change refuses
 * its event by throwing. Material and renderer events reach further than the type itself, since
 * they may add a material resource or switch to another material. The material parameter event
 * alone can write to the effect without a recorded command.
 */
#include "editor/controller/ParticleTypeController.h"

#include <exception>
#include <functional>
#include <string>

#include "editor/controller/FiniteNumbers.h"
#include "editor/controller/OpenProject.h"
#include "editor/project/DefaultMaterialGraphs.h"
#include "editor/project/DefaultResourceFiles.h"
#include "editor/project/DefaultResourceIds.h"
#include "editor/rendering/BuiltInMaterialRepository.h"

namespace lumeditor::controller {

using emberlume::Effect;
using emberlume::ParticleRendererType;
using emberlume::ParticleType;
using project::CommandFlag;
using project::CommandFlags;
using project::EffectProject;
using property::EffectPropertyId;

namespace {

constexpr const char* typeLabel = "label_particletype";

using ParameterValues = emberlume::MaterialInstance::ParameterValues;

// The default value of every parameter the instance's material defines; empty when the
// material is not there.
ParameterValues materialDefaults(const Effect& effect, const emberlume::MaterialInstance& instance) {
    // Stays empty on each path that finds no material, so callers cannot tell a missing material
    // from one without parameters. For onlyAddsDefaults both mean the same: no added value can be
    // explained as a default.
    ParameterValues defaults;
    // The instance's flag decides where its id is looked up: a built-in material by name in the
    // repository, any other among the effect's own resources.
    if (instance.builtInMaterial()) {
        // The repository pointer may be null, which is treated like a name the repository does not
        // know.
        const rendering::BuiltInMaterialRepository* repository = rendering::BuiltInMaterialRepository::instance;
        if (const rendering::BuiltInMaterial* material =
                repository != nullptr ? repository->find(instance.materialId()) : nullptr) {
            defaults = material->defaultValues();
        }
        return defaults;
    }
    const auto found = effect.resources().materials().find(instance.materialId());
    if (found == effect.resources().materials().end()) {
        return defaults;
    }
    // Defaults are collected one by one, so an exception can arrive when some are already in the
    // map. The handler empties it again, because a partial set could make an unreadable graph look
    // partly understood.
    try {
        for (const auto& [id, definition] : found->second.shaderGraph().shaderParameters()) {
            defaults.emplace(id, definition.def());
        }
    } catch (const std::exception&) {
        // A graph the shader language cannot read defines nothing here; the values go the
        // recorded way, which reports what is wrong with them.
        defaults.clear();
    }
    return defaults;
}

// Whether `sent` is `stored` with only the defaults of missing parameters added: what the
// parameter panel sends as it shows an instance that lacks values.
bool onlyAddsDefaults(const ParameterValues& stored, const ParameterValues& sent, const ParameterValues& defaults) {
    // Something must have been added. A sent set of the same size or smaller is either an edit or
    // a plain repeat, and both take the recorded way.
    if (sent.size() <= stored.size()) {
        return false;
    }
    // Example: stored {1: 5}, defaults {1: 2, 2: 3}. Sending {1: 5, 2: 3} passes, as 1 keeps its
    // stored value and 2 arrives with its default. Sending {1: 2, 2: 3} fails at 1.
    for (const auto& [id, value] : sent) {
        const auto kept = stored.find(id);
        const auto preset = defaults.find(id);
        // Where a value is stored, only that value counts, not the default: setting a parameter
        // back to its default is an edit by the user and must be undoable. A parameter with
        // neither a stored value nor a default counts as a change.
        const bool same = kept != stored.end() ? kept->second == value : preset != defaults.end() && preset->second == value;
        if (!same) {
            return false;
        }
    }
    // And none of the stored values is left out.
    for (const auto& [id, value] : stored) {
        // The size test does not cover this: with stored {1} and sent {2, 3}, both at their
        // defaults, the sent set is larger and each of its values passes above, yet parameter 1
        // has been lost.
        if (!sent.contains(id)) {
            return false;
        }
    }
    return true;
}

// Structural edits of the particle types, all recorded under the same object label. The change
// gets the project besides the effect, since adding, removing and duplicating are the project's
// own operations. The inner lambda refers to this call's arguments and must not be kept after the
// call returns.
void editTypes(const project::EffectProjectState& state, const std::string& actionKey, CommandFlags flags,
               const std::function<void(EffectProject&, Effect&)>& change) {
    if (EffectProject* project = openProject(state)) {
        project->modifyEffect(actionKey, typeLabel, flags, [&](Effect& effect) { change(*project, effect); });
    }
}

// The counterpart of editTypes for one property of one type, which the project looks up by id. The
// change also gets the project, because changing the material or the renderer needs its resources
// and not just the type.
void editProperty(const project::EffectProjectState& state, const std::string& actionKey, emberlume::id_t typeId,
                  EffectPropertyId propertyId, CommandFlags flags,
                  const std::function<void(EffectProject&, ParticleType&)>& change) {
    if (EffectProject* project = openProject(state)) {
        project->modifyParticleTypeProperty(actionKey, typeId, propertyId, flags,
                                            [&](ParticleType& type) { change(*project, type); });
    }
}

// Most property events replace one property as a whole and may merge with the previous edit.
// A value holding a number that is not finite is refused.
template <typename Property>
void setProperty(const project::EffectProjectState& state, const std::string& actionKey, emberlume::id_t typeId,
                 EffectPropertyId propertyId, Property& (ParticleType::*member)(), const Property& value) {
    // Property is deduced from both the accessor and the value, so the two must agree exactly. A
    // property of a new kind also needs a requireFinite that accepts it. The unary plus turns the
    // single flag into the flag set that editProperty takes.
    editProperty(state, actionKey, typeId, propertyId, +CommandFlag::merge, [&](EffectProject&, ParticleType& type) {
        // Runs before the assignment, so a refused value leaves the old one in place; the
        // property's name goes into the report.
        requireFinite(propertyName(propertyId), value);
        (type.*member)() = value;
    });
}

// A removal or duplication of a type that does not exist is refused like every other edit of
// it, so no empty command lands in the history.
void requireType(const Effect& effect, emberlume::id_t typeId) {
    // Called only for the exception that at throws on an unknown id; the cast marks the unused
    // result as intended.
    static_cast<void>(effect.particleTypes().at(typeId));
}

// The texture a new custom material starts with. Any renderer other than trail and mesh gets the
// sprite texture, so a new renderer type needs a case here if it should have its own.
const char* defaultTexture(ParticleRendererType renderer) {
    switch (renderer) {
    case ParticleRendererType::trail:
        return constants::filenameDefaultTrailTexture;
    case ParticleRendererType::mesh:
        return constants::filenameDefaultMeshTexture;
    default:
        return constants::filenameDefaultSpriteTexture;
    }
}

// Null means either that there is no repository or that it has no material of this name.
// changeRenderer relies on this to leave custom materials alone, as their ids are normally not
// found here.
const rendering::BuiltInMaterial* findBuiltIn(const std::string& name) {
    const auto* repository = rendering::BuiltInMaterialRepository::instance;
    return repository == nullptr ? nullptr : repository->find(name);
}

}

ParticleTypeController::ParticleTypeController(const project::EffectProjectState& projectState)
    : projectState(projectState) {
    // The handlers read the project state through a reference, so that state must outlive this
    // subscription, which ends in the destructor.
    Events::subscribe(this);
}

ParticleTypeController::~ParticleTypeController() { Events::unsubscribe(this); }

void ParticleTypeController::dispatch() { Events::dispatch(); }

void ParticleTypeController::onEvent(const ui::ParticleTypeAddEvent& event) {
    // An id that is not valid stands for no parent and skips the check; only an id that claims to
    // name a type must exist.
    editTypes(projectState, "action_add", +CommandFlag::rendererUpdate,
              [&](EffectProject& project, Effect& effect) {
                  // A child type under a type that does not exist would never be emitted.
                  if (event.parentId.valid()) {
                      requireType(effect, event.parentId);
                  }
                  project.addParticleType(event.rendererType, event.parentId);
              });
}

void ParticleTypeController::onEvent(const ui::ParticleTypeRemoveEvent& event) {
    editTypes(projectState, "action_remove", +CommandFlag::rendererUpdate, [&](EffectProject& project, Effect& effect) {
        requireType(effect, event.particleTypeId);
        project.removeParticleType(event.particleTypeId);
    });
}

void ParticleTypeController::onEvent(const ui::ParticleTypeDuplicateEvent& event) {
    editTypes(projectState, "action_duplicate", +CommandFlag::rendererUpdate,
              [&](EffectProject& project, Effect& effect) {
                  requireType(effect, event.particleTypeId);
                  project.duplicateParticleType(event.particleTypeId);
              });
}

// An empty name or one that a node or type already bears is dropped without a word, as the
// name field simply keeps showing the old name.
void ParticleTypeController::onEvent(const ui::ParticleTypeNameEvent& event) {
    // Looked up here only for the name test; editTypes fetches the project again. The type's own
    // current name counts as taken too, so confirming the field without a change records nothing.
    EffectProject* project = openProject(projectState);
    if (project == nullptr || event.name.empty() || project->effectAsset().usesName(event.name)) {
        return;
    }
    // No flags are passed, so a rename does not ask to be merged with the edit before it.
    editTypes(projectState, "action_rename", {}, [&](EffectProject&, Effect& effect) {
        effect.particleTypes().at(event.particleTypeId).name(event.name);
    });
}

// A parent that names no type would leave a dangling reference; it is refused.
void ParticleTypeController::onEvent(const ui::ParticleTypeParentEvent& event) {
    // Moving a type to no parent is allowed: an invalid parent id skips the check and is passed on
    // as it is.
    editTypes(projectState, "action_changeparent", {}, [&](EffectProject&, Effect& effect) {
        if (event.parentId.valid()) {
            requireType(effect, event.parentId);
        }
        effect.particleTypes().parent(event.particleTypeId, event.parentId);
    });
}

// The motion path is recorded under the position property, the same id that the relative-position
// toggle below uses, so the report of a refused path names that property.
void ParticleTypeController::onEvent(const ui::ParticleTypeMotionPathEvent& event) {
    setProperty(projectState, "action_set", event.objectId, EffectPropertyId::particlePosition, &ParticleType::motionPath,
                event.property);
}

void ParticleTypeController::onEvent(const ui::ParticleTypeParticleNumberEvent& event) {
    setProperty(projectState, "action_set", event.objectId, EffectPropertyId::particleNumber, &ParticleType::count,
                event.property);
}

void ParticleTypeController::onEvent(const ui::ParticleTypeLifespanEvent& event) {
    setProperty(projectState, "action_set", event.objectId, EffectPropertyId::particleLifespan,
                &ParticleType::lifespan, event.property);
}

// The variance is a property of its own with its own id: replacing it leaves the lifespan
// untouched, and the other variance events work alike.
void ParticleTypeController::onEvent(const ui::ParticleTypeLifespanVarianceEvent& event) {
    setProperty(projectState, "action_set", event.objectId, EffectPropertyId::particleLifespanVariance,
                &ParticleType::lifespanVariance, event.property);
}

// Shares the property id of the motion path but is recorded as a toggle. It calls a setter that
// takes the value, so it uses editProperty directly; setProperty needs an accessor that returns a
// reference.
void ParticleTypeController::onEvent(const ui::ParticleTypePositionRelativeEvent& event) {
    editProperty(projectState, "action_toggle", event.particleTypeId, EffectPropertyId::particlePosition,
                 +CommandFlag::merge,
                 [&](EffectProject&, ParticleType& type) { type.positionRelative(event.positionRelative); });
}

// Recorded as a toggle, yet the event carries the whole property, which is checked and replaced
// like the others.
void ParticleTypeController::onEvent(const ui::ParticleTypeMotionPathForceEvent& event) {
    setProperty(projectState, "action_toggle", event.objectId, EffectPropertyId::particleMotionPathForce,
                &ParticleType::motionPathForce, event.property);
}

void ParticleTypeController::onEvent(const ui::ParticleTypeInitialVelocityEvent& event) {
    setProperty(projectState, "action_set", event.objectId, EffectPropertyId::particleInitialVelocity,
                &ParticleType::initialVelocity, event.property);
}

void ParticleTypeController::onEvent(const ui::ParticleTypeInheritedVelocityEvent& event) {
    setProperty(projectState, "action_set", event.objectId, EffectPropertyId::particleInheritedVelocity,
                &ParticleType::inheritedVelocity, event.property);
}

void ParticleTypeController::onEvent(const ui::ParticleTypeVelocityVarianceEvent& event) {
    setProperty(projectState, "action_set", event.objectId, EffectPropertyId::particleVelocityVariance,
                &ParticleType::velocityVariance, event.property);
}

void ParticleTypeController::onEvent(const ui::ParticleTypeAccelerationEvent& event) {
    setProperty(projectState, "action_set", event.objectId, EffectPropertyId::particleAcceleration,
                &ParticleType::acceleration, event.property);
}

void ParticleTypeController::onEvent(const ui::ParticleTypeRadialAccelerationEvent& event) {
    setProperty(projectState, "action_set", event.objectId, EffectPropertyId::particleRadialAcceleration,
                &ParticleType::radialAcceleration, event.property);
}

// The mode is a choice and not a number, so there is nothing to check for being finite and the
// setter is called directly. The alignment mode is handled in the same way.
void ParticleTypeController::onEvent(const ui::ParticleTypeRotationModeEvent& event) {
    editProperty(projectState, "action_set", event.particleTypeId, EffectPropertyId::particleRotationMode,
                 +CommandFlag::merge,
                 [&](EffectProject&, ParticleType& type) { type.rotationMode(event.rotationMode); });
}

void ParticleTypeController::onEvent(const ui::ParticleTypeAlignmentModeEvent& event) {
    editProperty(projectState, "action_set", event.particleTypeId, EffectPropertyId::particleAlignmentMode,
                 +CommandFlag::merge,
                 [&](EffectProject&, ParticleType& type) { type.alignmentMode(event.alignmentMode); });
}

// Initial rotation, rotation and rotation by speed are three separate properties; each event
// replaces its own and leaves the other two alone.
void ParticleTypeController::onEvent(const ui::ParticleTypeInitialRotationEvent& event) {
    setProperty(projectState, "action_set", event.objectId, EffectPropertyId::particleInitialRotation,
                &ParticleType::initialRotation, event.property);
}

void ParticleTypeController::onEvent(const ui::ParticleTypeRotationEvent& event) {
    setProperty(projectState, "action_set", event.objectId, EffectPropertyId::particleRotation,
                &ParticleType::rotation, event.property);
}

void ParticleTypeController::onEvent(const ui::ParticleTypeRotationBySpeedEvent& event) {
    setProperty(projectState, "action_set", event.objectId, EffectPropertyId::particleRotationBySpeed,
                &ParticleType::rotationBySpeed, event.property);
}

void ParticleTypeController::onEvent(const ui::ParticleTypeRotationVarianceEvent& event) {
    setProperty(projectState, "action_set", event.objectId, EffectPropertyId::particleRotationVariance,
                &ParticleType::rotationVariance, event.property);
}

void ParticleTypeController::onEvent(const ui::ParticleTypeAngularVelocityVarianceEvent& event) {
    setProperty(projectState, "action_set", event.objectId, EffectPropertyId::particleAngularVelocityVariance,
                &ParticleType::angularVelocityVariance, event.property);
}

void ParticleTypeController::onEvent(const ui::ParticleTypePivotEvent& event) {
    setProperty(projectState, "action_set", event.objectId, EffectPropertyId::particlePivot, &ParticleType::pivot,
                event.property);
}

void ParticleTypeController::onEvent(const ui::ParticleTypePhysicalSizeEvent& event) {
    setProperty(projectState, "action_set", event.objectId, EffectPropertyId::particlePhysicalSize,
                &ParticleType::physicalSize, event.property);
}

void ParticleTypeController::onEvent(const ui::ParticleTypeWeightEvent& event) {
    setProperty(projectState, "action_set", event.objectId, EffectPropertyId::particleWeight, &ParticleType::weight,
                event.property);
}

void ParticleTypeController::onEvent(const ui::ParticleTypeBounceEvent& event) {
    setProperty(projectState, "action_set", event.objectId, EffectPropertyId::particleBounce, &ParticleType::bounce,
                event.property);
}

void ParticleTypeController::onEvent(const ui::ParticleTypeFrictionEvent& event) {
    setProperty(projectState, "action_set", event.objectId, EffectPropertyId::particleFriction,
                &ParticleType::friction, event.property);
}

void ParticleTypeController::onEvent(const ui::ParticleTypeVisibilityEvent& event) {
    editProperty(projectState, "action_toggle", event.particleTypeId, EffectPropertyId::particleVisibility,
                 +CommandFlag::merge, [&](EffectProject&, ParticleType& type) { type.visible(event.visible); });
}

void ParticleTypeController::onEvent(const ui::ParticleTypeLayerEvent& event) {
    editProperty(projectState, "action_set", event.particleTypeId, EffectPropertyId::particleLayer,
                 +CommandFlag::merge, [&](EffectProject&, ParticleType& type) { type.layer(event.layer); });
}

// Besides merging, this asks for a renderer update, because another material changes what the type
// is drawn with. Editing only the parameter values does without that flag.
void ParticleTypeController::onEvent(const ui::ParticleTypeMaterialEvent& event) {
    editProperty(projectState, "action_set", event.particleTypeId, EffectPropertyId::particleMaterial,
                 CommandFlag::merge | CommandFlag::rendererUpdate,
                 [&](EffectProject& project, ParticleType& type) { changeMaterial(project, type, event); });
}

void ParticleTypeController::onEvent(const ui::ParticleTypeMaterialParametersEvent& event) {
    // The silent way is tried first, on the live effect. For an instance without stored values
    // whose material has two defaults, an event carrying exactly those two is absorbed here; if
    // one of them differs, the event falls through to the recorded edit.
    if (EffectProject* project = openProject(projectState)) {
        auto& types = project->effectAsset().effect().particleTypes();
        // Tested because at throws on an unknown id. An event for a type that is gone falls
        // through to editProperty, where it is refused like any other edit of a missing type.
        if (types.contains(event.particleTypeId)) {
            emberlume::MaterialInstance& instance = types.at(event.particleTypeId).materialInstance();
            auto& stored = instance.materialParameters();
            if (onlyAddsDefaults(stored, event.materialParameters,
                                 materialDefaults(project->effectAsset().effect(), instance))) {
                // The parameter panel fills in the values an instance lacks (a built-in
                // material's instance starts with none) and sends them as it opens. Nobody
                // edited anything: the values join the instance without a history entry, so
                // opening the panel leaves nothing to undo and the project no more unsaved.
                stored = event.materialParameters;
                return;
            }
        }
    }
    editProperty(projectState, "action_set", event.particleTypeId, EffectPropertyId::particleMaterial,
                 +CommandFlag::merge, [&](EffectProject&, ParticleType& type) {
                     // Every value is checked before the map is replaced, so a single bad number
                     // leaves all the stored parameters as they were.
                     for (const auto& [parameterId, value] : event.materialParameters) {
                         requireFinite("Material parameter " + std::to_string(parameterId.value()), value);
                     }
                     // The whole map is replaced, not merged: a parameter that the event leaves
                     // out is no longer stored afterwards.
                     type.materialInstance().materialParameters() = event.materialParameters;
                 });
}

// Needs a renderer update for the same reason as a material change, and may itself end in one:
// changeRenderer can replace the material within this same edit.
void ParticleTypeController::onEvent(const ui::ParticleTypeRendererEvent& event) {
    editProperty(projectState, "action_set", event.particleTypeId, EffectPropertyId::particleRenderer,
                 CommandFlag::merge | CommandFlag::rendererUpdate,
                 [&](EffectProject& project, ParticleType& type) { changeRenderer(project, type, event); });
}

void ParticleTypeController::onEvent(const ui::ParticleTypeInitialSizeEvent& event) {
    setProperty(projectState, "action_set", event.objectId, EffectPropertyId::particleInitialSize,
                &ParticleType::initialSize, event.property);
}

void ParticleTypeController::onEvent(const ui::ParticleTypeSizeEvent& event) {
    setProperty(projectState, "action_set", event.objectId, EffectPropertyId::particleSize, &ParticleType::size,
                event.property);
}

void ParticleTypeController::onEvent(const ui::ParticleTypeSizeVarianceEvent& event) {
    setProperty(projectState, "action_set", event.objectId, EffectPropertyId::particleSizeVariance,
                &ParticleType::sizeVariance, event.property);
}

void ParticleTypeController::onEvent(const ui::ParticleTypeStretchEvent& event) {
    setProperty(projectState, "action_set", event.objectId, EffectPropertyId::particleStretch, &ParticleType::stretch,
                event.property);
}

void ParticleTypeController::onEvent(const ui::ParticleTypeColorEvent& event) {
    setProperty(projectState, "action_set", event.objectId, EffectPropertyId::particleColor, &ParticleType::color,
                event.property);
}

void ParticleTypeController::onEvent(const ui::ParticleTypeColorVarianceEvent& event) {
    setProperty(projectState, "action_set", event.objectId, EffectPropertyId::particleColorVariance,
                &ParticleType::colorVariance, event.property);
}

// Initial opacity and opacity are kept apart just as initial size and size are, so replacing one
// never alters the other.
void ParticleTypeController::onEvent(const ui::ParticleTypeInitialOpacityEvent& event) {
    setProperty(projectState, "action_set", event.objectId, EffectPropertyId::particleInitialOpacity,
                &ParticleType::initialOpacity, event.property);
}

void ParticleTypeController::onEvent(const ui::ParticleTypeOpacityEvent& event) {
    setProperty(projectState, "action_set", event.objectId, EffectPropertyId::particleOpacity, &ParticleType::opacity,
                event.property);
}

void ParticleTypeController::onEvent(const ui::ParticleTypeOpacityVarianceEvent& event) {
    setProperty(projectState, "action_set", event.objectId, EffectPropertyId::particleOpacityVariance,
                &ParticleType::opacityVariance, event.property);
}

// Choosing the material the type already has keeps its parameter values; an unknown built-in
// name or material id leaves the type as it is.
void ParticleTypeController::changeMaterial(EffectProject& project, ParticleType& type,
                                            const ui::ParticleTypeMaterialEvent& event) {
    // An empty id is the request for a new material, not a missing value, so it is handled before
    // the comparison with the current one.
    if (event.materialId.empty()) {
        createCustomMaterial(project, type);
        return;
    }
    const auto& current = type.materialInstance();
    // The id alone is not enough: a custom material may bear the same id as a built-in one's name,
    // and going from one to the other is a real change.
    if (event.materialId == current.materialId() && event.builtInMaterial == current.builtInMaterial()) {
        return;
    }
    // A built-in name is checked here before the project is asked to use it; a custom id is handed
    // over as it is.
    if (!event.builtInMaterial) {
        project.useCustomMaterialForParticleType(type.id(), event.materialId);
    } else if (findBuiltIn(event.materialId) != nullptr) {
        project.useBuiltInMaterialForParticleType(type.id(), event.materialId);
    }
}

// A new material shows the default texture of the type's renderer, whose image every project
// holds under the id built here.
void ParticleTypeController::createCustomMaterial(EffectProject& project, ParticleType& type) {
    // Both ends of the range can be drawn. A draw of 512 asks for a resource id based on
    // "material512" and names the material "CustomMaterial512". Only the id is made unique; the
    // name keeps the drawn number, so two materials may share a name.
    std::string number = std::to_string(std::uniform_int_distribution<int>(0, 32767)(randomEngine));
    std::string resourceId = project.generateUniqueResourceId("material" + number);
    // Depends on the renderer the type has at this moment. A later change of renderer keeps the
    // custom material and with it this texture.
    auto texturePath = project.applicationDirectory() / defaultTexture(type.renderer());
    // The graph refers to the image by its resource id, derived from the path, and not by the path
    // itself.
    auto graph = assets::buildTextureShaderGraph(project::defaultImageResourceId(texturePath));
    // The resource must be in the effect before the type is switched to it below, since an id that
    // names no material leaves the type as it is.
    project.effectAsset().effect().resources().materials()[resourceId] = emberlume::MaterialResource(
        "CustomMaterial" + number, emberlume::BlendMode::normal, emberlume::LightingMode::unlit, graph);
    project.useCustomMaterialForParticleType(type.id(), resourceId);
}

// A built-in material is made for one renderer, so switching renderers switches to the new
// renderer's default; a custom material works with any renderer and stays.
void ParticleTypeController::changeRenderer(EffectProject& project, ParticleType& type,
                                            const ui::ParticleTypeRendererEvent& event) {
    // All three groups are checked, whichever renderer is chosen, because all three are stored
    // below. They come before the first setter so that a refusal changes nothing.
    requireFinite("Sprite renderer settings", event.spriteRendererSettings);
    requireFinite("Trail renderer settings", event.trailRendererSettings);
    requireFinite("Mesh renderer settings", event.meshRendererSettings);
    // Set before the material is compared, as the test below and the choice of a replacement both
    // read the type's new renderer.
    type.renderer(event.renderer);
    type.spriteRendererSettings() = event.spriteRendererSettings;
    type.trailRendererSettings() = event.trailRendererSettings;
    type.meshRendererSettings() = event.meshRendererSettings;
    const auto* material = findBuiltIn(type.materialInstance().materialId());
    // Example: a type with a sprite material that is switched to trails gets the first built-in
    // trail material. If only the settings change and the renderer stays, the material still fits
    // and keeps its parameter values.
    if (material != nullptr && material->type() != type.renderer()) {
        // The repository exists here, since findBuiltIn has just returned a material from it. If
        // it holds none for the new renderer, the type keeps the material it had.
        if (const auto* replacement = rendering::BuiltInMaterialRepository::instance->firstOfType(type.renderer())) {
            project.useBuiltInMaterialForParticleType(type.id(), replacement->name());
        }
    }
    // Comes after the settings were taken from the event, which would otherwise overwrite the
    // default mesh again.
    auto& meshSettings = type.meshRendererSettings();
    // Only a type drawn as a mesh is given the default mesh; with another renderer an empty mesh
    // id stays empty until an event selects the mesh renderer. A mesh that the event names is
    // kept.
    if (type.renderer() == ParticleRendererType::mesh && meshSettings.meshResourceId.empty()) {
        meshSettings.meshResourceId =
            project::defaultMeshResourceId(project.applicationDirectory() / constants::filenameDefaultMeshResource);
    }
}

}
