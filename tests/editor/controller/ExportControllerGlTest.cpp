/*
 * Drives previews and exports on a real OpenGL context and checks the frames, files, log lines,
 * user interface calls and errors they produce. A test queues a request, frame() lets the
 * controller dispatch it, and the task queue then steps the run; runToEnd() repeats the stepping
 * until the queue is empty. Context, materials, graphics resources and thread pool are shared by
 * the suite, while project, queue, controller and log sink belong to one test. Two tests of the
 * pure settings functions need none of this. Several tests read their output back with pngcheck,
 * ffprobe or FFmpeg's decoders, which must be installed.
 */
#include <gtest/gtest.h>

#include <spdlog/sinks/ringbuffer_sink.h>
#include <spdlog/spdlog.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <limits>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "editor/assets/ImageImport.h"
#include "editor/controller/AsyncTaskPoll.h"
#include "editor/controller/ExportController.h"
#include "editor/controller/ProjectController.h"
#include "editor/effectexport/ExportFrameSchedule.h"
#include "editor/effectexport/PlatformVideoWriter.h"
#include "editor/effectexport/SpriteSheetEffectExporter.h"
#include "editor/events/EventChannel.h"
#include "editor/platform/FileUtilities.h"
#include "editor/rendering/BuiltInMaterialRepository.h"
#include "editor/util/Constants.h"
#include "tests/editor/effectexport/VideoTestSupport.h"
#include "tests/editor/rendering/DrawableEffectFile.h"
#include "tests/editor/rendering/PipelineTestScene.h"
#include "tests/support/EffectFileTestSupport.h"
#include "tests/support/ProcessRunner.h"
#include "tests/support/ScratchFolder.h"
#include "tests/support/TestDataFiles.h"
#include "tests/support/ControllerTestSupport.h"
#include "tests/editor/controller/RecordingUserInterface.h"

namespace lumeditor::controller {
namespace {

using effectexport::SpriteSheetEffectExporter;
using effectexport::SpriteSheetOrigin;
using emberlume::RenderSettings;
using events::EventChannel;
namespace fs = std::filesystem;

// Exact in binary, so that step counts are exact too.
constexpr double exportTimeStep = 0.0625;
// The particle's colour; it sits in the middle of the frame.
const glm::dvec4 particleColor(0.2, 0.9, 0.3, 1.0);

// The exit code alone decides; -q keeps the tool quiet for files it accepts.
bool pngcheckAccepts(const fs::path& path) {
    return emberlume::test::runProcess({"pngcheck", "-q", path.string()}).exitCode == 0;
}

// One still particle in the middle of a 2D effect: every frame shows it.
emberlume::EffectAsset particleAsset() {
    emberlume::EffectAsset asset;
    auto& effect = asset.effect();
    effect.resources().images().emplace("white", emberlume::test::whiteImage());
    emberlume::test::addSingleParticle(effect, glm::dvec3(0.0), particleColor, 0.5);
    return asset;
}

// The particle moving: Theora stores a frame equal to the one before as an empty packet, which
// the tools do not count as a frame.
emberlume::EffectAsset movingParticleAsset() {
    emberlume::EffectAsset moving = particleAsset();
    // Dereferencing begin() relies on particleAsset() having added a particle type.
    moving.effect().particleTypes().begin()->initialVelocity() = emberlume::AnimatedProperty<double>(0.5);
    return moving;
}

// Settings of a short run: 4 frames a second for half a second gives two frames.
RenderSettings shortRun(std::uint32_t width, std::uint32_t height) {
    RenderSettings settings;
    settings.frameWidth = width;
    settings.frameHeight = height;
    settings.captureRate = 4.0;
    settings.duration = 0.5;
    settings.hdrEnabled = false;
    return settings;
}

// The frames a run of these (bounded) settings delivers, as the exporters' own schedule counts them.
std::uint32_t frameCount(const RenderSettings& settings) {
    // The schedule is built with the constant exportTimeStep, so the count fits only runs made at
    // that step. EveryExportHoldsTheFramesAskedFor changes the step and therefore works out its
    // own number.
    return effectexport::ExportFrameSchedule(
               effectexport::exportTiming(exportTimeStep, settings.captureRate, settings.playbackSpeed,
                                          settings.delay, settings.duration, settings.loop, 1))
        .calculateFinalFrameCount();
}

// A set makes the comparison independent of the order in which the folder is listed.
std::set<std::string> fileNames(const fs::path& folder) {
    const std::vector<std::string> names = emberlume::test::folderEntries(folder);
    return {names.begin(), names.end()};
}

// The controller on a real OpenGL context, with the start-up catalogues, a project holding the
// particle effect and the application's frame loop played by the test: dispatch, then the
// synchronous tasks, whose failures the application reports on its own.
class ExportControllerGlTest : public test::ControllerTest {
protected:
    static void SetUpTestSuite() {
        // The context comes first because the materials and graphics resources are created with it
        // in place. The tear-down releases everything in the opposite order, so the context is
        // still there when they go.
        gl = std::make_unique<emberlume::test::GlTestContext>();
        lumeditor::test::loadEffectCatalogues();
        materials = std::make_unique<rendering::BuiltInMaterialRepository>();
        resources = std::make_unique<rendering::GraphicsResourceCollection>();
        pool = std::make_shared<emberlume::ThreadPool>(2);
    }
    static void TearDownTestSuite() {
        pool.reset();
        resources.reset();
        materials.reset();
        gl.reset();
    }

    // The member initialisers have already built the controller and saved the previous default
    // logger when this body runs. Replacing the logger here sends what is logged through spdlog's
    // default logger to a ring buffer that the tests can read.
    ExportControllerGlTest() {
        userSettings.exportSettings.simulationTimeStep = exportTimeStep;
        openAsset(particleAsset());
        logSink = std::make_shared<spdlog::sinks::ringbuffer_sink_mt>(4096);
        auto logger = std::make_shared<spdlog::logger>("export-test", logSink);
        logger->set_level(spdlog::level::trace);
        // Level and text only, without a time, so that lines such as "[info] Finished rendering"
        // can be compared as whole strings.
        logger->set_pattern("[%l] %v");
        spdlog::set_default_logger(logger);
    }
    ~ExportControllerGlTest() override {
        // The controller goes while the test's logger is still installed, so anything it logs on
        // the way out does not reach the restored one.
        controller.reset();
        spdlog::set_default_logger(previousLogger);
    }

    void openAsset(emberlume::EffectAsset asset) {
        // The runtime is released first, so it is gone before the assignment below destroys the
        // old project.
        state.runtime.reset();
        state.project = std::make_unique<project::EffectProject>(std::move(asset));
        // A new project does not know the fixture's clock, so it has to be set again after each
        // replacement.
        state.project->commandClock(clock);
    }

    // One frame: the controller's dispatch, then up to `taskCalls` calls of the task queue.
    void frame(int taskCalls) {
        controller->dispatch();
        // Ends at the limit or when the queue runs dry, whichever comes first. frame(0) therefore
        // only dispatches, which lets a test look at what a request does before its first step.
        for (int call = 0; call < taskCalls && !tasks.empty(); ++call) {
            try {
                tasks.run();
            } catch (const std::exception& failure) {
                // Without the cancel the loop would run the failed task again. The error raised
                // next carries the exception's text and is the second of the two events that
                // AFailingOutputEndsTheRunWithTwoErrorEvents expects.
                tasks.cancel();
                ui::raiseError("Failed to execute task", failure.what());
            }
        }
    }
    // Frames until the task queue is empty.
    void runToEnd() {
        // The limit is far above what these short runs need and turns a task that does not finish
        // into a failed assertion instead of a hang. An ASSERT in a helper leaves only the helper,
        // so the calling test carries on after it.
        frame(100000);
        ASSERT_TRUE(tasks.empty());
    }

    // Like exportTo(), this only queues the event. Nothing starts, and no error can appear, until
    // the next dispatch.
    void preview(const RenderSettings& settings, bool autoCrop = false) {
        EventChannel::queue(ui::RenderPreviewEvent{settings, autoCrop});
    }
    void exportTo(const fs::path& path, std::int32_t type, const RenderSettings& settings,
                  SpriteSheetOrigin origin = SpriteSheetOrigin::topLeft, std::uint32_t first = 1,
                  std::uint32_t last = 0) {
        EventChannel::queue(ui::RenderAndExportEvent{path, type, origin, 0, first, last, settings, false});
    }

    // Without the line ends the formatter adds.
    std::vector<std::string> logLines() {
        std::vector<std::string> lines = logSink->last_formatted();
        for (std::string& line : lines) {
            while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) {
                line.pop_back();
            }
        }
        return lines;
    }
    // Compares whole lines, level prefix included; part of a message does not match.
    bool logged(const std::string& line) {
        auto lines = logLines();
        return std::find(lines.begin(), lines.end(), line) != lines.end();
    }

    static inline std::unique_ptr<emberlume::test::GlTestContext> gl;
    static inline std::unique_ptr<rendering::BuiltInMaterialRepository> materials;
    static inline std::unique_ptr<rendering::GraphicsResourceCollection> resources;
    static inline std::shared_ptr<emberlume::ThreadPool> pool;

    settings::UserSettings userSettings;
    task::SyncTaskQueue tasks;
    test::RecordingUserInterface ui;
    // Built from references to members declared above it and to the suite's device and resources,
    // so SetUpTestSuite must have run. The pointer lets a test destroy the controller while the
    // task queue lives on.
    std::unique_ptr<ExportController> controller = std::make_unique<ExportController>(
        userSettings, state, tasks, ui, *gl->device, *resources, pool);
    std::shared_ptr<spdlog::sinks::ringbuffer_sink_mt> logSink;
    // Initialised before the constructor body installs the test logger, which is what makes it the
    // one to restore.
    std::shared_ptr<spdlog::logger> previousLogger = spdlog::default_logger();
};

TEST(ExportControllerSettingsTest, PreviewFitsTheFrameTo128PixelsAndBoundsItsTiming) {
    struct Row {
        const char* name;
        std::uint32_t width;
        std::uint32_t height;
        double captureRate;
        double duration;
        double delay;
        double playbackSpeed;
        std::uint32_t expectedWidth;
        std::uint32_t expectedHeight;
        double expectedRate;
        double expectedDuration;
        double expectedDelay;
        double expectedSpeed;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double infinity = std::numeric_limits<double>::infinity();
    // The longer side becomes 128 and the other follows in proportion, with 4 as the least: 1920 x
    // 1080 gives 1080 * 128 / 1920 = 72, while 1000 x 10 would give 1.28 and is raised to 4. Small
    // frames are enlarged too, so 64 x 64 becomes 128 x 128. Capture rate is held to 1 to 12,
    // duration to 0.01 to 2 and delay to 0 to 1000.
    const Row rows[] = {
        {"landscape HD", 1920, 1080, 10, 1, 0, 1, 128, 72, 10, 1, 0, 1},
        {"portrait HD", 1080, 1920, 10, 1, 0, 1, 72, 128, 10, 1, 0, 1},
        {"short side below the minimum", 1000, 10, 10, 1, 0, 1, 128, 4, 10, 1, 0, 1},
        {"tall and thin", 3, 5000, 10, 1, 0, 1, 4, 128, 10, 1, 0, 1},
        {"square", 64, 64, 10, 1, 0, 1, 128, 128, 10, 1, 0, 1},
        {"no height", 100, 0, 10, 1, 0, 1, 128, 4, 10, 1, 0, 1},
        {"no area", 0, 0, 10, 1, 0, 1, 4, 128, 10, 1, 0, 1},
        {"capture rate above", 64, 64, 30, 1, 0, 1, 128, 128, 12, 1, 0, 1},
        {"capture rate below", 64, 64, 0.5, 1, 0, 1, 128, 128, 1, 1, 0, 1},
        {"duration above", 64, 64, 10, 5, 0, 1, 128, 128, 10, 2, 0, 1},
        {"duration zero", 64, 64, 10, 0, 0, 1, 128, 128, 10, 0.01, 0, 1},
        {"negative delay", 64, 64, 10, 1, -3, 1, 128, 128, 10, 1, 0, 1},
        {"delay above", 64, 64, 10, 1, 5000, 1, 128, 128, 10, 1, 1000, 1},
        // Unlike an export's, the preview's speed is not bounded (speeds it cannot run at are
        // refused by the handler).
        {"playback speed above the export bound", 64, 64, 10, 1, 0, 3, 128, 128, 10, 1, 0, 3},
        {"playback speed below the export bound", 64, 64, 10, 1, 0, 0.05, 128, 128, 10, 1, 0, 0.05},
        {"not a number takes the lower bound", 64, 64, nan, nan, nan, 1, 128, 128, 1, 0.01, 0, 1},
        {"infinity takes the upper bound", 64, 64, infinity, infinity, infinity, 1, 128, 128, 12, 2, 1000, 1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        RenderSettings settings;
        settings.frameWidth = row.width;
        settings.frameHeight = row.height;
        settings.captureRate = row.captureRate;
        settings.duration = row.duration;
        settings.delay = row.delay;
        settings.playbackSpeed = row.playbackSpeed;
        // A value the preview has no reason to change; it must come through as it is.
        settings.simulationSeed = 77;
        const RenderSettings fitted = ExportController::previewSettings(settings);
        EXPECT_EQ(fitted.frameWidth, row.expectedWidth);
        EXPECT_EQ(fitted.frameHeight, row.expectedHeight);
        EXPECT_EQ(fitted.captureRate, row.expectedRate);
        EXPECT_EQ(fitted.duration, row.expectedDuration);
        EXPECT_EQ(fitted.delay, row.expectedDelay);
        EXPECT_EQ(fitted.playbackSpeed, row.expectedSpeed);
        EXPECT_EQ(fitted.simulationSeed, 77u);
    }
}

TEST(ExportControllerSettingsTest, ExportSettingsAreBoundedAndOpaque) {
    struct Row {
        const char* name;
        std::uint32_t width;
        std::uint32_t height;
        double playbackSpeed;
        double alpha;
        std::uint32_t expectedWidth;
        std::uint32_t expectedHeight;
        double expectedSpeed;
    };
    // Width and height are bounded separately to 4 and the given maximum, without keeping the
    // proportions as the preview does: 2 x 100000 becomes 4 x 8192. Speed is held to 0.1 to 2, and
    // the background's alpha becomes 1 whatever it was.
    const Row rows[] = {
        {"within the bounds", 640, 360, 1.5, 0.25, 640, 360, 1.5},
        {"narrow and too tall", 2, 100000, 1, 0, 4, 8192, 1},
        {"too wide, no height", 9000, 0, 1, 1, 8192, 4, 1},
        {"speed below", 64, 64, 0.01, 0.5, 64, 64, 0.1},
        {"speed above", 64, 64, 7, 0.5, 64, 64, 2},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        RenderSettings settings;
        settings.frameWidth = row.width;
        settings.frameHeight = row.height;
        settings.playbackSpeed = row.playbackSpeed;
        settings.backgroundColor = glm::dvec4(0.1, 0.2, 0.3, row.alpha);
        settings.captureRate = 60;
        // The maximum is passed in, which lets this test run without a graphics device; 8192 is
        // simply the limit chosen for the rows.
        const RenderSettings stored = ExportController::exportSettings(settings, 8192);
        EXPECT_EQ(stored.frameWidth, row.expectedWidth);
        EXPECT_EQ(stored.frameHeight, row.expectedHeight);
        EXPECT_EQ(stored.playbackSpeed, row.expectedSpeed);
        EXPECT_EQ(stored.captureRate, constants::maxCaptureRate);
        EXPECT_EQ(stored.backgroundColor, glm::dvec4(0.1, 0.2, 0.3, 1.0));
    }
}

TEST_F(ExportControllerGlTest, PreviewRendersFittedFramesAndHandsThemToTheRenderWindow) {
    struct Row {
        const char* name;
        RenderSettings settings;
        std::uint32_t expectedWidth;
        std::uint32_t expectedHeight;
        // What the frames are counted from: the settings as the preview bounds them.
        double expectedRate;
        double expectedDuration;
        double expectedSpeed;
    };
    // Takes the settings by value, so each row gets its own changed copy of a short run.
    auto with = [](RenderSettings settings, double rate, double duration, double speed) {
        settings.captureRate = rate;
        settings.duration = duration;
        settings.playbackSpeed = speed;
        return settings;
    };
    // Frames are the whole part of duration x rate / speed, after bounding. The row at 30 frames a
    // second gives 0.25 * 12 = 3, the one of 5 seconds 2 * 1 = 2, speed 3 gives 4 / 3 and so 1,
    // and speed 0.05 gives 0.25 * 4 / 0.05 = 20.
    const Row rows[] = {
        {"landscape HD", shortRun(1920, 1080), 128, 72, 4, 0.5, 1},
        {"portrait HD", shortRun(1080, 1920), 72, 128, 4, 0.5, 1},
        {"short side at the minimum", shortRun(1000, 10), 128, 4, 4, 0.5, 1},
        {"capture rate 30 renders at 12", with(shortRun(32, 32), 30, 0.25, 1), 128, 128, 12, 0.25, 1},
        {"duration 5 renders 2 seconds", with(shortRun(32, 32), 1, 5, 1), 128, 128, 1, 2, 1},
        {"playback speed 3 runs at 3", with(shortRun(32, 32), 4, 1, 3), 128, 128, 4, 1, 3},
        {"playback speed 0.05 runs at 0.05", with(shortRun(32, 32), 4, 0.25, 0.05), 128, 128, 4, 0.25, 0.05},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ui.calls.clear();
        ui.progress.clear();
        // The whole project as text, so that a change to any stored setting would show in the
        // comparison after the run.
        const std::string before = test::json(asset());
        preview(row.settings);
        runToEnd();
        ASSERT_TRUE(errors.empty()) << errors.front().title << ": " << errors.front().message;
        // The order matters as well as the calls: the scene view is switched off for the run and
        // comes back only after the frames have been handed over.
        EXPECT_EQ(ui.calls, (std::vector<std::string>{"enableScene false", "renderPreview frames", "enableScene true"}));
        ASSERT_TRUE(ui.preview);
        EXPECT_EQ(ui.preview->frameWidth(), row.expectedWidth);
        EXPECT_EQ(ui.preview->frameHeight(), row.expectedHeight);
        // Starts from the requested settings and puts in the bounded timing, because frameCount()
        // does no bounding of its own.
        RenderSettings expected = row.settings;
        expected.captureRate = row.expectedRate;
        expected.duration = row.expectedDuration;
        expected.playbackSpeed = row.expectedSpeed;
        EXPECT_EQ(ui.preview->frameCount(), frameCount(expected));
        ASSERT_FALSE(ui.progress.empty());
        // The closing value of a run; the values reported before it lie between 0 and 1.
        EXPECT_EQ(ui.progress.back(), -1.0);
        EXPECT_FALSE(controller->running());
        // A preview leaves the project alone.
        EXPECT_EQ(test::json(asset()), before);
        EXPECT_EQ(undoCount(), 0u);
    }
}

// A speed of 0 or below would never finish, one that is not finite has no steps: the request
// is refused before it touches the project, the scene view or a run that is going on.
TEST_F(ExportControllerGlTest, PreviewAtASpeedItCannotRunAtIsRefused) {
    struct Row {
        const char* name;
        double speed;
        std::string messagePart;
    };
    // The space at the end of each part closes the number, so that "Playback speed 0 " would not
    // be found in a message about 0.5.
    const Row rows[] = {
        {"zero", 0.0, "Playback speed 0 "},
        {"negative", -1.0, "Playback speed -1 "},
        {"not a number", std::numeric_limits<double>::quiet_NaN(), "Playback speed nan "},
        {"infinity", std::numeric_limits<double>::infinity(), "Playback speed inf "},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        errors.clear();
        ui.calls.clear();
        // A preview already running, one frame in.
        preview(shortRun(32, 32));
        frame(1);
        ASSERT_TRUE(controller->running());
        // Drops the calls made by the first preview's start, so that the check for no calls below
        // is about the refused request alone.
        ui.calls.clear();
        const std::string before = test::json(asset());
        RenderSettings settings = shortRun(32, 32);
        settings.playbackSpeed = row.speed;
        preview(settings);
        // Dispatch without a task call: the error must come from the handler itself, and the
        // earlier run stays at the step it had reached.
        frame(0);
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_EQ(errors.front().title, "Failed to render effect");
        EXPECT_NE(errors.front().message.find(row.messagePart), std::string::npos) << errors.front().message;
        EXPECT_TRUE(ui.calls.empty());
        EXPECT_EQ(test::json(asset()), before);
        // The running preview goes on to its end and hands over its frames.
        EXPECT_TRUE(controller->running());
        // A refused request queues no task, so this is still the first preview's.
        EXPECT_EQ(tasks.size(), 1u);
        runToEnd();
        ASSERT_TRUE(ui.preview);
        EXPECT_EQ(ui.preview->frameCount(), 2u);
    }
}

TEST_F(ExportControllerGlTest, PreviewShowsTheParticleAndLogsItsSteps) {
    preview(shortRun(32, 32));
    runToEnd();
    ASSERT_TRUE(ui.preview);
    ASSERT_EQ(ui.preview->frameCount(), 2u);
    // The particle sits in the middle of the frame in its colour.
    const auto& pixels = ui.preview->loadAndStoreIfNeeded(1).memoryData();
    // The preview is 128 x 128 with four bytes a pixel, so row 64, column 64 starts at byte (64 *
    // 128 + 64) * 4 = 33024. Offsets 0, 1 and 3 from there are red, green and alpha.
    const std::size_t middle = (std::size_t(64) * 128 + 64) * 4;
    // The particle is 0.9 green and 0.2 red. The loose limits tell its colour from the background
    // without fixing the exact result of the blending.
    EXPECT_GT(pixels[middle + 1], 150);
    EXPECT_LT(pixels[middle], 120);
    EXPECT_EQ(pixels[middle + 3], 255);

    std::vector<std::string> lines = logLines();
    // The first step is logged before onBegin, as the frame count is announced from within the
    // run, not ahead of it.
    const std::vector<std::string> expected = {
        "[info] Starting preview render...",
        "[trace] EffectExporter.step (step=0)",
        "[trace] EffectExporter.onBegin (finalFrameCount=2)",
        "[trace] EffectExporter.onFrame (frame=0)",
        "[trace] EffectExporter.onFrame (frame=1)",
        "[trace] EffectExporter.onEnd",
        "[info] Finished rendering",
    };
    // In this order, with the other step lines between them.
    auto at = lines.begin();
    for (const std::string& line : expected) {
        // Each search starts where the last one matched, so a line that exists but comes too early
        // is not found and fails the assertion.
        at = std::find(at, lines.end(), line);
        ASSERT_NE(at, lines.end()) << line;
    }
    // One step line per step: half a second in steps of 1/16 s.
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                            [](const std::string& line) { return line.rfind("[trace] EffectExporter.step", 0) == 0; }),
              8);
}

// Auto-crop frames the effect instead of using the project's camera: a particle off to one
// side ends up in the middle of the preview.
TEST_F(ExportControllerGlTest, AutoCropFramesTheEffectInsteadOfTheProjectCamera) {
    emberlume::EffectAsset offCentre;
    offCentre.effect().resources().images().emplace("white", emberlume::test::whiteImage());
    // Up and to the side by 0.6, far enough that the project's camera leaves the middle pixel
    // without the particle's green.
    emberlume::test::addSingleParticle(offCentre.effect(), glm::dvec3(0.6, 0.6, 0.0), particleColor, 0.2);
    openAsset(std::move(offCentre));
    struct Row {
        const char* name;
        bool autoCrop;
        bool particleInTheMiddle;
    };
    const Row rows[] = {{"project camera", false, false}, {"auto-crop", true, true}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Both rows render the same project, so the auto-crop flag is the only thing that can move
        // the particle.
        preview(shortRun(32, 32), row.autoCrop);
        runToEnd();
        ASSERT_TRUE(ui.preview);
        const auto& pixels = ui.preview->loadAndStoreIfNeeded(0).memoryData();
        const std::size_t middle = (std::size_t(64) * 128 + 64) * 4;
        // Compares two truths, so the row without auto-crop fails if the middle is green just as
        // the other fails if it is not.
        EXPECT_EQ(pixels[middle + 1] > 150, row.particleInTheMiddle);
        // The framing is used for the run only and must not be written to the project's camera.
        EXPECT_EQ(asset().cameraSettings(), emberlume::CameraSettings());
    }
}

TEST_F(ExportControllerGlTest, ProgressRisesDuringARunAndEndsAtMinusOne) {
    preview(shortRun(32, 32));
    runToEnd();
    // The closing -1 and at least two values before it, without which the comparison of neighbours
    // below would have nothing to compare.
    ASSERT_GE(ui.progress.size(), 3u);
    EXPECT_EQ(ui.progress.back(), -1.0);
    // index + 1 leaves out the last entry, the -1, which would break the rising order.
    for (std::size_t index = 0; index + 1 < ui.progress.size(); ++index) {
        SCOPED_TRACE(index);
        EXPECT_GT(ui.progress[index], 0.0);
        EXPECT_LT(ui.progress[index], 1.0);
        if (index > 0) {
            EXPECT_GT(ui.progress[index], ui.progress[index - 1]);
        }
    }
}

TEST_F(ExportControllerGlTest, ExportStoresBoundedSettingsAsOneUndoableEdit) {
    emberlume::test::ScratchFolder folder("export-settings");
    // The frame's upper bound in a real export is the device's largest texture, so the expected
    // height is asked for and not written as a number.
    const std::uint32_t maxSize = static_cast<std::uint32_t>(gl->device->getMaxTextureSize());
    const std::string before = test::json(asset());
    // Each of these values lies outside its bounds. Speed 0 is worth noting: a preview refuses it,
    // whereas an export raises it to the minimum and runs.
    RenderSettings settings = shortRun(2, 100000);
    settings.backgroundColor = glm::dvec4(0.5, 0.25, 0.125, 0.0);
    settings.captureRate = 60.0;
    settings.duration = 9.0;
    settings.delay = -1.0;
    settings.playbackSpeed = 0.0;
    exportTo(folder / "tall.png", ExportController::exportTypeSpriteSheet, settings);
    // The settings are stored during dispatch, before the first step, so no task needs to run for
    // the checks that follow.
    frame(0);
    ASSERT_TRUE(errors.empty()) << errors.front().title << ": " << errors.front().message;
    EXPECT_TRUE(controller->running());
    EXPECT_EQ(tasks.size(), 1u);

    const RenderSettings& stored = asset().renderSettings();
    EXPECT_EQ(stored.frameWidth, 4u);
    EXPECT_EQ(stored.frameHeight, maxSize);
    EXPECT_EQ(stored.backgroundColor, glm::dvec4(0.5, 0.25, 0.125, 1.0));
    EXPECT_EQ(stored.captureRate, constants::maxCaptureRate);
    EXPECT_EQ(stored.duration, constants::maxRenderDuration);
    EXPECT_EQ(stored.delay, constants::minRenderDelay);
    EXPECT_EQ(stored.playbackSpeed, constants::minPlaybackSpeed);
    // The preview settings stay as they were.
    EXPECT_EQ(asset().previewSettings(), RenderSettings());
    ASSERT_EQ(undoCount(), 1u);
    EXPECT_EQ(newestCommand(), "action_set (label_rendersettings)");

    // Ends the run without rendering a frame of the device's full height. It also shows that a
    // cancelled export leaves no file.
    EventChannel::queue(ui::CancelExportEvent{});
    frame(0);
    EXPECT_TRUE(tasks.empty());
    EXPECT_FALSE(fs::exists(folder / "tall.png"));
    // The edit stays whatever the outcome, and undoes as one step.
    EXPECT_EQ(asset().renderSettings(), stored);
    // Comparing the whole project afterwards proves that one undo takes back all the bounded
    // values together.
    project().undo();
    EXPECT_EQ(test::json(asset()), before);
}

// Colours, lighting, bloom and exposure are stored as they come: a number there that is not
// finite would be written as null and the project's file could not be read again, so the
// edit is refused and the project keeps the settings it held.
TEST_F(ExportControllerGlTest, ExportSettingsThatAreNotFiniteAreNotStored) {
    emberlume::test::ScratchFolder folder("export-non-finite");
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double infinity = std::numeric_limits<double>::infinity();
    struct Row {
        const char* name;
        // A plain function pointer is enough because the lambdas capture nothing. Each is given
        // both NaN and infinity and uses the one its row is about.
        void (*spoil)(RenderSettings&, double, double);
        const char* value;
    };
    // One row for each kind of value that has no bounds to bring it back into range: two colours,
    // the bloom intensity and the exposure. The last is negated to see that the sign reaches the
    // message.
    const std::vector<Row> rows = {
        {"background colour", [](RenderSettings& r, double n, double) { r.backgroundColor.g = n; }, "nan"},
        {"ambient lighting", [](RenderSettings& r, double, double i) { r.ambientLighting.b = i; }, "inf"},
        {"bloom intensity", [](RenderSettings& r, double n, double) { r.hdrBloomIntensity = n; }, "nan"},
        {"exposure", [](RenderSettings& r, double, double i) { r.hdrExposure = -i; }, "-inf"},
    };
    const std::string before = test::json(asset());
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        errors.clear();
        RenderSettings settings = shortRun(4, 4);
        row.spoil(settings, nan, infinity);
        exportTo(folder / "frames.png", ExportController::exportTypeSpriteSheet, settings);
        // Dispatch alone has to raise the error, since the refusal belongs to the edit of the
        // project and not to the rendering.
        frame(0);
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_EQ(errors.front().title, project::EffectProject::modifyErrorTitle);
        const std::string expected = std::string("Render settings holds ") + row.value + ", which is not a finite number";
        EXPECT_NE(errors.front().message.find(expected), std::string::npos) << errors.front().message;
        EXPECT_EQ(undoCount(), 0u);
        EXPECT_EQ(test::json(asset()), before);
        // Clears whatever the request left running, so that the next row starts with an empty
        // queue.
        EventChannel::queue(ui::CancelExportEvent{});
        frame(0);
        EXPECT_TRUE(tasks.empty());
    }
}

TEST_F(ExportControllerGlTest, ExportsAreLoggedWithTheirPathAndType) {
    emberlume::test::ScratchFolder folder("export-logged");
    struct Row {
        const char* name;
        std::int32_t type;
        fs::path path;
    };
    const Row rows[] = {
        {"sprite sheet", ExportController::exportTypeSpriteSheet, folder / "sheet.png"},
        {"image sequence", ExportController::exportTypeImageSequence, folder / "frame%d.png"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // A new sink for each row keeps the lines of the previous export out of the comparison.
        // The info level drops the step lines, so the entire log can be required to equal two
        // lines.
        logSink = std::make_shared<spdlog::sinks::ringbuffer_sink_mt>(4096);
        auto logger = std::make_shared<spdlog::logger>("export-test", logSink);
        logger->set_level(spdlog::level::info);
        logger->set_pattern("[%l] %v");
        spdlog::set_default_logger(logger);
        exportTo(row.path, row.type, shortRun(32, 32));
        runToEnd();
        ASSERT_TRUE(errors.empty()) << errors.front().title << ": " << errors.front().message;
        // The path is logged with forward slashes and as it was given, so a sequence shows its
        // pattern with %d and not the name of a file.
        EXPECT_EQ(logLines(), (std::vector<std::string>{"[info] Starting export to \"" + row.path.generic_string() +
                                                            "\" (Type=" + std::to_string(row.type) + ")...",
                                                        "[info] Finished rendering"}));
    }
}

TEST_F(ExportControllerGlTest, CancelClearsThePreviewAndShowsTheScene) {
    const std::string before = test::json(asset());
    preview(shortRun(32, 32));
    // Three task calls stop the run short of its eight steps of 1/16 s, so the cancel meets a run
    // that is really under way.
    frame(3);
    ASSERT_TRUE(controller->running());
    ui.calls.clear();
    EventChannel::queue(ui::CancelExportEvent{});
    frame(0);
    EXPECT_FALSE(controller->running());
    EXPECT_TRUE(tasks.empty());
    // Unlike a finished preview, which hands over frames, a cancelled one takes the preview away
    // before the scene returns.
    EXPECT_EQ(ui.calls, (std::vector<std::string>{"renderPreview none", "enableScene true"}));
    EXPECT_EQ(ui.progress.back(), -1.0);
    EXPECT_EQ(test::json(asset()), before);
    EXPECT_TRUE(logged("[info] Canceling export..."));
    // A cancelled exporter is dropped without its closing step, the one in which a finished run
    // completes its output.
    EXPECT_FALSE(logged("[trace] EffectExporter.onEnd"));
    EXPECT_TRUE(errors.empty());
}

TEST_F(ExportControllerGlTest, ACancelQueuedWithTheRequestFollowsIt) {
    preview(shortRun(32, 32));
    // Both events are waiting when the next dispatch comes. The request must be handled first; if
    // the cancel were, it would find nothing to stop and the preview would run on.
    EventChannel::queue(ui::CancelExportEvent{});
    frame(100);
    EXPECT_FALSE(controller->running());
    EXPECT_TRUE(tasks.empty());
    // The run was started and ended within the same dispatch, so none of the hundred allowed task
    // calls reached a step.
    EXPECT_FALSE(logged("[trace] EffectExporter.step (step=0)"));
    EXPECT_EQ(ui.calls.back(), "enableScene true");
}

// The application may still hold a stepping task when the controller goes (at shut-down):
// the task then ends without touching the controller.
TEST_F(ExportControllerGlTest, ATaskLeftAfterTheControllerIsGoneEndsAtOnce) {
    preview(shortRun(32, 32));
    frame(2);
    ASSERT_FALSE(tasks.empty());
    controller.reset();
    // The task was queued by a controller that no longer exists. A single call has to finish it:
    // it must notice this by itself, as nothing is left that could take it off the queue.
    tasks.run();
    EXPECT_TRUE(tasks.empty());
    EXPECT_TRUE(errors.empty());
}

TEST_F(ExportControllerGlTest, ASecondExportReplacesTheFirstWhoseOutputNeverFinishes) {
    emberlume::test::ScratchFolder folder("export-replaced");
    exportTo(folder / "first.png", ExportController::exportTypeSpriteSheet, shortRun(16, 16));
    frame(3);
    ASSERT_TRUE(controller->running());
    exportTo(folder / "second.png", ExportController::exportTypeSpriteSheet, shortRun(24, 16));
    // Dispatch without tasks, to see the moment when both are queued: the first export's task,
    // which has lost its exporter, and the second's.
    controller->dispatch();
    EXPECT_EQ(tasks.size(), 2u);
    runToEnd();
    ASSERT_TRUE(errors.empty()) << errors.front().title << ": " << errors.front().message;
    // The exact set shows that the first export left neither its file nor a partial one.
    EXPECT_EQ(fileNames(folder.path()), std::set<std::string>{"second.png"});
    EXPECT_TRUE(pngcheckAccepts(folder / "second.png"));
    // One end: the first exporter was dropped without one.
    auto lines = logLines();
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "[trace] EffectExporter.onEnd"), 1);
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "[info] Finished rendering"), 1);
    // Each request stores its own frame size, 16 x 16 and then 24 x 16. Replacing a run does not
    // take back the edit it made.
    EXPECT_EQ(undoCount(), 2u);
    EXPECT_EQ(ui.calls.back(), "enableScene true");
}

TEST_F(ExportControllerGlTest, AFailingOutputEndsTheRunWithTwoErrorEvents) {
    emberlume::test::ScratchFolder folder("export-failing");
    struct Row {
        const char* name;
        std::int32_t type;
        fs::path path;
    };
    // A folder that can not be written is refused before the run starts, as a set-up failure.
    const Row rows[] = {
        {"sprite sheet of an unknown format", ExportController::exportTypeSpriteSheet, folder / "s.xyz"},
        {"image sequence of an unknown format", ExportController::exportTypeImageSequence, folder / "frame.xyz"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        errors.clear();
        ui.calls.clear();
        exportTo(row.path, row.type, shortRun(16, 16));
        runToEnd();
        // The controller reports the failure, ends the run and lets the exception go on; frame()
        // then reports it again as the application would. The equal messages below show that both
        // come from the same exception.
        ASSERT_EQ(errors.size(), 2u);
        EXPECT_EQ(errors[0].title, "Failed to render effect");
        EXPECT_FALSE(errors[0].message.empty());
        EXPECT_EQ(errors[1].title, "Failed to execute task");
        EXPECT_EQ(errors[1].message, errors[0].message);
        EXPECT_FALSE(controller->running());
        EXPECT_EQ(ui.calls.back(), "enableScene true");
        EXPECT_NE(std::find(ui.calls.begin(), ui.calls.end(), "renderPreview none"), ui.calls.end());
        EXPECT_FALSE(logged("[info] Finished rendering"));
        // Both rows share the folder, so this also covers anything the earlier row might have
        // left.
        EXPECT_TRUE(fileNames(folder.path()).empty());
    }
}

// The animated images and videos are read back by ffprobe: size and frame count as asked.
TEST_F(ExportControllerGlTest, AnimatedImagesAndVideosAreWrittenInEveryFormat) {
    emberlume::test::ScratchFolder folder("export-animations");
    // The still particle would give equal frames, and the frames counted in the Ogg Theora file
    // would then be too few.
    openAsset(movingParticleAsset());
    struct Row {
        const char* name;
        std::int32_t type;
        const char* fileName;
    };
    const Row rows[] = {
        {"GIF", ExportController::exportTypeAnimatedImage, "effect.gif"},
        {"APNG", ExportController::exportTypeAnimatedImage, "effect.apng"},
        {"WebM", ExportController::exportTypeVideo, "effect.webm"},
        {"Ogg Theora", ExportController::exportTypeVideo, "effect.ogv"},
        {"AVI", ExportController::exportTypeVideo, "effect.avi"},
        {"MP4", ExportController::exportTypeVideo, "effect.mp4"},
    };
    // Has to come before the first video export; the video formats below are written through this
    // class.
    effectexport::PlatformVideoWriter::initialize();
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ui.calls.clear();
        RenderSettings settings = shortRun(32, 16);
        // One second at 4 frames a second, so four frames for ffprobe to count.
        settings.duration = 1.0;
        exportTo(folder / row.fileName, row.type, settings);
        runToEnd();
        ASSERT_TRUE(errors.empty()) << errors.front().title << ": " << errors.front().message;
        // An export only hides and shows the scene. It hands no frames to the preview window and
        // clears none.
        EXPECT_EQ(ui.calls, (std::vector<std::string>{"enableScene false", "enableScene true"}));
        ASSERT_TRUE(fs::exists(folder / row.fileName));
        auto stream = effectexport::test::probeStream(folder / row.fileName, "width,height,nb_read_frames", true);
        EXPECT_EQ(stream["width"], "32");
        EXPECT_EQ(stream["height"], "16");
        // Counted from the settings stored in the project, which the export has already bounded.
        EXPECT_EQ(stream["nb_read_frames"], std::to_string(frameCount(asset().renderSettings())));
    }
}

// Every exporter writes the whole part of duration x capture rate / playback speed frames, at
// the preferences' time steps too, where the steps' sums round below the capture interval. The
// oracle counts in hundredths of a second and tenths of the speed, on integers.
TEST_F(ExportControllerGlTest, EveryExportHoldsTheFramesAskedFor) {
    emberlume::test::ScratchFolder folder("export-frame-counts");
    openAsset(movingParticleAsset());
    struct Row {
        const char* name;
        std::int32_t type;
        const char* fileName;
        int rate;
        int hundredthsOfDuration;
        int tenthsOfSpeed;
        double timeStep;
    };
    using Type = ExportController;
    // The steps of 0.01 and 1/60 have no exact binary form, unlike the 1/16 used elsewhere, so
    // their sums can fall just short of the moment at which a frame is due.
    const Row rows[] = {
        {"WebM, 10 fps x 1 s", Type::exportTypeVideo, "ten.webm", 10, 100, 10, 0.01},
        {"WebM, 10 fps x 2 s", Type::exportTypeVideo, "twenty.webm", 10, 200, 10, 0.01},
        {"WebM, 8 fps x 1 s", Type::exportTypeVideo, "eight.webm", 8, 100, 10, 0.01},
        {"AVI, 11 fps x 2 s", Type::exportTypeVideo, "eleven.avi", 11, 200, 10, 0.01},
        {"APNG, 10 fps x 1 s at speed 2", Type::exportTypeAnimatedImage, "double.apng", 10, 100, 20, 0.01},
        {"Ogg Theora, 10 fps x 1 s in steps of 1/60", Type::exportTypeVideo, "sixtieth.ogv", 10, 100, 10, 1.0 / 60.0},
        {"MP4, 10 fps x 1 s", Type::exportTypeVideo, "ten.mp4", 10, 100, 10, 0.01},
        {"GIF, 9 fps x 0.77 s at speed 0.7", Type::exportTypeAnimatedImage, "slow.gif", 9, 77, 7, 0.01},
        {"sprite sheet, 10 fps x 1 s", Type::exportTypeSpriteSheet, "sheet.png", 10, 100, 10, 0.01},
        {"image sequence, 8 fps x 1 s", Type::exportTypeImageSequence, "frame_%02d.png", 8, 100, 10, 0.01},
    };
    effectexport::PlatformVideoWriter::initialize();
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Duration is h / 100 and speed t / 10, so frames are h * rate / (10 * t) and the integer
        // division drops the remainder. The GIF gives 77 * 9 / 70 = 693 / 70, which is 9 and not
        // 10; the APNG at speed 2 gives 1000 / 200 = 5. At least one frame is expected in any
        // case.
        const int asked = std::max(1, row.hundredthsOfDuration * row.rate / (10 * row.tenthsOfSpeed));
        // The controller was given these user settings when it was built and reads the step when
        // an export starts, so it must be set before the request.
        userSettings.exportSettings.simulationTimeStep = row.timeStep;
        RenderSettings settings = shortRun(32, 16);
        settings.captureRate = row.rate;
        settings.duration = row.hundredthsOfDuration / 100.0;
        settings.playbackSpeed = row.tenthsOfSpeed / 10.0;
        const fs::path path = folder / row.fileName;
        exportTo(path, row.type, settings);
        runToEnd();
        ASSERT_TRUE(errors.empty()) << errors.front().title << ": " << errors.front().message;
        // A sprite sheet does not say how many cells are filled, so it is checked by the size that
        // the expected number of 32 x 16 frames would take.
        if (row.type == Type::exportTypeSpriteSheet) {
            emberlume::ImageResource sheet = assets::loadImage(path, emberlume::ColorSpace::linear, false);
            const auto [width, height] = SpriteSheetEffectExporter::calculateSpriteSheetDimensions(32, 16, asked);
            EXPECT_EQ(sheet.width(), width);
            EXPECT_EQ(sheet.height(), height);
        } else if (row.type == Type::exportTypeImageSequence) {
            std::set<std::string> expected;
            for (int index = 1; index <= asked; ++index) {
                // The fixed zero stands in for the %02d of the pattern and holds up to nine
                // frames; this row has eight. Numbering starts at 1.
                expected.insert("frame_0" + std::to_string(index) + ".png");
            }
            std::set<std::string> written;
            for (const std::string& name : fileNames(folder.path())) {
                // The folder also holds the files of the other rows, so only the names of the
                // sequence are taken.
                if (name.rfind("frame_", 0) == 0) {
                    written.insert(name);
                }
            }
            EXPECT_EQ(written, expected);
        } else if (path.extension() == ".ogv") {
            // Theora stores a picture that did not change as an empty packet, which the decoder
            // skips; the frames are counted by the length of the stream, a frame each 1 / rate.
            const emberlume::test::ProcessResult probe = emberlume::test::runProcess(
                {"ffprobe", "-v", "error", "-show_entries", "format=duration", "-of",
                 "default=noprint_wrappers=1:nokey=1", path.string()});
            ASSERT_EQ(probe.exitCode, 0) << probe.output;
            // For example, 10 frames at 10 a second last 1.0 s, and 1.0 * 10 gives the 10 again.
            // The small tolerance allows for the rounding of the printed duration.
            EXPECT_NEAR(std::stod(probe.output) * row.rate, asked, 1e-3);
        } else {
            auto stream = effectexport::test::probeStream(path, "nb_read_frames", true);
            EXPECT_EQ(stream["nb_read_frames"], std::to_string(asked));
        }
    }
}

// The mean difference per channel of two decoded pictures of the same size, over the pixels
// that `mask` (RGBA, the same size) shows at least partly.
double meanDistance(const std::vector<std::uint8_t>& rgb, const std::vector<std::uint8_t>& other,
                    const std::vector<std::uint8_t>& mask) {
    double sum = 0.0;
    std::size_t channels = 0;
    // RGB has three bytes a pixel and the mask four, hence the two bounds. `other` is not checked
    // here, so callers must make sure that it is as long as `rgb`.
    for (std::size_t pixel = 0; pixel * 3 < rgb.size() && pixel * 4 < mask.size(); ++pixel) {
        // The particle covers only part of the frame. Counting the empty pixels around it would
        // pull the mean towards zero and hide a wrong colour.
        if (mask[pixel * 4 + 3] == 0) {
            continue;
        }
        for (std::size_t channel = 0; channel < 3; ++channel) {
            sum += std::abs(int(rgb[pixel * 3 + channel]) - int(other[pixel * 3 + channel]));
            ++channels;
        }
    }
    // A mask that shows nothing gives 0 instead of a division by zero. The check that the straight
    // colour is more than 20 away then fails, so an empty picture does not pass unnoticed.
    return channels == 0 ? 0.0 : sum / static_cast<double>(channels);
}

// With the background off, a file that keeps no alpha holds the picture an export with the
// background on in opaque black gets, not the straight colour of the half transparent particle.
// Files that keep alpha hold the straight colour with its alpha, as before. FFmpeg's decoders
// read every file; the straight colour is that of PNG files of the same export.
TEST_F(ExportControllerGlTest, FilesWithoutAlphaShowTheEffectAsOverBlackWhenTheBackgroundIsOff) {
    emberlume::test::ScratchFolder folder("export-without-alpha");
    emberlume::EffectAsset faint;
    faint.effect().resources().images().emplace("white", emberlume::test::whiteImage());
    // Alpha 0.5 is what separates the two pictures: over black the particle is darker than its
    // straight colour. It moves for the sake of the Theora frames.
    emberlume::test::addSingleParticle(faint.effect(), glm::dvec3(0.0), glm::dvec4(0.9, 0.6, 0.2, 0.5), 0.5)
        .initialVelocity() = emberlume::AnimatedProperty<double>(0.5);
    openAsset(std::move(faint));
    struct Row {
        const char* name;
        std::int32_t type;
        // The file, and the PNG file or pattern of the same kind of export.
        const char* fileName;
        const char* pngName;
        bool keepsAlpha;
        // For the files that keep alpha: the codec's error allowed, per channel.
        double tolerance;
    };
    using Type = ExportController;
    const Row rows[] = {
        {"JPEG images", Type::exportTypeImageSequence, "frame%d.jpg", "frame%d.png", false, 0.0},
        {"JPEG sprite sheet", Type::exportTypeSpriteSheet, "sheet.jpg", "sheet.png", false, 0.0},
        {"AVI", Type::exportTypeVideo, "clip.avi", "frame%d.png", false, 0.0},
        {"Ogg Theora", Type::exportTypeVideo, "clip.ogv", "frame%d.png", false, 0.0},
        {"MP4", Type::exportTypeVideo, "clip.mp4", "frame%d.png", false, 0.0},
        {"WebM", Type::exportTypeVideo, "clip.webm", "frame%d.png", true, 12.0},
        {"APNG", Type::exportTypeAnimatedImage, "clip.apng", "frame%d.png", true, 0.5},
        {"TGA images", Type::exportTypeImageSequence, "frame%d.tga", "frame%d.png", true, 0.5},
    };
    RenderSettings transparent = shortRun(64, 32);
    transparent.duration = 1.0;
    transparent.backgroundEnabled = false;
    // A copy that differs in the background alone, so any difference between the two exports comes
    // from how the missing background is handled.
    RenderSettings overBlack = transparent;
    overBlack.backgroundEnabled = true;
    overBlack.backgroundColor = glm::dvec4(0.0, 0.0, 0.0, 1.0);
    effectexport::PlatformVideoWriter::initialize();
    exportTo(folder / "frame%d.png", Type::exportTypeImageSequence, transparent);
    // Each export has to finish before the next is requested, as a second request replaces a run
    // that is going on.
    runToEnd();
    exportTo(folder / "sheet.png", Type::exportTypeSpriteSheet, transparent);
    runToEnd();
    ASSERT_TRUE(errors.empty()) << errors.front().title << ": " << errors.front().message;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The PNG files are decoded twice: as rgb24, which drops the alpha and leaves the straight
        // colour, and as rgba, whose fourth byte shows where the particle is.
        const std::vector<std::uint8_t> straight = effectexport::test::decodeVideo(folder / row.pngName, "rgb24");
        const std::vector<std::uint8_t> mask = effectexport::test::decodeVideo(folder / row.pngName, "rgba");
        ASSERT_FALSE(straight.empty());
        const fs::path path = folder / row.fileName;
        exportTo(path, row.type, transparent);
        runToEnd();
        ASSERT_TRUE(errors.empty()) << errors.front().title << ": " << errors.front().message;
        EXPECT_FALSE(asset().renderSettings().backgroundEnabled) << "the stored settings keep the background off";
        const std::vector<std::uint8_t> written = effectexport::test::decodeVideo(path, "rgb24");
        // Equal length means the same frame size and number of frames, which meanDistance() needs
        // to compare pixel with pixel.
        ASSERT_EQ(written.size(), straight.size());
        if (row.keepsAlpha) {
            // WebM loses some detail and is allowed 12 levels a channel; APNG and TGA are lossless
            // and get 0.5, which no more than a stray rounding could use up.
            EXPECT_LT(meanDistance(written, straight, mask), row.tolerance);
            // FFmpeg's own VP8 decoder ignores the alpha stream; libvpx's wrapper decodes it.
            const std::vector<std::string> decoder =
                row.type == Type::exportTypeVideo ? std::vector<std::string>{"-c:v", "libvpx"} : std::vector<std::string>{};
            const std::vector<std::uint8_t> alpha = effectexport::test::decodeVideo(path, "rgba", decoder);
            ASSERT_EQ(alpha.size(), mask.size());
            double alphaDistance = 0.0;
            // Starts at 3 and goes on by 4, so it visits only the alpha bytes; size / 4 is then
            // their number. All pixels count here, transparent ones included, because alpha must
            // also be right where nothing is drawn.
            for (std::size_t index = 3; index < alpha.size(); index += 4) {
                alphaDistance += std::abs(int(alpha[index]) - int(mask[index]));
            }
            EXPECT_LT(alphaDistance / static_cast<double>(alpha.size() / 4), row.tolerance);
            continue;
        }
        // The prefix keeps the written file from being replaced, and leaves a %d in the name
        // working as a pattern.
        fs::path blackPath = folder / ("black-" + path.filename().string());
        exportTo(blackPath, row.type, overBlack);
        runToEnd();
        const std::vector<std::uint8_t> black = effectexport::test::decodeVideo(blackPath, "rgb24");
        ASSERT_EQ(black.size(), written.size());
        const double toBlack = meanDistance(written, black, mask);
        const double toStraight = meanDistance(written, straight, mask);
        // Both limits are needed: close to the picture over black, and clearly away from the
        // straight colour. If the two references looked alike, the first check would prove
        // nothing.
        EXPECT_LT(toBlack, 1.0) << "distance to the straight colour " << toStraight;
        EXPECT_GT(toStraight, 20.0) << "distance to the export over black " << toBlack;
    }
}

// Set-up failures are reported instead of leaving dispatch, which would end the program.
TEST_F(ExportControllerGlTest, ASetUpFailureIsReportedAndEndsTheRunningPreview) {
    emberlume::test::ScratchFolder folder("export-setup");
    emberlume::test::ScratchFolder blocked("export-blocked");
    // A regular file where the export below wants a folder, which makes the system answer "Not a
    // directory".
    platform::writeTextFile(blocked / "result.png", "a file, not a folder");
    struct Row {
        const char* name;
        std::function<void()> request;
        std::string message;
    };
    const Row rows[] = {
        {"export type past the last",
         [&] { exportTo(folder / "seven.png", 7, shortRun(300, 200)); }, "Export type not supported"},
        {"negative export type", [&] { exportTo(folder / "minus.png", -1, shortRun(16, 16)); },
         "Export type not supported"},
        {"preview with no time step",
         [&] {
             // Changes the fixture's own settings; the loop puts the valid step back before the
             // next row, whose preview could not start otherwise.
             userSettings.exportSettings.simulationTimeStep = 0.0;
             preview(shortRun(16, 16));
         },
         "Export time step"},
        {"export with a negative time step",
         [&] {
             userSettings.exportSettings.simulationTimeStep = -0.5;
             exportTo(folder / "negative.png", ExportController::exportTypeSpriteSheet, shortRun(16, 16));
         },
         "Export time step -0.5"},
        // A target that can not be written is refused before the first frame is rendered.
        {"export below a regular file",
         [&] {
             // The path leads through a regular file, so the folder in the message is the target's
             // parent and not the file itself.
             exportTo(blocked / "result.png" / "nowrite" / "result.png", ExportController::exportTypeSpriteSheet,
                      shortRun(16, 16));
         },
         "\"" + (blocked / "result.png" / "nowrite").generic_string() + "\": Not a directory"},
        {"export into a missing folder",
         [&] {
             exportTo(folder / "missing" / "frame_%02d.png", ExportController::exportTypeImageSequence,
                      shortRun(16, 16));
         },
         "\"" + (folder / "missing").generic_string() + "\": No such file or directory"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        userSettings.exportSettings.simulationTimeStep = exportTimeStep;
        // Every row begins with a healthy preview two task calls in. A request that fails in its
        // set-up ends that run, whereas one refused for its playback speed leaves it alone.
        preview(shortRun(32, 32));
        frame(2);
        ASSERT_TRUE(controller->running());
        // Cleared after the preview has started, so that the counts below belong to the failing
        // request.
        errors.clear();
        ui.calls.clear();
        row.request();
        // No task is run, so the error has to be raised by the dispatch itself and before any
        // frame is rendered.
        frame(0);
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_EQ(errors[0].title, "Failed to render effect");
        EXPECT_NE(errors[0].message.find(row.message), std::string::npos) << errors[0].message;
        EXPECT_FALSE(controller->running());
        EXPECT_EQ(ui.calls.back(), "enableScene true");
        // The preview's own task is still queued and ends at once.
        EXPECT_EQ(tasks.size(), 1u);
        runToEnd();
        // Letting the left-over task finish must not add a second error.
        EXPECT_EQ(errors.size(), 1u);
        EXPECT_TRUE(fileNames(folder.path()).empty());
    }
}

TEST_F(ExportControllerGlTest, RequestsWithoutAProjectAreDropped) {
    // The controller stays and only the project goes, as when the application has nothing open.
    state.project.reset();
    preview(shortRun(16, 16));
    exportTo("never.png", ExportController::exportTypeSpriteSheet, shortRun(16, 16));
    frame(10);
    EXPECT_FALSE(controller->running());
    EXPECT_TRUE(tasks.empty());
    // Not even the scene view is switched off: the requests vanish without a call, a task or an
    // error.
    EXPECT_TRUE(ui.calls.empty());
    EXPECT_TRUE(errors.empty());
}

// Replacing the project frees the effect the export's engine reads: the export ends first.
TEST_F(ExportControllerGlTest, OpeningAnotherProjectCancelsTheRunningExport) {
    emberlume::test::ScratchFolder folder("export-reopen");
    // Opening a project is asynchronous work and gets its own queue, apart from the synchronous
    // one that steps the export.
    task::AsyncTaskQueue jobs;
    ProjectController projects(state, userSettings, pool, jobs, ui);
    projects.factory().applicationDirectory(EMBERLUME_SHIPPED_DATA_DIR);
    RenderSettings settings = shortRun(16, 16);
    // Two seconds are 32 steps of 1/16 s, so the export is still going after the three task calls
    // below.
    settings.duration = 2.0;
    exportTo(folder / "sheet.png", ExportController::exportTypeSpriteSheet, settings);
    frame(3);
    ASSERT_TRUE(controller->running());
    // Runs the opening to its end but leaves the export's tasks alone, so a change in the export's
    // state can only come from the project controller's work.
    auto open = [&](const fs::path& path) {
        EventChannel::queue(ui::ProjectOpenEvent{path, true});
        projects.dispatch();
        while (!jobs.empty()) {
            pollAsyncTasks(jobs, ui);
        }
    };

    // A file that can not be opened leaves the project, and so the export, in place.
    open(folder / "missing.emfx");
    ASSERT_EQ(errors.size(), 1u);
    // The run may be cancelled only once the new project has been read; a failed opening must not
    // cost the user the export.
    EXPECT_TRUE(controller->running());
    errors.clear();

    open(emberlume::test::testDataPath("valid/minimal.emfx"));
    ASSERT_TRUE(errors.empty()) << errors.front().title << ": " << errors.front().message;
    EXPECT_FALSE(controller->running());
    EXPECT_TRUE(logged("[info] Canceling export..."));
    // The stepping task finds nothing left and ends; no file was written.
    runToEnd();
    EXPECT_TRUE(fileNames(folder.path()).empty());
    EXPECT_TRUE(errors.empty());

    // The new project exports as usual.
    exportTo(folder / "sheet.png", ExportController::exportTypeSpriteSheet, shortRun(16, 16));
    runToEnd();
    ASSERT_TRUE(errors.empty()) << errors.front().title << ": " << errors.front().message;
    EXPECT_TRUE(pngcheckAccepts(folder / "sheet.png"));
}

// The effect files of the test data rendered as sprite sheets and image sequences. The outputs
// stay in "exported-effects" beside the test executable for a person to look at.
TEST_F(ExportControllerGlTest, EffectFilesExportAsSpriteSheetsAndImageSequences) {
    const fs::path outputs = "exported-effects";
    for (const std::string& file : emberlume::test::testDataFiles("valid", ".emfx")) {
        SCOPED_TRACE(file);
        openAsset(emberlume::test::readDrawableEffect(fs::path(file).stem().string()));
        errors.clear();
        const std::string stem = fs::path(file).stem().string();
        const fs::path folder = outputs / stem;
        // The folder outlives the test. Files of an earlier run would otherwise upset the
        // comparison of names below.
        fs::remove_all(folder);
        fs::create_directories(folder);

        // Starts from the effect's own settings, so its background and lighting are kept, and
        // replaces only frame size and timing.
        RenderSettings settings = asset().renderSettings();
        settings.frameWidth = 48;
        settings.frameHeight = 32;
        settings.captureRate = 8.0;
        settings.duration = 0.75;
        settings.delay = 0.25;
        settings.playbackSpeed = 1.0;
        settings.loop = false;
        exportTo(folder / "sheet.png", ExportController::exportTypeSpriteSheet, settings, SpriteSheetOrigin::topLeft);
        runToEnd();
        exportTo(folder / "frame_%02d.png", ExportController::exportTypeImageSequence, settings);
        runToEnd();
        for (const auto& error : errors) {
            // Some of the test effects may report that their materials could not be rebuilt, which
            // does not stop the export. An error with any other title fails the test.
            EXPECT_EQ(error.title, "Failed to rebuild materials") << error.message;
        }

        const std::uint32_t frames = frameCount(settings);
        // 8 frames a second for 0.75 s; the delay of 0.25 s adds none. Being below ten, the number
        // also suits the "frame_0" names built next.
        ASSERT_EQ(frames, 6u);
        std::set<std::string> expectedNames = {"sheet.png"};
        for (std::uint32_t index = 1; index <= frames; ++index) {
            expectedNames.insert("frame_0" + std::to_string(index) + ".png");
        }
        ASSERT_EQ(fileNames(folder), expectedNames);
        for (const std::string& name : expectedNames) {
            EXPECT_TRUE(pngcheckAccepts(folder / name)) << name;
        }
        const auto [sheetWidth, sheetHeight] = SpriteSheetEffectExporter::calculateSpriteSheetDimensions(48, 32, frames);
        // Taken from the exporter itself, so the cells are looked up in the layout it really uses.
        const std::uint32_t columns = SpriteSheetEffectExporter::numSpritesPerRow(48, 32, frames);
        emberlume::ImageResource sheet = assets::loadImage(folder / "sheet.png", emberlume::ColorSpace::linear, false);
        ASSERT_EQ(sheet.width(), sheetWidth);
        ASSERT_EQ(sheet.height(), sheetHeight);
        // Both runs simulate from the same seed: each cell of the sheet, from the top left, is
        // the frame of the same number in the sequence.
        for (std::uint32_t index = 0; index < frames; ++index) {
            SCOPED_TRACE(index);
            emberlume::ImageResource image = assets::loadImage(
                folder / ("frame_0" + std::to_string(index + 1) + ".png"), emberlume::ColorSpace::linear, false);
            ASSERT_EQ(image.width(), 48u);
            ASSERT_EQ(image.height(), 32u);
            // Cells run from left to right and then down. With 3 columns, index 4 would be column
            // 1 of row 1, at x = 48 and y = 32.
            const std::size_t cellX = (index % columns) * 48;
            const std::size_t cellY = (index / columns) * 32;
            std::size_t differing = 0;
            for (std::size_t y = 0; y < 32; ++y) {
                // Here x counts bytes, not pixels: 48 pixels of four channels.
                for (std::size_t x = 0; x < 48 * 4; ++x) {
                    // The cell's offset is counted in pixels and multiplied by 4, and x, already
                    // in bytes, is added afterwards. The sheet's rows are as wide as the sheet,
                    // the single frame's only 48 pixels.
                    const std::uint8_t fromSheet = sheet.data()[((cellY + y) * sheet.width() + cellX) * 4 + x];
                    differing += fromSheet != image.data()[y * 48 * 4 + x] ? 1 : 0;
                }
            }
            // Counting the differing bytes gives one failure for each frame that does not match,
            // instead of one for every byte.
            EXPECT_EQ(differing, 0u);
        }
    }
}

}
}
