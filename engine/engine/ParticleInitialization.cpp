/*
 * Turns one storage slot into a newborn particle. The type's starting values and the emitter's
 * direction and spread are sampled at the emitter's life, while size, colour and opacity over life
 * start at the particle's own age of 0. The shape point comes before the direction, because the
 * outward and inward modes derive from it, and direction and speed then form the velocity. All
 * helpers share one random engine, so an added, dropped or reordered draw changes the particles
 * that follow under the same seed.
 */
#include "engine/engine/ParticleInitialization.h"

#include <algorithm>
#include <cmath>

#include "engine/common/Transform.h"
#include "engine/effect/ParticleEmitter.h"
#include "engine/effect/ParticleType.h"
#include "engine/engine/EmissionShapes.h"
#include "engine/engine/ParticleRuntimeInstance.h"
#include "engine/engine/Random.h"
#include "engine/engine/UnitVector.h"

namespace emberlume {

namespace {

// Keeps the lifespan above zero: a lifespan of 0.5 with a variance of 1 can draw down to -0.5,
// which is raised to this value.
constexpr double minLifespan = 1e-6;

using DirectionMode = ParticleEmitter::DirectionMode;

// One draw spread evenly over [-v, v).
double variance(std::mt19937& rng, double v) { return random::canonical(rng) * (v + v) - v; }

// The vector divided by its 3D length, or nothing for a vector without direction (see
// isDirectionLength).
bool normalised(const glm::dvec3& v, glm::dvec3& result) {
    const double length = glm::length(v);
    // On failure the result is left untouched, so a caller must check the return value before
    // using it.
    if (!isDirectionLength(length)) {
        return false;
    }
    result = v / length;
    return true;
}

// The basis a direction mode turns by the jitter: the shape point or the source velocity,
// negated for the inward modes, or up when that vector is zero.
glm::dvec3 modeBasis(DirectionMode mode, const glm::dvec3& point, const glm::dvec3& sourceVelocity) {
    // The fallback is not negated for the inward modes: a particle born exactly at the shape's
    // centre starts from up in both cases.
    const glm::dvec3 up(0.0, 1.0, 0.0);
    glm::dvec3 basis(0.0);
    switch (mode) {
        case DirectionMode::outwards:
            return normalised(point, basis) ? basis : up;
        case DirectionMode::inwards:
            return normalised(point, basis) ? -basis : up;
        case DirectionMode::inherit:
            return normalised(sourceVelocity, basis) ? basis : up;
        case DirectionMode::inherit_inverse:
            return normalised(sourceVelocity, basis) ? -basis : up;
        default:
            return up;
    }
}

// These are the modes for which modeBasis returns plain up. A new mode that follows a vector must
// be added in both places, or it would also be turned by the emitter's rotation.
bool isFixed(DirectionMode mode) {
    return mode != DirectionMode::outwards && mode != DirectionMode::inwards && mode != DirectionMode::inherit &&
           mode != DirectionMode::inherit_inverse;
}

// Three draws in the order x, z, y, each jittering one angle by up to half the spread.
glm::dvec3 direction3d(std::mt19937& rng, const ParticleEmitter& emitter, double alpha, const glm::dvec3& point,
                       const EmissionSource& source) {
    const glm::dvec3 direction = emitter.direction().at(alpha);
    const double spread = emitter.spread().at(alpha);
    glm::dvec3 jitter(0.0);
    // A direction of 10 with a spread of 30 gives an angle from -5 to just under 25. Separate
    // statements pin the order of the draws, which constructor arguments in parentheses would
    // leave unspecified.
    jitter.x = direction.x + (random::canonical(rng) - 0.5) * spread;
    jitter.z = direction.z + (random::canonical(rng) - 0.5) * spread;
    jitter.y = direction.y + (random::canonical(rng) - 0.5) * spread;
    const DirectionMode mode = emitter.directionMode();
    const glm::dvec3 jittered = EmissionShapes::rotate3d(modeBasis(mode, point, source.sourceVelocity), jitter);
    // Only fixed modes take the emitter's rotation here; the shape point was already turned by it,
    // so the outward and inward modes would otherwise be rotated twice.
    return isFixed(mode) ? EmissionShapes::rotate3d(jittered, source.emitterRotation) : jittered;
}

// One draw jittering the 2D angle; the fixed mode adds the emitter's rotation.
glm::dvec3 direction2d(std::mt19937& rng, const ParticleEmitter& emitter, double alpha, const glm::dvec3& point,
                       const EmissionSource& source) {
    const double angle = emitter.direction().at(alpha).x + (random::canonical(rng) - 0.5) * emitter.spread().at(alpha);
    const DirectionMode mode = emitter.directionMode();
    if (isFixed(mode)) {
        // Angle 0 gives (0, 1) and 90 degrees gives (-1, 0), so a positive angle turns from up
        // towards negative x.
        const double a = angle * Transform::degreesToRadians + source.emitterRotation.x * Transform::degreesToRadians;
        return glm::dvec3(-std::sin(a), std::cos(a), 0.0);
    }
    return EmissionShapes::rotate2d(modeBasis(mode, point, source.sourceVelocity), angle);
}

}

void initializeParticle(std::mt19937& rng, bool is3d, std::uint32_t particleId, ParticleRuntimeInstance& instance,
                        ParticleCollection::WritePtr particles, std::uint32_t index, std::uint32_t parentId,
                        const ParticleEmitter& emitter, const ParticleType& type, const EmissionSource& source) {
    ParticleCollection::WritePtr& p = particles;
    p.id[index] = particleId;
    p.parentId[index] = parentId;
    p.life[index] = 0.0;

    // A NaN life samples the start of the curves; the lifespan's max keeps NaN out as well.
    const double alpha = std::isnan(source.emitterLife) ? 0.0 : std::clamp(source.emitterLife, 0.0, 1.0);
    p.lifespan[index] = std::max(minLifespan, type.lifespan().at(alpha) + variance(rng, type.lifespanVariance().result()));

    EmissionShapes shapes(rng);
    const glm::dvec3 shapePoint = shapes.emit(emitter, source.emitterScale, instance.emitterGridIndex());
    // The 2D branch reads its single angle from the x component of the rotation and ignores y and
    // z.
    const glm::dvec3 point = is3d ? EmissionShapes::rotate3d(shapePoint, source.emitterRotation)
                                  : EmissionShapes::rotate2d(shapePoint, source.emitterRotation.x);
    p.position[index] = point + source.positionOffset;
    // With a relative type the position stays local to the emitter and the global one adds the
    // emitter's place; otherwise both are equal and the offset alone must place the particle.
    p.globalPosition[index] = type.positionRelative() ? p.position[index] + source.emitterPosition : p.position[index];

    // The point goes in without the position offset, so outwards means away from the shape's
    // centre, not from the origin of the scene.
    const glm::dvec3 direction = is3d ? direction3d(rng, emitter, alpha, point, source)
                                      : direction2d(rng, emitter, alpha, point, source);
    const double inherited = type.inheritedVelocity().at(alpha);
    // Inherited velocity blends two speeds: at 0.25, an initial velocity of 8 and a source speed
    // of 4 give 0.75 * 8 + 4 * 0.25 = 7, before the variance.
    const double speed = variance(rng, type.velocityVariance().result()) +
                         ((1.0 - inherited) * type.initialVelocity().at(alpha) +
                          glm::length(source.sourceVelocity) * inherited);
    p.velocity[index] = direction * speed;
    p.force[index] = glm::dvec3(0.0);

    const glm::dvec3 rotationVariance = type.rotationVariance().result();
    // Drawn in the order z, y, x, unlike the direction's x, z, y; the same order serves the
    // angular velocity and the colour offsets.
    glm::dvec3 rotationOffset(0.0);
    rotationOffset.z = variance(rng, rotationVariance.z);
    rotationOffset.y = variance(rng, rotationVariance.y);
    rotationOffset.x = variance(rng, rotationVariance.x);
    p.initialRotation[index] = type.initialRotation().at(alpha) + rotationOffset;
    p.rotation[index] = p.initialRotation[index];

    const glm::dvec3 angularVariance = type.angularVelocityVariance().result();
    glm::dvec3 angularVelocity(0.0);
    angularVelocity.z = variance(rng, angularVariance.z);
    angularVelocity.y = variance(rng, angularVariance.y);
    angularVelocity.x = variance(rng, angularVariance.x);
    p.angularVelocity[index] = angularVelocity;

    p.initialSize[index] = type.initialSize().at(alpha) + variance(rng, type.sizeVariance().result());
    // The varied initial size is a factor on the size curve, so 2 with a curve starting at 0.5
    // gives a size of 1.
    p.size[index] = type.size().at(0.0) * p.initialSize[index];

    const double opacity = type.initialOpacity().at(alpha) + variance(rng, type.opacityVariance().result());
    const glm::dvec4 colorVariance = type.colorVariance().result();
    // The fourth component holds the whole varied initial opacity, while the first three hold only
    // offsets around zero.
    glm::dvec4 colorOffset(0.0, 0.0, 0.0, opacity);
    colorOffset.z = variance(rng, colorVariance.z);
    colorOffset.y = variance(rng, colorVariance.y);
    colorOffset.x = variance(rng, colorVariance.x);
    p.colorVariance[index] = colorOffset;

    // The starting colour comes straight from the curves; the offsets stored above are not added
    // here.
    const glm::dvec4 color = type.color().at(0.0);
    p.color[index] = glm::dvec4(color.r, color.g, color.b, type.opacity().at(0.0));
}

}
