/*
 * Turns force-field events into edits of the open project. Adding a field or changing its type
 * goes through editEffect, events that carry a whole property go through setNodeProperty, and
 * editNodeProperty serves the cases where a lambda does the writing. Two handlers do more: the
 * acceleration grid draws its cells from one random engine shared by all grids, and the
 * vector-field import reads its file before it starts an edit. Where a lambda checks values, it
 * does so before it writes them.
 */
#include "editor/controller/ForceFieldController.h"

#include <cstdint>
#include <exception>
#include <stdexcept>
#include <string>
#include <vector>

#include "editor/assets/VectorFieldImport.h"
#include "editor/controller/NodeEdits.h"
#include "editor/events/ErrorEvent.h"
#include "editor/log/LogWarnings.h"
#include "editor/project/AccelerationGridCells.h"
#include "editor/project/ResourceHash.h"
#include "engine/effect/AccelerationField.h"
#include "engine/effect/DragField.h"
#include "engine/effect/NoiseField.h"
#include "engine/effect/VectorField.h"

namespace lumeditor::controller {

using emberlume::AccelerationField;
using emberlume::DragField;
using emberlume::ForceField;
using emberlume::NoiseField;
using emberlume::VectorField;
using project::CommandFlag;
using property::EffectPropertyId;

namespace {

constexpr const char* forceFieldLabel = "label_forcefield";

// A size below 1 would leave a grid without cells while the sizes claim some; refused before
// the field changes.
void requirePositiveGridSize(const char* axis, std::int32_t size) {
    if (size < 1) {
        throw std::out_of_range(std::string("Acceleration grid size ") + axis + " " + std::to_string(size) +
                                " is below 1");
    }
}

// The file name followed at once by the decimal hash of the path.
std::string vectorFieldResourceId(const std::filesystem::path& path) {
    // filename() drops the folders, so files of the same name in different folders are told apart
    // only by the hash part.
    return path.filename().string() + std::to_string(assets::ResourceHash(path)());
}

}

// Keeps a reference to the project state, which must therefore outlive the controller. Subscribing
// happens in the body, after both members are initialised, so the registered pointer refers to a
// controller that is ready for events.
ForceFieldController::ForceFieldController(const project::EffectProjectState& projectState)
    : projectState(projectState), randomEngine(std::mt19937::default_seed) {
    Events::subscribe(this);
}

// Withdraws the pointer registered by the constructor, which would otherwise dangle once the
// controller is gone.
ForceFieldController::~ForceFieldController() { Events::unsubscribe(this); }

void ForceFieldController::dispatch() { Events::dispatch(); }

double ForceFieldController::drawSigned() {
    // Stretches [0, 1) to twice its width and shifts it down: 0.25 becomes -0.5 and 0.75 becomes
    // 0.5. Filling 53 bits from the 32-bit engine takes two engine steps a number, so an extra
    // call anywhere shifts the values of later grids.
    return 2.0 * std::generate_canonical<double, 53>(randomEngine) - 1.0;
}

void ForceFieldController::onEvent(const ui::ForceFieldAddEvent& event) {
    editEffect(projectState, "action_add", forceFieldLabel, {},
               [&](project::EffectProject& project, emberlume::Effect& effect) {
                   // The position is checked before the project is asked to add the field, so a
                   // NaN coordinate adds no node.
                   requireFinite("Force field position", event.position);
                   project.addForceField(parentInScene(effect, event.parentId), event.type, event.position);
               });
}

void ForceFieldController::onEvent(const ui::ForceFieldTypeEvent& event) {
    editEffect(projectState, "action_changetype", forceFieldLabel, {},
               [&](project::EffectProject& project, emberlume::Effect&) {
                   project.changeForceFieldType(event.forceFieldId, event.type);
               });
}

void ForceFieldController::onEvent(const ui::ForceFieldInfiniteEvent& event) {
    // The empty flags leave out merge, which the strength edit below passes.
    editNodeProperty<ForceField>(projectState, event.forceFieldId, EffectPropertyId::forceInfinite, {},
                                 [&](ForceField& field) { field.infinite(event.infinite); });
}

void ForceFieldController::onEvent(const ui::ForceFieldExclusionListEvent& event) {
    // Replaces the whole set instead of adding to it, so an empty set in the event clears the
    // exclusions.
    editNodeProperty<ForceField>(projectState, event.forceFieldId, EffectPropertyId::forceExclusionList, {},
                                 [&](ForceField& field) { field.exclusionSet() = event.exclusionSet; });
}

void ForceFieldController::onEvent(const ui::ForceFieldStrengthEvent& event) {
    // The accessor pointer tells the helper which member receives the event's property. Property
    // id and accessor must name the same thing: the id is an ordinary argument, so the compiler
    // would not notice a mismatched pair, here or in the similar handlers below.
    setNodeProperty<ForceField>(projectState, event.objectId, EffectPropertyId::forceStrength, +CommandFlag::merge,
                                &ForceField::strength, event.property);
}

void ForceFieldController::onEvent(const ui::ForceFieldAccelerationDirectionEvent& event) {
    setNodeProperty<AccelerationField>(projectState, event.objectId, EffectPropertyId::forceAccelerationDirection,
                                       +CommandFlag::merge, &AccelerationField::accelerationDirection, event.property);
}

void ForceFieldController::onEvent(const ui::ForceFieldAccelerationArrowEvent& event) {
    editNodeProperty<AccelerationField>(
        projectState, event.objectId, EffectPropertyId::forceAccelerationDirection, +CommandFlag::merge,
        [&](AccelerationField& field) {
            // Both values are checked before either is assigned; otherwise a bad strength could be
            // refused after the direction had already changed. The two properties are written in
            // one edit, filed under the direction's id.
            requireFinite(propertyName(EffectPropertyId::forceAccelerationDirection), event.direction);
            requireFinite(propertyName(EffectPropertyId::forceStrength), event.strength);
            field.accelerationDirection() = event.direction;
            field.strength() = event.strength;
        });
}

void ForceFieldController::onEvent(const ui::ForceFieldAccelerationDirectionVarianceEvent& event) {
    setNodeProperty<AccelerationField>(
        projectState, event.objectId, EffectPropertyId::forceAccelerationDirectionVariance, +CommandFlag::merge,
        &AccelerationField::accelerationDirectionVariance, event.property);
}

void ForceFieldController::onEvent(const ui::ForceFieldAccelerationStrengthVarianceEvent& event) {
    setNodeProperty<AccelerationField>(
        projectState, event.objectId, EffectPropertyId::forceAccelerationStrengthVariance, +CommandFlag::merge,
        &AccelerationField::accelerationStrengthVariance, event.property);
}

void ForceFieldController::onEvent(const ui::ForceFieldAccelerationGridEvent& event) {
    editNodeProperty<AccelerationField>(
        projectState, event.forceFieldId, EffectPropertyId::forceAccelerationGrid, +CommandFlag::merge,
        [&](AccelerationField& field) {
            requirePositiveGridSize("x", event.gridSizeX);
            requirePositiveGridSize("y", event.gridSizeY);
            requirePositiveGridSize("z", event.gridSizeZ);
            // An oversized grid skips the budget check and is left to the accelerationGrid call
            // below to refuse, so cellCount is not asked about requested sizes beyond the maximum.
            if (event.gridSizeX <= AccelerationField::maxGridSize && event.gridSizeY <= AccelerationField::maxGridSize &&
                event.gridSizeZ <= AccelerationField::maxGridSize) {
                // Checked before a single number is drawn, so a refused size leaves the
                // sequence of grid cells where it was.
                const auto& scene = openProject(projectState)->effectAsset().effect().sceneGraph();
                // The count still includes this field's present grid, so it has to be taken before
                // the field is resized. The second argument below is the total after the edit:
                // with 1000 cells in the scene, 64 of them in this field, and 125 requested, it is
                // 1000 - 64 + 125 = 1061. The arithmetic is unsigned and relies on the old cells
                // being part of the count.
                const std::uint64_t cells = project::accelerationGridCells(scene);
                project::requireAccelerationGridBudget(
                    cells,
                    cells -
                        AccelerationField::cellCount(field.accelerationGridSizeX(), field.accelerationGridSizeY(),
                                                     field.accelerationGridSizeZ()) +
                        AccelerationField::cellCount(event.gridSizeX, event.gridSizeY, event.gridSizeZ));
            }
            // Checks the upper bound before a single number is drawn.
            field.accelerationGrid(event.gridSizeX, event.gridSizeY, event.gridSizeZ);
            // Both lists take their length from the field after the call above, so they match the
            // grids it now holds.
            std::vector<glm::dvec3> directions(field.accelerationDirectionGrid().size());
            std::vector<double> strengths(field.accelerationStrengthGrid().size());
            // All directions are drawn first, with x, y and z in separate statements, and then all
            // strengths. This order decides which random number lands in which cell; 8 directions
            // and 8 strengths take 24 + 8 = 32 calls. The directions are not normalised here, so
            // their lengths vary too.
            for (auto& direction : directions) {
                direction.x = drawSigned();
                direction.y = drawSigned();
                direction.z = drawSigned();
            }
            for (auto& strength : strengths) {
                strength = drawSigned();
            }
            field.accelerationGrid(event.gridSizeX, event.gridSizeY, event.gridSizeZ, directions, strengths);
        });
}

// The file is read before the project is asked to change anything: a file that does not load
// is reported under its own title and leaves no undo step behind.
void ForceFieldController::onEvent(const ui::ForceFieldVectorFieldResourceEvent& event) {
    // Without an open project the file is not even read, and no error is raised.
    if (openProject(projectState) == nullptr) {
        return;
    }
    std::string resourceId;
    emberlume::VectorFieldResource resource;
    // A failure in this block ends the handler before an edit starts. Warnings are logged only
    // when loading succeeds, since an exception from the loader skips that line.
    try {
        resourceId = vectorFieldResourceId(event.path);
        assets::VectorFieldImportWarnings warnings;
        resource = assets::loadVectorField(event.path, &warnings);
        log::logWarnings(warnings);
        resource.name(event.path.filename().string());
    } catch (const std::exception& failure) {
        ui::raiseError(vectorFieldErrorTitle, failure.what());
        return;
    }
    editNodeProperty<VectorField>(projectState, event.forceFieldId, EffectPropertyId::forceVectorResource, {},
                                  [&](VectorField& field) {
                                      // The field refers to its resource by id, so the reference
                                      // and the table entry are written in the same edit. An entry
                                      // already stored under this id is overwritten with the newly
                                      // loaded one.
                                      field.vectorFieldResourceId(resourceId);
                                      auto& effect = openProject(projectState)->effectAsset().effect();
                                      effect.resources().vectorFields()[resourceId] = resource;
                                  });
}

void ForceFieldController::onEvent(const ui::ForceFieldVectorFieldFilterEvent& event) {
    editNodeProperty<VectorField>(projectState, event.forceFieldId, EffectPropertyId::forceVectorFilter, {},
                                  [&](VectorField& field) { field.vectorFieldFilter(event.filter); });
}

void ForceFieldController::onEvent(const ui::ForceFieldVectorFieldTightnessEvent& event) {
    setNodeProperty<VectorField>(projectState, event.objectId, EffectPropertyId::forceVectorTightness,
                                 +CommandFlag::merge, &VectorField::tightness, event.property);
}

void ForceFieldController::onEvent(const ui::ForceFieldNoiseOctavesEvent& event) {
    setNodeProperty<NoiseField>(projectState, event.objectId, EffectPropertyId::forceNoiseOctaves, +CommandFlag::merge,
                                &NoiseField::noiseOctaves, event.property);
}

void ForceFieldController::onEvent(const ui::ForceFieldNoiseFrequencyEvent& event) {
    setNodeProperty<NoiseField>(projectState, event.objectId, EffectPropertyId::forceNoiseFrequency,
                                +CommandFlag::merge, &NoiseField::noiseFrequency, event.property);
}

void ForceFieldController::onEvent(const ui::ForceFieldNoisePersistenceEvent& event) {
    setNodeProperty<NoiseField>(projectState, event.objectId, EffectPropertyId::forceNoisePersistence,
                                +CommandFlag::merge, &NoiseField::noisePersistence, event.property);
}

void ForceFieldController::onEvent(const ui::ForceFieldNoiseLacunarityEvent& event) {
    setNodeProperty<NoiseField>(projectState, event.objectId, EffectPropertyId::forceNoiseLacunarity,
                                +CommandFlag::merge, &NoiseField::noiseLacunarity, event.property);
}

void ForceFieldController::onEvent(const ui::ForceFieldNoiseAnimatedEvent& event) {
    // Takes the node from forceFieldId, where the neighbouring noise events use objectId. Unlike
    // the infinite switch, this one passes merge.
    editNodeProperty<NoiseField>(projectState, event.forceFieldId, EffectPropertyId::forceNoiseAnimated,
                                 +CommandFlag::merge, [&](NoiseField& field) { field.noiseAnimated(event.animated); });
}

void ForceFieldController::onEvent(const ui::ForceFieldNoiseAnimationTimeScaleEvent& event) {
    setNodeProperty<NoiseField>(projectState, event.objectId, EffectPropertyId::forceNoiseAnimationTimeScale,
                                +CommandFlag::merge, &NoiseField::noiseAnimationTimeScale, event.property);
}

void ForceFieldController::onEvent(const ui::ForceFieldNoiseAnimationTimeBaseEvent& event) {
    setNodeProperty<NoiseField>(projectState, event.objectId, EffectPropertyId::forceNoiseAnimationTimeBase,
                                +CommandFlag::merge, &NoiseField::noiseAnimationTimeBase, event.property);
}

void ForceFieldController::onEvent(const ui::ForceFieldDragVelocityInfluenceEvent& event) {
    // Velocity and size influence have separate property ids, so a change to one is filed apart
    // from a change to the other.
    setNodeProperty<DragField>(projectState, event.objectId, EffectPropertyId::forceDragVelocityInfluence,
                               +CommandFlag::merge, &DragField::velocityInfluence, event.property);
}

void ForceFieldController::onEvent(const ui::ForceFieldDragSizeInfluenceEvent& event) {
    setNodeProperty<DragField>(projectState, event.objectId, EffectPropertyId::forceDragSizeInfluence,
                               +CommandFlag::merge, &DragField::sizeInfluence, event.property);
}

}
