/*
 * Converts a particle type to and from JSON, feeds compute graph inputs to its properties and
 * tells whether it refers to a resource. Reading builds a separate type from the required id,
 * fills it in two passes that together follow the writer's key order, and moves it into the target
 * at the end. Members exposed by mutable reference go through one template, while those with a
 * setter are read one by one. A new property has to be added to the writer, the reader and
 * applyInputs alike.
 */
#include "engine/effect/ParticleType.h"

#include <limits>

#include <nlohmann/json.hpp>

#include "engine/effect/ResourcePayload.h"

namespace emberlume {

// The names as the JSON library's enumeration table maps them, for JSON values of any kind;
// the functions below give them to the effect file's JSON type.
namespace enumerationnames {

// The first pair of each table is what unmatched input reads as, and it need not be the member's
// default. For AlignmentMode the two differ: "Camera" with a capital matches nothing and gives
// none, while a missing key leaves the default, camera.
NLOHMANN_JSON_SERIALIZE_ENUM(RotationMode, {
                                               {RotationMode::angle, "angle"},
                                               {RotationMode::velocity, "velocity"},
                                           })

NLOHMANN_JSON_SERIALIZE_ENUM(AlignmentMode, {
                                                {AlignmentMode::none, "none"},
                                                {AlignmentMode::camera, "camera"},
                                                {AlignmentMode::motion, "motion"},
                                                {AlignmentMode::emission, "emission"},
                                                {AlignmentMode::emitter, "emitter"},
                                            })

NLOHMANN_JSON_SERIALIZE_ENUM(ParticleRendererType, {
                                                       {ParticleRendererType::sprite, "sprite"},
                                                       {ParticleRendererType::trail, "trail"},
                                                       {ParticleRendererType::mesh, "mesh"},
                                                   })

}

// The JSON library finds these overloads through the enumeration's namespace; without them it
// would store enumerators as plain integers. They call the generated templates by qualified name
// so as not to call themselves.
void to_json(nlohmann::ordered_json& j, const RotationMode& value) { enumerationnames::to_json(j, value); }
void from_json(const nlohmann::ordered_json& j, RotationMode& value) { enumerationnames::from_json(j, value); }
void to_json(nlohmann::ordered_json& j, const AlignmentMode& value) { enumerationnames::to_json(j, value); }
void from_json(const nlohmann::ordered_json& j, AlignmentMode& value) { enumerationnames::from_json(j, value); }
void to_json(nlohmann::ordered_json& j, const ParticleRendererType& value) { enumerationnames::to_json(j, value); }
void from_json(const nlohmann::ordered_json& j, ParticleRendererType& value) { enumerationnames::from_json(j, value); }

namespace {

using Json = nlohmann::ordered_json;

// A present key replaces the member with a value read on its own, never merged with what
// the member held; a missing key leaves the member alone.
template <typename T>
void readMember(const Json& j, const char* key, T& member) {
    auto found = j.find(key);
    if (found != j.end()) {
        // T is deduced from the reference that the accessor returns, so the member's type selects
        // the reader. get() finishes before the assignment, so a value that fails to parse leaves
        // the member as it was.
        member = found->get<T>();
    }
}

// The library would wrap a negative layer and convert a huge floating-point one with
// undefined behaviour; a layer must be an unsigned 32-bit number.
void readLayer(const Json& j, ParticleType& type) {
    auto found = j.find("layer");
    if (found != j.end()) {
        // The bound is the largest std::uint32_t, so the cast is lossless: 4294967295 is accepted
        // and 4294967296 is not.
        type.layer(static_cast<std::uint32_t>(
            readBoundedUnsigned(*found, std::numeric_limits<std::uint32_t>::max(), "Particle type layer")));
    }
}

// Reads the keys between "id" and "pivot". These members have a setter and no mutable reference,
// so readMember cannot serve them. A missing key skips the setter and the default stays.
void readPlainMembers(const Json& j, ParticleType& type) {
    if (auto found = j.find("parent_id"); found != j.end()) {
        type.parent(found->get<id_t>());
    }
    if (auto found = j.find("name"); found != j.end()) {
        type.name(found->get<std::string>());
    }
    // get<bool>() takes only true or false; a 0 or 1 in the file throws.
    if (auto found = j.find("position_relative"); found != j.end()) {
        type.positionRelative(found->get<bool>());
    }
    if (auto found = j.find("rotation_mode"); found != j.end()) {
        type.rotationMode(found->get<RotationMode>());
    }
    if (auto found = j.find("alignment_mode"); found != j.end()) {
        type.alignmentMode(found->get<AlignmentMode>());
    }
}

// Every key from "pivot" on, in member order, so that an error names the first bad key.
void readRemainingMembers(const Json& j, ParticleType& type) {
    readMember(j, "pivot", type.pivot());
    readMember(j, "motion_path_force", type.motionPathForce());
    // This key, "layer" and "renderer" need setters too, but are read here among the readMember
    // calls to keep the key order.
    if (auto found = j.find("visible"); found != j.end()) {
        type.visible(found->get<bool>());
    }
    readLayer(j, type);
    readMember(j, "material_instance", type.materialInstance());
    if (auto found = j.find("renderer"); found != j.end()) {
        type.renderer(found->get<ParticleRendererType>());
    }
    // The three records are read whatever "renderer" says. Each starts from its own defaults, so a
    // "trail_renderer_settings" object holding only "smoothing_segments": 20 still gets a texture
    // factor of 1.0.
    readMember(j, "sprite_renderer_settings", type.spriteRendererSettings());
    readMember(j, "trail_renderer_settings", type.trailRendererSettings());
    readMember(j, "mesh_renderer_settings", type.meshRendererSettings());
    readMember(j, "count", type.count());
    readMember(j, "lifespan", type.lifespan());
    readMember(j, "initial_size", type.initialSize());
    readMember(j, "initial_rotation", type.initialRotation());
    readMember(j, "initial_velocity", type.initialVelocity());
    readMember(j, "inherited_velocity", type.inheritedVelocity());
    readMember(j, "initial_opacity", type.initialOpacity());
    // The key differs from the accessor's name, so this literal and the writer's must stay equal,
    // or a saved path would silently read back as the default.
    readMember(j, "position", type.motionPath());
    readMember(j, "size", type.size());
    readMember(j, "stretch", type.stretch());
    readMember(j, "physical_size", type.physicalSize());
    readMember(j, "rotation", type.rotation());
    readMember(j, "rotation_by_speed", type.rotationBySpeed());
    readMember(j, "acceleration", type.acceleration());
    readMember(j, "radial_acceleration", type.radialAcceleration());
    readMember(j, "weight", type.weight());
    readMember(j, "bounce", type.bounce());
    readMember(j, "friction", type.friction());
    readMember(j, "color", type.color());
    readMember(j, "opacity", type.opacity());
    // From here on the members are StaticProperty objects. The call looks the same because
    // readMember deduces that type as well.
    readMember(j, "lifespan_variance", type.lifespanVariance());
    readMember(j, "size_variance", type.sizeVariance());
    readMember(j, "rotation_variance", type.rotationVariance());
    readMember(j, "angular_velocity_variance", type.angularVelocityVariance());
    readMember(j, "velocity_variance", type.velocityVariance());
    readMember(j, "color_variance", type.colorVariance());
    readMember(j, "opacity_variance", type.opacityVariance());
}

// The type is tested before the data is looked at, so an id counts only in a value that is an
// image resource.
bool isImageParameter(const VariantParameter::Value& value, const std::string& resourceId) {
    return value.type() == VariantParameter::Value::type_resource_image && value.data().resourceId == resourceId;
}

}

ParticleType::ParticleType() = default;

// Sets the id alone; the parent id is default-constructed and the rest comes from the header's
// member initialisers.
ParticleType::ParticleType(id_t id) : typeId(id) {}

// Static and animated properties get the same input values. A property left out of this list would
// not be refreshed from its graph here, and its place in the list decides which others are already
// refreshed if it throws.
void ParticleType::applyInputs(const ComputeGraph::InputValues& inputValues) {
    pivotProperty.input(inputValues);
    motionPathForceProperty.input(inputValues);
    countProperty.input(inputValues);
    lifespanProperty.input(inputValues);
    initialSizeProperty.input(inputValues);
    initialRotationProperty.input(inputValues);
    initialVelocityProperty.input(inputValues);
    inheritedVelocityProperty.input(inputValues);
    initialOpacityProperty.input(inputValues);
    motionPathProperty.input(inputValues);
    sizeProperty.input(inputValues);
    stretchProperty.input(inputValues);
    physicalSizeProperty.input(inputValues);
    rotationProperty.input(inputValues);
    rotationBySpeedProperty.input(inputValues);
    accelerationProperty.input(inputValues);
    radialAccelerationProperty.input(inputValues);
    weightProperty.input(inputValues);
    bounceProperty.input(inputValues);
    frictionProperty.input(inputValues);
    colorProperty.input(inputValues);
    opacityProperty.input(inputValues);
    lifespanVarianceProperty.input(inputValues);
    sizeVarianceProperty.input(inputValues);
    rotationVarianceProperty.input(inputValues);
    angularVelocityVarianceProperty.input(inputValues);
    velocityVarianceProperty.input(inputValues);
    colorVarianceProperty.input(inputValues);
    opacityVarianceProperty.input(inputValues);
}

bool ParticleType::usesResource(const std::string& resourceId) const {
    // Two direct comparisons come first, so the parameters are searched only when neither the
    // material nor the mesh matches.
    if (material.materialId() == resourceId || meshSettings.meshResourceId == resourceId) {
        return true;
    }
    // The parameter's key plays no part; the first image value with this id ends the search.
    for (const auto& entry : material.materialParameters()) {
        if (isImageParameter(entry.second, resourceId)) {
            return true;
        }
    }
    return false;
}

// The ordered JSON type keeps insertion order, so the order of these lines is the order in the
// file. Assigning a new object first drops whatever j held, and members that still have their
// defaults are written too.
void to_json(nlohmann::ordered_json& j, const ParticleType& type) {
    j = Json::object();
    j["id"] = type.id();
    j["parent_id"] = type.parentId();
    j["name"] = type.name();
    j["position_relative"] = type.positionRelative();
    j["rotation_mode"] = type.rotationMode();
    j["alignment_mode"] = type.alignmentMode();
    j["pivot"] = type.pivot();
    j["motion_path_force"] = type.motionPathForce();
    j["visible"] = type.visible();
    j["layer"] = type.layer();
    j["material_instance"] = type.materialInstance();
    j["renderer"] = type.renderer();
    j["sprite_renderer_settings"] = type.spriteRendererSettings();
    j["trail_renderer_settings"] = type.trailRendererSettings();
    j["mesh_renderer_settings"] = type.meshRendererSettings();
    j["count"] = type.count();
    j["lifespan"] = type.lifespan();
    j["initial_size"] = type.initialSize();
    j["initial_rotation"] = type.initialRotation();
    j["initial_velocity"] = type.initialVelocity();
    j["inherited_velocity"] = type.inheritedVelocity();
    j["initial_opacity"] = type.initialOpacity();
    j["position"] = type.motionPath();
    j["size"] = type.size();
    j["stretch"] = type.stretch();
    j["physical_size"] = type.physicalSize();
    j["rotation"] = type.rotation();
    j["rotation_by_speed"] = type.rotationBySpeed();
    j["acceleration"] = type.acceleration();
    j["radial_acceleration"] = type.radialAcceleration();
    j["weight"] = type.weight();
    j["bounce"] = type.bounce();
    j["friction"] = type.friction();
    j["color"] = type.color();
    j["opacity"] = type.opacity();
    j["lifespan_variance"] = type.lifespanVariance();
    j["size_variance"] = type.sizeVariance();
    j["rotation_variance"] = type.rotationVariance();
    j["angular_velocity_variance"] = type.angularVelocityVariance();
    j["velocity_variance"] = type.velocityVariance();
    j["color_variance"] = type.colorVariance();
    j["opacity_variance"] = type.opacityVariance();
}

void from_json(const nlohmann::ordered_json& j, ParticleType& type) {
    // The id setter is private, so the id goes in through the constructor. A missing "id" raises
    // the JSON library's own exception before anything else is read.
    ParticleType result(j.at("id").get<id_t>());
    readPlainMembers(j, result);
    readRemainingMembers(j, result);
    // The move replaces the whole target, its id included. If "name" is valid but "layer" is -1,
    // the name has gone into result when readLayer throws, and type keeps its old name.
    type = std::move(result);
}

}
