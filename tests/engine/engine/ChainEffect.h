#pragma once

#include <cstddef>
#include <vector>

#include <gtest/gtest.h>

#include "tests/engine/engine/EngineTestSupport.h"
#include "engine/effect/Effect.h"
#include "engine/effect/ParticleEmitter.h"
#include "engine/effect/ParticleRuntimeId.h"
#include "engine/effect/ParticleType.h"
#include "engine/effect/ParticleTypeCollection.h"
#include "engine/engine/EffectEngine.h"
#include "engine/engine/ParticleCollection.h"

namespace emberlume::test {

// A chain of secondary emitters: 4 parents of 1 s burst at the start; each parent emits children
// at 50 per second, of lifespans from 0.1 to 0.3 s; each child emits grandchildren at 100 per
// second and bursts 2 more at its birth, all of 1 s but the births' of 3 s. Every particle moves
// off at its own speed.
struct ChainEffect {
    Effect effect{true};
    ParticleRuntimeId parents{emberlume::id_t(), emberlume::id_t()};
    ParticleRuntimeId children{emberlume::id_t(), emberlume::id_t()};
    ParticleRuntimeId grandchildren{emberlume::id_t(), emberlume::id_t()};
    ParticleRuntimeId births{emberlume::id_t(), emberlume::id_t()};

    std::vector<ParticleRuntimeId> pairs() const { return {parents, children, grandchildren, births}; }
};

// The chain's emitters come in the scene in the chain's order, or in its reverse, each before
// the emitter of its parents. The grandchildren's two emitters keep their order either way: it
// decides the order of their random numbers.
inline ChainEffect chainEffect(bool reversed) {
    ChainEffect chain;
    ParticleTypeCollection& types = chain.effect.particleTypes();
    // Types are held by id: adding one may move the others.
    auto addType = [&](double count, double lifespan, emberlume::id_t parent) {
        ParticleType& type = types.add();
        type.count() = AnimatedProperty<double>(count);
        type.lifespan() = AnimatedProperty<double>(lifespan);
        type.initialVelocity() = AnimatedProperty<double>(1.0);
        type.velocityVariance() = StaticProperty<double>(0.5);
        if (parent.valid()) {
            type.parent(parent);
        }
        return type.id();
    };
    const emberlume::id_t parentType = addType(4.0, 1.0, emberlume::id_t());
    const emberlume::id_t childType = addType(50.0, 0.2, parentType);
    types.at(childType).lifespanVariance() = StaticProperty<double>(0.1);
    const emberlume::id_t grandchildType = addType(100.0, 1.0, childType);
    const emberlume::id_t birthType = addType(2.0, 3.0, childType);

    using Mode = ParticleEmitter::EmissionMode;
    struct Level {
        ParticleRuntimeId* pair;
        emberlume::id_t type;
        Mode mode;
        bool primary;
        bool repeat;
    };
    std::vector<Level> levels = {{&chain.parents, parentType, Mode::burst_start, true, false},
                                 {&chain.children, childType, Mode::continuous, false, true},
                                 {&chain.grandchildren, grandchildType, Mode::continuous, false, true},
                                 {&chain.births, birthType, Mode::burst_start, false, true}};
    if (reversed) {
        levels = {levels[2], levels[3], levels[1], levels[0]};
    }
    for (const Level& level : levels) {
        auto& emitter = chain.effect.sceneGraph().add<ParticleEmitter>(emberlume::id_t());
        emitter.particleTypes({level.type});
        emitter.emissionMode(level.mode);
        emitter.primary(level.primary);
        emitter.repeat(level.repeat);
        *level.pair = {emitter.id(), level.type};
    }
    return chain;
}

// Whether two engines hold the same particles, bit for bit, in every generation of their chains.
inline ::testing::AssertionResult sameChainParticles(const EffectEngine& a, const ChainEffect& chainA,
                                                     const EffectEngine& b, const ChainEffect& chainB) {
    const std::vector<ParticleRuntimeId> pairsA = chainA.pairs();
    const std::vector<ParticleRuntimeId> pairsB = chainB.pairs();
    for (std::size_t k = 0; k < pairsA.size(); ++k) {
        const ParticleCollection* x = a.particles(pairsA[k].emitterId, pairsA[k].particleTypeId);
        const ParticleCollection* y = b.particles(pairsB[k].emitterId, pairsB[k].particleTypeId);
        if (!x || !y || x->count() != y->count() || !sameParticles(*x, *y, x->count())) {
            return ::testing::AssertionFailure() << "generation " << k << " differs: " << (x ? x->count() : 0)
                                                 << " against " << (y ? y->count() : 0) << " particles";
        }
    }
    return ::testing::AssertionSuccess();
}

}
