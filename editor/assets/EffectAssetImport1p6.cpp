/*
 * Builds an asset of the current model from a parsed document of the 1.6 layout.
 * readEffectAsset1p6 takes the resources, checks the project's version, fills the settings and
 * hands the effect to readEffect, which sends the nodes of every array through one shared
 * LegacySceneBuilder. Emitters must be in the builder before the particle types, which look up
 * their emitter there, and secondary types are linked once both are in. Converted shader graphs
 * are added to the effect's resources along the way, so that collection has to be in place before
 * the effect is read.
 */
#include "editor/assets/EffectAssetImport1p6.h"

#include <memory>
#include <limits>
#include <vector>

#include <nlohmann/json.hpp>

#include "editor/assets/LegacyEffectCurves.h"
#include "editor/assets/LegacyEffectReading.h"
#include "editor/assets/LegacySceneBuilder.h"
#include "engine/asset/AssetFileVersion.h"
#include "engine/asset/AssetText.h"
#include "engine/effect/AccelerationField.h"
#include "engine/effect/AttractionField.h"
#include "engine/effect/IdSetJson.h"
#include "engine/effect/LineCollider.h"

namespace lumeditor::assets {

// The reader of the 1.7 layout has functions of the same names for its own layout.
namespace format1p6 {
namespace {

using namespace emberlume;
using emberlume::id_t;
using Json = nlohmann::ordered_json;

// Compared with the "version" inside "project", not with one at the root of the document.
constexpr std::uint32_t layoutVersion = 7;

template <typename T>
void readValue(const Json& object, const char* key, const T& fallback, StaticProperty<T>& property) {
    // Only the base value is set, since the file holds a bare number or vector. An absent key
    // gives the fallback; a key that holds null where a number is expected raises the JSON
    // library's type error instead. T is deduced from the fallback and from the property, so the
    // two must agree: a fallback of 0 for a StaticProperty<double> does not compile, 0.0 does.
    property.baseValue(object.value(key, fallback));
}

void readCameraSettings(const Json& project, CameraSettings& camera) {
    // Every camera member is assigned, so a file without these keys gets the values given here and
    // not the defaults of CameraSettings.
    camera.position = project.value("camera_position", glm::dvec3(0.0, 0.0, 1.0));
    camera.zoom = project.value("camera_zoom", 1.0);
    camera.fieldOfView = project.value("camera_fov", 60.0);
    camera.pitch = project.value("camera_pitch", 0.0);
    camera.yaw = project.value("camera_yaw", 0.0);
    camera.roll = project.value("camera_roll", 0.0);
}

// Both settings took the one background colour of the project.
void readSettings(const Json& project, EffectAsset& asset) {
    asset.imageEffectSettings() = project.value("postprocessing_pipeline", ImageEffectSettings());
    readCameraSettings(project, asset.cameraSettings());
    auto& render = asset.renderSettings();
    render = project.value("render_settings", RenderSettings());
    // The fallback is the colour just read with the settings, so this line must follow the
    // assignment of the whole struct. The project's "background_color" wins when present;
    // otherwise the settings keep their own.
    render.backgroundColor = project.value("background_color", render.backgroundColor);
    auto& preview = asset.previewSettings();
    preview = project.value("preview_settings", RenderSettings());
    preview.backgroundColor = project.value("background_color", preview.backgroundColor);
    // Runs last because it works on the settings alone, with no access to the JSON, and so has to
    // find them filled, background colour included.
    convertLegacyRenderSettings(render);
    convertLegacyRenderSettings(preview);
}

void readEmitters(const Json& array, LegacySceneBuilder& scene) {
    for (const auto& object : array) {
        ParticleEmitter emitter(object.at("id").get<id_t>(), scene.rootId());
        readLegacyNodeKeys(object, emitter);
        // An emitter's parent is a particle type, and none has been read yet. The id is therefore
        // only handed to the builder, and linkSecondaryParticleTypes makes use of the links after
        // the types are in.
        id_t parentTypeId = object.value("parent_id", id_t());
        fromJsonCurve(emitter.position(), object, "position");
        emitter.shape(object.value("shape", ParticleEmitter::Shape::point));
        emitter.path() = object.value("path", Curve<glm::dvec3>());
        fromJsonCurve(emitter.scale(), object, "size");
        fromJsonCurve(emitter.rotation(), object, "orientation");
        emitter.distribution(object.value("distribution", ParticleEmitter::Distribution::uniform));
        emitter.emissionMode(object.value("emission_mode", ParticleEmitter::EmissionMode::continuous));
        emitter.directionMode(object.value("direction_mode", ParticleEmitter::DirectionMode::fixed));
        fromJsonCurve(emitter.direction(), object, "direction");
        fromJsonCurve(emitter.spread(), object, "spread");
        // Needs the direction and the rotation, so both curves must have been read before. The
        // other direction modes keep the direction as it stands in the file.
        if (emitter.directionMode() == ParticleEmitter::DirectionMode::fixed) {
            applyInverseRotation(emitter.direction(), emitter.rotation());
        }
        scene.insertEmitter(std::move(emitter), parentTypeId);
    }
}

void readAccelerationKeys(const Json& object, AccelerationField& field) {
    fromJsonCurve(field.accelerationDirection(), object, "direction");
    // The file has one plain number for each variance, while the model's property is animated, so
    // the number is wrapped as a constant: 0.25 becomes a property that is constantly 0.25.
    field.accelerationDirectionVariance() = constantProperty(object.value("direction_variance", 0.0));
    field.accelerationStrengthVariance() = constantProperty(object.value("strength_variance", 0.0));
    auto [x, y, z] = readLegacyGridSizes(object);
    // Without the grid keys each list has one zero element and is not empty.
    auto directions = object.value("grid_direction", std::vector<glm::dvec3>{glm::dvec3(0.0)});
    auto strengths = object.value("grid_strength", std::vector<double>{0.0});
    field.accelerationGrid(x, y, z, directions, strengths);
    // The rotation is not read here: readForceFields must have filled it before it calls this
    // method.
    applyInverseRotation(field.accelerationDirection(), field.rotation());
}

// The fallback "point" has to match the one in readForceFields, or the grid check and the reading
// would disagree about a field without a "type".
bool isAccelerationField(const Json& object) { return object.value("type", std::string("point")) == "area"; }

void readForceFields(const Json& array, LegacySceneBuilder& scene) {
    // The grids of the whole array are checked before the first field is built. In this layout the
    // grid keys stand in the field's own object, so the accessor returns its argument; the
    // explicit reference type keeps the lambda from returning a copy.
    checkLegacyAccelerationGrids(array, isAccelerationField, [](const Json& object) -> const Json& { return object; });
    for (const auto& object : array) {
        auto type = object.value("type", std::string("point"));
        id_t id = object.at("id").get<id_t>();
        std::unique_ptr<ForceField> field;
        if (type == "area") {
            // Only "area" makes an acceleration field. "point", an absent type and any other
            // string all end up as an attraction field.
            field = std::make_unique<AccelerationField>(id, scene.rootId());
        } else {
            field = std::make_unique<AttractionField>(id, scene.rootId());
        }
        readLegacyNodeKeys(object, *field);
        field->exclusionSet() = readIdSet(object, "exclusion_list");
        fromJsonCurve(field->position(), object, "position");
        fromJsonCurve(field->scale(), object, "size");
        fromJsonCurve(field->rotation(), object, "orientation");
        fromJsonCurve(field->strength(), object, "strength");
        // Sees only the field and not the JSON, so it comes after the node's position, scale,
        // rotation and strength have been read.
        applyLegacyInfiniteFieldRule(*field);
        if (auto* acceleration = dynamic_cast<AccelerationField*>(field.get())) {
            readAccelerationKeys(object, *acceleration);
        }
        scene.insertNode(*field);
    }
}

void readColliders(const Json& array, LegacySceneBuilder& scene) {
    for (const auto& object : array) {
        LineCollider collider(object.at("id").get<id_t>(), scene.rootId());
        readLegacyNodeKeys(object, collider);
        collider.exclusionSet() = readIdSet(object, "exclusion_list");
        // Without "points" the collider gets an empty list, replacing whatever the constructor put
        // there.
        collider.points() = object.value("points", std::vector<glm::dvec3>());
        fromJsonCurve(collider.position(), object, "position");
        fromJsonCurve(collider.bounce(), object, "bounce");
        fromJsonCurve(collider.friction(), object, "friction");
        scene.insertNode(collider);
    }
}

// Image ids of 1.6 carried the source file after an at sign; the resources are keyed by the
// part before it.
void stripImageIdSuffixes(ShaderGraph& graph) {
    struct Change {
        id_t node;
        std::uint32_t index;
        std::string resourceId;
    };
    // The changes are collected first and applied after the walk, so that the graph is not
    // modified while its nodes are being iterated.
    std::vector<Change> changes;
    for (const auto& [nodeId, node] : graph.nodes()) {
        const auto& parameters = node.parameters();
        for (std::uint32_t index = 0; index < parameters.size(); ++index) {
            const auto& parameter = parameters[index];
            if (parameter.type() != VariantParameter::Value::type_resource_image) {
                continue;
            }
            std::string resourceId = parameter.valueResourceId();
            // The first at sign decides: "smoke@textures/smoke.png" becomes "smoke" and "a@b@c"
            // becomes "a". An id without an at sign is left alone and adds no change.
            auto at = resourceId.find('@');
            if (!resourceId.empty() && at != std::string::npos) {
                changes.push_back({nodeId, index, resourceId.substr(0, at)});
            }
        }
    }
    for (const auto& change : changes) {
        graph.nodeParameter(change.node, change.index, VariantParameter::Value::ImageResourceValue(change.resourceId));
    }
}

// A particle type of 1.6 carried its own shader graph; it becomes the material resource
// "<type name>-Material", shared by types of the same name (the later graph wins).
void convertMaterial(const Json& object, ParticleType& type, ResourceCollection& resources) {
    auto graph = object.at("shader").get<ShaderGraph>();
    stripImageIdSuffixes(graph);
    // Relies on the type's name being set already. A type called "Sparks" gets "Sparks-Material",
    // and an unnamed one gets "-Material", which all unnamed types then share.
    std::string materialId = type.name() + "-Material";
    MaterialResource material(materialId, object.value("blend_mode", BlendMode::normal), LightingMode::unlit, graph);
    // The subscript adds the material or replaces the one under this id, including one that came
    // from the file's own "resources".
    resources.materials()[materialId] = material;
    type.materialInstance() = MaterialInstance(materialId, material);
}

void readTrailSettings(const Json& object, ParticleTrailRendererSettings& settings) {
    settings.textureUVFactor = object.value("texture_uv_factor", 1.0);
    // The limits 0 to 3 are checked on the integer before the cast, because the cast itself would
    // accept any number.
    settings.textureRotation = static_cast<ParticleTrailRendererSettings::TextureRotation>(
        readLegacyInteger(object, "texture_rotation", 0, 0, 3));
    auto segments = readLegacyInteger(object, "num_trail_segments", 0, 0,
                                      ParticleTrailRendererSettings::maxSmoothingSegments);
    // Zero, also the value of an absent key, leaves the smoothing settings at their defaults. Any
    // other count switches to spline smoothing: 4 gives the spline method with 4 segments.
    if (segments != 0) {
        settings.smoothingMethod = ParticleTrailRendererSettings::SmoothingMethod::spline;
        settings.smoothingSegments = static_cast<std::uint32_t>(segments);
    }
}

void readParticleMotion(const Json& object, ParticleType& type) {
    fromJsonCurve(type.motionPath(), object, "position");
    fromJsonCurve(type.count(), object, "num_particles");
    fromJsonCurve(type.lifespan(), object, "lifespan");
    readValue(object, "lifespan_variance", 0.0, type.lifespanVariance());
    type.positionRelative(object.value("position_relative", false));
    readValue(object, "motion_path_force", 0.0, type.motionPathForce());
    fromJsonCurve(type.initialVelocity(), object, "initial_velocity");
    readValue(object, "velocity_variance", 0.0, type.velocityVariance());
    fromJsonCurve(type.acceleration(), object, "acceleration");
    fromJsonCurve(type.radialAcceleration(), object, "radial_acceleration");
}

void readParticleRotation(const Json& object, ParticleType& type) {
    type.rotationMode(object.value("rotation_mode", RotationMode::angle));
    type.alignmentMode(object.value("alignment_mode", AlignmentMode::camera));
    fromJsonCurve(type.initialRotation(), object, "initial_rotation");
    fromJsonCurve(type.rotation(), object, "rotation");
    readValue(object, "rotation_variance", glm::dvec3(0.0), type.rotationVariance());
    readValue(object, "angular_velocity_variance", glm::dvec3(0.0), type.angularVelocityVariance());
    readValue(object, "pivot", glm::dvec3(0.0), type.pivot());
}

void readParticlePhysics(const Json& object, ParticleType& type) {
    fromJsonCurve(type.weight(), object, "weight");
    fromJsonCurve(type.bounce(), object, "bounce");
    fromJsonCurve(type.friction(), object, "friction");
    type.visible(object.value("visible", true));
    // The upper limit is the largest 32-bit signed integer and the lower one is 0, so the cast to
    // unsigned cannot change the value.
    type.layer(static_cast<std::uint32_t>(
        readLegacyInteger(object, "layer", 0, 0, std::numeric_limits<std::int32_t>::max())));
}

void readParticleLooks(const Json& object, ParticleType& type) {
    fromJsonCurve(type.initialSize(), object, "initial_size");
    fromJsonCurve(type.size(), object, "size");
    readValue(object, "size_variance", 0.0, type.sizeVariance());
    fromJsonCurve(type.color(), object, "color");
    readValue(object, "color_variance", glm::dvec4(0.0), type.colorVariance());
    fromJsonCurve(type.initialOpacity(), object, "initial_opacity");
    fromJsonCurve(type.opacity(), object, "opacity");
    readValue(object, "opacity_variance", 0.0, type.opacityVariance());
}

void readParticleRendering(const Json& object, ParticleType& type) {
    type.renderer(object.value("renderer", ParticleRendererType::sprite));
    auto sprite = object.find("sprite_renderer_settings");
    // Each settings block is optional. When it is missing, the type keeps the defaults it was
    // constructed with; when it is there, its absent keys get the fallbacks given here.
    if (sprite != object.end()) {
        type.spriteRendererSettings().sortCriterion = sprite->value("sort_criterion", ParticleSortCriterion::none);
    }
    auto trail = object.find("trail_renderer_settings");
    if (trail != object.end()) {
        readTrailSettings(*trail, type.trailRendererSettings());
    }
}

void readParticleTypes(const Json& array, LegacySceneBuilder& scene, ResourceCollection& resources) {
    for (const auto& object : array) {
        ParticleType type(object.at("id").get<id_t>());
        ParticleEmitter* emitter = scene.emitterFor(object.value("parent_id", id_t()));
        // A type whose emitter the builder does not know is dropped without an error. As this
        // comes before convertMaterial, its shader graph adds no material resource either. Its
        // "id" is still required, since the type is constructed first.
        if (emitter == nullptr) {
            continue;
        }
        // Must come before convertMaterial, which builds the material's id from the name.
        type.name(object.value("name", std::string()));
        readParticleMotion(object, type);
        readParticleRotation(object, type);
        readParticlePhysics(object, type);
        if (object.contains("shader")) {
            convertMaterial(object, type, resources);
        }
        readParticleLooks(object, type);
        readParticleRendering(object, type);
        scene.insertParticleType(type, *emitter);
    }
}

void readEffect(const Json& object, Effect& effect) {
    // An absent "3d" keeps the effect's present setting.
    effect.enable3d(object.value("3d", effect.is3d()));
    LegacySceneBuilder scene(effect);
    const auto& emitters = legacyArray(object, "particle_emitters");
    const auto& types = legacyArray(object, "particle_types");
    const auto& forceFields = legacyArray(object, "force_fields");
    const auto& colliders = legacyArray(object, "colliders");
    // The counts are checked before any node is created, so a file that exceeds them fails early.
    // Emitters, force fields and colliders share one total: 10, 5 and 2 are checked as 17.
    // Particle types have a check of their own.
    checkLegacyNodeCount(emitters.size() + forceFields.size() + colliders.size());
    checkLegacyParticleTypeCount(types.size());

    readEmitters(emitters, scene);
    readForceFields(forceFields, scene);
    readColliders(colliders, scene);
    readParticleTypes(types, scene, effect.resources());
    // Has to wait until the particle types are in, because the parent ids given to insertEmitter
    // refer to them.
    scene.linkSecondaryParticleTypes();
}

}
}

emberlume::EffectAsset readEffectAsset1p6(const nlohmann::ordered_json& document) {
    using namespace format1p6;
    EffectAsset asset;
    // Comes before readEffect, which adds the converted materials to this same collection;
    // assigning it later would throw them away. "resources" stands at the root, next to "project",
    // and a document without it fails here, before its version is looked at.
    asset.effect().resources() = document.at("resources").get<ResourceCollection>();
    const auto& project = document.at("project");
    checkAssetFileVersion(project, layoutVersion, "Unsupported project version ");
    readSettings(project, asset);
    readEffect(project.at("effect"), asset.effect());
    return asset;
}

// Parses and reads in one step, without a fallback to another layout: a text that is not JSON
// raises the parser's error.
emberlume::EffectAsset loadEffectAsset1p6(const std::string& text) {
    return readEffectAsset1p6(emberlume::parseAssetText(text.data(), text.size()));
}

}
