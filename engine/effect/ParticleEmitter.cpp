/*
 * Builds, refreshes and edits the particle emitter node and converts it to and from JSON. Writing
 * lets the Node part fill the object first and then merges the emitter's own keys over it. Reading
 * starts from a fresh emitter, lets the Node part read itself, and then takes each emitter key or
 * its default. Enumerations travel as names from tables that both directions share.
 */
#include "engine/effect/ParticleEmitter.h"

#include <algorithm>
#include <array>

#include <nlohmann/json.hpp>

#include "engine/common/CurveJson.h"
#include "engine/common/VectorJson.h"
#include "engine/common/BoundedJsonInteger.h"
#include "engine/effect/EnumerationJson.h"

namespace emberlume {

namespace {

// In these five tables the position of a name is its only link to an enumerator, so the order must
// follow the enumerator values: "ellipsoid" stands at index 5 because Shape::ellipsoid is 5.
constexpr std::array<const char*, 8> shapeNames = {"point", "line",    "ellipse", "rectangle",
                                                   "path",  "ellipsoid", "cuboid", "cylinder"};
constexpr std::array<const char*, 6> distributionNames = {"uniform",  "center",      "hole",
                                                          "boundary", "grid_random", "grid_ordered"};
constexpr std::array<const char*, 6> gridOrderNames = {"x_y_z", "x_z_y", "y_x_z", "y_z_x", "z_x_y", "z_y_x"};
constexpr std::array<const char*, 3> emissionModeNames = {"continuous", "burst_start", "burst_end"};
constexpr std::array<const char*, 5> directionModeNames = {"fixed", "outwards", "inwards", "inherit",
                                                           "inherit_inverse"};

// Equals the initial gridX, gridY and gridZ in the header. Change them together, or an emitter
// read without the grid keys differs from a newly constructed one.
constexpr std::uint32_t defaultGridSize = 5;

// Shared by the constructor and from_json, so a missing "direction" or "spread" key gives the same
// property as a new emitter.
AnimatedProperty<glm::dvec3> defaultDirection() { return AnimatedProperty<glm::dvec3>(glm::dvec3(0.0)); }
AnimatedProperty<double> defaultSpread() { return AnimatedProperty<double>(0.0); }

std::uint32_t readEmitterGridSize(const nlohmann::ordered_json& j, const char* key) {
    auto member = j.find(key);
    if (member == j.end()) {
        return defaultGridSize;
    }
    // The bounds are exactly those of std::uint32_t, so the cast loses nothing: 4294967295 is
    // still kept.
    return static_cast<std::uint32_t>(readBoundedInteger(*member, key, 0, 0xFFFFFFFF));
}

}

ParticleEmitter::ParticleEmitter() : ParticleEmitter(id_t(), id_t()) {}

ParticleEmitter::ParticleEmitter(id_t id, id_t parentId)
    : Node(id, parentId), directionProperty(defaultDirection()), spreadProperty(defaultSpread()) {}

// An override replaces the base version, so Node's has to be called explicitly. A new animated
// member needs its own line here to follow its graph.
void ParticleEmitter::applyInputs(const ComputeGraph::InputValues& inputValues) {
    Node::applyInputs(inputValues);
    directionProperty.input(inputValues);
    spreadProperty.input(inputValues);
}

// With the ids 3, 7, 3, removing 3 leaves just 7; an id that is not in the list changes nothing.
void ParticleEmitter::removeParticleType(id_t particleTypeId) { std::erase(particleTypeIds, particleTypeId); }

bool ParticleEmitter::hasParticleType(id_t particleTypeId) const {
    return std::find(particleTypeIds.begin(), particleTypeIds.end(), particleTypeId) != particleTypeIds.end();
}

void ParticleEmitter::gridSize(std::uint32_t x, std::uint32_t y, std::uint32_t z) {
    gridX = x;
    gridY = y;
    gridZ = z;
}

void to_json(nlohmann::ordered_json& j, const ParticleEmitter::Shape& shape) {
    writeEnumerationName(j, shape, shapeNames);
}
void from_json(const nlohmann::ordered_json& j, ParticleEmitter::Shape& shape) {
    shape = readEnumerationName<ParticleEmitter::Shape>(j, shapeNames);
}
void to_json(nlohmann::ordered_json& j, const ParticleEmitter::Distribution& distribution) {
    writeEnumerationName(j, distribution, distributionNames);
}
void from_json(const nlohmann::ordered_json& j, ParticleEmitter::Distribution& distribution) {
    distribution = readEnumerationName<ParticleEmitter::Distribution>(j, distributionNames);
}
void to_json(nlohmann::ordered_json& j, const ParticleEmitter::GridOrder& order) {
    writeEnumerationName(j, order, gridOrderNames);
}
void from_json(const nlohmann::ordered_json& j, ParticleEmitter::GridOrder& order) {
    order = readEnumerationName<ParticleEmitter::GridOrder>(j, gridOrderNames);
}
void to_json(nlohmann::ordered_json& j, const ParticleEmitter::EmissionMode& mode) {
    writeEnumerationName(j, mode, emissionModeNames);
}
void from_json(const nlohmann::ordered_json& j, ParticleEmitter::EmissionMode& mode) {
    mode = readEnumerationName<ParticleEmitter::EmissionMode>(j, emissionModeNames);
}
void to_json(nlohmann::ordered_json& j, const ParticleEmitter::DirectionMode& mode) {
    writeEnumerationName(j, mode, directionModeNames);
}
void from_json(const nlohmann::ordered_json& j, ParticleEmitter::DirectionMode& mode) {
    mode = readEnumerationName<ParticleEmitter::DirectionMode>(j, directionModeNames);
}

void to_json(nlohmann::ordered_json& j, const ParticleEmitter& emitter) {
    // The cast selects Node's overload; without it the call would resolve to this same function
    // and recurse without end. The reader casts for the same reason.
    to_json(j, static_cast<const Node&>(emitter));
    nlohmann::ordered_json own = nlohmann::ordered_json::object();
    own["node_type"] = NodeType::particle_emitter;
    own["primary"] = emitter.primary();
    own["particle_types"] = emitter.particleTypes();
    own["shape"] = emitter.shape();
    own["path"] = emitter.path();
    own["distribution"] = emitter.distribution();
    own["grid_order"] = emitter.gridOrder();
    own["grid_size_x"] = emitter.gridSizeX();
    own["grid_size_y"] = emitter.gridSizeY();
    own["grid_size_z"] = emitter.gridSizeZ();
    own["emission_mode"] = emitter.emissionMode();
    own["direction_mode"] = emitter.directionMode();
    own["direction"] = emitter.direction();
    own["spread"] = emitter.spread();
    // update() overwrites keys that j already has and appends the rest, so the emitter's value
    // wins where both parts write a key, and the Node keys stay in front.
    j.update(own);
}

void from_json(const nlohmann::ordered_json& j, ParticleEmitter& emitter) {
    // Read before the reset below, so a missing "id" throws while the emitter is still untouched.
    id_t id = j.at("id").get<id_t>();
    emitter = ParticleEmitter(id, id_t());
    from_json(j, static_cast<Node&>(emitter));
    // The fallbacks from here on repeat the header's member initialisers and have to change with
    // them. They apply to a missing key only: a "primary" of 1 is no boolean and throws.
    emitter.primary(j.value("primary", true));
    emitter.particleTypes(j.value("particle_types", std::vector<id_t>()));
    emitter.shape(j.value("shape", ParticleEmitter::Shape::point));
    emitter.path() = j.value("path", Curve<glm::dvec3>());
    emitter.distribution(j.value("distribution", ParticleEmitter::Distribution::uniform));
    emitter.gridOrder(j.value("grid_order", ParticleEmitter::GridOrder::x_y_z));
    std::uint32_t x = readEmitterGridSize(j, "grid_size_x");
    std::uint32_t y = readEmitterGridSize(j, "grid_size_y");
    std::uint32_t z = readEmitterGridSize(j, "grid_size_z");
    emitter.gridSize(x, y, z);
    emitter.emissionMode(j.value("emission_mode", ParticleEmitter::EmissionMode::continuous));
    emitter.directionMode(j.value("direction_mode", ParticleEmitter::DirectionMode::fixed));
    emitter.direction() = j.value("direction", defaultDirection());
    emitter.spread() = j.value("spread", defaultSpread());
}

}
