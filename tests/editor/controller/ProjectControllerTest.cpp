/*
 * Checks how a controller turns queued editor requests into changes to the open effect project,
 * its undo history, the user settings and the interface. The fixture owns that state, a recording
 * interface and the task queue, and it collects error events. A typical test opens a sample
 * project, queues a request, runs frames until the queue is empty, and compares state, recorded
 * calls and errors with what it noted beforehand. Opening, creating and saving run as jobs that a
 * dispatch starts and polling completes, so tests that must act in between do the two steps by
 * hand. Table-driven tests reset the shared fixture at the start of each row, because errors and
 * calls pile up otherwise.
 */
#include <gtest/gtest.h>

#include <spdlog/sinks/ringbuffer_sink.h>
#include <spdlog/spdlog.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "editor/assets/EffectAssetExport.h"
#include "editor/assets/EffectAssetImport.h"
#include "editor/controller/AsyncTaskPoll.h"
#include "editor/controller/ProjectController.h"
#include "editor/events/ErrorEvent.h"
#include "editor/events/EventChannel.h"
#include "editor/events/EventQueueRegistry.h"
#include "editor/localization/LocalizedString.h"
#include "editor/rendering/BuiltInMaterialRepository.h"
#include "editor/rendering/SimulationUtil.h"
#include "editor/settings/UserSettingsFile.h"
#include "engine/effect/AccelerationField.h"
#include "engine/effect/GroupNode.h"
#include "engine/effect/LightSource.h"
#include "engine/effect/ParticleEmitter.h"
#include "engine/engine/SingleThreadedEffectEngine.h"
#include "engine/engine/ThreadPool.h"
#include "tests/editor/rendering/PipelineTestScene.h"
#include "tests/support/EffectFileTestSupport.h"
#include "tests/support/ControllerTestSupport.h"
#include "tests/support/ScratchFolder.h"
#include "tests/editor/controller/RecordingUserInterface.h"

namespace lumeditor::controller {
namespace {

using emberlume::EffectAsset;
using events::EventChannel;
using test::FreshBus;
using test::shippedData;
using test::testData;
namespace fs = std::filesystem;

// Three current files and three legacy ones. The paths are distinct, which lets the opening test
// expect each one at the front of the recent list in turn.
std::vector<fs::path> readableFiles() {
    return {testData / "valid/minimal.emfx",           testData / "valid/particles_resources_3d.emfx",
            testData / "valid/scene_all_nodes.emfx",   testData / "legacy/effect_1p6_scene.emfx",
            testData / "legacy/effect_1p7_scene_2d.emfx", testData / "legacy/effect_1p7_scene_3d.emfx"};
}

// Loads straight through the asset importer and not the controller, so tests get an independent
// copy to hold against the project. Warnings are collected because the importer asks for a list,
// and are then dropped.
EffectAsset readFile(const fs::path& path) {
    std::vector<std::string> warnings;
    return assets::loadEffectAsset(path, warnings);
}

// Each test gets a new instance, so project, settings, scratch folder and error list start afresh.
// The FreshBus base is constructed before the members and destroyed after them, so it spans the
// whole life of the controller.
class ProjectControllerTest : public ::testing::Test, private FreshBus {
protected:
    // Runs once before the first test of the suite, not once per test.
    static void SetUpTestSuite() { lumeditor::test::loadEffectCatalogues(); }

    // The members already exist when this body runs, so the controller can be configured here and
    // the error list can take events as soon as the subscription is made.
    ProjectControllerTest() {
        EventChannel::subscribe<ui::ErrorEvent>(this);
        controller.factory().applicationDirectory(shippedData);
        // Keeps the preferences inside the scratch folder, so tests that save settings write
        // nowhere else.
        controller.preferencesPath(folder.path() / "preferences.json");
        damaged = folder.path() / "damaged.emfx";
        // The array and the object are never closed, so this is not valid JSON. The temporary
        // stream is destroyed at the end of the statement, which flushes and closes the file
        // before a test reads it.
        std::ofstream(damaged) << "{\"version\": 9, \"effect\": [1, 2";
    }
    // This body runs before the members are destroyed, so the subscription ends while the error
    // list still exists.
    ~ProjectControllerTest() override {
        EventChannel::unsubscribe<ui::ErrorEvent>(this);
        events::EventQueueRegistry::resetAll();
    }

public:
    // Appends in order of arrival, so errors.front() is the oldest error since the last clear.
    void onEvent(const ui::ErrorEvent& event) { errors.push_back(event); }

protected:
    // Dispatches the queued requests and runs the frames until every job has completed.
    void runFrames() {
        // Dispatched once, ahead of the polling: requests queued before this call are handled now,
        // and jobs they start are completed by the loop below.
        controller.dispatch();
        while (!queue.empty()) {
            // The loop polls without sleeping and has no time limit, so a job that never finishes
            // would hang the test here.
            pollAsyncTasks(queue, userInterface);
        }
    }

    // With asProject true the file replaces the open project; with false its content is merged
    // into the project as an undoable command.
    void open(const fs::path& path, bool asProject = true) {
        EventChannel::queue(ui::ProjectOpenEvent{path, asProject});
        runFrames();
    }

    // A project opened from a real file, with the calls and errors of the opening forgotten.
    void openSample() {
        // Cleared first so that an error left over from an earlier table row is not taken for a
        // failure of this opening.
        errors.clear();
        open(testData / "valid/scene_all_nodes.emfx");
        // The streamed text is evaluated only when the assertion fails, so front() is not called
        // on an empty list. A failed ASSERT here leaves just this helper; the calling test goes
        // on.
        ASSERT_TRUE(errors.empty()) << errors.front().message;
        ASSERT_TRUE(state.project);
        // The opening itself locks, hands over objects and unlocks. Dropping those calls lets a
        // test compare the whole list with what its own request caused.
        userInterface.calls.clear();
    }

    // Needs an open project, as state.project is dereferenced without a check; call it after
    // openSample or a successful open.
    std::size_t undoCount() const { return state.project->effectCommandStack().undoCommands().size(); }

    // The members up to the queue are declared before the controller because its initializer names
    // four of them. Members are destroyed in reverse order, so the controller goes before the
    // objects it was given; keep this order when adding fields.
    lumeditor::test::ScratchFolder folder;
    fs::path damaged;
    settings::UserSettings userSettings;
    project::EffectProjectState state;
    test::RecordingUserInterface userInterface;
    task::AsyncTaskQueue queue;
    // The pool gets one worker, so the jobs of a test do not run side by side on it.
    ProjectController controller{state, userSettings, std::make_shared<emberlume::ThreadPool>(1), queue,
                                 userInterface};
    // Filled by onEvent and emptied only by the tests themselves, which lets a test check the
    // exact number of errors a request caused.
    std::vector<ui::ErrorEvent> errors;
};

TEST_F(ProjectControllerTest, OpeningAFileOfEveryLayoutInstallsItWithAFreshHistory) {
    for (const auto& path : readableFiles()) {
        SCOPED_TRACE(path.filename().string());
        // The call list is compared as a whole further down, so calls from the previous file must
        // not remain.
        userInterface.calls.clear();
        open(path);
        ASSERT_TRUE(errors.empty()) << errors.front().message;
        ASSERT_TRUE(state.project && state.runtime);
        // The project adds its default resources, so the file's content is compared piece by piece.
        const EffectAsset file = readFile(path);
        const auto& effect = state.project->effectAsset().effect();
        EXPECT_EQ(effect.sceneGraph().nodes().size(), file.effect().sceneGraph().nodes().size());
        EXPECT_EQ(effect.particleTypes().count(), file.effect().particleTypes().count());
        EXPECT_EQ(effect.is3d(), file.effect().is3d());
        EXPECT_EQ(state.project->effectAsset().cameraSettings(), file.cameraSettings());
        EXPECT_TRUE(state.project->effectCommandStack().undoCommands().empty());
        // Default resources added while opening must not count as edits: the new project has
        // neither undo commands nor unsaved changes.
        EXPECT_FALSE(state.project->effectCommandStack().hasUnsavedChanges());
        EXPECT_EQ(userSettings.projectSettings.active, path);
        EXPECT_EQ(userSettings.projectSettings.recent.front(), path);
        // The order matters here: the interface is locked before the new objects are handed over,
        // and unlocked after the last of them.
        EXPECT_EQ(userInterface.calls, (std::vector<std::string>{"lock text_busy_loadproject", "effectAsset",
                                                                 "effectEngine", "unlock"}));
        // Addresses are compared, not contents: the interface must hold the very objects the state
        // owns, as a copy would miss later edits.
        EXPECT_EQ(userInterface.handedAsset, &state.project->effectAsset());
        EXPECT_EQ(userInterface.handedHistory, &state.project->effectCommandStack());
        EXPECT_EQ(userInterface.handedEngine, &state.runtime->effectEngine());
    }
}

// Files that store no render or preview settings (the shipped presets, the two earlier layouts)
// read them with the record's 1 x 1 frame, which shows nothing: opened as the project, they get
// the settings of a new effect of their dimension at the New effect dialog's size.
TEST_F(ProjectControllerTest, FilesWithoutUsableFramesOpenWithThoseOfANewEffect) {
    // The dimension decides which HDR values the row expects: fixed ones for 3D, those of a
    // default RenderSettings for 2D.
    struct Row {
        std::string name;
        fs::path file;
        bool is3d;
    };
    const std::vector<Row> rows = {
        {"2D preset", shippedData / "effects/Fire/Campfire2D.emfx", false},
        {"3D preset", shippedData / "effects/Smoke/Smoke3D.emfx", true},
        {"earlier layout", testData / "legacy/effect_1p7_scene_2d.emfx", false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const EffectAsset file = readFile(row.file);
        // Guards the premise of the row. A file that stored a larger frame would say nothing about
        // how missing settings are filled in.
        ASSERT_EQ(file.renderSettings().frameWidth, 1u);
        ASSERT_EQ(file.previewSettings().frameWidth, 1u);
        open(row.file);
        ASSERT_TRUE(errors.empty()) << errors.front().message;
        const EffectAsset& opened = state.project->effectAsset();
        const auto& render = opened.renderSettings();
        const auto& preview = opened.previewSettings();
        EXPECT_EQ(render.frameWidth, 512u);
        EXPECT_EQ(render.frameHeight, 512u);
        // The two records get different sizes and loop flags: 1024 x 1024 and looping for the
        // preview, 512 x 512 and not looping for the render.
        EXPECT_EQ(preview.frameWidth, 1024u);
        EXPECT_EQ(preview.frameHeight, 1024u);
        EXPECT_EQ(preview.duration, 5.0);
        EXPECT_TRUE(preview.loop);
        EXPECT_FALSE(render.loop);
        // HDR is expected alike in both records. For the Smoke3D row that is enabled, bloom
        // intensity 0.2 and exposure 2.0; for the two 2D rows it is disabled with the default
        // numbers.
        for (const auto* settings : {&render, &preview}) {
            EXPECT_EQ(settings->hdrEnabled, row.is3d);
            EXPECT_EQ(settings->hdrBloomIntensity, row.is3d ? 0.2 : emberlume::RenderSettings().hdrBloomIntensity);
            EXPECT_EQ(settings->hdrExposure, row.is3d ? 2.0 : emberlume::RenderSettings().hdrExposure);
        }
        // The camera is the file's own; the file itself is unchanged until the project is saved.
        EXPECT_EQ(opened.cameraSettings(), file.cameraSettings());
        EXPECT_FALSE(state.project->effectCommandStack().hasUnsavedChanges());
        // Reads the file from disk again, so a write made while opening would show up as a
        // difference.
        EXPECT_EQ(test::json(readFile(row.file)), test::json(file));
    }
}

// A file that stores its own frames opens as stored, and saving it again writes the same bytes.
TEST_F(ProjectControllerTest, AFileThatStoresItsFramesOpensAndSavesAsStored) {
    EffectAsset asset = readFile(testData / "valid/scene_all_nodes.emfx");
    // A reference into the local asset, which stays unchanged after it is written; the opened
    // project is compared with it below.
    auto& render = asset.renderSettings();
    // The values differ from those filled in for files without frames, 512 x 512 here and 1024 x
    // 1024 for the preview, so a replacement would be noticed. A side of 4 shows that small frames
    // are kept too.
    render.frameWidth = 320;
    render.frameHeight = 4;
    render.duration = 1.5;
    render.simulationSeed = 77;
    auto& preview = asset.previewSettings();
    preview.frameWidth = 4;
    preview.frameHeight = 900;
    preview.duration = 12.5;
    preview.loop = false;
    // Flipped and not set to a constant, so the value differs from the sample's whatever the
    // sample holds.
    preview.hdrEnabled = !preview.hdrEnabled;
    const fs::path stored = folder.path() / "stored.emfx";
    // The reference file comes from the same writer the editor's files are compared with, so equal
    // bytes below mean that opening and saving added, dropped and reordered nothing.
    assets::writeEffectAsset(stored, asset);
    open(stored);
    ASSERT_TRUE(errors.empty()) << errors.front().message;
    EXPECT_EQ(state.project->effectAsset().renderSettings(), render);
    EXPECT_EQ(state.project->effectAsset().previewSettings(), preview);

    const fs::path saved = folder.path() / "saved.emfx";
    EventChannel::queue(ui::ProjectSaveEvent{saved});
    runFrames();
    ASSERT_TRUE(errors.empty()) << errors.front().message;
    EXPECT_EQ(emberlume::test::readFileBytes(saved), emberlume::test::readFileBytes(stored));
}

TEST_F(ProjectControllerTest, UnreadableFilesLeaveTheOpenProjectAsItWas) {
    // post just queues the request; it is handled by the runFrames call that follows in the loop.
    struct Row {
        std::string name;
        std::function<void()> post;
    };
    const fs::path missing = folder.path() / "missing.emfx";
    const std::vector<Row> rows = {
        {"open a missing file", [&] { EventChannel::queue(ui::ProjectOpenEvent{missing, true}); }},
        {"open a damaged file", [&] { EventChannel::queue(ui::ProjectOpenEvent{damaged, true}); }},
        {"add a missing file", [&] { EventChannel::queue(ui::ProjectOpenEvent{missing, false}); }},
        {"add a damaged file", [&] { EventChannel::queue(ui::ProjectOpenEvent{damaged, false}); }},
        {"new from a missing preset", [&] { EventChannel::queue(ui::NewProjectEvent{missing, true, 64, 64}); }},
        {"new from a damaged preset", [&] { EventChannel::queue(ui::NewProjectEvent{damaged, false, 64, 64}); }},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // Reopened for each row, so a row is judged against a known project even if an earlier one
        // changed it.
        openSample();
        errors.clear();
        // Raw pointers are kept to prove identity: a failed request must leave the same project
        // and runtime objects, not equal replacements.
        const auto* project = state.project.get();
        const auto* runtime = state.runtime.get();
        // Text snapshots are taken before the request, since the live asset could be changed in
        // place while its address stays the same.
        std::string before = test::json(project->effectAsset());
        auto projectSettings = userSettings.projectSettings;
        row.post();
        runFrames();
        // Exactly one report per failed job. The title is the general one for a job that failed
        // while running; failures while installing a project have titles of their own, tested
        // further down.
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_EQ(errors.front().title, "Failed to execute task");
        EXPECT_FALSE(errors.front().message.empty());
        EXPECT_EQ(state.project.get(), project);
        EXPECT_EQ(state.runtime.get(), runtime);
        EXPECT_EQ(test::json(project->effectAsset()), before);
        EXPECT_EQ(undoCount(), 0u);
        EXPECT_EQ(userSettings.projectSettings, projectSettings);
        // One call on starting the job and one unlock at its end. Nothing in between means the
        // interface was not handed any object of a failed project.
        ASSERT_EQ(userInterface.calls.size(), 2u);
        EXPECT_EQ(userInterface.calls.back(), "unlock");
    }
}

TEST_F(ProjectControllerTest, NewProjectsWithAndWithoutAPreset) {
    // An empty preset path asks for the default project. check holds the expectations that differ
    // between the rows; those common to all are in the loop.
    struct Row {
        std::string name;
        fs::path preset;
        bool is3d;
        std::function<void(const EffectAsset&)> check;
    };
    // The last row asks for 2D with a 3D preset: the preset's dimension wins over the request.
    const std::vector<Row> rows = {
        {"no preset gives the default project", {}, false,
         [](const EffectAsset& a) {
             EXPECT_FALSE(a.effect().is3d());
             EXPECT_FALSE(a.effect().sceneGraph().nodes().empty());
         }},
        {"a preset's nodes are merged in", testData / "valid/scene_all_nodes.emfx", true,
         [](const EffectAsset& a) {
             EXPECT_EQ(a.effect().sceneGraph().nodes().size(),
                       readFile(testData / "valid/scene_all_nodes.emfx").effect().sceneGraph().nodes().size());
         }},
        {"a 3D preset requested as 2D becomes 3D", testData / "legacy/effect_1p7_scene_3d.emfx", false,
         [](const EffectAsset& a) { EXPECT_TRUE(a.effect().is3d()); }},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        openSample();
        EventChannel::queue(ui::NewProjectEvent{row.preset, row.is3d, 320, 200});
        runFrames();
        ASSERT_TRUE(errors.empty()) << errors.front().message;
        row.check(state.project->effectAsset());
        EXPECT_EQ(undoCount(), 0u);
        // openSample made the sample's path the active one, so an empty path shows that creating a
        // project cleared it. A new project has no file yet.
        EXPECT_TRUE(userSettings.projectSettings.active.empty());
        EXPECT_EQ(userInterface.calls.front(), "lock text_busy_createproject");
        EXPECT_EQ(userInterface.calls.back(), "unlock");
        // The address must be that of the new project's asset; the one handed over by openSample
        // belonged to the project that was replaced.
        EXPECT_EQ(userInterface.handedAsset, &state.project->effectAsset());
    }
}

TEST_F(ProjectControllerTest, AddingAFileIsOneUndoableCommand) {
    openSample();
    // Copied whole, since adding a file must touch neither the active path nor the recent list.
    auto active = userSettings.projectSettings;
    std::string before = test::json(state.project->effectAsset());
    auto nodesBefore = state.project->effectAsset().effect().sceneGraph().nodes().size();
    // Two files are added, one current and one legacy, so that two separate commands are expected,
    // one for each file.
    open(testData / "valid/minimal.emfx", false);
    open(testData / "legacy/effect_1p6_scene.emfx", false);
    ASSERT_TRUE(errors.empty()) << errors.front().message;
    ASSERT_EQ(undoCount(), 2u);
    EXPECT_EQ(state.project->effectCommandStack().undoCommands().front().name, "action_addeffect");
    EXPECT_GT(state.project->effectAsset().effect().sceneGraph().nodes().size(), nodesBefore);
    EXPECT_TRUE(state.project->rendererUpdateNeeded());
    EXPECT_EQ(userSettings.projectSettings, active);
    // Two undos for two commands. The exact text match afterwards shows that resources brought in
    // along with the nodes are taken out again too.
    state.project->undo();
    state.project->undo();
    EXPECT_EQ(test::json(state.project->effectAsset()), before);
}

TEST_F(ProjectControllerTest, AFailedMergeIsReportedAndRecordsNothing) {
    openSample();
    // A node at the top of the id range leaves no room above it for the added nodes.
    state.project->effectAsset().effect().sceneGraph().add(
        emberlume::GroupNode(emberlume::SceneGraph::maxNodeId - 1, emberlume::id_t()), 1);
    // Taken after the extra node went in, so the comparison expects that node to remain. It was
    // added directly to the scene and not as a command, which is why the undo count below is still
    // 0.
    std::string before = test::json(state.project->effectAsset());
    open(testData / "valid/scene_all_nodes.emfx", false);
    ASSERT_EQ(errors.size(), 1u);
    // The file itself could be read, so the error comes from the merge step and names the file in
    // generic form, with forward slashes on every platform.
    EXPECT_EQ(errors.front().title,
              "Failed to merge project \"" + (testData / "valid/scene_all_nodes.emfx").generic_string() + "\"");
    EXPECT_EQ(undoCount(), 0u);
    EXPECT_EQ(test::json(state.project->effectAsset()), before);
    EXPECT_EQ(userInterface.calls.back(), "unlock");
}

TEST_F(ProjectControllerTest, SavingWritesTheFileAtomicallyAndMarksTheProjectSaved) {
    // The two paths differ when the request has no extension: "plain" is written as "plain.emfx".
    struct Row {
        std::string name;
        fs::path requested;
        fs::path written;
    };
    const std::vector<Row> rows = {
        {"with extension", folder.path() / "saved.emfx", folder.path() / "saved.emfx"},
        {"without extension", folder.path() / "plain", folder.path() / "plain.emfx"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        openSample();
        // Gives the project an unsaved change, zoom 3.0. Without it, the later check that nothing
        // is unsaved would hold even if the save marked nothing.
        state.project->modifyCameraSettings("action_zoom", {}, [](auto& camera) { camera.zoom = 3.0; });
        ASSERT_TRUE(state.project->effectCommandStack().hasUnsavedChanges());
        EventChannel::queue(ui::ProjectSaveEvent{row.requested});
        runFrames();
        ASSERT_TRUE(errors.empty()) << errors.front().message;
        // The writer leaves unused resources out, so the file is compared by its content.
        const EffectAsset written = readFile(row.written);
        EXPECT_EQ(written.cameraSettings().zoom, 3.0);
        EXPECT_EQ(written.effect().sceneGraph().nodes().size(),
                  state.project->effectAsset().effect().sceneGraph().nodes().size());
        EXPECT_FALSE(state.project->effectCommandStack().hasUnsavedChanges());
        // The settings keep the path as it was requested. For the second row that is "plain",
        // although the file on disk is "plain.emfx".
        EXPECT_EQ(userSettings.projectSettings.active, row.requested);
        EXPECT_EQ(userSettings.projectSettings.recent.front(), row.requested);
        EXPECT_EQ(userInterface.calls, (std::vector<std::string>{"lock text_busy_saveproject", "unlock"}));
    }
}

TEST_F(ProjectControllerTest, EditsMadeWhileSavingStayUnsaved) {
    openSample();
    fs::path target = folder.path() / "during.emfx";
    EventChannel::queue(ui::ProjectSaveEvent{target});
    // Starts the job without polling for its completion. runFrames would finish the save first and
    // leave no gap for the edit.
    controller.dispatch();
    // An edit dispatched after the save started, before its completion.
    state.project->modifyCameraSettings("action_zoom", {}, [](auto& camera) { camera.zoom = 7.0; });
    // From here on the same polling as in runFrames, but without a further dispatch.
    while (!queue.empty()) {
        pollAsyncTasks(queue, userInterface);
    }
    ASSERT_TRUE(errors.empty()) << errors.front().message;
    // The job must write the state from the moment it started. Finding 7.0 in the file would mean
    // that it read the live project while the edit was being made.
    EXPECT_NE(readFile(target).cameraSettings().zoom, 7.0);
    EXPECT_TRUE(state.project->effectCommandStack().hasUnsavedChanges());
    // The save still succeeded, so its target becomes the active file even though the project has
    // newer edits.
    EXPECT_EQ(userSettings.projectSettings.active, target);
}

// The save takes the state the project had when it started as the saved one, wherever the
// history has gone since: undoing what was edited meanwhile gets back to the saved state.
TEST_F(ProjectControllerTest, TheStateASaveWroteIsTheSavedOneWhateverHappensMeanwhile) {
    // Changes the zoom as a command. The inner lambda takes the value by copy, so it does not
    // depend on this call's parameters.
    auto zoom = [this](double value, project::CommandFlags flags) {
        state.project->modifyCameraSettings("action_zoom", flags, [value](auto& camera) { camera.zoom = value; });
    };
    // meanwhile runs between the start and the completion of the save; unsaved is the state
    // expected after completion.
    struct Row {
        const char* name;
        std::function<void()> meanwhile;
        bool unsaved;
    };
    // Before the save the history holds one command, zoom 3.0. An undo moves off the saved state
    // and a redo returns to it. In the last row the edit to 7.0 merges into that one command, so
    // the history has the same length as when saving began but different content; comparing
    // positions alone would wrongly report it as saved.
    const Row rows[] = {
        {"nothing", [] {}, false},
        {"an edit", [&] { zoom(7.0, {}); }, true},
        {"an edit, undone", [&] { zoom(7.0, {}); state.project->undo(); }, false},
        {"an undo", [&] { state.project->undo(); }, true},
        {"an undo, redone", [&] { state.project->undo(); state.project->redo(); }, false},
        {"an edit merged into the one saved", [&] { zoom(7.0, +project::CommandFlag::merge); }, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        openSample();
        // The merge flag has nothing to act on here, as the history is empty after openSample. It
        // marks the command so that the last row can merge into it.
        zoom(3.0, +project::CommandFlag::merge);
        EventChannel::queue(ui::ProjectSaveEvent{folder.path() / "meanwhile.emfx"});
        controller.dispatch();
        row.meanwhile();
        while (!queue.empty()) {
            pollAsyncTasks(queue, userInterface);
        }
        ASSERT_TRUE(errors.empty()) << errors.front().message;
        // The same number is expected in each row: whatever happened meanwhile, the file holds the
        // zoom at the start of the save.
        EXPECT_EQ(readFile(folder.path() / "meanwhile.emfx").cameraSettings().zoom, 3.0);
        EXPECT_EQ(state.project->effectCommandStack().hasUnsavedChanges(), row.unsaved);
    }
}

// The save is a job on a thread of its own so that the window goes on drawing, however large
// the effect. Nothing of it may hold a frame for long: neither taking the copy it writes, nor
// the completion, which wrote the effect out twice more to compare it and held the frame longer
// than the whole job. Effects of hundreds of megabytes froze the window for seconds; one whose
// text takes more than ten megabytes shows the same in a fraction of a second.
TEST_F(ProjectControllerTest, FramesGoOnWhileALargeEffectIsSaved) {
    openSample();
    // The field is added directly to the scene and not through a command, so building the large
    // effect leaves no entry in the history.
    auto& scene = state.project->effectAsset().effect().sceneGraph();
    // A fixed seed gives the same data on each run with the same standard library.
    std::mt19937 random(7);
    std::uniform_real_distribution<double> signedUnit(-1.0, 1.0);
    // 50,000 cells with three direction components and one strength each make 200,000 random
    // numbers to write as text.
    const int cells = 100 * 100 * 5;
    std::vector<glm::dvec3> directions(cells);
    std::vector<double> strengths(cells);
    for (int cell = 0; cell < cells; ++cell) {
        // The order in which the three arguments are evaluated is up to the compiler, so
        // components may be drawn in another order elsewhere. Just the amount of data matters to
        // this test.
        directions[cell] = glm::dvec3(signedUnit(random), signedUnit(random), signedUnit(random));
        strengths[cell] = signedUnit(random);
    }
    // The grid's 100 x 100 x 5 cells match the 50,000 entries in each vector; change the
    // dimensions and the cell count together.
    scene.add<emberlume::AccelerationField>(emberlume::id_t()).accelerationGrid(100, 100, 5, directions, strengths);
    // Makes the project unsaved beforehand, so that finding it saved at the end proves that the
    // completion ran.
    state.project->modifyCameraSettings("action_zoom", {}, [](auto& camera) { camera.zoom = 3.0; });

    using Clock = std::chrono::steady_clock;
    EventChannel::queue(ui::ProjectSaveEvent{folder.path() / "large.emfx"});
    // Taken before the first dispatch, so the time needed to copy the effect counts towards the
    // save.
    const Clock::time_point start = Clock::now();
    Clock::duration longestFrame{};
    int frames = 0;
    // The queue is still empty before the first dispatch, so the condition has to be tested after
    // the body; a plain while loop would run no frame at all.
    do {
        const Clock::time_point frameStart = Clock::now();
        controller.dispatch();
        pollAsyncTasks(queue, userInterface);
        // A frame covers both halves of the work on this thread: dispatching, which starts the
        // save, and polling, which completes it. The slower of the two shows up as the longest
        // frame.
        longestFrame = std::max(longestFrame, Clock::now() - frameStart);
        ++frames;
    } while (!queue.empty());
    const Clock::duration save = Clock::now() - start;

    ASSERT_TRUE(errors.empty()) << errors.front().message;
    EXPECT_FALSE(state.project->effectCommandStack().hasUnsavedChanges());
    // Guards the size of the effect. With a small file the timing checks below would say little.
    EXPECT_GT(fs::file_size(folder.path() / "large.emfx"), 10'000'000u);
    using std::chrono::duration_cast;
    using std::chrono::milliseconds;
    EXPECT_GE(frames, 20) << "the save took " << duration_cast<milliseconds>(save).count() << " ms";
    // Measured against the save itself and not a fixed time, so it adapts to the machine: for a
    // save of 300 ms, the longest frame must stay below 100 ms.
    EXPECT_LT(longestFrame * 3, save) << "one frame took " << duration_cast<milliseconds>(longestFrame).count()
                                      << " ms of a save of " << duration_cast<milliseconds>(save).count() << " ms";
}

// One project job at a time: a second request while one runs is refused, so no job installs
// its project over another's (or over edits made after it) and one unlock ends one lock.
TEST_F(ProjectControllerTest, ASecondProjectJobIsRefusedWhileOneRuns) {
    const fs::path opened = testData / "valid/minimal.emfx";
    const fs::path other = testData / "valid/scene_all_nodes.emfx";
    const fs::path target = folder.path() / "refused.emfx";
    // requests holds exactly two steps, used by index below. active and written describe the
    // outcome of the first one, as the second must leave no trace.
    struct Row {
        const char* name;
        std::vector<std::function<void()>> requests;
        fs::path active;
        bool written;
    };
    // The pairs cover a save, an open and a new project as the refused request. A new project has
    // no file, so its row expects an empty active path.
    const Row rows[] = {
        {"open, then a save", {[&] { EventChannel::queue(ui::ProjectOpenEvent{opened, true}); },
                               [&] { EventChannel::queue(ui::ProjectSaveEvent{target}); }},
         opened, false},
        {"open, then another open", {[&] { EventChannel::queue(ui::ProjectOpenEvent{opened, true}); },
                                     [&] { EventChannel::queue(ui::ProjectOpenEvent{other, true}); }},
         opened, false},
        {"new project, then an open", {[&] { EventChannel::queue(ui::NewProjectEvent{"", false, 320, 180}); },
                                       [&] { EventChannel::queue(ui::ProjectOpenEvent{other, true}); }},
         fs::path(), false},
        {"save, then a new project", {[&] { EventChannel::queue(ui::ProjectSaveEvent{target}); },
                                      [&] { EventChannel::queue(ui::NewProjectEvent{"", false, 320, 180}); }},
         target, true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        openSample();
        // openSample made the path of `other` active, the same one the refused opens ask for.
        // Cleared here, it could come back only through the second request.
        userSettings.projectSettings.active.clear();
        // Removed so that its existence afterwards tells whether this row's save ran. Removing a
        // file that is not there is no error.
        fs::remove(target);
        // The first request starts its job; the second comes while it runs.
        row.requests[0]();
        controller.dispatch();
        EXPECT_TRUE(controller.projectJobRunning());
        row.requests[1]();
        // runFrames dispatches before it polls, so the second request is handled while the first
        // job still awaits its completion.
        runFrames();
        EXPECT_FALSE(controller.projectJobRunning());
        // A refusal is not reported as an error event, so the list must stay empty.
        ASSERT_TRUE(errors.empty()) << errors.front().message;
        EXPECT_EQ(userSettings.projectSettings.active, row.active);
        EXPECT_EQ(fs::exists(target), row.written);
        // Counts the calls that begin with "lock ". Searching backwards from position 0 can match
        // only at the very start, so "unlock" is not counted.
        EXPECT_EQ(std::count_if(userInterface.calls.begin(), userInterface.calls.end(),
                                [](const std::string& call) { return call.rfind("lock ", 0) == 0; }),
                  1);
        EXPECT_EQ(userInterface.calls.back(), "unlock");
    }
    // Once the job has ended, the next request runs.
    EventChannel::queue(ui::ProjectSaveEvent{target});
    runFrames();
    EXPECT_TRUE(fs::exists(target));
}

// A job that fails ends the running job as well: the next request is not refused.
TEST_F(ProjectControllerTest, AFailedJobDoesNotBlockTheNextOne) {
    openSample();
    open(folder.path() / "missing.emfx");
    // The failed job must clear the running mark on its own; if it stayed set, the next open would
    // be refused.
    EXPECT_FALSE(controller.projectJobRunning());
    // Drops the expected error about the missing file, so the check below concerns the second open
    // alone.
    errors.clear();
    open(testData / "valid/minimal.emfx");
    EXPECT_TRUE(errors.empty());
    EXPECT_EQ(userSettings.projectSettings.active, testData / "valid/minimal.emfx");
}

TEST_F(ProjectControllerTest, AFailedSaveKeepsTheUnsavedStateAndWhatWasThere) {
    openSample();
    // A folder stands where the file should go: the write fails and the folder stays whole.
    fs::path existing = folder.path() / "existing.emfx";
    fs::create_directories(existing);
    std::ofstream(existing / "inside.txt") << "old content";
    state.project->modifyCameraSettings("action_zoom", {}, [](auto& camera) { camera.zoom = 3.0; });
    // Copied before the attempt: a save that fails must not make its target the active or most
    // recent file.
    auto projectSettings = userSettings.projectSettings;
    EventChannel::queue(ui::ProjectSaveEvent{existing});
    runFrames();
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors.front().title, "Failed to execute task");
    EXPECT_TRUE(state.project->effectCommandStack().hasUnsavedChanges());
    EXPECT_EQ(userSettings.projectSettings, projectSettings);
    std::ifstream in(existing / "inside.txt");
    // The extra parentheses around the first argument keep this from being parsed as the
    // declaration of a function.
    std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(content, "old content");
    // The two entries are damaged.emfx, written by the fixture's constructor, and the folder
    // existing.emfx. The iterator does not descend, so inside.txt is not counted; a temporary file
    // left by the writer would make it three.
    EXPECT_EQ(std::distance(fs::directory_iterator(folder.path()), fs::directory_iterator()), 2)
        << "no temporary file left behind";
}

TEST_F(ProjectControllerTest, SavingIntoAMissingFolderFailsWithoutChangingTheSettings) {
    openSample();
    state.project->modifyCameraSettings("action_zoom", {}, [](auto& camera) { camera.zoom = 3.0; });
    auto projectSettings = userSettings.projectSettings;
    // The parent folder does not exist. The save has to fail and not create it.
    EventChannel::queue(ui::ProjectSaveEvent{folder.path() / "no such folder" / "file.emfx"});
    runFrames();
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors.front().title, "Failed to execute task");
    EXPECT_TRUE(state.project->effectCommandStack().hasUnsavedChanges());
    EXPECT_EQ(userSettings.projectSettings, projectSettings);
    EXPECT_EQ(userInterface.calls.back(), "unlock");
}

// Calls the controller's method directly, since no files need to exist for the list to be kept.
TEST_F(ProjectControllerTest, TheRecentListKeepsTenPathsNewestFirstWithoutDuplicates) {
    struct Row {
        std::string name;
        std::vector<fs::path> added;
        std::vector<fs::path> expected;
    };
    std::vector<fs::path> eleven;
    for (int i = 0; i < 11; ++i) {
        eleven.push_back("file" + std::to_string(i) + ".emfx");
    }
    // The reverse iterators run from file10 down to file1; file0, the oldest, is the one dropped.
    std::vector<fs::path> newestTen(eleven.rbegin(), eleven.rbegin() + 10);
    // Names the same place as the relative "a.emfx", yet the list must treat it as a separate
    // entry.
    const fs::path absolute = fs::current_path() / "a.emfx";
    // Paths are compared as written. Adding a, b and a again leaves b, a: the repeated path is
    // neither doubled nor moved to the front. For the same reason "x/../a.emfx" and "a.emfx" stand
    // side by side.
    const std::vector<Row> rows = {
        {"first path", {"a.emfx"}, {"a.emfx"}},
        {"newest first", {"a.emfx", "b.emfx"}, {"b.emfx", "a.emfx"}},
        {"a listed path keeps its place", {"a.emfx", "b.emfx", "a.emfx"}, {"b.emfx", "a.emfx"}},
        {"the eleventh drops the oldest", eleven, newestTen},
        {"relative and absolute differ", {"a.emfx", absolute}, {absolute, "a.emfx"}},
        {"no normalisation", {"x/../a.emfx", "a.emfx"}, {"a.emfx", "x/../a.emfx"}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // Empties both the recent list and the active path, as the rows share one settings object.
        userSettings.projectSettings = {};
        for (const auto& path : row.added) {
            controller.changeActiveProjectPath(path);
        }
        EXPECT_EQ(userSettings.projectSettings.recent, row.expected);
        // The last path added becomes active in each case, even where the list itself did not
        // change.
        EXPECT_EQ(userSettings.projectSettings.active, row.added.back());
    }
}

TEST_F(ProjectControllerTest, UndoAndRedoThroughEvents) {
    openSample();
    // With an empty history both requests must pass without effect, and without asking the
    // interface to refresh anything.
    EventChannel::queue(ui::UndoEvent{});
    EventChannel::queue(ui::RedoEvent{});
    runFrames();
    EXPECT_TRUE(userInterface.calls.empty());

    state.project->modifyCameraSettings("action_zoom", {}, [](auto& camera) { camera.zoom = 3.0; });
    EventChannel::queue(ui::UndoEvent{});
    runFrames();
    // 1.0 is the zoom stored in the sample; undoing the one edit returns to it.
    EXPECT_EQ(state.project->effectAsset().cameraSettings().zoom, 1.0);
    EventChannel::queue(ui::RedoEvent{});
    runFrames();
    EXPECT_EQ(state.project->effectAsset().cameraSettings().zoom, 3.0);
    // One refresh for the undo and one for the redo. The edit itself was made directly on the
    // project and adds none.
    EXPECT_EQ(userInterface.calls, (std::vector<std::string>{"refreshProperty", "refreshProperty"}));
}

TEST_F(ProjectControllerTest, SettingsAreClampedAppliedAndSavedOnRequest) {
    // The languages are static state shared by the whole process, so they are reset before and
    // after the test. Just "en" is registered, which makes "xx" in the table an unknown language.
    localization::LocalizedString::reset();
    localization::LocalizedString::addLanguage("en", {});
    // The fields after save are the expected results: the scale and time step after limiting, and
    // the titles of the errors in order.
    struct Row {
        std::string name;
        int scale;
        double step;
        std::string language;
        bool save;
        int storedScale;
        double storedStep;
        std::vector<std::string> errorTitles;
    };
    // The scale is limited to 0 to 3 and the time step to 0.01 to 1.0: 7 becomes 3, 5.0 becomes
    // 1.0, -2 becomes 0 and 0.0 becomes 0.01. The last row lies within both ranges, so its numbers
    // pass unchanged while its language is rejected.
    const std::vector<Row> rows = {
        {"above the limits, saved", 7, 5.0, "en", true, 3, 1.0, {}},
        {"below the limits, not saved", -2, 0.0, "en", false, 0, 0.01, {}},
        {"unknown language still applies the rest", 2, 0.5, "xx", true, 2, 0.5,
         {"Failed to apply language settings"}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        errors.clear();
        userInterface.calls.clear();
        // The first row saves this file and the second expects none, so it must not carry over.
        fs::remove(folder.path() / "preferences.json");
        localization::LocalizedString::activeLanguage("en");
        ui::UserSettingsEvent event;
        event.settings.userInterfaceSettings.scale = row.scale;
        event.settings.userInterfaceSettings.language = row.language;
        event.settings.exportSettings.simulationTimeStep = row.step;
        event.settings.sceneSettings.simulationTimeStep = row.step;
        // Sent along to show that the recent paths of the request are taken over as they are.
        event.settings.projectSettings.recent = {"kept.emfx"};
        event.save = row.save;
        EventChannel::queue(event);
        runFrames();
        std::vector<std::string> titles;
        for (const auto& error : errors) {
            titles.push_back(error.title);
        }
        EXPECT_EQ(titles, row.errorTitles);
        EXPECT_EQ(userSettings.userInterfaceSettings.scale, row.storedScale);
        EXPECT_EQ(userSettings.exportSettings.simulationTimeStep, row.storedStep);
        EXPECT_EQ(userSettings.sceneSettings.simulationTimeStep, row.storedStep);
        EXPECT_EQ(userSettings.projectSettings.recent, std::vector<fs::path>{"kept.emfx"});
        // Expected in the "xx" row too: a language that is not registered leaves the active one in
        // place.
        EXPECT_EQ(localization::LocalizedString::activeLanguage(), std::optional<std::string>("en"));
        // The scale is the second recorded call, and it carries the limited value, not the
        // requested one. at() throws if there are fewer calls, which fails the test.
        EXPECT_EQ(userInterface.calls.at(1), "changeScale " + std::to_string(row.storedScale));
        ASSERT_EQ(fs::exists(folder.path() / "preferences.json"), row.save);
        if (row.save) {
            // Loading the file and comparing it with the settings in force shows that the limited
            // values were saved and that nothing was lost on the way.
            EXPECT_EQ(settings::loadUserSettings(folder.path() / "preferences.json"), userSettings);
        }
    }
    localization::LocalizedString::reset();
}

// Each step of a settings request that fails is reported under its own title, and the others
// still run: a failing interface does not keep the file from being saved.
TEST_F(ProjectControllerTest, FailingSettingStepsAreReportedUnderTheirOwnTitles) {
    localization::LocalizedString::reset();
    localization::LocalizedString::addLanguage("en", {});
    // failingCall names the interface call that is to fail; empty means none does. The two string
    // lists run in parallel, one title and one piece of the message for each error.
    struct Row {
        std::string name;
        std::string failingCall;
        bool writableFolder;
        std::vector<std::string> errorTitles;
        std::vector<std::string> messageParts;
        bool saved;
    };
    const std::vector<Row> rows = {
        {"the interface fails", "changeScale", true, {"Failed to apply interface settings"}, {"changeScale failed"},
         true},
        {"the preferences cannot be written", "", false, {"Failed to save preferences"}, {"Failed to write file"},
         false},
        {"both fail", "changeScale", false, {"Failed to apply interface settings", "Failed to save preferences"},
         {"changeScale failed", "Failed to write file"}, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        errors.clear();
        userInterface.calls.clear();
        userInterface.failingCall = row.failingCall;
        // The folder "missing" is never created, so writing the preferences there fails.
        const fs::path preferences = row.writableFolder ? folder.path() / "preferences.json"
                                                        : folder.path() / "missing" / "preferences.json";
        fs::remove(preferences);
        controller.preferencesPath(preferences);
        ui::UserSettingsEvent event;
        event.settings.userInterfaceSettings.language = "en";
        event.settings.userInterfaceSettings.scale = 2;
        event.save = true;
        EventChannel::queue(event);
        runFrames();
        // An ASSERT and not an EXPECT, because the loop below uses the index into both expected
        // lists.
        ASSERT_EQ(errors.size(), row.errorTitles.size());
        for (std::size_t index = 0; index < errors.size(); ++index) {
            // Order counts as well: when both steps fail, the interface error comes before the one
            // about the preferences.
            EXPECT_EQ(errors[index].title, row.errorTitles[index]);
            EXPECT_NE(errors[index].message.find(row.messageParts[index]), std::string::npos)
                << errors[index].message;
        }
        // The settings stay in force whatever failed.
        EXPECT_EQ(userSettings.userInterfaceSettings.scale, 2);
        EXPECT_EQ(fs::exists(preferences), row.saved);
    }
    userInterface.failingCall.clear();
    controller.preferencesPath(folder.path() / "preferences.json");
    // Leaves no registered language behind for tests that run later in the same process.
    localization::LocalizedString::reset();
}

TEST_F(ProjectControllerTest, ProjectsThatCannotBeSetUpAreReportedUnderTitlesNamingTheFile) {
    const fs::path preset = testData / "valid/scene_all_nodes.emfx";
    // prepare makes the interface fail, post queues the request. They are separate steps so that
    // openSample can run before the failure is set up.
    struct Row {
        std::string name;
        std::function<void()> prepare;
        std::function<void()> post;
        std::string title;
        std::string messagePart;
    };
    // The preset can be read in these rows; the failure comes when the finished project is handed
    // to the interface. The title then says what was attempted and names the file, or "" without a
    // preset.
    const std::vector<Row> rows = {
        {"new project from a preset the windows cannot take", [&] { userInterface.failingCall = "effectAsset"; },
         [&] { EventChannel::queue(ui::NewProjectEvent{preset, false, 64, 64}); },
         "Failed to create project from preset \"" + preset.generic_string() + "\"", "effectAsset failed"},
        {"new project without a preset the windows cannot take", [&] { userInterface.failingCall = "effectAsset"; },
         [&] { EventChannel::queue(ui::NewProjectEvent{{}, true, 64, 64}); },
         "Failed to create project from preset \"\"", "effectAsset failed"},
        {"opened project the windows cannot take", [&] { userInterface.failingCall = "effectAsset"; },
         [&] { EventChannel::queue(ui::ProjectOpenEvent{preset, true}); },
         "Failed to open project \"" + preset.generic_string() + "\"", "effectAsset failed"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        openSample();
        errors.clear();
        // Must come after openSample, whose own opening also hands the asset to the interface and
        // would fail in the same way.
        row.prepare();
        row.post();
        runFrames();
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_EQ(errors.front().title, row.title);
        EXPECT_NE(errors.front().message.find(row.messagePart), std::string::npos) << errors.front().message;
        // A failure halfway through the handover must still release the interface.
        EXPECT_EQ(userInterface.calls.back(), "unlock");
        // Cleared so that openSample in the next row can hand over its project.
        userInterface.failingCall.clear();
    }
}

TEST_F(ProjectControllerTest, RequestsAreLoggedWithTheirFilesInGenericForm) {
    // The default logger belongs to the whole process, so it is kept here to be put back after
    // each row.
    const auto previous = spdlog::default_logger();
    const fs::path file = testData / "valid/minimal.emfx";
    const fs::path saved = folder.path() / "logged.emfx";
    struct Row {
        std::string name;
        std::function<void()> post;
        std::string line;
    };
    const std::vector<Row> rows = {
        {"new project from a preset", [&] { EventChannel::queue(ui::NewProjectEvent{file, true, 320, 200}); },
         "[info] Creating new project.. (Preset=\"" + file.generic_string() + "\", Resolution=320x200, 3D=true)"},
        {"new project without a preset", [] { EventChannel::queue(ui::NewProjectEvent{{}, false, 64, 48}); },
         "[info] Creating new project.. (Preset=\"\", Resolution=64x48, 3D=false)"},
        {"open", [&] { EventChannel::queue(ui::ProjectOpenEvent{file, true}); },
         "[info] Opening project \"" + file.generic_string() + "\"..."},
        {"add", [&] { EventChannel::queue(ui::ProjectOpenEvent{file, false}); },
         "[info] Opening project \"" + file.generic_string() + "\"..."},
        {"save", [&] { EventChannel::queue(ui::ProjectSaveEvent{saved}); },
         "[info] Saving project \"" + saved.generic_string() + "\"..."},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // Done before the logger is swapped, so the log lines of this opening do not end up in the
        // sink.
        openSample();
        errors.clear();
        // Keeps the latest 64 messages. The request's line is read as the oldest one, so a request
        // that logged more than 64 would push it out.
        auto sink = std::make_shared<spdlog::sinks::ringbuffer_sink_mt>(64);
        auto logger = std::make_shared<spdlog::logger>("project-test", sink);
        // Level and text only: a timestamp would make the lines impossible to compare.
        logger->set_pattern("[%l] %v");
        spdlog::set_default_logger(logger);
        row.post();
        runFrames();
        // Restored before the first check, because a failing ASSERT leaves the test at once and
        // would otherwise keep the test logger installed.
        spdlog::set_default_logger(previous);
        EXPECT_TRUE(errors.empty()) << errors.front().message;
        std::vector<std::string> lines = sink->last_formatted();
        ASSERT_FALSE(lines.empty());
        std::string line = lines.front();
        // The sink returns formatted lines with their line ending, which is "\n" or "\r\n"
        // depending on the platform.
        while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) {
            line.pop_back();
        }
        EXPECT_EQ(line, row.line);
    }
}

TEST_F(ProjectControllerTest, SwitchingTo2dFlattensTheEffectInOneUndoableCommand) {
    openSample();
    auto& effect = state.project->effectAsset().effect();
    // Not used by name, but it has to be alive during the switch: the sprite material is looked up
    // among the built-in ones, and the switch is refused when no repository exists.
    rendering::BuiltInMaterialRepository materials;
    emberlume::id_t emitterId;
    bool hadLight = false;
    // Finds the first emitter and gives it a cuboid shape, which the switch has to turn into a
    // rectangle, and notes whether there is a light for it to remove.
    for (auto& node : effect.sceneGraph()) {
        if (auto* emitter = dynamic_cast<emberlume::ParticleEmitter*>(node.get()); emitter && !emitterId.valid()) {
            emitter->shape(emberlume::ParticleEmitter::Shape::cuboid);
            emitterId = emitter->id();
        }
        hadLight = hadLight || dynamic_cast<emberlume::LightSource*>(node.get()) != nullptr;
    }
    // These guards make sure the sample holds what the switch is to change; otherwise the checks
    // afterwards would pass without testing anything.
    ASSERT_TRUE(emitterId.valid());
    ASSERT_TRUE(hadLight);
    ASSERT_FALSE(effect.particleTypes().begin() == effect.particleTypes().end());
    auto& firstType = *effect.particleTypes().begin();
    // Mesh rendering and sorting by distance are both expected to be gone after the switch, so
    // they are set here whatever the sample contains.
    firstType.renderer(emberlume::ParticleRendererType::mesh);
    firstType.spriteRendererSettings().sortCriterion = emberlume::ParticleSortCriterion::distance;
    // Taken after the direct edits above, so the undo must restore the cuboid, the mesh renderer
    // and the distance sorting as well.
    std::string before = test::json(state.project->effectAsset());

    EventChannel::queue(ui::Effect3DEvent{false});
    runFrames();
    ASSERT_TRUE(errors.empty()) << errors.front().message;
    const auto& after = state.project->effectAsset().effect();
    EXPECT_FALSE(after.is3d());
    EXPECT_EQ(test::nodeAs<emberlume::ParticleEmitter>(state.project->effectAsset(), emitterId).shape(),
              emberlume::ParticleEmitter::Shape::rectangle);
    for (const auto& node : after.sceneGraph()) {
        EXPECT_EQ(dynamic_cast<const emberlume::LightSource*>(node.get()), nullptr);
    }
    for (const auto& type : after.particleTypes()) {
        EXPECT_NE(type.renderer(), emberlume::ParticleRendererType::mesh);
        EXPECT_EQ(type.spriteRendererSettings().sortCriterion, emberlume::ParticleSortCriterion::none);
    }
    // Shape, lights, renderers and materials all change, yet one undo must take everything back.
    ASSERT_EQ(undoCount(), 1u);
    EXPECT_EQ(state.project->effectCommandStack().undoCommands().front().name, "action_toggle3d");
    EXPECT_EQ(after.particleTypes().begin()->materialInstance().materialId(), "SpriteUnlitAlpha");
    // No lock and unlock here: unlike opening or saving, the switch does not go through a project
    // job. The selected property is dropped instead.
    EXPECT_EQ(userInterface.calls, std::vector<std::string>{"deselectProperty"});
    state.project->undo();
    EXPECT_EQ(test::json(state.project->effectAsset()), before);
}

// The mean position of every particle over the first seconds of the effect, simulated afresh.
glm::dvec2 meanParticlePosition(const emberlume::Effect& effect) {
    emberlume::SingleThreadedEffectEngine engine(effect, 256);
    glm::dvec2 sum(0.0);
    std::size_t count = 0;
    // 60 steps of 0.05 cover the first 3 seconds. A particle is counted again at each step it is
    // alive, so long-lived ones weigh more in the mean.
    for (int step = 0; step < 60; ++step) {
        engine.advance(0.05);
        for (const auto& runtimeId : effect.particleRuntimeIds()) {
            const auto* particles = engine.particles(runtimeId.emitterId, runtimeId.particleTypeId);
            // Null means the engine has no particles to read for this emitter and type, so the
            // pair adds nothing at this step.
            if (particles == nullptr) {
                continue;
            }
            auto p = particles->readPtr(0);
            for (std::uint32_t i = 0; i < engine.particleCount(runtimeId.emitterId, runtimeId.particleTypeId); ++i) {
                // The conversion to dvec2 drops z, as the caller compares the mean with a 2D view.
                sum += glm::dvec2(p.globalPosition[i]);
                ++count;
            }
        }
    }
    EXPECT_GT(count, 0u);
    // EXPECT_GT records a failure but does not return, so the empty case is caught here to avoid
    // dividing by zero; the result is then (0, 0).
    return count == 0 ? sum : sum / static_cast<double>(count);
}

// One particle of size 0.5 that stays where it is emitted, at (3, -2, 0): the bounds are the
// square of side 0.5 around it, so the 2D camera stands over (3, -2) and reaches 0.25 from
// there; the angles, which a 2D view does not use, stay as they were.
TEST_F(ProjectControllerTest, SwitchingTo2dFramesTheCameraOnTheFlattenedEffect) {
    openSample();
    rendering::BuiltInMaterialRepository materials;
    // Used again after the switch and after the undo, so both must change this asset in place and
    // not replace it.
    auto& asset = state.project->effectAsset();
    emberlume::Effect oneParticle(true);
    emberlume::test::addSingleParticle(oneParticle, glm::dvec3(3.0, -2.0, 0.0), glm::dvec4(1.0), 0.5);
    asset.effect() = oneParticle;
    // A 3D camera far off to the side: kept as it was, the 2D view would show nothing.
    const emberlume::CameraSettings offSide{glm::dvec3(50, -40, 20), 0.5, 30.0, 25.0, 45.0, 10.0};
    asset.cameraSettings() = offSide;
    EventChannel::queue(ui::Effect3DEvent{false});
    runFrames();
    ASSERT_TRUE(errors.empty()) << errors.front().message;

    const auto& camera = asset.cameraSettings();
    EXPECT_NEAR(camera.position.x, 3.0, 1e-6);
    EXPECT_NEAR(camera.position.y, -2.0, 1e-6);
    // The height is a fixed 1.0 in 2D and does not come from the particle, whose z is 0.
    EXPECT_EQ(camera.position.z, 1.0);
    // Half of the particle's side: 0.5 / 2 = 0.25.
    EXPECT_NEAR(camera.zoom, 0.25, 1e-6);
    EXPECT_EQ(camera.fieldOfView, offSide.fieldOfView);
    EXPECT_EQ(camera.pitch, offSide.pitch);
    EXPECT_EQ(camera.yaw, offSide.yaw);
    EXPECT_EQ(camera.roll, offSide.roll);
    // The particle as the engine places it lies in the square view, which reaches `zoom` from
    // the camera's position on both axes.
    glm::dvec2 centre = meanParticlePosition(asset.effect());
    EXPECT_LE(std::abs(centre.x - camera.position.x), camera.zoom);
    EXPECT_LE(std::abs(centre.y - camera.position.y), camera.zoom);
    ASSERT_EQ(undoCount(), 1u);
    state.project->undo();
    // The flattening and the new camera belong to one command, so a single undo brings back the
    // far-off 3D view exactly.
    EXPECT_EQ(asset.cameraSettings(), offSide);
}

TEST_F(ProjectControllerTest, SwitchingTo3dResetsTheCameraButKeepsItsPlaceAndZoom) {
    openSample();
    // No value here equals its expected result except x, y and the 2.5, so a field that was not
    // reset would be seen.
    state.project->effectAsset().cameraSettings() =
        emberlume::CameraSettings{glm::dvec3(2, 3, 4), 2.5, 30.0, 10.0, 20.0, 30.0};
    EventChannel::queue(ui::Effect3DEvent{true});
    runFrames();
    const auto& camera = state.project->effectAsset().cameraSettings();
    EXPECT_TRUE(state.project->effectAsset().effect().is3d());
    // x and y (2, 3) and the 2.5 are kept. The height goes from 4 to 1, and the last four numbers
    // from 30, 10, 20, 30 to 60, 0, 0, 0.
    EXPECT_EQ(camera, (emberlume::CameraSettings{glm::dvec3(2, 3, 1), 2.5, 60.0, 0.0, 0.0, 0.0}));
}

}
}

namespace lumeditor::controller {
namespace {

TEST_F(ProjectControllerTest, SwitchingTo2dWithoutTheSpriteMaterialIsRefusedWhole) {
    openSample();
    auto& firstType = *state.project->effectAsset().effect().particleTypes().begin();
    // A mesh type cannot stay as it is in 2D, so the switch needs the sprite material for it.
    firstType.renderer(emberlume::ParticleRendererType::mesh);
    std::string before = test::json(state.project->effectAsset());
    // No built-in material repository lives here, so the sprite material cannot be found.
    EventChannel::queue(ui::Effect3DEvent{false});
    runFrames();
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors.front().title, project::EffectProject::modifyErrorTitle);
    // The message must name the material that could not be found.
    EXPECT_NE(errors.front().message.find("SpriteUnlitAlpha"), std::string::npos);
    // Refused as a whole: neither a command in the history nor a half-flattened effect may remain,
    // which the text comparison below confirms.
    EXPECT_EQ(undoCount(), 0u);
    EXPECT_EQ(test::json(state.project->effectAsset()), before);
}

}
}
