/*
 * Runs effect files from the test data through SingleThreadedEffectEngine and checks the state
 * that is left after the last step. The fixture does the shared work: it prepares the node factory
 * and effect collection, reads a file into an EffectAsset, steps an engine and lists the pairs to
 * look at. One test sweeps the valid .emfx files for sane values and for equal results from two
 * runs. The other two each take a single file and check what was or was not emitted.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <unordered_set>
#include <vector>

#include "tests/engine/engine/EngineTestSupport.h"
#include "engine/asset/EffectAsset.h"
#include "engine/asset/ImageEffectSettings.h"
#include "engine/computegraph/ComputeGraph.h"
#include "engine/engine/SingleThreadedEffectEngine.h"
#include "tests/support/TestDataFiles.h"

using namespace emberlume;

namespace {

// The hand-written effect files, simulated as the editor would: every trigger fired after a
// while, two seconds at 60 steps per second.
class EffectFileSimulationTest : public ::testing::Test {
protected:
    // GoogleTest calls this once, before the first test of the suite, so the registrations are in
    // place before any file is deserialized.
    static void SetUpTestSuite() {
        ComputeGraph::nodeFactory.registerBuiltInNodes();
        ImageEffectSettings::loadEffectCollection();
    }

    static EffectAsset readEffect(const std::string& path) {
        return deserializeEffectAsset(test::readTestDataFile(path));
    }

    static void simulate(SingleThreadedEffectEngine& engine) {
        // The fixed seed is what lets two engines over the same effect be compared particle for
        // particle.
        engine.seed(7);
        for (int step = 0; step < 120; ++step) {
            // Thirty steps have run by now, so triggers fire at 0.5 s and their effects get the
            // remaining 90 steps, 1.5 s.
            if (step == 30) {
                for (const auto& [triggerId, trigger] : engine.effect().triggers()) {
                    engine.activateTrigger(triggerId);
                }
            }
            engine.advance(1.0 / 60.0);
        }
    }

    // Every distinct (emitter, type) pair that the file's emitters list.
    static std::vector<ParticleRuntimeId> pairsOf(const Effect& effect) {
        std::vector<ParticleRuntimeId> pairs;
        std::unordered_set<ParticleRuntimeId> seen;
        for (const ParticleRuntimeId& pair : effect.particleRuntimeIds()) {
            // The insert reports false for a pair already seen, so the vector keeps first-seen
            // order without repeats.
            if (seen.insert(pair).second) {
                pairs.push_back(pair);
            }
        }
        return pairs;
    }
};

bool finite(const glm::dvec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }


TEST_F(EffectFileSimulationTest, EveryValidFileSimulatesReproduciblyWithFiniteParticles) {
    for (const std::string& file : test::testDataFiles("valid", ".emfx")) {
        SCOPED_TRACE(file);
        const EffectAsset asset = readEffect(file);
        const Effect& effect = asset.effect();
        SingleThreadedEffectEngine engine(effect, 500);
        ASSERT_NO_THROW(simulate(engine));

        const std::vector<ParticleRuntimeId> pairs = pairsOf(effect);
        for (const ParticleRuntimeId& pair : pairs) {
            const ParticleCollection* particles = engine.particles(pair.emitterId, pair.particleTypeId);
            // A fatal assertion, since the pointer is dereferenced right below; it ends the whole
            // test, leaving later files unvisited.
            ASSERT_NE(particles, nullptr) << "emitter " << pair.emitterId.value() << ", type "
                                          << pair.particleTypeId.value();
            const ParticleCollection::ReadPtr p = particles->readPtr(0);
            for (std::uint32_t i = 0; i < particles->count(); ++i) {
                // NaN already fails the comparison with zero; isfinite is needed to reject
                // infinity as well.
                EXPECT_TRUE(std::isfinite(p.life[i]) && p.life[i] >= 0.0);
                EXPECT_GE(p.lifespan[i], 1e-6);
                EXPECT_TRUE(finite(p.position[i]) && finite(p.globalPosition[i]) && finite(p.velocity[i]));
            }
        }

        SingleThreadedEffectEngine again(effect, 500);
        simulate(again);
        // The hash covers the listed pairs only, so the engines' overall counts are compared too.
        EXPECT_EQ(test::hashParticles(engine, pairs), test::hashParticles(again, pairs));
        EXPECT_EQ(engine.particleCount(), again.particleCount());
    }
}

TEST_F(EffectFileSimulationTest, The3dFileEmitsFromItsEmitters) {
    const EffectAsset asset = readEffect("valid/particles_resources_3d.emfx");
    SingleThreadedEffectEngine engine(asset.effect(), 500);
    simulate(engine);
    EXPECT_GT(engine.particleCount(), 0u);
}

TEST_F(EffectFileSimulationTest, ATypeIdThatNoTypeHoldsEmitsNothing) {
    const EffectAsset asset = readEffect("valid/scene_all_nodes.emfx");
    const Effect& effect = asset.effect();
    ASSERT_FALSE(effect.particleTypes().contains(42));
    SingleThreadedEffectEngine engine(effect, 500);
    simulate(engine);
    // Without this flag the test would pass without checking anything if no emitter listed type
    // 42.
    bool listed = false;
    for (const ParticleRuntimeId& pair : pairsOf(effect)) {
        if (pair.particleTypeId == emberlume::id_t(42)) {
            listed = true;
            EXPECT_EQ(engine.particleCount(pair.emitterId, pair.particleTypeId), 0u);
        }
    }
    EXPECT_TRUE(listed);
}

}
