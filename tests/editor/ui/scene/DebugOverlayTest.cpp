/*
 * Checks the statistics box of the scene view in two ways. The first test draws real frames with
 * different engines and searches the draw list for vertices in the corner where the box belongs,
 * so it sees whether something is drawn there but not what the text says. The second test calls
 * the function that builds the five lines directly and compares the strings with the engine's
 * counts and given frame times.
 */
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "editor/ui/scene/DebugOverlay.h"
#include "engine/effect/ParticleEmitter.h"
#include "engine/engine/MultiThreadedEffectEngine.h"
#include "engine/engine/SingleThreadedEffectEngine.h"
#include "tests/editor/ui/scene/SceneWindowFixture.h"

namespace lumeditor::ui {
namespace {

class DebugOverlayTest : public test::SceneWindowFixture {
protected:
    // Vertices the image region's draw list holds inside the statistics box at the bottom
    // left: from (0.5 s, H - s - 5 h) to (12 h + 0.5 s, H - 0.5 s).
    std::vector<ImVec2> verticesInBox() const {
        ImGuiWindow* region = imageRegion();
        std::vector<ImVec2> inside;
        // Without an image region the result is empty, which the caller reads as no box shown.
        if (region == nullptr) {
            return inside;
        }
        float s = ImGui::GetStyle().ItemSpacing.x;
        float h = ImGui::GetTextLineHeight();
        // For a region 400 high with s = 8 and h = 13, the box runs from x = 4 to 160 and from y =
        // 327 to 396. The comparison below allows one more pixel on each side.
        ImVec2 min(region->Pos.x + 0.5f * s, region->Pos.y + region->Size.y - s - 5.0f * h);
        ImVec2 max(region->Pos.x + 12.0f * h + 0.5f * s, region->Pos.y + region->Size.y - 0.5f * s);
        for (const ImDrawVert& vertex : region->DrawList->VtxBuffer) {
            if (vertex.pos.x >= min.x - 1.0f && vertex.pos.x <= max.x + 1.0f && vertex.pos.y >= min.y - 1.0f &&
                vertex.pos.y <= max.y + 1.0f) {
                inside.push_back(vertex.pos);
            }
        }
        return inside;
    }
};

TEST_F(DebugOverlayTest, TheBoxShowsOnlyForTheMultiThreadedEngineWhenSwitchedOn) {
    // 3D: no checkerboard squares behind the image.
    emberlume::EffectAsset threeDimensional;
    threeDimensional.effect() = emberlume::Effect(true);
    openAsset(threeDimensional);
    auto pool = std::make_shared<emberlume::ThreadPool>(2);
    emberlume::MultiThreadedEffectEngine multi(asset().effect(), 100, pool);
    emberlume::SingleThreadedEffectEngine single(asset().effect(), 100);
    struct Row {
        std::string name;
        const emberlume::EffectEngine* engine;
        bool enabled;
        bool shown;
    };
    // The order of the rows matters: the overlay is switched on and never off again, so the row
    // that expects it to be off has to come first.
    const std::vector<Row> rows = {
        {"multi-threaded, off at start", &multi, false, false},
        {"multi-threaded, switched on", &multi, true, true},
        {"single-threaded, switched on", &single, true, false},
        {"no engine, switched on", nullptr, true, false},
    };
    EXPECT_FALSE(window.overlay<DebugOverlay>()->enabled());
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        window.effectEngine(row.engine);
        if (row.enabled) {
            window.enableOverlay<DebugOverlay>(true);
        }
        frame();
        std::vector<ImVec2> inside = verticesInBox();
        EXPECT_EQ(!inside.empty(), row.shown);
        if (!row.shown) {
            continue;
        }
        // Five lines of text, the top one five line heights above the bottom.
        ImGuiWindow* region = imageRegion();
        float s = ImGui::GetStyle().ItemSpacing.x;
        float h = ImGui::GetTextLineHeight();
        for (int line = 1; line <= 5; ++line) {
            SCOPED_TRACE(line);
            float top = region->Pos.y + region->Size.y - s - static_cast<float>(line) * h;
            bool glyphs = false;
            for (ImVec2 v : inside) {
                // A vertex counts if it lies at least a pixel inside the line and right of the
                // text's left edge. The corners of the box fail this, so a background without text
                // would not pass.
                glyphs = glyphs || (v.y > top + 1.0f && v.y < top + h - 1.0f && v.x > region->Pos.x + s);
            }
            EXPECT_TRUE(glyphs);
        }
    }
}

}
}

namespace lumeditor::ui {
namespace {

TEST(DebugStatisticsTest, TheBoxCountsTheEnginesParticlesAndThreadsAndTheFrameTimes) {
    emberlume::Effect effect(true);
    auto& emitter = effect.sceneGraph().add<emberlume::ParticleEmitter>(emberlume::id_t());
    emberlume::id_t type = effect.particleTypes().add().id();
    emitter.addParticleType(type);
    auto pool = std::make_shared<emberlume::ThreadPool>(2);
    emberlume::MultiThreadedEffectEngine engine(effect, 1000, pool);
    engine.advance(0.01);
    // Spawns particles explicitly, so the particle line has a count other than zero to show.
    engine.spawnParticles(emitter.id(), 40, 0.0);
    performance::PerformanceStats statistics{59, 0.01666, 0.0021};
    std::array<std::string, 5> lines = DebugOverlay::statisticsLines(engine, statistics);
    EXPECT_EQ(lines[0], "Particles: " + std::to_string(engine.particleCount()));
    // A lower bound, which leaves room for particles that advance() may have emitted before.
    EXPECT_GE(engine.particleCount(), 40u);
    EXPECT_EQ(lines[1], "Threads: " + std::to_string(engine.activeThreadCount()));
    EXPECT_EQ(lines[2], "FPS: 59");
    // Times are rounded to three decimals: 0.01666 becomes 0.017, and 0.0021 becomes 0.002 in the
    // line below.
    EXPECT_EQ(lines[3], "Frame: 0.017s");
    EXPECT_EQ(lines[4], "Simulation: 0.002s");
}

}
}
