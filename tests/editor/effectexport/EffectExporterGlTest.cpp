/*
 * Runs effect exporters on a real rendering pipeline and checks the frames they hand on, their
 * time steps, their trace lines and their refusal of a resized pipeline. Each test builds an
 * effect, has the pipeline rebuild its materials for it, and then calls advance until the exporter
 * is finished. RecordingExporter keeps what arrives through the callbacks for comparison
 * afterwards. The trace test also swaps spdlog's default logger, which is global to the process,
 * and puts it back.
 */
#include "editor/effectexport/EffectExporter.h"

#include <gtest/gtest.h>

#include <spdlog/sinks/ringbuffer_sink.h>
#include <spdlog/spdlog.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "tests/editor/rendering/PipelineTestScene.h"

namespace lumeditor::effectexport {
namespace {

using emberlume::test::PipelineTestScene;

// Records what the exporter hands on, so the order of the calls can be checked.
class RecordingExporter final : public EffectExporter {
public:
    using EffectExporter::EffectExporter;

    // Every count is kept, not just the latest, so a second announcement would show in the
    // comparison.
    void onBegin(std::uint32_t count) override { announced.push_back(count); }
    void onEnd() override { ++ends; }
    void onCancel() override {}
    void onFrame(const std::uint8_t* pixels) override {
        // Copies the whole frame at four bytes per pixel. The cast makes the multiplication run in
        // std::size_t.
        frames.emplace_back(pixels, pixels + std::size_t(frameWidth()) * frameHeight() * 4);
    }

    std::vector<std::uint32_t> announced;
    int ends = 0;
    std::vector<std::vector<std::uint8_t>> frames;
};

// Emitters stand half a unit apart, starting at x = -0.5: two of them are at -0.5 and 0. The first
// place is the same for any number of emitters, and the pixel check of the first test relies on
// that.
emberlume::Effect effectWithEmitters(int emitters) {
    emberlume::Effect effect;
    effect.resources().images().emplace("white", emberlume::test::whiteImage());
    for (int index = 0; index < emitters; ++index) {
        emberlume::test::addSingleParticle(effect, glm::dvec3(-0.5 + index * 0.5, 0.0, 0.0),
                                           glm::dvec4(1.0, 0.5, 0.25, 1.0), 0.3);
    }
    return effect;
}

TEST(EffectExporterGlTest, HandsOnExactlyTheAnnouncedFramesOfTheRenderedEffect) {
    struct Row {
        const char* name;
        int emitters;
        bool loop;
        double playbackSpeed;
        std::uint32_t expectedFrames;
    };
    // Four captures a second over one second give 4 frames. At double speed the same second of the
    // effect passes in half the time, which leaves 2.
    const Row rows[] = {
        {"one pass", 1, false, 1.0, 4},
        {"looping single emitter runs one pass", 1, true, 1.0, 4},
        {"seamless loop of two emitters", 2, true, 1.0, 4},
        {"double speed", 1, false, 2.0, 2},
    };
    PipelineTestScene scene;
    auto pool = std::make_shared<emberlume::ThreadPool>(2);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        emberlume::Effect effect = effectWithEmitters(row.emitters);
        // Each row has a new effect, so the shared pipeline must get its materials before the
        // exporter draws.
        scene.pipeline->rebuildMaterials(effect);
        emberlume::RenderSettings settings = scene.settings;
        settings.captureRate = 4.0;
        settings.duration = 1.0;
        settings.playbackSpeed = row.playbackSpeed;
        settings.loop = row.loop;
        RecordingExporter exporter(pool, *scene.pipeline, effect, 1000, 0.125, settings);
        EXPECT_EQ(exporter.calculateFinalFrameCount(), row.expectedFrames);
        // The limit turns an exporter that never finishes into a failed assertion instead of a
        // hanging test.
        for (int step = 0; step < 1000 && !exporter.finished(); ++step) {
            exporter.advance();
        }
        ASSERT_TRUE(exporter.finished());
        // Comparing with a one-element list checks both the number and that it was announced just
        // once.
        EXPECT_EQ(exporter.announced, std::vector<std::uint32_t>{row.expectedFrames});
        EXPECT_EQ(exporter.ends, 1);
        ASSERT_EQ(exporter.frames.size(), row.expectedFrames);
        // Each particle sits where its emitter is, in the colour given.
        for (const std::vector<std::uint8_t>& frame : exporter.frames) {
            // Looks at the place of the first emitter, which exists in every row. The corner pixel
            // below must stay dark, so a frame filled with the particle's colour would not pass.
            glm::ivec4 centre = PipelineTestScene::pixel(frame, PipelineTestScene::pixelOf2d({-0.5, 0.0}));
            EXPECT_GT(centre.r, 200);
            EXPECT_GT(centre.a, 200);
            glm::ivec4 corner = PipelineTestScene::pixel(frame, {2, 2});
            EXPECT_LT(corner.r, 30);
        }
        PipelineTestScene::writePng(std::string("exporter-") + std::to_string(row.emitters) + "-" +
                                        std::to_string(row.expectedFrames),
                                    exporter.frames.back());
    }
}

// Every step advances the exporter's simulation by the step itself (time step x playback
// speed), never by the difference of two rounded times: with steps that are not exact in
// binary the two differ in the last bits on most steps.
TEST(EffectExporterGlTest, EveryStepAdvancesTheSimulationByExactlyTheTimeStep) {
    struct Row {
        const char* name;
        double timeStep;
        double playbackSpeed;
    };
    const Row rows[] = {
        {"a tenth of a second", 0.1, 1.0},
        {"a sixtieth at 0.7 speed", 1.0 / 60.0, 0.7},
        {"a third at 1.3 speed", 1.0 / 3.0, 1.3},
    };
    PipelineTestScene scene;
    auto pool = std::make_shared<emberlume::ThreadPool>(2);
    emberlume::Effect effect = effectWithEmitters(1);
    scene.pipeline->rebuildMaterials(effect);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        emberlume::RenderSettings settings = scene.settings;
        settings.captureRate = 4.0;
        settings.duration = 2.0;
        settings.delay = 0.5;
        settings.playbackSpeed = row.playbackSpeed;
        RecordingExporter exporter(pool, *scene.pipeline, effect, 1000, row.timeStep, settings);
        // The same product in the same order as the rule under test; the comparisons below are
        // exact, without a tolerance.
        const double step = row.timeStep * row.playbackSpeed;
        // Counts the steps on which subtracting two clock readings misses the true step. If there
        // were none, the rows could not tell the two ways of calculating apart.
        int inexactDifferences = 0;
        int steps = 0;
        for (; steps < 1000 && !exporter.finished(); ++steps) {
            // Has to be read before the advance, which moves the exporter's time on.
            const double before = exporter.currentTime();
            exporter.advance();
            inexactDifferences += (exporter.currentTime() - before) != step ? 1 : 0;
            const emberlume::RuntimeContext context = exporter.simulation().runtimeContext();
            ASSERT_EQ(context.deltaTime(), step) << "step " << steps;
            // The engine's time is the rounded sum of its steps: k steps of s read k x s.
            ASSERT_EQ(context.time(), static_cast<double>(steps + 1) * step) << "step " << steps;
        }
        ASSERT_TRUE(exporter.finished());
        // Without a few steps the assertions in the loop would hardly have been tried.
        EXPECT_GT(steps, 5);
        // The rows are chosen so that the old difference would have been off.
        EXPECT_GT(inexactDifferences, 0);
    }
}

// The exporter's trace lines, without the step lines, in the order logged; the step lines are
// counted apart.
struct TraceLog {
    std::vector<std::string> lines;
    int steps = 0;
};

// Reads the messages still held by the sink, strips their line ends and ignores those that do not
// start with the exporter's prefix.
TraceLog exportTraceLines(const std::shared_ptr<spdlog::sinks::ringbuffer_sink_mt>& sink) {
    TraceLog log;
    for (std::string line : sink->last_formatted()) {
        while (!line.empty() && line.back() == '\n') {
            line.pop_back();
        }
        // A step line counts only if it carries the next number, starting from 0. A repeated or
        // skipped number falls through to the branch below and lands among the other lines, where
        // the comparison fails. The closing bracket keeps step 1 from matching step 10.
        if (line.rfind("EffectExporter.step (step=" + std::to_string(log.steps) + ")", 0) == 0) {
            ++log.steps;
        } else if (line.rfind("EffectExporter.", 0) == 0) {
            log.lines.push_back(line);
        }
    }
    return log;
}

TEST(EffectExporterGlTest, TraceLinesNumberEveryCaptureIncludingTheStoredFirstPass) {
    // In the seamless loop the captures 0 to 3 belong to the first pass and bring no onFrame line,
    // so the frames handed on are numbered 4 to 7. In the last row 0.5 captures a second over one
    // second make only half a frame, yet one is still expected.
    struct Row {
        const char* name;
        int emitters;
        bool loop;
        double captureRate;
        int steps;
        std::vector<std::string> lines;
    };
    // Steps of 0.125 s over a duration of 1 s (twice for the seamless loop).
    const Row rows[] = {
        {"one pass", 1, false, 4.0, 8,
         {"EffectExporter.onBegin (finalFrameCount=4)", "EffectExporter.onFrame (frame=0)",
          "EffectExporter.onFrame (frame=1)", "EffectExporter.onFrame (frame=2)", "EffectExporter.onFrame (frame=3)",
          "EffectExporter.onEnd"}},
        {"seamless loop hands on the second pass", 2, true, 4.0, 16,
         {"EffectExporter.onBegin (finalFrameCount=4)", "EffectExporter.onFrame (frame=4)",
          "EffectExporter.onFrame (frame=5)", "EffectExporter.onFrame (frame=6)", "EffectExporter.onFrame (frame=7)",
          "EffectExporter.onEnd"}},
        {"forced last frame", 1, false, 0.5, 8,
         {"EffectExporter.onBegin (finalFrameCount=1)", "EffectExporter.onFrame (frame=0)", "EffectExporter.onEnd"}},
    };
    PipelineTestScene scene;
    auto pool = std::make_shared<emberlume::ThreadPool>(2);
    // Puts the default logger back however the test ends.
    struct LoggerRestore {
        // Taken when the struct is created, before the first row installs its own logger.
        std::shared_ptr<spdlog::logger> previous = spdlog::default_logger();
        ~LoggerRestore() { spdlog::set_default_logger(previous); }
    } restore;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // A new sink for each row keeps the lines of earlier rows out. It holds 256 messages and
        // drops the oldest beyond that.
        auto sink = std::make_shared<spdlog::sinks::ringbuffer_sink_mt>(256);
        auto logger = std::make_shared<spdlog::logger>("exporter-trace", sink);
        logger->set_level(spdlog::level::trace);
        // The bare message without time or level, since exportTraceLines looks for its prefix at
        // the very start of a line.
        logger->set_pattern("%v");
        // Installed before the exporter is built, so that nothing it logs from its construction on
        // is missed.
        spdlog::set_default_logger(logger);
        emberlume::Effect effect = effectWithEmitters(row.emitters);
        scene.pipeline->rebuildMaterials(effect);
        emberlume::RenderSettings settings = scene.settings;
        settings.captureRate = row.captureRate;
        settings.duration = 1.0;
        settings.loop = row.loop;
        RecordingExporter exporter(pool, *scene.pipeline, effect, 1000, 0.125, settings);
        while (!exporter.finished()) {
            exporter.advance();
        }
        // Nothing more is logged once finished.
        exporter.advance();
        // Put back before the checks, so later messages no longer reach this row's sink.
        spdlog::set_default_logger(restore.previous);
        TraceLog log = exportTraceLines(sink);
        EXPECT_EQ(log.steps, row.steps);
        EXPECT_EQ(log.lines, row.lines);
    }
}

TEST(EffectExporterGlTest, APipelineResizedDuringTheExportIsRefusedBeforeAnyReadBack) {
    PipelineTestScene scene;
    auto pool = std::make_shared<emberlume::ThreadPool>(2);
    emberlume::Effect effect = effectWithEmitters(1);
    scene.pipeline->rebuildMaterials(effect);
    emberlume::RenderSettings settings = scene.settings;
    settings.captureRate = 4.0;
    settings.duration = 1.0;
    RecordingExporter exporter(pool, *scene.pipeline, effect, 1000, 0.125, settings);
    // Two steps of 0.125 s leave the export well short of its one second when the size changes.
    for (int step = 0; step < 2; ++step) {
        exporter.advance();
    }
    const std::size_t framesBefore = exporter.frames.size();
    emberlume::RenderSettings larger = settings;
    // Only the width doubles, which gives the 256 x 128 that the error message has to name. The
    // exporter itself still holds the old settings.
    larger.frameWidth = PipelineTestScene::frameSize * 2;
    scene.pipeline->applyRenderSettings(larger);
    try {
        while (!exporter.finished()) {
            exporter.advance();
        }
        // Reached only if the export runs to its end without an exception.
        FAIL() << "no error";
    } catch (const std::logic_error& error) {
        EXPECT_NE(std::string(error.what()).find("256 x 128"), std::string::npos) << error.what();
    }
    // No frame may arrive after the resize, and the export must not report an end either.
    EXPECT_EQ(exporter.frames.size(), framesBefore);
    EXPECT_EQ(exporter.ends, 0);
}

TEST(EffectExporterGlTest, FrameListExporterKeepsEveryFrame) {
    PipelineTestScene scene;
    auto pool = std::make_shared<emberlume::ThreadPool>(2);
    emberlume::Effect effect = effectWithEmitters(1);
    scene.pipeline->rebuildMaterials(effect);
    emberlume::RenderSettings settings = scene.settings;
    // Eight captures a second over half a second make 4 frames, one for each step of 0.125 s.
    settings.captureRate = 8.0;
    settings.duration = 0.5;
    FrameListEffectExporter exporter(pool, *scene.pipeline, effect, 1000, 0.125, settings);
    while (!exporter.finished()) {
        exporter.advance();
    }
    // Fetched once the export has finished, when the list should hold all the frames.
    std::shared_ptr<ImageFrameList> list = exporter.frameList();
    ASSERT_EQ(list->frameCount(), exporter.calculateFinalFrameCount());
    EXPECT_EQ(list->frameCount(), 4u);
    EXPECT_EQ(list->frameWidth(), PipelineTestScene::frameSize);
}

}
}
