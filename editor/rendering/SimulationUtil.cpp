/*
 * Measures effects by running them in a temporary single-threaded engine, and derives camera
 * settings and render times. autoCrop turns a quality into a budget, steps the simulation to get a
 * bounding box, then frames that box: directly for a 2D effect, by moving a probe camera along its
 * line of sight for a 3D one. The duration estimate has two paths: a looped effect gets a period
 * computed from emitter durations and lifespans, any other is simulated until its particles are
 * gone or a time limit is met.
 */
#include "editor/rendering/SimulationUtil.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "editor/rendering/Camera.h"
#include "editor/rendering/Frustum.h"
#include "engine/common/Math.h"
#include "engine/common/Transform.h"
#include "engine/engine/SingleThreadedEffectEngine.h"

namespace lumeditor::rendering {

namespace {

constexpr double largestFloat = 3.4028234663852886e38;
// A move is a tenth of the radius, so the camera travels at most about 10 radii.
constexpr int maxCropMoves = 100;

// The box used when nothing can be measured: a sphere of radius 1 at the origin.
const SimulationBounds unitBounds{glm::dvec3(0.0), glm::dvec3(2.0)};

std::vector<const emberlume::ParticleEmitter*> particleEmitters(const emberlume::Effect& effect) {
    std::vector<const emberlume::ParticleEmitter*> emitters;
    for (const auto& node : effect.sceneGraph().nodes()) {
        if (auto emitter = dynamic_cast<const emberlume::ParticleEmitter*>(node.get())) {
            emitters.push_back(emitter);
        }
    }
    return emitters;
}

// The largest sample of the lifespan curve as stored (inputs not applied), never below 0.
double longestLifespan(const emberlume::ParticleType& type) {
    const auto& cache = type.lifespan().keyframes().cache();
    double longest = 0.0;
    for (double sample : cache) {
        // The order of the arguments matters: std::max returns the first when the comparison
        // fails, so a NaN sample is skipped.
        longest = std::max(longest, sample);
    }
    return longest;
}

// Whole tenths of a second, halves away from zero. Values out of the 64-bit range (or NaN)
// count as no tenth at all rather than reaching an undefined conversion.
std::int64_t tenths(double seconds) {
    double rounded = std::round(seconds * 10.0);
    if (!(std::abs(rounded) < 9.0e18)) {
        return 0;
    }
    return static_cast<std::int64_t>(rounded);
}

// Euclid's algorithm: 20 and 15 become 15 and 5, then 5 and 0, so the result is 5.
// calcLoopDuration rules out zeros beforehand, so it can divide by the result.
std::int64_t greatestCommonDivisor(std::int64_t a, std::int64_t b) {
    while (b != 0) {
        std::int64_t r = a % b;
        a = b;
        b = r;
    }
    return a;
}

}

// The given duration is a lower limit. An emitter with start 1, duration 5, longest lifespan 2 and
// variance 0.5 ends at 8.5, which replaces a given 5 but not a given 10.
double simulatedDuration(const emberlume::Effect& effect, double duration) {
    double end = duration;
    for (const auto& runtimeId : effect.particleRuntimeIds()) {
        // A type an emitter lists but the effect lacks emits nothing.
        if (!effect.particleTypes().contains(runtimeId.particleTypeId)) {
            continue;
        }
        const auto& emitter = effect.sceneGraph().at(runtimeId.emitterId);
        const auto& type = effect.particleTypes().at(runtimeId.particleTypeId);
        end = std::max(end, emitter.start() + emitter.duration() + longestLifespan(type) +
                                type.lifespanVariance().result());
    }
    return end;
}

namespace {

// An up vector that is not parallel to the viewing direction, so the look-at basis exists
// also for a camera that looks straight up or down.
glm::dvec3 upVectorFor(const glm::dvec3& direction) {
    const glm::dvec3& up = emberlume::worldUpVector3;
    // For a unit direction and up vector this length is the sine of the angle between them, so it
    // is near 0 for both the same and the opposite direction.
    if (glm::length(glm::cross(direction, up)) > 1.0e-9) {
        return up;
    }
    return glm::dvec3(0.0, 0.0, -1.0);
}

bool sphereInside(const emberlume::RenderSettings& render, double fieldOfView, const glm::dvec3& position,
                  const glm::dvec3& direction, const SimulationBounds& bounds, double radius) {
    Camera camera;
    // Converted before dividing to keep the fraction; a height of 0 counts as 1 to avoid a
    // division by zero.
    double aspect = static_cast<double>(render.frameWidth) / static_cast<double>(std::max(render.frameHeight, 1u));
    camera.perspective(fieldOfView * emberlume::Transform::degreesToRadians, aspect, 0.01, 100.0);
    camera.lookAt(position, position + direction, upVectorFor(direction));
    return Frustum(camera).test(bounds.center, radius) == Frustum::inside;
}

}

// Written as a negation so that a NaN size counts as empty too. A box of size 0, a single point,
// is not empty.
bool isEmptyBounds(const SimulationBounds& bounds) {
    return !(bounds.size.x >= 0.0 && bounds.size.y >= 0.0 && bounds.size.z >= 0.0);
}

SimulationBounds computeSimulationBounds(const emberlume::Effect& effect, double timeStep, double duration,
                                         std::uint32_t particleCapacity) {
    // Only an effect with neither emitters nor types gets the unit box here. If a simulated effect
    // shows no particle, the inverted box from the seeds below is returned, and the caller has to
    // test it with isEmptyBounds.
    if (particleEmitters(effect).empty() && effect.particleTypes().count() == 0) {
        return unitBounds;
    }
    double end = simulatedDuration(effect, duration);
    auto runtimeIds = effect.particleRuntimeIds();
    emberlume::SingleThreadedEffectEngine engine(effect, particleCapacity);
    // Inverted seeds: the first particle measured replaces both, and without one the size stays
    // negative.
    glm::dvec3 minimum(largestFloat);
    glm::dvec3 maximum(-largestFloat);
    // A step of 0 would never let t reach the end.
    if (end > 0.0 && timeStep > 0.0) {
        double t = 0.0;
        // Measures after a step, at least once, and the last step may pass the end: an end of 0.12
        // with a step of 0.05 takes three steps.
        do {
            engine.advance(timeStep);
            for (const auto& runtimeId : runtimeIds) {
                const auto* particles = engine.particles(runtimeId.emitterId, runtimeId.particleTypeId);
                if (particles == nullptr) {
                    continue;
                }
                auto count = engine.particleCount(runtimeId.emitterId, runtimeId.particleTypeId);
                auto p = particles->readPtr(0);
                for (std::uint32_t i = 0; i < count; ++i) {
                    // Half the larger of width and height is applied along the three axes, so the
                    // box has room for the particle in any rotation about its centre that keeps
                    // this extent; size.z is not used.
                    double h = 0.5 * std::max(p.size[i].x, p.size[i].y);
                    minimum = glm::min(minimum, p.globalPosition[i] - h);
                    maximum = glm::max(maximum, p.globalPosition[i] + h);
                }
            }
            t += timeStep;
        } while (end > t);
    }
    return {(maximum + minimum) * 0.5, maximum - minimum};
}

AutoCropBudget autoCropBudget(double quality) {
    // NaN fails every comparison and would reach the integer conversion below.
    if (std::isnan(quality) || quality < 0.1) {
        return {12, 0.5};
    }
    if (quality > 10.0) {
        return {1280, 0.005};
    }
    // Quality 1 gives 128 particles and a step of 0.05. The fixed results above continue this
    // formula at its ends: 0.1 gives 12 and 0.5, 10 gives 1280 and 0.005.
    return {static_cast<std::uint32_t>(128.0 * quality), 0.05 / quality};
}

emberlume::CameraSettings autoCrop(const emberlume::EffectAsset& asset, double quality) {
    emberlume::CameraSettings settings = asset.cameraSettings();
    const AutoCropBudget budget = autoCropBudget(quality);
    const auto& effect = asset.effect();
    SimulationBounds bounds = computeSimulationBounds(effect, budget.timeStep, 10.0, budget.particleCapacity);
    if (isEmptyBounds(bounds)) {
        // Nothing was measured: frame the unit box rather than a negative radius.
        bounds = unitBounds;
    }
    double radius = 0.5 * std::max({bounds.size.x, bounds.size.y, bounds.size.z});
    if (!effect.is3d()) {
        settings.position = glm::dvec3(bounds.center.x, bounds.center.y, 1.0);
        // A single point gives radius 0, which would make the orthographic view collapse.
        settings.zoom = radius > 0.0 ? radius : 1.0;
        return settings;
    }
    // The step below is proportional to the radius, so a radius of 0 would leave the camera
    // standing still.
    radius = std::max(radius, 1.0e-3);
    glm::dvec3 position = settings.position;
    // Raises the camera to at least the height of the centre, so it looks level or downwards and
    // the pitch is not positive.
    position.y = std::max(position.y, bounds.center.y);
    glm::dvec3 toCenter = bounds.center - position;
    if (glm::length(toCenter) < 1.0e-9) {
        // Standing in the centre: step back along +Z so there is a direction to look along.
        position.z += 2.0 * radius;
        toCenter = bounds.center - position;
    }
    glm::dvec3 direction = glm::normalize(toCenter);
    // Rounding may leave a component slightly outside -1 to 1, where asin would return NaN.
    settings.pitch = std::asin(std::clamp(direction.y, -1.0, 1.0)) * emberlume::Transform::radiansToDegrees;
    // Yaw 0 looks along -Z: atan2 gives 180, the sum 360 is wrapped to 0. Looking along +X gives
    // 90 + 180 = 270, wrapped to -90.
    double yaw = std::atan2(direction.x, direction.z) * emberlume::Transform::radiansToDegrees + 180.0;
    settings.yaw = yaw > 180.0 ? yaw - 360.0 : yaw;

    const auto& render = asset.renderSettings();
    // Moves run along the line to the centre, so the pitch and yaw set above stay valid.
    glm::dvec3 step = 0.1 * radius * direction;
    if (sphereInside(render, settings.fieldOfView, position, direction, bounds, radius)) {
        for (int move = 0; move < maxCropMoves; ++move) {
            position += step;
            if (!sphereInside(render, settings.fieldOfView, position, direction, bounds, radius)) {
                break;
            }
        }
    } else {
        // Backs away until the sphere fits; if it never does, the last position tried is used.
        for (int move = 0; move < maxCropMoves; ++move) {
            position -= step;
            if (sphereInside(render, settings.fieldOfView, position, direction, bounds, radius)) {
                break;
            }
        }
    }
    settings.position = position;
    return settings;
}

double calcLoopDuration(const emberlume::ParticleEmitter& emitter, const emberlume::ParticleType& particleType) {
    std::int64_t d = tenths(emitter.duration());
    if (particleType.lifespan().keyframes().cache().empty()) {
        return 0.0;
    }
    std::int64_t l = tenths(longestLifespan(particleType));
    if (l == 0 || d == 0) {
        return 0.0;
    }
    d = std::abs(d);
    l = std::abs(l);
    std::int64_t g = greatestCommonDivisor(d, l);
    std::int64_t quotient = d / g;
    if (quotient > std::numeric_limits<std::int64_t>::max() / l) {
        // The period would not fit; no loop can be proposed.
        return 0.0;
    }
    return static_cast<double>(quotient * l) / 10.0;
}

namespace {

// The period of a runtime instance and of the instances its particles emit, depth first. The
// particle types form a forest; the depth bound keeps a damaged collection from recursing
// without end.
double instancePeriod(const emberlume::Effect& effect, const std::vector<emberlume::ParticleRuntimeId>& runtimeIds,
                      const emberlume::ParticleRuntimeId& id, std::size_t depth) {
    const auto& emitter = dynamic_cast<const emberlume::ParticleEmitter&>(effect.sceneGraph().at(id.emitterId));
    const auto& type = effect.particleTypes().at(id.particleTypeId);
    // The emitter duration is the fallback when calcLoopDuration returns 0.
    double base = std::max(calcLoopDuration(emitter, type), emitter.duration());
    double children = 0.0;
    if (depth < runtimeIds.size()) {
        for (const auto& other : runtimeIds) {
            if (effect.particleTypes().at(other.particleTypeId).parentId() == type.id()) {
                // Siblings run side by side, so the longest counts, while a child's period is
                // added to its parent's: 6 with children of 2 and 3 gives 9.
                children = std::max(children, instancePeriod(effect, runtimeIds, other, depth + 1));
            }
        }
    }
    return base + children;
}

}

std::pair<double, double> estimateEffectDurationAndDelayForRendering(const emberlume::Effect& effect, bool loop,
                                                                     double timeStep, double extraTime,
                                                                     std::uint32_t particleCapacity) {
    if (loop) {
        auto runtimeIds = effect.particleRuntimeIds();
        double result = 0.0;
        // A single instance uses the common multiple alone, so its result can be 0 where
        // instancePeriod would fall back to the emitter duration.
        if (runtimeIds.size() == 1) {
            const auto& id = runtimeIds.front();
            result = calcLoopDuration(
                dynamic_cast<const emberlume::ParticleEmitter&>(effect.sceneGraph().at(id.emitterId)),
                effect.particleTypes().at(id.particleTypeId));
        } else {
            for (const auto& id : runtimeIds) {
                const auto& emitter =
                    dynamic_cast<const emberlume::ParticleEmitter&>(effect.sceneGraph().at(id.emitterId));
                if (emitter.primary()) {
                    result = std::max(result, instancePeriod(effect, runtimeIds, id, 0));
                }
            }
        }
        // The delay equals one period, so rendering starts after a full period has passed.
        return {result, result};
    }
    // Repeating is switched off below, which must not touch the caller's effect.
    emberlume::Effect copy = effect;
    double end = 0.0;
    for (const auto& node : copy.sceneGraph()) {
        if (dynamic_cast<emberlume::ParticleEmitter*>(node.get()) != nullptr) {
            node->repeat(false);
            end = std::max(end, node->start() + node->duration());
        }
    }
    // Also catches NaN; without a positive step the loops below could run forever.
    if (!(timeStep > 0.0)) {
        return {0.0, 0.0};
    }
    emberlume::SingleThreadedEffectEngine engine(copy, particleCapacity);
    double t = 0.0;
    while (end > t) {
        engine.advance(timeStep);
        t += timeStep;
    }
    // After the emitters have ended, goes on while particles remain, for extraTime at most,
    // rounded up to a step. With end 2, step 0.5 and extraTime 1 the result lies between 2 and 3.
    while (end + extraTime > t && engine.particleCount() != 0) {
        engine.advance(timeStep);
        t += timeStep;
    }
    return {t, 0.0};
}

}
