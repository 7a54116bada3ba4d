#pragma once

#include <cstdint>
#include <string>

#include <glm/vec3.hpp>
#include <glm/vec4.hpp>
#include <nlohmann/json_fwd.hpp>

#include "engine/common/Id.h"
#include "engine/computegraph/AnimatedProperty.h"
#include "engine/computegraph/ComputeGraph.h"
#include "engine/computegraph/StaticProperty.h"
#include "engine/effect/MaterialInstance.h"
#include "engine/effect/ParticleRendererSettings.h"

namespace emberlume {

// How the rotation curve is read: as the rotation at each moment of a particle's life, or
// as an angular velocity that the simulation adds up.
enum class RotationMode : std::int32_t {
    angle = 0,
    velocity = 1,
};

// What the renderers orient a particle to.
enum class AlignmentMode : std::int32_t {
    none = 0,
    camera = 1,
    motion = 2,
    emission = 3,
    emitter = 4,
};

// Which renderer draws the particles, and so which settings record takes effect.
enum class ParticleRendererType : std::int32_t {
    sprite = 0,
    trail = 1,
    mesh = 2,
};

// A value outside an enumeration writes its first name; a JSON value that matches no name
// exactly reads as the first value. Readers with a default keep it for a missing key.
void to_json(nlohmann::ordered_json& j, const RotationMode& value);
void from_json(const nlohmann::ordered_json& j, RotationMode& value);

void to_json(nlohmann::ordered_json& j, const AlignmentMode& value);
void from_json(const nlohmann::ordered_json& j, AlignmentMode& value);

void to_json(nlohmann::ordered_json& j, const ParticleRendererType& value);
void from_json(const nlohmann::ordered_json& j, ParticleRendererType& value);

// What the particles of one kind look like and how they move. Types form a tree through
// their parent id: the particles of a child type are emitted by the particles of its parent.
// The emission properties (count, lifespan, inherited velocity and the initial values) are
// sampled over the life of whatever emits the particles, the other animated properties over
// each particle's own life.
//
// A type is a plain value: it refers to its parent by id and to its material and mesh by
// resource id, and copies deeply, compute graphs included.
class ParticleType {
public:
    ParticleType();
    explicit ParticleType(id_t id);

    id_t id() const { return typeId; }
    id_t parentId() const { return typeParentId; }
    void parent(id_t parentId) { typeParentId = parentId; }
    const std::string& name() const { return typeName; }
    void name(const std::string& name) { typeName = name; }
    // When set, particles keep their position relative to the emitter and move with it.
    bool positionRelative() const { return relativePosition; }
    void positionRelative(bool positionRelative) { relativePosition = positionRelative; }
    RotationMode rotationMode() const { return typeRotationMode; }
    void rotationMode(RotationMode mode) { typeRotationMode = mode; }
    AlignmentMode alignmentMode() const { return typeAlignmentMode; }
    void alignmentMode(AlignmentMode mode) { typeAlignmentMode = mode; }
    // The simulation runs invisible types all the same; only the renderers skip them.
    bool visible() const { return isVisible; }
    void visible(bool visible) { isVisible = visible; }
    std::uint32_t layer() const { return renderLayer; }
    void layer(std::uint32_t layer) { renderLayer = layer; }
    ParticleRendererType renderer() const { return rendererType; }
    void renderer(ParticleRendererType renderer) { rendererType = renderer; }

    MaterialInstance& materialInstance() { return material; }
    const MaterialInstance& materialInstance() const { return material; }
    ParticleSpriteRendererSettings& spriteRendererSettings() { return spriteSettings; }
    const ParticleSpriteRendererSettings& spriteRendererSettings() const { return spriteSettings; }
    ParticleTrailRendererSettings& trailRendererSettings() { return trailSettings; }
    const ParticleTrailRendererSettings& trailRendererSettings() const { return trailSettings; }
    ParticleMeshRendererSettings& meshRendererSettings() { return meshSettings; }
    const ParticleMeshRendererSettings& meshRendererSettings() const { return meshSettings; }

    StaticProperty<glm::dvec3>& pivot() { return pivotProperty; }
    const StaticProperty<glm::dvec3>& pivot() const { return pivotProperty; }
    StaticProperty<double>& motionPathForce() { return motionPathForceProperty; }
    const StaticProperty<double>& motionPathForce() const { return motionPathForceProperty; }

    AnimatedProperty<double>& count() { return countProperty; }
    const AnimatedProperty<double>& count() const { return countProperty; }
    AnimatedProperty<double>& lifespan() { return lifespanProperty; }
    const AnimatedProperty<double>& lifespan() const { return lifespanProperty; }
    AnimatedProperty<double>& initialSize() { return initialSizeProperty; }
    const AnimatedProperty<double>& initialSize() const { return initialSizeProperty; }
    AnimatedProperty<glm::dvec3>& initialRotation() { return initialRotationProperty; }
    const AnimatedProperty<glm::dvec3>& initialRotation() const { return initialRotationProperty; }
    AnimatedProperty<double>& initialVelocity() { return initialVelocityProperty; }
    const AnimatedProperty<double>& initialVelocity() const { return initialVelocityProperty; }
    // Share of the emitter's own speed in a new particle's speed.
    AnimatedProperty<double>& inheritedVelocity() { return inheritedVelocityProperty; }
    const AnimatedProperty<double>& inheritedVelocity() const { return inheritedVelocityProperty; }
    AnimatedProperty<double>& initialOpacity() { return initialOpacityProperty; }
    const AnimatedProperty<double>& initialOpacity() const { return initialOpacityProperty; }
    AnimatedProperty<glm::dvec3>& motionPath() { return motionPathProperty; }
    const AnimatedProperty<glm::dvec3>& motionPath() const { return motionPathProperty; }
    AnimatedProperty<glm::dvec3>& size() { return sizeProperty; }
    const AnimatedProperty<glm::dvec3>& size() const { return sizeProperty; }
    AnimatedProperty<glm::dvec3>& stretch() { return stretchProperty; }
    const AnimatedProperty<glm::dvec3>& stretch() const { return stretchProperty; }
    // The size that collisions and forces see.
    AnimatedProperty<double>& physicalSize() { return physicalSizeProperty; }
    const AnimatedProperty<double>& physicalSize() const { return physicalSizeProperty; }
    AnimatedProperty<glm::dvec3>& rotation() { return rotationProperty; }
    const AnimatedProperty<glm::dvec3>& rotation() const { return rotationProperty; }
    AnimatedProperty<glm::dvec3>& rotationBySpeed() { return rotationBySpeedProperty; }
    const AnimatedProperty<glm::dvec3>& rotationBySpeed() const { return rotationBySpeedProperty; }
    AnimatedProperty<double>& acceleration() { return accelerationProperty; }
    const AnimatedProperty<double>& acceleration() const { return accelerationProperty; }
    AnimatedProperty<double>& radialAcceleration() { return radialAccelerationProperty; }
    const AnimatedProperty<double>& radialAcceleration() const { return radialAccelerationProperty; }
    AnimatedProperty<double>& weight() { return weightProperty; }
    const AnimatedProperty<double>& weight() const { return weightProperty; }
    AnimatedProperty<double>& bounce() { return bounceProperty; }
    const AnimatedProperty<double>& bounce() const { return bounceProperty; }
    AnimatedProperty<double>& friction() { return frictionProperty; }
    const AnimatedProperty<double>& friction() const { return frictionProperty; }
    AnimatedProperty<glm::dvec4>& color() { return colorProperty; }
    const AnimatedProperty<glm::dvec4>& color() const { return colorProperty; }
    AnimatedProperty<double>& opacity() { return opacityProperty; }
    const AnimatedProperty<double>& opacity() const { return opacityProperty; }

    StaticProperty<double>& lifespanVariance() { return lifespanVarianceProperty; }
    const StaticProperty<double>& lifespanVariance() const { return lifespanVarianceProperty; }
    StaticProperty<double>& sizeVariance() { return sizeVarianceProperty; }
    const StaticProperty<double>& sizeVariance() const { return sizeVarianceProperty; }
    StaticProperty<glm::dvec3>& rotationVariance() { return rotationVarianceProperty; }
    const StaticProperty<glm::dvec3>& rotationVariance() const { return rotationVarianceProperty; }
    StaticProperty<glm::dvec3>& angularVelocityVariance() { return angularVelocityVarianceProperty; }
    const StaticProperty<glm::dvec3>& angularVelocityVariance() const { return angularVelocityVarianceProperty; }
    StaticProperty<double>& velocityVariance() { return velocityVarianceProperty; }
    const StaticProperty<double>& velocityVariance() const { return velocityVarianceProperty; }
    StaticProperty<glm::dvec4>& colorVariance() { return colorVarianceProperty; }
    const StaticProperty<glm::dvec4>& colorVariance() const { return colorVarianceProperty; }
    StaticProperty<double>& opacityVariance() { return opacityVarianceProperty; }
    const StaticProperty<double>& opacityVariance() const { return opacityVarianceProperty; }

    // Makes every property follow its compute graph on these input values, in member order.
    // Errors that a property's refresh does not handle reach the caller, the properties
    // before it refreshed and the rest untouched.
    void applyInputs(const ComputeGraph::InputValues& inputValues);

    // Whether the material, the mesh of the mesh renderer settings (whatever the renderer)
    // or an image parameter of the material instance is this resource.
    bool usesResource(const std::string& resourceId) const;

private:
    // The collection hands out ids and renumbers the copies it stores; nobody else changes
    // the id of a stored type.
    friend class ParticleTypeCollection;
    void id(id_t id) { typeId = id; }

    id_t typeId;
    id_t typeParentId;
    std::string typeName;
    bool relativePosition = false;
    RotationMode typeRotationMode = RotationMode::angle;
    AlignmentMode typeAlignmentMode = AlignmentMode::camera;
    StaticProperty<glm::dvec3> pivotProperty{glm::dvec3(0.0)};
    StaticProperty<double> motionPathForceProperty{0.0};
    bool isVisible = true;
    std::uint32_t renderLayer = 0;
    MaterialInstance material;
    ParticleRendererType rendererType = ParticleRendererType::sprite;
    ParticleSpriteRendererSettings spriteSettings;
    ParticleTrailRendererSettings trailSettings;
    ParticleMeshRendererSettings meshSettings;
    AnimatedProperty<double> countProperty{0.0};
    AnimatedProperty<double> lifespanProperty{1.0};
    AnimatedProperty<double> initialSizeProperty{0.1};
    AnimatedProperty<glm::dvec3> initialRotationProperty{glm::dvec3(0.0)};
    AnimatedProperty<double> initialVelocityProperty{1.0};
    AnimatedProperty<double> inheritedVelocityProperty{0.0};
    AnimatedProperty<double> initialOpacityProperty{1.0};
    // The path starts where the particle is emitted, so its keyframe sits at the start.
    AnimatedProperty<glm::dvec3> motionPathProperty{0.0, glm::dvec3(0.0)};
    AnimatedProperty<glm::dvec3> sizeProperty{glm::dvec3(1.0)};
    AnimatedProperty<glm::dvec3> stretchProperty{glm::dvec3(0.0)};
    AnimatedProperty<double> physicalSizeProperty{1.0};
    AnimatedProperty<glm::dvec3> rotationProperty{glm::dvec3(0.0)};
    AnimatedProperty<glm::dvec3> rotationBySpeedProperty{glm::dvec3(0.0)};
    AnimatedProperty<double> accelerationProperty{0.0};
    AnimatedProperty<double> radialAccelerationProperty{0.0};
    AnimatedProperty<double> weightProperty{1.0};
    AnimatedProperty<double> bounceProperty{1.0};
    AnimatedProperty<double> frictionProperty{1.0};
    AnimatedProperty<glm::dvec4> colorProperty{glm::dvec4(1.0)};
    AnimatedProperty<double> opacityProperty{1.0};
    StaticProperty<double> lifespanVarianceProperty{0.0};
    StaticProperty<double> sizeVarianceProperty{0.0};
    StaticProperty<glm::dvec3> rotationVarianceProperty{glm::dvec3(0.0)};
    StaticProperty<glm::dvec3> angularVelocityVarianceProperty{glm::dvec3(0.0)};
    StaticProperty<double> velocityVarianceProperty{0.0};
    StaticProperty<glm::dvec4> colorVarianceProperty{glm::dvec4(0.0)};
    StaticProperty<double> opacityVarianceProperty{0.0};
};

// The 42 keys in member order, the motion path under "position".
void to_json(nlohmann::ordered_json& j, const ParticleType& type);

// "id" is required. A present key replaces its member whole ("size": {} gives a size
// property with no keyframes); a missing one keeps the default. "layer" must be an integer
// of 32 bits (else DeserializationException). The target is replaced only once every key
// was read.
void from_json(const nlohmann::ordered_json& j, ParticleType& type);

}
