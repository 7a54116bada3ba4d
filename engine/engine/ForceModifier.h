#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include "engine/effect/AccelerationField.h"
#include "engine/effect/AttractionField.h"
#include "engine/effect/DragField.h"
#include "engine/effect/NoiseField.h"
#include "engine/effect/VectorField.h"
#include "engine/engine/ParticleModifier.h"

namespace emberlume {

class ParticleType;
class ResourceCollection;
class SceneGraph;
class VectorFieldResource;

// The pipeline's force-field stage: adds the acceleration of every active force field to each
// particle's force, and lets vector fields pull the velocity towards the field's vector.
//
// `prepare` copies the fields active at the step's time, so that edits of the effect reach
// only the next step and `run` reads plain values. `run` is const and allocates nothing: the
// multi-threaded engine calls it on several worker threads at once for disjoint ranges.
// Contributions are added kind by kind (attraction, acceleration, vector, noise, drag), each
// kind in scene order; only velocity makes the order matter, since vector fields blend it and
// drag reads it last.
class ForceModifier final : public ParticleModifier {
public:
    // Octaves beyond this add nothing visible but could stall a step for minutes per particle.
    static constexpr std::uint32_t maxNoiseOctaves = 64;

    // What every field derives once per call from its node: its life, its global transform's
    // position, half its scale and its rotation, the rotation with negated angles (not the
    // transpose) and its strength.
    struct FieldFrame {
        double fieldLife = 0.0;
        glm::dvec3 position{0.0};
        glm::dvec3 halfSize{0.0};
        glm::dmat4 orientation{1.0};
        glm::dmat4 inverseOrientation{1.0};
        double strength = 0.0;
        bool infinite = false;

        // The particle's offset in the field's frame.
        glm::dvec3 localOffset(const glm::dvec3& point) const;
        // Whether a local offset lies in the field's box, bounds included; infinite fields
        // take every point as inside.
        bool contains(const glm::dvec3& offset) const;
    };

    void run(const Effect* effect, RuntimeContext runtimeContext, ParticleRuntimeId runtimeId,
             ParticleCollection::WritePtr particles, std::uint32_t particleCount) const override;
    void prepare(const Effect& effect, const RuntimeContext& runtimeContext) override;
    // The pass itself for a type already looked up; the context is not copied.
    void apply(const Effect& effect, const RuntimeContext& context, const ParticleType& type,
               ParticleCollection::WritePtr particles, std::uint32_t particleCount) const;

    const ResourceCollection* resources() const { return resourceCollection; }
    bool is3d() const { return threeDimensional; }
    const std::vector<AttractionField>& attractionFields() const { return attractionSnapshot; }
    const std::vector<AccelerationField>& accelerationFields() const { return accelerationSnapshot; }
    const std::vector<VectorField>& vectorFields() const { return vectorSnapshot; }
    const std::vector<NoiseField>& noiseFields() const { return noiseSnapshot; }
    const std::vector<DragField>& dragFields() const { return dragSnapshot; }

    static FieldFrame fieldFrame(const ForceField& field, const SceneGraph& sceneGraph, const RuntimeContext& context);

    static glm::dvec3 sampleAttractionField(const AttractionField& field, const glm::dvec3& fieldPosition, double radius,
                                            const glm::dvec3& position);
    // directionUp is the field's direction rotation applied to the world up vector.
    static glm::dvec3 sampleAccelerationField(const AccelerationField& field, const FieldFrame& frame,
                                              const glm::dvec4& directionUp, double directionVariance,
                                              double strengthVariance, const glm::dvec3& position);
    // The index of an acceleration grid cell holding a local offset inside the field, and that
    // cell's acceleration (the field's direction turned by the cell's, scaled by its strength).
    static std::size_t accelerationCellIndex(const AccelerationField& field, const FieldFrame& frame,
                                             const glm::dvec3& offset);
    static glm::dvec3 cellAcceleration(const AccelerationField& field, const FieldFrame& frame,
                                       const glm::dvec4& directionUp, double directionVariance,
                                       double strengthVariance, std::size_t index);
    // Zero with `inside` false outside a finite field.
    glm::dvec3 sampleVectorField(const VectorField& field, const VectorFieldResource& resource,
                                 const FieldFrame& frame, const glm::dvec3& position, bool& inside) const;
    glm::dvec3 sampleNoiseField(const NoiseField& field, const FieldFrame& frame, const glm::dvec3& position,
                                double time) const;
    static glm::dvec3 sampleDragField(const DragField& field, const FieldFrame& frame, const glm::dvec3& position,
                                      const glm::dvec3& velocity, double particleSize);

    // Curl-like noise directions: in 2D the plain gradient of the noise, in 3D the normalised
    // cross product of two normalised gradients taken 1000 units apart. Where a gradient
    // vanishes the 3D direction is zero rather than NaN.
    static glm::dvec3 computeStaticCurlNoise2d(const glm::dvec2& position, std::uint32_t octaves, double frequency,
                                               double persistence, double lacunarity);
    static glm::dvec3 computeStaticCurlNoise3d(const glm::dvec3& position, std::uint32_t octaves, double frequency,
                                               double persistence, double lacunarity);
    static glm::dvec3 computeAnimatedCurlNoise2d(const glm::dvec2& position, double time, std::uint32_t octaves,
                                                 double frequency, double persistence, double lacunarity);
    static glm::dvec3 computeAnimatedCurlNoise3d(const glm::dvec3& position, double time, std::uint32_t octaves,
                                                 double frequency, double persistence, double lacunarity);

private:
    void applyForce(ParticleCollection::WritePtr particles, std::uint32_t count, const RuntimeContext& context,
                    const ParticleType& type, const AttractionField& field, const SceneGraph& sceneGraph) const;
    void applyForce(ParticleCollection::WritePtr particles, std::uint32_t count, const RuntimeContext& context,
                    const ParticleType& type, const AccelerationField& field, const SceneGraph& sceneGraph) const;
    void applyForce(ParticleCollection::WritePtr particles, std::uint32_t count, const RuntimeContext& context,
                    const ParticleType& type, const VectorField& field, const SceneGraph& sceneGraph) const;
    void applyForce(ParticleCollection::WritePtr particles, std::uint32_t count, const RuntimeContext& context,
                    const ParticleType& type, const NoiseField& field, const SceneGraph& sceneGraph) const;
    void applyForce(ParticleCollection::WritePtr particles, std::uint32_t count, const RuntimeContext& context,
                    const ParticleType& type, const DragField& field, const SceneGraph& sceneGraph) const;

    template <typename Field>
    void applyAll(const std::vector<Field>& fields, ParticleCollection::WritePtr particles, std::uint32_t count,
                  const RuntimeContext& context, const ParticleType& type, const SceneGraph& sceneGraph) const;

    const ResourceCollection* resourceCollection = nullptr;
    bool threeDimensional = false;
    std::vector<AttractionField> attractionSnapshot;
    std::vector<AccelerationField> accelerationSnapshot;
    std::vector<VectorField> vectorSnapshot;
    std::vector<NoiseField> noiseSnapshot;
    std::vector<DragField> dragSnapshot;
};

}
