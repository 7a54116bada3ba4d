#include <gtest/gtest.h>

#include <memory>

#include "engine/effect/Effect.h"
#include "engine/effect/ParticleEmitter.h"
#include "engine/effect/ParticleType.h"
#include "engine/engine/MultiThreadedEffectEngine.h"
#include "engine/engine/SingleThreadedEffectEngine.h"
#include "engine/engine/ThreadPool.h"

// Particles of a particle type that the effect no longer holds cannot be aged or moved by
// anything; they must leave with the next step instead of staying frozen on screen.
namespace emberlume {
namespace {

TEST(RemovedParticleType, ItsParticlesAreRemovedInTheNextStep) {
    for (bool threaded : {false, true}) {
        SCOPED_TRACE(threaded ? "multi-threaded" : "single-threaded");
        Effect effect(false);
        // Ids, not references: adding a type may move the others.
        const id_t keptId = effect.particleTypes().add().id();
        const id_t removedId = effect.particleTypes().add().id();
        for (id_t id : {keptId, removedId}) {
            ParticleType& type = effect.particleTypes().at(id);
            type.count() = AnimatedProperty<double>(0.0);
            type.lifespan() = AnimatedProperty<double>(1000.0);
            type.initialVelocity() = AnimatedProperty<double>(1.0);
        }
        auto& emitter = effect.sceneGraph().add<ParticleEmitter>(id_t());
        emitter.particleTypes({keptId, removedId});

        auto pool = std::make_shared<ThreadPool>(2);
        std::unique_ptr<EffectEngine> engine;
        if (threaded) {
            auto multi = std::make_unique<MultiThreadedEffectEngine>(effect, 600, pool);
            multi->particleCountPerThread(100);
            engine = std::move(multi);
        } else {
            engine = std::make_unique<SingleThreadedEffectEngine>(effect, 600);
        }
        engine->advance(0.0);
        engine->spawnParticles(emitter.id(), keptId, 500, 0.0);
        engine->spawnParticles(emitter.id(), removedId, 500, 0.0);
        engine->advance(0.1);
        ASSERT_EQ(engine->particleCount(emitter.id(), removedId), 500u);

        effect.particleTypes().remove(removedId);
        engine->advance(0.1);
        engine->advance(0.1);
        EXPECT_EQ(engine->particleCount(emitter.id(), removedId), 0u);
        EXPECT_EQ(engine->particleCount(emitter.id(), keptId), 500u);
    }
}

}
}
