/*
 * Builds an asset of the current model from a parsed document of the 1.7 layout, whose animated
 * and static values are already stored as properties and are mostly copied with a fallback. What
 * has another shape in the model is converted on the way: fixed directions, plane extents and
 * tilts, light ranges. readEffect sets the inputs, the resources and the 3D switch first and then
 * sends the arrays through one shared LegacySceneBuilder. The switch decides the class of the
 * colliders, and particle types come after the emitters they look up.
 */
#include "editor/assets/EffectAssetImport1p7.h"

#include <algorithm>
#include <limits>
#include <memory>
#include <vector>

#include <nlohmann/json.hpp>

#include "editor/assets/LegacyEffectCurves.h"
#include "editor/assets/LegacyEffectReading.h"
#include "editor/assets/LegacySceneBuilder.h"
#include "engine/asset/AssetFileVersion.h"
#include "engine/asset/AssetText.h"
#include "engine/effect/AccelerationField.h"
#include "engine/effect/AttractionField.h"
#include "engine/effect/DirectionalLightSource.h"
#include "engine/effect/DragField.h"
#include "engine/effect/IdSetJson.h"
#include "engine/effect/LineCollider.h"
#include "engine/effect/NoiseField.h"
#include "engine/effect/PlaneCollider.h"
#include "engine/effect/PointLightSource.h"
#include "engine/effect/SpotLightSource.h"
#include "engine/effect/VectorField.h"

namespace lumeditor::assets {

// The reader of the 1.6 layout has functions of the same names for its own layout.
namespace format1p7 {
namespace {

using namespace emberlume;
using emberlume::id_t;
using Json = nlohmann::ordered_json;

// Compared with the "version" at the root of the document.
constexpr std::uint32_t layoutVersion = 8;

template <typename T>
AnimatedProperty<T> animated(const Json& object, const char* key, const AnimatedProperty<T>& fallback) {
    // The fallback is a complete property and also fixes T, so its type has to be that of the
    // member it is assigned to. It is used only when the key is absent, not when the key's value
    // fails to convert.
    return object.value(key, fallback);
}

template <typename T>
StaticProperty<T> staticValue(const Json& object, const char* key, const T& fallback) {
    // Takes the bare fallback value and wraps it, so callers write 0.0 where animated needs
    // constantProperty(0.0).
    return object.value(key, StaticProperty<T>(fallback));
}

void readEmitterKeys(const Json& object, ParticleEmitter& emitter) {
    emitter.position() = animated(object, "position", startProperty(glm::dvec3(0.0)));
    emitter.shape(object.value("shape", ParticleEmitter::Shape::point));
    emitter.path() = object.value("path", Curve<glm::dvec3>());
    emitter.scale() = animated(object, "size", constantProperty(glm::dvec3(1.0)));
    emitter.rotation() = animated(object, "orientation", constantProperty(glm::dvec3(0.0)));
    emitter.distribution(object.value("distribution", ParticleEmitter::Distribution::uniform));
    emitter.gridOrder(object.value("grid_order", ParticleEmitter::GridOrder::x_y_z));
    // An absent size counts as 5. A present one must lie between the emitter's minimum and
    // maximum, which is checked on the integer before it is narrowed to 32 bits.
    auto gridSize = [&object](const char* key) {
        return static_cast<std::uint32_t>(
            readLegacyInteger(object, key, 5, ParticleEmitter::minGridSize, ParticleEmitter::maxGridSize));
    };
    // The sizes are read from z to x, which decides only whose error is raised when several are
    // out of range: with both z and x wrong, it is that of z. The call below takes them as x, y,
    // z.
    std::uint32_t z = gridSize("grid_size_z");
    std::uint32_t y = gridSize("grid_size_y");
    std::uint32_t x = gridSize("grid_size_x");
    emitter.gridSize(x, y, z);
    emitter.emissionMode(object.value("emission_mode", ParticleEmitter::EmissionMode::continuous));
    emitter.directionMode(object.value("direction_mode", ParticleEmitter::DirectionMode::fixed));
    emitter.direction() = animated(object, "direction", constantProperty(glm::dvec3(0.0)));
    emitter.spread() = animated(object, "spread", constantProperty(0.0));
}

void readEmitters(const Json& array, LegacySceneBuilder& scene) {
    for (const auto& object : array) {
        ParticleEmitter emitter(object.at("id").get<id_t>(), scene.rootId());
        readLegacyNodeKeys(object, emitter);
        id_t parentTypeId = object.value("parent_id", id_t());
        readEmitterKeys(object, emitter);
        // Only the fixed mode has its direction converted, and only after readEmitterKeys has
        // filled both the direction and the rotation.
        if (emitter.directionMode() == ParticleEmitter::DirectionMode::fixed) {
            applyInverseRotation(emitter.direction(), emitter.rotation());
        }
        // The emitter is moved from and must not be used after this call. The parent type's id
        // travels separately, because particle types are read later and linked at the end.
        scene.insertEmitter(std::move(emitter), parentTypeId);
    }
}

// An unknown type string is no error: "attraction_field" and every name not listed here give an
// attraction field.
std::unique_ptr<ForceField> makeForceField(const std::string& type, id_t id, id_t parentId) {
    if (type == "acceleration_field") {
        return std::make_unique<AccelerationField>(id, parentId);
    }
    if (type == "vector_field") {
        return std::make_unique<VectorField>(id, parentId);
    }
    if (type == "noise_field") {
        return std::make_unique<NoiseField>(id, parentId);
    }
    if (type == "drag_field") {
        return std::make_unique<DragField>(id, parentId);
    }
    return std::make_unique<AttractionField>(id, parentId);
}

std::vector<double> readNumberList(const Json& object, const char* key) {
    // An absent key gives a list with one zero, not an empty list.
    return object.value(key, std::vector<double>{0.0});
}

std::vector<glm::dvec3> readVectorList(const Json& object, const char* key) {
    return object.value(key, std::vector<glm::dvec3>{glm::dvec3(0.0)});
}

void readAccelerationKeys(const Json& own, AccelerationField& field) {
    field.accelerationDirection() = animated(own, "direction", constantProperty(glm::dvec3(0.0)));
    field.accelerationDirectionVariance() = animated(own, "direction_variance", constantProperty(0.0));
    field.accelerationStrengthVariance() = animated(own, "strength_variance", constantProperty(0.0));
    auto strengths = readNumberList(own, "grid_strength");
    auto directions = readVectorList(own, "grid_direction");
    auto [x, y, z] = readLegacyGridSizes(own);
    field.accelerationGrid(x, y, z, directions, strengths);
    // Uses the field's rotation, which readForceFields reads before it comes here; with the calls
    // swapped, the direction would be converted by the constructor's rotation.
    applyInverseRotation(field.accelerationDirection(), field.rotation());
}

void readVectorFieldKeys(const Json& own, VectorField& field) {
    field.vectorFieldResourceId(own.value("resource_id", std::string()));
    field.vectorFieldFilter(own.value("filter", VectorField::Filter::none));
    field.tightness() = animated(own, "tightness", constantProperty(1.0));
}

void readNoiseFieldKeys(const Json& own, NoiseField& field) {
    // The cast makes the property one of 64-bit integers; a plain 4 would deduce a
    // StaticProperty<int>.
    field.noiseOctaves() = staticValue(own, "octaves", std::int64_t(4));
    field.noiseFrequency() = animated(own, "frequency", constantProperty(1.0));
    field.noisePersistence() = animated(own, "persistence", constantProperty(0.5));
    field.noiseLacunarity() = animated(own, "lacunarity", constantProperty(2.0));
    field.noiseAnimated(own.value("animated", false));
    field.noiseAnimationTimeScale() = staticValue(own, "animation_time_scale", 1.0);
    field.noiseAnimationTimeBase() = staticValue(own, "animation_time_base", 0.0);
}

void readDragFieldKeys(const Json& own, DragField& field) {
    field.velocityInfluence() = staticValue(own, "velocity_influence", 1.0);
    field.sizeInfluence() = staticValue(own, "size_influence", 1.0);
}

void readForceFieldKind(const Json& object, ForceField& field) {
    // The keys of a kind stand in a sub-object named after it, and at() makes that sub-object
    // mandatory: a noise field without "noise_field" raises the JSON library's error. An
    // attraction field matches no branch, as it has no keys beyond the common ones.
    if (auto* acceleration = dynamic_cast<AccelerationField*>(&field)) {
        readAccelerationKeys(object.at("acceleration_field"), *acceleration);
    } else if (auto* vector = dynamic_cast<VectorField*>(&field)) {
        readVectorFieldKeys(object.at("vector_field"), *vector);
    } else if (auto* noise = dynamic_cast<NoiseField*>(&field)) {
        readNoiseFieldKeys(object.at("noise_field"), *noise);
    } else if (auto* drag = dynamic_cast<DragField*>(&field)) {
        readDragFieldKeys(object.at("drag_field"), *drag);
    }
}

bool isAccelerationField(const Json& object) {
    // The fallback must be the same as in readForceFields, so that the check covers exactly the
    // fields that makeForceField turns into acceleration fields.
    return object.value("type", std::string("attraction_field")) == "acceleration_field";
}

void readForceFields(const Json& array, LegacySceneBuilder& scene) {
    // All grids are checked before the first field is built. The accessor names the sub-object
    // that holds the grid keys, and its explicit reference type avoids copying that object, grid
    // lists included.
    checkLegacyAccelerationGrids(array, isAccelerationField,
                                 [](const Json& object) -> const Json& { return object.at("acceleration_field"); });
    for (const auto& object : array) {
        auto type = object.value("type", std::string("attraction_field"));
        auto field = makeForceField(type, object.at("id").get<id_t>(), scene.rootId());
        readLegacyNodeKeys(object, *field);
        field->position() = animated(object, "position", startProperty(glm::dvec3(0.0)));
        field->exclusionSet() = readIdSet(object, "exclusion_list");
        field->scale() = animated(object, "size", constantProperty(glm::dvec3(1.0)));
        field->rotation() = animated(object, "orientation", constantProperty(glm::dvec3(0.0)));
        field->strength() = animated(object, "strength", constantProperty(1.0));
        // Gets the field without its JSON, so the common values must be in place. It also runs
        // before the keys of the kind, whose direction conversion reads the rotation.
        applyLegacyInfiniteFieldRule(*field);
        readForceFieldKind(object, *field);
        scene.insertNode(*field);
    }
}

// The plane's extent and tilt were single numbers; the model keeps them in the node's scale
// and rotation, which the width's and orientation's graphs now drive.
template <typename Convert>
void replaceWithStatic(AnimatedProperty<glm::dvec3>& property, const StaticProperty<double>& value, Convert convert) {
    // The base value becomes a curve with a single keyframe in the middle, at 0.5, and replaces
    // the property's old keyframes. Only this value goes through the conversion; the compute graph
    // is taken over unchanged.
    Curve<glm::dvec3> keyframes(CurveInterpolation::linear);
    keyframes.addPoint(0.5, convert(value.baseValue()));
    property.keyframes(keyframes);
    property.computeGraph(value.computeGraph());
}

void readPlaneKeys(const Json& object, PlaneCollider& collider) {
    auto width = staticValue(object, "width", 1.0);
    auto orientation = staticValue(object, "orientation", 0.0);
    // The width goes to x while y and z stay 1: a width of 3 gives the scale (3, 1, 1). The
    // orientation likewise becomes the first rotation component, so 20 gives (20, 0, 0).
    replaceWithStatic(collider.scale(), width, [](double w) { return glm::dvec3(w, 1.0, 1.0); });
    replaceWithStatic(collider.rotation(), orientation, [](double angle) { return glm::dvec3(angle, 0.0, 0.0); });
}

void readColliders(const Json& array, bool is3d, LegacySceneBuilder& scene) {
    for (const auto& object : array) {
        std::unique_ptr<Collider> collider;
        id_t id = object.at("id").get<id_t>();
        // The class follows from the effect's 3D switch and not from a key of the collider, so one
        // file has either planes or lines, never both.
        if (is3d) {
            collider = std::make_unique<PlaneCollider>(id, scene.rootId());
        } else {
            collider = std::make_unique<LineCollider>(id, scene.rootId());
        }
        readLegacyNodeKeys(object, *collider);
        collider->exclusionSet() = readIdSet(object, "exclusion_list");
        // Each class reads its own keys: "points" matters for lines only, "width" and
        // "orientation" for planes only. Such keys on the other class are ignored.
        if (auto* line = dynamic_cast<LineCollider*>(collider.get())) {
            line->points() = object.value("points", std::vector<glm::dvec3>());
        }
        collider->killOnContact() = staticValue(object, "kill_on_contact", false);
        collider->bounce() = animated(object, "bounce", constantProperty(0.5));
        collider->friction() = animated(object, "friction", constantProperty(0.5));
        if (auto* plane = dynamic_cast<PlaneCollider*>(collider.get())) {
            readPlaneKeys(object, *plane);
        }
        scene.insertNode(*collider);
    }
}

std::unique_ptr<LightSource> makeLightSource(LightSourceType type, id_t id, id_t parentId) {
    switch (type) {
    case LightSourceType::point:
        return std::make_unique<PointLightSource>(id, parentId);
    case LightSourceType::spot:
        return std::make_unique<SpotLightSource>(id, parentId);
    // A value without a case of its own ends here too, so the result is never null.
    case LightSourceType::directional:
    default:
        return std::make_unique<DirectionalLightSource>(id, parentId);
    }
}

// The range was one number per keyframe; the model keeps it in the x of the scale.
void convertLightRange(const AnimatedProperty<double>& range, AnimatedProperty<glm::dvec3>& scale) {
    // Starts from the curve the scale already has and replaces its points, one for each keyframe
    // of the range.
    Curve<glm::dvec3> keyframes = scale.keyframes();
    std::vector<Curve<glm::dvec3>::Point> points;
    points.reserve(range.keyframes().points().size());
    for (const auto& point : range.keyframes().points()) {
        // Positions are limited to 0 to 1 and the value goes to x: a keyframe at 1.2 with the
        // range 7 becomes one at 1.0 with the scale (7, 1, 1), and one at -0.25 moves to 0.0.
        points.push_back({std::clamp(point.position, 0.0, 1.0), glm::dvec3(point.value, 1.0, 1.0)});
    }
    keyframes.points(points);
    scale.keyframes(keyframes);
}

void readLightSources(const Json& array, LegacySceneBuilder& scene) {
    for (const auto& object : array) {
        auto type = object.value("type", LightSourceType::directional);
        auto light = makeLightSource(type, object.at("id").get<id_t>(), scene.rootId());
        readLegacyNodeKeys(object, *light);
        light->position() = animated(object, "position", startProperty(glm::dvec3(0.0)));
        // The file's "direction" is stored as the light's rotation as it is, without the inverse
        // rotation that emitters and acceleration fields get.
        light->rotation() = animated(object, "direction", constantProperty(glm::dvec3(0.0)));
        light->attenuation() = animated(object, "attenuation", constantProperty(1.0));
        light->color() = animated(object, "color", constantProperty(glm::dvec4(1.0)));
        light->intensity() = animated(object, "intensity", constantProperty(1.0));
        convertLightRange(animated(object, "range", constantProperty(1.0)), light->scale());
        // The two angle keys are read for spot lights only; on other lights they are ignored.
        if (auto* spot = dynamic_cast<SpotLightSource*>(light.get())) {
            spot->spotAngle() = animated(object, "spot_angle", constantProperty(45.0));
            spot->spotAngleAttenuation() = animated(object, "spot_angle_attenuation", constantProperty(1.0));
        }
        scene.insertNode(*light);
    }
}

void readParticleMotion(const Json& object, ParticleType& type) {
    type.motionPath() = animated(object, "position", startProperty(glm::dvec3(0.0)));
    // The fallback is 0, so a type without "num_particles" has a count of zero, whereas a missing
    // lifespan counts as 1.
    type.count() = animated(object, "num_particles", constantProperty(0.0));
    type.lifespan() = animated(object, "lifespan", constantProperty(1.0));
    type.lifespanVariance() = staticValue(object, "lifespan_variance", 0.0);
    type.positionRelative(object.value("position_relative", false));
    type.motionPathForce() = staticValue(object, "motion_path_force", 0.0);
    type.initialVelocity() = animated(object, "initial_velocity", constantProperty(1.0));
    type.inheritedVelocity() = animated(object, "inherited_velocity", constantProperty(0.0));
    type.velocityVariance() = staticValue(object, "velocity_variance", 0.0);
    type.acceleration() = animated(object, "acceleration", constantProperty(0.0));
    type.radialAcceleration() = animated(object, "radial_acceleration", constantProperty(0.0));
}

void readParticleRotation(const Json& object, ParticleType& type) {
    type.rotationMode(object.value("rotation_mode", RotationMode::angle));
    type.alignmentMode(object.value("alignment_mode", AlignmentMode::camera));
    type.initialRotation() = animated(object, "initial_rotation", constantProperty(glm::dvec3(0.0)));
    type.rotation() = animated(object, "rotation", constantProperty(glm::dvec3(0.0)));
    type.rotationBySpeed() = animated(object, "rotation_by_speed", constantProperty(glm::dvec3(0.0)));
    type.rotationVariance() = staticValue(object, "rotation_variance", glm::dvec3(0.0));
    type.angularVelocityVariance() = staticValue(object, "angular_velocity_variance", glm::dvec3(0.0));
    type.pivot() = staticValue(object, "pivot", glm::dvec3(0.0));
}

void readParticlePhysics(const Json& object, ParticleType& type) {
    type.physicalSize() = animated(object, "physical_size", constantProperty(1.0));
    type.weight() = animated(object, "weight", constantProperty(1.0));
    type.bounce() = animated(object, "bounce", constantProperty(1.0));
    type.friction() = animated(object, "friction", constantProperty(1.0));
    type.visible(object.value("visible", true));
    // With 0 and the largest 32-bit signed integer as limits, the value survives the cast to
    // unsigned unchanged.
    type.layer(static_cast<std::uint32_t>(readLegacyInteger(object, "layer", 0, 0, std::numeric_limits<std::int32_t>::max())));
}

void readParticleLooks(const Json& object, ParticleType& type) {
    type.initialSize() = animated(object, "initial_size", constantProperty(0.1));
    type.size() = animated(object, "size", constantProperty(glm::dvec3(1.0)));
    type.sizeVariance() = staticValue(object, "size_variance", 0.0);
    type.stretch() = animated(object, "stretch", constantProperty(glm::dvec3(0.0)));
    type.color() = animated(object, "color", constantProperty(glm::dvec4(1.0)));
    type.colorVariance() = staticValue(object, "color_variance", glm::dvec4(0.0));
    type.initialOpacity() = animated(object, "initial_opacity", constantProperty(1.0));
    type.opacity() = animated(object, "opacity", constantProperty(1.0));
    type.opacityVariance() = staticValue(object, "opacity_variance", 0.0);
}

void readParticleRendering(const Json& object, ParticleType& type) {
    // Refers to a material among the effect's resources, so no material has to be created here.
    // The three settings blocks are read whatever the renderer is, which keeps the settings of the
    // renderers not in use.
    type.materialInstance() = object.value("material_instance", MaterialInstance());
    type.renderer(object.value("renderer", ParticleRendererType::sprite));
    type.spriteRendererSettings() = object.value("sprite_renderer_settings", ParticleSpriteRendererSettings());
    type.trailRendererSettings() = object.value("trail_renderer_settings", ParticleTrailRendererSettings());
    type.meshRendererSettings() = object.value("mesh_renderer_settings", ParticleMeshRendererSettings());
}

void readParticleTypes(const Json& array, LegacySceneBuilder& scene) {
    for (const auto& object : array) {
        ParticleType type(object.at("id").get<id_t>());
        ParticleEmitter* emitter = scene.emitterFor(object.value("parent_id", id_t()));
        // A type whose emitter the builder does not know is left out without an error, and none of
        // its further keys are read. The "id" was already needed to construct it.
        if (emitter == nullptr) {
            continue;
        }
        type.name(object.value("name", std::string()));
        readParticleMotion(object, type);
        readParticleRotation(object, type);
        readParticlePhysics(object, type);
        readParticleLooks(object, type);
        readParticleRendering(object, type);
        scene.insertParticleType(type, *emitter);
    }
}

void readEffect(const Json& object, Effect& effect) {
    // Wraps the inputs in an object of their own and converts that to a temporary Effect, so the
    // effect's own JSON conversion does the work without meeting the other keys of this layout.
    // The temporary lives to the end of the statement, long enough for the assignment. "inputs" is
    // mandatory, even when there are none.
    effect.inputs() = Json::object({{"inputs", object.at("inputs")}}).get<Effect>().inputs();
    effect.resources() = object.at("resources").get<ResourceCollection>();
    // Must precede readColliders, which is given the effect's 3D state further down. A file
    // without the key counts as 2D.
    effect.enable3d(object.value("3d", false));

    LegacySceneBuilder scene(effect);
    const auto& emitters = legacyArray(object, "particle_emitters");
    const auto& types = legacyArray(object, "particle_types");
    const auto& forceFields = legacyArray(object, "force_fields");
    const auto& colliders = legacyArray(object, "colliders");
    const auto& lights = legacyArray(object, "light_sources");
    // Checked before any node is built. The five kinds that become scene nodes count together: 4
    // emitters, 3 force fields, 2 colliders and 1 light are checked as 10. Particle types are
    // counted on their own.
    checkLegacyNodeCount(emitters.size() + forceFields.size() + colliders.size() + lights.size());
    checkLegacyParticleTypeCount(types.size());

    // The emitters go first because readParticleTypes asks the builder for them and would drop
    // each type whose emitter is not there yet.
    readEmitters(emitters, scene);
    readForceFields(forceFields, scene);
    readColliders(colliders, effect.is3d(), scene);
    readLightSources(lights, scene);
    readParticleTypes(types, scene);
    // Comes last, since the type ids handed over with the emitters can be matched only when all
    // types have been inserted.
    scene.linkSecondaryParticleTypes();
}

}
}

emberlume::EffectAsset readEffectAsset1p7(const nlohmann::ordered_json& document) {
    using namespace format1p7;
    // Checked before anything is read, so a document of another version fails with the version
    // message and not with an error about some member.
    checkAssetFileVersion(document, layoutVersion, "Unsupported effect asset version ");
    EffectAsset asset;
    // The four settings blocks are optional and fall back to default-constructed values; "effect"
    // below is required. The asset is local, so an exception part way leaves the caller without a
    // half-filled one.
    asset.imageEffectSettings() = document.value("image_effects", ImageEffectSettings());
    asset.cameraSettings() = document.value("camera", CameraSettings());
    asset.renderSettings() = document.value("render", RenderSettings());
    asset.previewSettings() = document.value("preview", RenderSettings());
    readEffect(document.at("effect"), asset.effect());
    return asset;
}

// Parses and reads as 1.7 only. No other layout is tried, and errors of the parser or the reader
// go straight to the caller.
emberlume::EffectAsset loadEffectAsset1p7(const std::string& text) {
    return readEffectAsset1p7(emberlume::parseAssetText(text.data(), text.size()));
}

}
