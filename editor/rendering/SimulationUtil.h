#pragma once

#include <cstdint>
#include <utility>

#include <glm/vec3.hpp>

#include "engine/asset/CameraSettings.h"
#include "engine/asset/EffectAsset.h"
#include "engine/effect/Effect.h"
#include "engine/effect/ParticleEmitter.h"
#include "engine/effect/ParticleType.h"

namespace lumeditor::rendering {

// The box that an effect's particles fill while it is simulated.
struct SimulationBounds {
    glm::dvec3 center = glm::dvec3(0.0);
    glm::dvec3 size = glm::dvec3(0.0);
};

// Simulates the effect on the calling thread for at least `duration` seconds (longer when an
// emitter and the lives of its particles reach further) and measures every particle after
// every step. An effect without emitters and particle types gives the unit box of side 2.
// With no particle measured at all the box is empty: its size is negative on every axis.
SimulationBounds computeSimulationBounds(const emberlume::Effect& effect, double timeStep, double duration,
                                         std::uint32_t particleCapacity);

// How long computeSimulationBounds simulates: the given duration, or longer when an emitter's
// end plus the longest life of its particles (lifespan peak and variance) lies later.
double simulatedDuration(const emberlume::Effect& effect, double duration);

// True for the box an effect without measured particles gives.
bool isEmptyBounds(const SimulationBounds& bounds);

// The simulation auto-crop runs for a quality: particle capacity per runtime instance and
// time step in seconds.
struct AutoCropBudget {
    std::uint32_t particleCapacity = 0;
    double timeStep = 0.0;
};

// Below 0.1: 12 particles and 0.5 s; above 10: 1280 and 0.005 s; in between 128 x quality
// (truncated) and 0.05 / quality. A quality that is not a number gets the cheapest budget.
AutoCropBudget autoCropBudget(double quality);

// The asset's camera moved (and, in 3D, turned) so that the effect's simulated bounds fill
// the frame. `quality` buys precision with simulation time (1 is the editor's fit action).
emberlume::CameraSettings autoCrop(const emberlume::EffectAsset& asset, double quality);

// The loop period of one emitter and particle type in seconds, on a grid of tenths: the
// least common multiple of the emitter's duration and the type's longest lifespan; 0 when
// either rounds to no tenth.
double calcLoopDuration(const emberlume::ParticleEmitter& emitter, const emberlume::ParticleType& particleType);

// (duration, delay) to propose for rendering. Looping: the period after which the primary
// emitters and what descends from them repeat, for both. One-shot: the simulated time until
// every emitter has stopped and its particles died (at most `extraTime` after the last
// emitter ends), with no delay.
std::pair<double, double> estimateEffectDurationAndDelayForRendering(const emberlume::Effect& effect, bool loop,
                                                                     double timeStep, double extraTime,
                                                                     std::uint32_t particleCapacity);

}
