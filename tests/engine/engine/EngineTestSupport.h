/*
 * Builds deterministic particles and animated properties for engine tests, and compares particle
 * arrays by their raw bytes. A collection filled from a seed can be built twice, run through the
 * code under test once, and then checked against its untouched twin. For whole runs, the byte hash
 * folds the state of many runtime instances into one number that can be compared between runs.
 * Both comparisons work on bit patterns, so a last-digit rounding difference or a changed sign of
 * zero counts as a difference.
 */
#pragma once

#include <cstdint>
#include <cstddef>
#include <cstring>
#include <initializer_list>
#include <random>
#include <utility>
#include <vector>

#include <glm/glm.hpp>

#include "engine/common/Curve.h"
#include "engine/computegraph/AnimatedProperty.h"
#include "engine/effect/ParticleRuntimeId.h"
#include "engine/engine/EffectEngine.h"
#include "engine/engine/ParticleCollection.h"
#include "engine/engine/Random.h"

namespace emberlume::test {

// An animated property through the given (position, value) keyframes, linearly
// interpolated into its cache.
template <typename T>
AnimatedProperty<T> keyframed(std::initializer_list<std::pair<double, T>> points) {
    Curve<T> curve;
    for (const auto& [position, value] : points) {
        curve.addPoint(position, value);
    }
    AnimatedProperty<T> property;
    property.keyframes(curve);
    return property;
}

// n particles with varied values in every array, lives in [0, 1), lifespans in [0.5, 2.5).
inline ParticleCollection variedParticles(std::uint32_t n, std::uint32_t seed = 1) {
    // Fixed seeds make this repeatable: two calls with the same n and seed give equal collections,
    // which tests use to keep a copy of the input.
    ParticleCollection particles(n);
    particles.add(n);
    std::mt19937 rng(seed);
    auto r = [&] { return random::uniform(rng, -2.0, 2.0); };
    auto v3 = [&] { return glm::dvec3(r(), r(), r()); };
    ParticleCollection::WritePtr p = particles.writePtr(0);
    for (std::uint32_t i = 0; i < n; ++i) {
        p.id[i] = i;
        p.parentId[i] = 0xFFFFFFFFu;
        p.life[i] = random::canonical(rng);
        p.lifespan[i] = 0.5 + 2.0 * random::canonical(rng);
        p.position[i] = v3();
        p.globalPosition[i] = v3();
        p.velocity[i] = v3();
        p.force[i] = v3();
        p.rotation[i] = v3();
        p.initialRotation[i] = v3();
        p.angularVelocity[i] = v3();
        p.size[i] = v3();
        p.initialSize[i] = r();
        p.color[i] = glm::dvec4(v3(), r());
        p.colorVariance[i] = glm::dvec4(v3(), r());
    }
    return particles;
}

// Bitwise equality of every array over the first n particles.
inline bool sameParticles(const ParticleCollection& a, const ParticleCollection& b, std::uint32_t n) {
    const ParticleCollection::ReadPtr x = a.readPtr(0);
    const ParticleCollection::ReadPtr y = b.readPtr(0);
    // The byte count follows from the element type, so one lambda serves ids, scalars and vectors.
    // NaNs with the same bits compare equal here, while 0.0 and -0.0 do not. The collections'
    // counts are not compared, so n must not exceed either one.
    auto same = [n](const auto* p, const auto* q) { return std::memcmp(p, q, sizeof(*p) * n) == 0; };
    return same(x.id, y.id) && same(x.parentId, y.parentId) && same(x.life, y.life) && same(x.lifespan, y.lifespan) &&
           same(x.position, y.position) && same(x.globalPosition, y.globalPosition) && same(x.velocity, y.velocity) &&
           same(x.force, y.force) && same(x.rotation, y.rotation) && same(x.initialRotation, y.initialRotation) &&
           same(x.angularVelocity, y.angularVelocity) && same(x.size, y.size) &&
           same(x.initialSize, y.initialSize) && same(x.color, y.color) && same(x.colorVariance, y.colorVariance);
}

// 64-bit FNV-1a over raw bytes.
class Fnv1a {
public:
    void add(const void* data, std::size_t size) {
        const auto* bytes = static_cast<const unsigned char*>(data);
        for (std::size_t i = 0; i < size; ++i) {
            // The xor comes before the multiplication, which is what separates FNV-1a from FNV-1.
            // The unsigned product wraps modulo 2^64.
            hash = (hash ^ bytes[i]) * 0x100000001b3ull;
        }
    }
    template <typename T>
    void addArray(const T* values, std::uint32_t count) {
        add(values, sizeof(T) * count);
    }
    std::uint64_t value() const { return hash; }

private:
    // The FNV offset basis, which is also the value returned when no bytes were added.
    std::uint64_t hash = 0xcbf29ce484222325ull;
};

// Every array of every runtime instance, in the engine's instance order (emitter and type ids
// and the count first).
inline std::uint64_t hashParticles(const EffectEngine& engine, const std::vector<ParticleRuntimeId>& pairs) {
    // One running hash spans all pairs, so the order of the pairs changes the result.
    Fnv1a hash;
    for (const ParticleRuntimeId& pair : pairs) {
        const ParticleCollection* particles = engine.particles(pair.emitterId, pair.particleTypeId);
        // The all-ones count marks an instance with no collection, which keeps it distinct from a
        // collection holding 0 particles. Hashing the header before the skip makes absent
        // instances count too.
        const std::uint32_t header[3] = {pair.emitterId.value(), pair.particleTypeId.value(),
                                         particles ? particles->count() : 0xFFFFFFFFu};
        hash.add(header, sizeof(header));
        if (!particles) {
            continue;
        }
        const std::uint32_t n = particles->count();
        const ParticleCollection::ReadPtr p = particles->readPtr(0);
        // The order of the arrays is part of the hash, so swapping two of these calls changes the
        // value for the same particles.
        hash.addArray(p.id, n);
        hash.addArray(p.parentId, n);
        hash.addArray(p.life, n);
        hash.addArray(p.lifespan, n);
        hash.addArray(p.position, n);
        hash.addArray(p.globalPosition, n);
        hash.addArray(p.velocity, n);
        hash.addArray(p.force, n);
        hash.addArray(p.rotation, n);
        hash.addArray(p.initialRotation, n);
        hash.addArray(p.angularVelocity, n);
        hash.addArray(p.size, n);
        hash.addArray(p.initialSize, n);
        hash.addArray(p.color, n);
        hash.addArray(p.colorVariance, n);
    }
    return hash.value();
}

}
