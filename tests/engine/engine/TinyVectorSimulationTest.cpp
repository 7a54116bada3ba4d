/*
 * Checks that particles whose speed is ground down towards zero keep finite positions and
 * velocities. Each table row adds one slowing field to a fresh effect; the test then spawns eight
 * particles by hand, steps the engine through 25 simulated seconds and inspects what is left in
 * the particle collection.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

#include "engine/common/Grid3d.h"
#include "engine/effect/DragField.h"
#include "engine/effect/Effect.h"
#include "engine/effect/ParticleEmitter.h"
#include "engine/effect/ParticleType.h"
#include "engine/effect/VectorField.h"
#include "engine/effect/VectorFieldResource.h"
#include "engine/engine/SingleThreadedEffectEngine.h"

// Fields that slow particles down geometrically take their speed through every magnitude down
// to the subnormal numbers and zero; a length that underflows there must give no direction,
// not inf or NaN that then stays in the particle for good.
namespace emberlume {
namespace {

// One NaN or infinite component is enough to make the whole vector fail.
bool isFinite(const glm::dvec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

TEST(TinyVectorSimulation, ParticlesSlowedToNothingStayFinite) {
    struct Row {
        const char* name;
        std::function<void(Effect&)> addField;
    };
    const Row rows[] = {
        // Velocity halves each step towards the field's zero vectors: its squared length
        // underflows after about 540 steps.
        {"vector field of zero vectors, tightness 0.5",
         [](Effect& effect) {
             effect.resources().vectorFields()["still"] = VectorFieldResource("still", Grid3d<glm::dvec3>(2, 2, 2));
             auto& field = effect.sceneGraph().add<VectorField>(id_t());
             field.infinite(true);
             field.vectorFieldResourceId("still");
             field.tightness() = AnimatedProperty<double>(0.5);
         }},
        {"drag field with both influences 0",
         [](Effect& effect) {
             auto& field = effect.sceneGraph().add<DragField>(id_t());
             field.infinite(true);
             field.velocityInfluence() = StaticProperty<double>(0.0);
             field.sizeInfluence() = StaticProperty<double>(0.0);
         }},
    };
    // Effect and engine are rebuilt for each row, so a particle state spoiled by one field cannot
    // reach the next.
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        Effect effect(false);
        ParticleType& type = effect.particleTypes().add();
        // A count of zero leaves the explicit spawn below as the source of particles, which the
        // exact count of 8 checked later relies on.
        type.count() = AnimatedProperty<double>(0.0);
        // The run lasts 1500 / 60 = 25 seconds, far below this lifespan, so the particles are
        // still there to be inspected at the end.
        type.lifespan() = AnimatedProperty<double>(1000.0);
        type.initialVelocity() = AnimatedProperty<double>(2.0);
        type.acceleration() = AnimatedProperty<double>(1e-3);
        auto& emitter = effect.sceneGraph().add<ParticleEmitter>(id_t());
        emitter.particleTypes({type.id()});
        emitter.directionMode(ParticleEmitter::DirectionMode::outwards);
        emitter.shape(ParticleEmitter::Shape::rectangle);
        row.addField(effect);

        SingleThreadedEffectEngine engine(effect, 16);
        engine.advance(0.0);
        engine.spawnParticles(emitter.id(), type.id(), 8, 0.0);
        // Halving alone takes a speed of 2 below the smallest subnormal, 2^-1074, after about 1076
        // steps, so 1500 steps cover the stretch where the squared length is already zero and the
        // velocity is not.
        for (int step = 0; step < 1500; ++step) {
            engine.advance(1.0 / 60.0);
        }
        const ParticleCollection* particles = engine.particles(emitter.id(), type.id());
        ASSERT_NE(particles, nullptr);
        // Without this check an empty collection would skip the loop below and the test would pass
        // having looked at nothing.
        ASSERT_EQ(particles->count(), 8u);
        for (std::uint32_t i = 0; i < particles->count(); ++i) {
            EXPECT_TRUE(isFinite(particles->readPtr(0).position[i])) << "particle " << i;
            EXPECT_TRUE(isFinite(particles->readPtr(0).velocity[i])) << "particle " << i;
        }
    }
}

}
}
