/*
 * Checks that a ParticleRendererCollection keeps one renderer per emitter and particle type pair
 * in step with an effect that changes. The rows run in order on one scene and one collection, so
 * each starts from what the row before it left behind. Within a row the effect is changed, the
 * collection is updated and inspected, and then the live renderers are refreshed with two
 * particles. That refresh is what gives sprite and trail renderers the buffers whose release the
 * next row counts.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "tests/editor/rendering/ParticleRenderScene.h"
#include "editor/rendering/ParticleRendererCollection.h"
#include "tests/support/CountingGraphicsDevice.h"

using namespace emberlume::test;
using emberlume::ParticleRendererType;
using lumeditor::rendering::ParticleRenderer;
using lumeditor::rendering::ParticleRendererCollection;

TEST(ParticleRendererCollection, OneRendererPerLiveRuntimeIdOfTheRightKind) {
    ParticleRenderScene scene(false);
    auto& second = scene.effect.sceneGraph().add<emberlume::ParticleEmitter>(emberlume::id_t());
    // Both emitters share one particle type, so a single change of its renderer type replaces two
    // renderers: 2 x 8 buffers make the 16 released in the trail row.
    second.particleTypes({scene.typeId});
    const emberlume::ParticleRuntimeId first = scene.runtimeId();
    const emberlume::ParticleRuntimeId other(second.id(), scene.typeId);
    CountingGraphicsDevice counting(*scene.gl.device);
    // Declared after the scene and the counting device, so it is destroyed before both of them.
    ParticleRendererCollection renderers(counting, scene.resources, nullptr);
    const auto particles = particleCollection({{1, {0, 0, 0}}, {2, {0.5, 0, 0}}});

    struct Row {
        std::string name;
        std::function<void()> change;
        std::size_t size;
        ParticleRendererType kind;
        bool firstReplaced;
        bool otherPresent;
        int released;
    };
    // A sprite renderer with particles holds 8 buffers and a vertex layout.
    const std::vector<Row> rows{
        {"first sight: one sprite renderer per id", [] {}, 2, ParticleRendererType::sprite, true, true, 0},
        {"nothing changed: kept", [] {}, 2, ParticleRendererType::sprite, false, true, 0},
        {"renderer type changed: replaced",
         [&] { scene.particleType().renderer(ParticleRendererType::trail); }, 2, ParticleRendererType::trail, true,
         true, 16},
        {"an emitter removed: its renderer and device data go",
         [&] { scene.effect.sceneGraph().remove(other.emitterId); }, 1, ParticleRendererType::trail, false, false,
         8},
        {"mesh renderer", [&] { scene.particleType().renderer(ParticleRendererType::mesh); }, 1,
         ParticleRendererType::mesh, true, false, 8},
        {"a damaged renderer type draws sprites",
         [&] { scene.particleType().renderer(static_cast<ParticleRendererType>(7)); }, 1,
         ParticleRendererType::sprite, true, false, 0},
    };
    // Starts as null without being compared, because the first row expects a replacement.
    ParticleRenderer* previous = nullptr;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        row.change();
        // Resetting right before update leaves only the buffers that update itself destroys in the
        // count.
        counting.resetCounts();
        renderers.update(scene.effect);
        EXPECT_EQ(counting.calls("destroyBuffer"), row.released);
        // Has to stop the test on failure, since the refresh loop below dereferences find for each
        // live id.
        ASSERT_EQ(renderers.size(), row.size);
        ParticleRenderer* renderer = renderers.find(first);
        ASSERT_NE(renderer, nullptr);
        EXPECT_TRUE(renderer->canRender(row.kind));
        // A replacement may reuse the freed address, so only keeping is checked by identity.
        if (!row.firstReplaced) {
            EXPECT_EQ(renderer, previous);
        }
        previous = renderer;
        EXPECT_EQ(renderers.find(other) != nullptr, row.otherPresent);
        for (const auto& id : scene.effect.particleRuntimeIds()) {
            renderers.find(id)->refresh(scene.camera, scene.effect, id, particles.readPtr(0), particles.count(),
                                        scene.effect.resources());
        }
    }
    counting.resetCounts();
    renderers.clear();
    EXPECT_EQ(renderers.size(), 0u);
    EXPECT_EQ(renderers.find(first), nullptr);
    EXPECT_EQ(counting.calls("destroyBuffer"), 8);
}
