/*
 * Tests the editor application, from its static helpers and the loading of preferences up to whole
 * sessions on a real window. The fixture prepares a folder, a window and a device, `start` creates
 * the application on them, and the tests queue events or act on the window, run frames and look at
 * the title, the prompts and the project. A queued event or a close request is acted on by a later
 * `frame`, so checks come after one. What may take an unknown number of frames goes through
 * `runUntil`; that something does not happen is checked after a fixed number of frames.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "editor/platform/Glfw.h"

#include "editor/app/Application.h"
#include "editor/app/Program.h"
#include "editor/events/ApplicationEvents.h"
#include "editor/events/ExportEvents.h"
#include "editor/events/EventChannel.h"
#include "editor/events/EventQueueRegistry.h"
#include "editor/events/NodeEvents.h"
#include "editor/events/ProjectEvents.h"
#include "editor/events/SceneEvents.h"
#include "editor/graphics/GraphicsDeviceGL3.h"
#include "editor/platform/FileUtilities.h"
#include "editor/platform/Window.h"
#include "editor/platform/WindowEvent.h"
#include "editor/settings/UserSettingsFile.h"
#include "editor/ui/UserInterface.h"
#include "tests/support/LogCapture.h"
#include "tests/support/ProcessRunner.h"
#include "tests/support/ScratchFolder.h"

namespace lumeditor {
namespace {

using namespace std::chrono_literals;

// The first row sets a path and the unsaved flag to show that neither counts without an open
// project. The last row's path ends in a slash, so its filename is empty and the title is the one
// for a project without a path.
TEST(ApplicationTitleTest, TheTitleNamesTheProjectFileAndUnsavedChanges) {
    struct Case {
        const char* name;
        bool open;
        std::filesystem::path active;
        bool unsaved;
        std::string title;
    };
    const Case cases[] = {
        {"no project", false, "/work/sparks.emfx", true, "Emberlume"},
        {"untitled", true, "", false, "Emberlume - untitled"},
        {"untitled and edited", true, "", true, "Emberlume - untitled *"},
        {"saved and edited", true, "/work/sparks.emfx", true, "Emberlume - sparks.emfx *"},
        {"saved", true, "/work/sparks.emfx", false, "Emberlume - sparks.emfx"},
        {"a folder, not a file", true, "/work/effects/", false, "Emberlume - untitled"},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(Application::windowTitle(row.open, row.active, row.unsaved), row.title);
    }
}

// The side is the longer edge, cut to the limit and at least 1: 8000 by 100 with a limit of 2048
// gives 2048, and 0 by 0 gives 1, so the frame never has an empty size.
TEST(ApplicationTitleTest, TheScenePreviewFrameIsSquareAndBounded) {
    struct Case {
        const char* name;
        std::uint32_t width;
        std::uint32_t height;
        std::uint32_t limit;
        std::uint32_t side;
    };
    const Case cases[] = {
        {"wide", 640, 360, 4096, 640},
        {"tall", 360, 640, 4096, 640},
        {"beyond the bound", 16384, 16384, 4096, 4096},
        {"beyond the device", 8000, 100, 2048, 2048},
        {"empty", 0, 0, 4096, 1},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        emberlume::RenderSettings preview;
        preview.frameWidth = row.width;
        preview.frameHeight = row.height;
        // Stands for the settings that are not about size: it must come through the conversion
        // unchanged.
        preview.backgroundEnabled = true;
        emberlume::RenderSettings scene = Application::sceneRenderSettings(preview, row.limit);
        EXPECT_EQ(scene.frameWidth, row.side);
        EXPECT_EQ(scene.frameHeight, row.side);
        EXPECT_TRUE(scene.backgroundEnabled);
    }
}

TEST(StartupSettingsTest, UnreadablePreferencesAreKeptAsideAndTheDefaultsUsed) {
    emberlume::test::ScratchFolder folder("startup-settings");
    emberlume::test::LogCapture log;
    std::filesystem::path path = folder / "preferences.json";

    // A missing file is the normal first start: it gives the defaults and must not leave a damaged
    // copy behind.
    settings::UserSettings missing = loadStartupSettings(path);
    EXPECT_EQ(missing, settings::UserSettings{});
    EXPECT_FALSE(std::filesystem::exists(folder / "preferences.json.damaged"));

    platform::writeTextFile(path, "{\"ui\": {\"scale\": 3");
    // The JSON is cut off in the middle. The file must be gone from its old path and found with
    // the same text under the new name, so the user can still recover it.
    EXPECT_EQ(loadStartupSettings(path), settings::UserSettings{});
    EXPECT_FALSE(std::filesystem::exists(path));
    EXPECT_EQ(platform::readTextFile(folder / "preferences.json.damaged", platform::maxReadFileSize), "{\"ui\": {\"scale\": 3");

    platform::writeTextFile(path, "not json");
    // A second damaged file gets a numbered name, because reusing the first one would overwrite
    // the copy that was kept before. Both texts are compared to prove that.
    loadStartupSettings(path);
    EXPECT_EQ(platform::readTextFile(folder / "preferences.json.damaged-2", platform::maxReadFileSize), "not json");
    EXPECT_EQ(platform::readTextFile(folder / "preferences.json.damaged", platform::maxReadFileSize), "{\"ui\": {\"scale\": 3");

    settings::UserSettings stored;
    stored.userInterfaceSettings.scale = 2;
    stored.projectSettings.recent = {"/work/a.emfx"};
    settings::saveUserSettings(stored, path);
    // A readable file gives back exactly what was saved and stays where it is.
    EXPECT_EQ(loadStartupSettings(path), stored);
    EXPECT_TRUE(std::filesystem::exists(path));
}

// The application on a real window and OpenGL context, in a folder of its own that holds the
// languages table and the data folders, as the executable's folder does.
class ApplicationTest : public ::testing::Test {
public:
    // Receives window events between a test's `subscribe` and `unsubscribe` calls. The channel is
    // handed this fixture's address, so a test that subscribes has to unsubscribe before it ends.
    // The focus data is read for focus events alone.
    void onEvent(const platform::WindowEvent& event) {
        windowEvents.push_back(event.type);
        if (event.type == platform::WindowEvent::Type::focus) {
            focusChanges.push_back(event.focus.focused);
        }
    }

protected:
    ApplicationTest() {
        // Events are queued through static functions, so ones left by an earlier test would
        // otherwise be handled by this test's application. The destructor resets them again for
        // the next test.
        events::EventQueueRegistry::resetAll();
        std::filesystem::copy_file(std::filesystem::path(EMBERLUME_EDITOR_BINARY_DIR) / "languages.csv",
                                   folder / "languages.csv");
        std::filesystem::copy(EMBERLUME_EDITOR_DATA_DIR, folder.path(), std::filesystem::copy_options::recursive);
        // The window comes before the device, because OpenGL calls need the context that belongs
        // to the window.
        window = std::make_unique<platform::Window>(title, 640, 480, false, false);
        device = std::make_unique<graphics::GraphicsDeviceGL3>();
    }
    ~ApplicationTest() override {
        // Taken down in the reverse order of creation: the application was given references to the
        // window and the device, and the device needs the window's context.
        application.reset();
        device.reset();
        window.reset();
        events::EventQueueRegistry::resetAll();
    }

    // Starts with default settings, whatever preferences the folder holds. The new application is
    // built before the assignment destroys an old one, so a test that starts twice resets
    // `application` first.
    void start(const std::filesystem::path& project = {}) {
        application = std::make_unique<Application>(*window, *device, settings::UserSettings{}, project, folder.path());
    }

    // One turn of the main loop. Events are polled first, so that what they bring in is there when
    // the application runs.
    void frame() {
        window->pollEvents();
        application->run();
        window->flush();
    }

    // Runs frames until the condition holds or ten seconds have passed.
    bool runUntil(const std::function<bool()>& condition) {
        // The condition is tested before the first frame, so one that already holds costs no
        // frame. The deadline is looked at between frames and does not interrupt a long one.
        auto deadline = std::chrono::steady_clock::now() + 10s;
        while (!condition()) {
            if (std::chrono::steady_clock::now() > deadline) {
                return false;
            }
            frame();
            std::this_thread::sleep_for(2ms);
        }
        return true;
    }

    // The wait is needed because the project may not exist after a single frame. The extra frame
    // lets the application run once with the project in place, so that a caller can check the
    // title right away. The return type is void because `ASSERT_TRUE` requires it.
    void newProject() {
        events::EventChannel::queue(ui::NewProjectEvent{"", false, 320, 180});
        ASSERT_TRUE(runUntil([&] { return application->projectState().project != nullptr; }));
        frame();
    }

    // Needs an open project, as the runtime is dereferenced without a check.
    double simulatedTime() const { return application->projectState().runtime->effectEngine().runtimeContext().time(); }

    // Finds the window by its exact title and takes the first line of the output, or an empty
    // string when nothing matches. It works while no project is open, since opening one replaces
    // the title.
    std::string windowId() {
        auto search = emberlume::test::runProcess({"xdotool", "search", "--name", "^" + title + "$"});
        return search.output.substr(0, search.output.find('\n'));
    }

    emberlume::test::ScratchFolder folder{"application"};
    // Exists before `start` is called, so the lines logged during start-up are captured too.
    emberlume::test::LogCapture log;
    // The process id keeps the title apart from that of another test process on the same display,
    // so the search by title finds this window.
    std::string title = "Emberlume app test " + std::to_string(getpid());
    std::unique_ptr<platform::Window> window;
    std::unique_ptr<graphics::GraphicsDeviceGL3> device;
    std::unique_ptr<Application> application;
    std::vector<platform::WindowEvent::Type> windowEvents;
    std::vector<bool> focusChanges;
};

TEST_F(ApplicationTest, StartsWithoutAProjectAndAClosingRequestQuitsAtOnce) {
    start();
    EXPECT_TRUE(log.contains("[info] Initializing application..."));
    EXPECT_TRUE(log.contains("[info] Graphics Version: \"" + device->getVersionInfo() + "\""));
    for (int i = 0; i < 3; ++i) {
        frame();
    }
    EXPECT_EQ(application->projectState().project, nullptr);
    EXPECT_EQ(window->title(), title);
    EXPECT_FALSE(window->shouldClose());

    // Sets the close flag as the window's own close button would. The application judges the
    // request in the next frame, and with no project there is nothing to withdraw it for.
    window->close(true);
    frame();
    EXPECT_TRUE(window->shouldClose()) << "nothing unsaved: the close stands";

    // Clears the flag so that the second way of closing, the event from the interface, has to set
    // it again by itself.
    window->close(false);
    events::EventChannel::queue(ui::CloseEvent{false});
    frame();
    EXPECT_TRUE(window->shouldClose());
    EXPECT_TRUE(application->quitConfirmed());
}

TEST_F(ApplicationTest, UnsavedChangesWithdrawACloseAndAskExceptForAForcedOne) {
    start();
    newProject();
    EXPECT_EQ(window->title(), "Emberlume - untitled");

    // Any edit would do here; adding a node is a change that the title marks with a star.
    events::EventChannel::queue(ui::NodeAddEvent{0});
    frame();
    EXPECT_EQ(window->title(), "Emberlume - untitled *");

    window->close(true);
    frame();
    EXPECT_FALSE(window->shouldClose()) << "the close was not withdrawn";
    EXPECT_FALSE(application->quitConfirmed());
    EXPECT_TRUE(application->userInterface().savePrompt().isOpen());

    // The first prompt is closed and a frame run before the next request, so that the open prompt
    // found below can only come from that request.
    application->userInterface().savePrompt().close();
    frame();
    events::EventChannel::queue(ui::CloseEvent{false});
    frame();
    EXPECT_FALSE(window->shouldClose());
    EXPECT_TRUE(application->userInterface().savePrompt().isOpen());

    // The forced close arrives while the prompt is still open and has to go through without an
    // answer.
    events::EventChannel::queue(ui::CloseEvent{true});
    frame();
    EXPECT_TRUE(window->shouldClose());
    EXPECT_TRUE(application->quitConfirmed());
}

TEST_F(ApplicationTest, YesToTheSavePromptClosesOnlyAfterTheSaveSucceeded) {
    // A folder replaced by a plain file can not be written into, whoever runs the test.
    std::filesystem::create_directories(folder / "work");
    std::filesystem::copy_file(std::filesystem::path(EMBERLUME_TEST_DATA_DIR) / "valid" / "minimal.emfx",
                               folder / "work" / "sparks.emfx");
    start(folder / "work" / "sparks.emfx");
    // Loading may take several frames, so the title is used as the sign that the project is open
    // and has no changes yet.
    ASSERT_TRUE(runUntil([&] { return window->title() == "Emberlume - sparks.emfx"; }));
    events::EventChannel::queue(ui::NodeAddEvent{0});
    ASSERT_TRUE(runUntil([&] { return window->title() == "Emberlume - sparks.emfx *"; }));
    std::filesystem::rename(folder / "work", folder / "work-aside");
    platform::writeTextFile(folder / "work", "a file where the folder was");

    // Asks to close and answers the prompt with Yes. The answer is only handed over here; the save
    // and what follows from it happen in later frames, which the callers run.
    auto answerYes = [&] {
        window->close(true);
        frame();
        ASSERT_TRUE(application->userInterface().savePrompt().isOpen());
        application->userInterface().savePrompt().closeWithResult(ui::UserInterface::saveAnswerYes);
    };
    answerYes();
    ASSERT_TRUE(runUntil([&] { return application->userInterface().errorMessage().isOpen(); }));
    // The error message alone does not prove that the editor stays open. The further frames give a
    // wrongly remembered close the time to show.
    for (int i = 0; i < 10; ++i) {
        frame();
    }
    EXPECT_FALSE(window->shouldClose()) << "closed over a failed save";
    EXPECT_FALSE(application->quitConfirmed());
    EXPECT_EQ(window->title(), "Emberlume - sparks.emfx *");
    EXPECT_TRUE(application->projectState().project->effectCommandStack().hasUnsavedChanges());

    // With the folder back the same answer saves, and the editor closes after it.
    std::filesystem::remove(folder / "work");
    std::filesystem::rename(folder / "work-aside", folder / "work");
    // The interface gives out this dialog as const, so the cast is needed to close it the way a
    // user would. The frame after it lets the closing take effect before the next request.
    const_cast<ui::MessageDialog&>(application->userInterface().errorMessage()).close();
    frame();
    answerYes();
    ASSERT_TRUE(runUntil([&] { return window->shouldClose(); }));
    EXPECT_TRUE(application->quitConfirmed());
    EXPECT_FALSE(application->projectState().project->effectCommandStack().hasUnsavedChanges());
    // The project began as a copy of this test file, so equal text would mean that the save had
    // left the file as it was.
    EXPECT_NE(platform::readTextFile(folder / "work" / "sparks.emfx", platform::maxReadFileSize),
              platform::readTextFile(std::filesystem::path(EMBERLUME_TEST_DATA_DIR) / "valid" / "minimal.emfx",
                                     platform::maxReadFileSize))
        << "the added node was not written";
}

// Closing the window while an export runs asks about the export first; only "Yes" cancels it,
// and then the save prompt follows as at any close with unsaved changes.
TEST_F(ApplicationTest, ClosingDuringAnExportAsksAboutTheExportBeforeTheSavePrompt) {
    start();
    newProject();
    // Leaves an unsaved change, without which the save prompt at the end would have no reason to
    // open.
    events::EventChannel::queue(ui::NodeAddEvent{0});
    frame();
    ui::RenderAndExportEvent request;
    request.outputPath = folder / "frames" / "frame.png";
    request.exportType = 1;
    request.firstFrame = 1;
    request.lastFrame = 600;
    request.renderSettings.frameWidth = 64;
    request.renderSettings.frameHeight = 64;
    // The run must outlast the test on any machine: the duration is bounded to two seconds,
    // which a fast one renders within the test's few frames, and the longest delay before the
    // first frame adds a thousand seconds of stepping.
    request.renderSettings.duration = 2.0;
    request.renderSettings.delay = 1000.0;
    std::filesystem::create_directories(folder / "frames");
    events::EventChannel::queue(request);
    frame();
    ui::UserInterface& root = application->userInterface();
    // The export shows up as a main-thread task, so an empty task list is how this test later
    // recognises that it was cancelled.
    ASSERT_FALSE(application->syncTasks().empty()) << "the export did not start";

    // Cancel keeps both the editor and the export.
    window->close(true);
    frame();
    frame();
    EXPECT_FALSE(window->shouldClose());
    ASSERT_TRUE(root.stopExportPrompt().isOpen());
    // A prompt can be on its way to opening without being open yet, so both states are ruled out.
    EXPECT_FALSE(root.savePrompt().isOpen() || root.savePrompt().isOpening());
    // The result 0 stands for Cancel and 1, further down, for Yes.
    root.stopExportPrompt().closeWithResult(0);
    frame();
    frame();
    EXPECT_FALSE(window->shouldClose());
    EXPECT_FALSE(application->syncTasks().empty()) << "the export was cancelled without a yes";
    EXPECT_FALSE(root.savePrompt().isOpen() || root.savePrompt().isOpening());

    // Yes cancels the export; the unsaved changes are asked for next.
    window->close(true);
    frame();
    frame();
    ASSERT_TRUE(root.stopExportPrompt().isOpen());
    root.stopExportPrompt().closeWithResult(1);
    // Stops at the first frame in which the save prompt is open. The export has to be gone by
    // then, which shows the order of the two steps.
    ASSERT_TRUE(runUntil([&] { return root.savePrompt().isOpen(); }));
    EXPECT_TRUE(application->syncTasks().empty()) << "the export still runs";
    EXPECT_FALSE(window->shouldClose());
    // No gives up the changes, so the editor closes without writing a file. This project has no
    // path to save to.
    root.savePrompt().closeWithResult(ui::UserInterface::saveAnswerNo);
    ASSERT_TRUE(runUntil([&] { return window->shouldClose(); }));
    EXPECT_TRUE(application->quitConfirmed());
}

// A close asked for while a project job holds the interface busy is decided when the busy state
// ends, on the project as it is then. The test holds a lock of its own beside the job's, so that
// the job has surely ended, whatever its speed, while the close still waits.
TEST_F(ApplicationTest, AClosingRequestDuringAProjectJobIsDecidedOnTheProjectTheJobLeaves) {
    const std::filesystem::path effect =
        std::filesystem::path(EMBERLUME_TEST_DATA_DIR) / "valid" / "scene_all_nodes.emfx";
    start();
    newProject();
    events::EventChannel::queue(ui::NodeAddEvent{0});
    frame();
    ASSERT_EQ(window->title(), "Emberlume - untitled *");
    ui::UserInterface& root = application->userInterface();
    // Counts a prompt that is still opening as asked, so a question put too early is noticed a
    // frame sooner.
    auto promptAsked = [&] { return root.savePrompt().isOpen() || root.savePrompt().isOpening(); };
    auto nodeCount = [&] { return application->projectState().project->effectAsset().effect().sceneGraph().nodes().size(); };
    // The job is requested and the window asked to close in the same frame.
    auto closeDuringJob = [&](bool openAsProject, const std::function<bool()>& jobDone) {
        // The lock is taken before the job is queued, so the interface is already busy when the
        // close request is judged. It is released on the last line, after the job is done and one
        // more frame has shown no prompt. Only then may the request be decided, which the callers
        // wait for.
        root.lock("Loading effect...");
        events::EventChannel::queue(ui::ProjectOpenEvent{effect, openAsProject});
        window->close(true);
        frame();
        EXPECT_FALSE(window->shouldClose());
        EXPECT_FALSE(promptAsked()) << "asked before the job had ended";
        ASSERT_TRUE(runUntil(jobDone));
        frame();
        EXPECT_FALSE(promptAsked()) << "asked while the interface was still busy";
        root.unlock();
    };

    // Adding an effect keeps the changes: the prompt asks once the job has ended, and after
    // Cancel the next close asks again.
    const std::size_t nodesBefore = nodeCount();
    // The effect is added to the open project, so a node count above the earlier one is the sign
    // that the job is done.
    closeDuringJob(false, [&] { return nodeCount() > nodesBefore; });
    ASSERT_TRUE(runUntil([&] { return root.savePrompt().isOpen(); }));
    EXPECT_FALSE(window->shouldClose());
    // Cancel has to drop the waiting request as well. The frames after it would bring the prompt
    // back if it were kept, and the next close must ask anew.
    root.savePrompt().closeWithResult(0);
    frame();
    frame();
    window->close(true);
    frame();
    ASSERT_TRUE(runUntil([&] { return root.savePrompt().isOpen(); })) << "closed without asking";
    EXPECT_FALSE(window->shouldClose());
    root.savePrompt().closeWithResult(0);
    frame();
    frame();

    // Opening an effect replaces the changes: nothing is left to ask about, and the editor closes.
    closeDuringJob(true, [&] { return window->title() == "Emberlume - scene_all_nodes.emfx"; });
    ASSERT_TRUE(runUntil([&] { return window->shouldClose(); })) << "the close was lost or asked about";
    EXPECT_TRUE(application->quitConfirmed());
    EXPECT_FALSE(promptAsked());
}

TEST_F(ApplicationTest, TheSceneAdvancesOnlyWhilePlayingFocusedAndFreeOfTasks) {
    start();
    newProject();
    ASSERT_TRUE(runUntil([&] { return window->focused(); })) << "the window never got the focus";
    // Makes sure that the scene really runs first; otherwise the checks for a standing clock below
    // would pass on a scene that never started.
    ASSERT_TRUE(runUntil([&] { return simulatedTime() > 0.0; }));

    // Main-thread tasks take the frame: the scene waits. Each call outlasts the frame's slice,
    // so the task is called once a frame.
    int taskCalls = 0;
    // The task reports that it is finished on its fifth call, so it fills exactly the five frames
    // run below. At 60 ms a call that is 300 ms in which a running scene would have advanced.
    application->syncTasks().enqueue([&] {
        std::this_thread::sleep_for(60ms);
        return ++taskCalls == 5;
    });
    double before = simulatedTime();
    for (int i = 0; i < 5; ++i) {
        frame();
    }
    EXPECT_EQ(taskCalls, 5);
    // Comparing doubles exactly is right here, because a clock that is not stepped keeps the same
    // value.
    EXPECT_EQ(simulatedTime(), before);

    events::EventChannel::queue(ui::ScenePlayEvent{false});
    // The pause takes effect in this frame, so the reference time is read after it. The five
    // sleeps then let at least 100 ms pass for a scene that wrongly kept running.
    frame();
    before = simulatedTime();
    for (int i = 0; i < 5; ++i) {
        std::this_thread::sleep_for(20ms);
        frame();
    }
    EXPECT_EQ(simulatedTime(), before);

    events::EventChannel::queue(ui::ScenePlayEvent{true});
    ASSERT_TRUE(runUntil([&] { return simulatedTime() > before; }));

    // An unmapped window has no focus.
    glfwHideWindow(window->glfwWindow());
    ASSERT_TRUE(runUntil([&] { return !window->focused(); }));
    // One more frame after the focus is lost, so that the reference time does not miss a last step
    // of the scene.
    frame();
    before = simulatedTime();
    for (int i = 0; i < 5; ++i) {
        std::this_thread::sleep_for(20ms);
        frame();
    }
    EXPECT_EQ(simulatedTime(), before);
}

// The system's input focus can end up elsewhere while the window is shown again and used (a
// window that had it closed, a focus change nobody reported back): the preview must not stay
// stopped while the person keeps clicking in the editor.
TEST_F(ApplicationTest, AClickOnAWindowThatLostTheFocusLetsThePreviewPlayAgain) {
    start();
    newProject();
    ASSERT_TRUE(runUntil([&] { return window->focused(); })) << "the window never got the focus";
    ASSERT_TRUE(runUntil([&] { return simulatedTime() > 0.0; }));

    // Hidden, the window loses the focus; shown again without taking it back, nothing gives it
    // the focus on this server (no window manager).
    GLFWwindow* native = window->glfwWindow();
    // Without this, showing the window would ask for the focus again and the situation under test
    // would not arise.
    glfwSetWindowAttrib(native, GLFW_FOCUS_ON_SHOW, GLFW_FALSE);
    glfwHideWindow(native);
    ASSERT_TRUE(runUntil([&] { return !window->focused(); }));
    glfwShowWindow(native);
    for (int i = 0; i < 5; ++i) {
        std::this_thread::sleep_for(20ms);
        frame();
    }
    // A precondition rather than a result: with the focus back, the click below would prove
    // nothing.
    ASSERT_FALSE(window->focused()) << "the server gave the focus back by itself";
    double before = simulatedTime();
    for (int i = 0; i < 5; ++i) {
        std::this_thread::sleep_for(20ms);
        frame();
    }
    EXPECT_EQ(simulatedTime(), before);

    // A click in the window: the preview plays again, and the interface hears of the focus.
    events::EventChannel::subscribe<platform::WindowEvent>(this);
    // Calls the window's mouse handler directly, as GLFW would for a real click. The focus must be
    // set when the handler returns, before another frame has run.
    platform::Window::MouseButtonCallback(native, GLFW_MOUSE_BUTTON_LEFT, GLFW_PRESS, 0);
    platform::Window::MouseButtonCallback(native, GLFW_MOUSE_BUTTON_LEFT, GLFW_RELEASE, 0);
    EXPECT_TRUE(window->focused());
    ASSERT_TRUE(runUntil([&] { return simulatedTime() > before; })) << "the preview stayed stopped";
    events::EventChannel::unsubscribe<platform::WindowEvent>(this);
    // Press and release are two calls but may report the regained focus once only.
    ASSERT_EQ(focusChanges.size(), 1u);
    EXPECT_TRUE(focusChanges[0]);

    // Hidden again, it has no focus, whatever was clicked before.
    glfwHideWindow(native);
    ASSERT_TRUE(runUntil([&] { return !window->focused(); }));
}

TEST_F(ApplicationTest, WindowEventsStillReachTheBusThroughTheInterfacesCallbacks) {
    start();
    events::EventChannel::subscribe<platform::WindowEvent>(this);
    frame();
    // Looked up while no project is open, as `windowId` requires.
    std::string id = windowId();
    ASSERT_FALSE(id.empty());
    auto typed = emberlume::test::runProcess({"xdotool", "key", "--window", id, "a"});
    ASSERT_EQ(typed.exitCode, 0) << typed.output;
    // Waits for the release, which comes after the press. Once it has arrived, the press must
    // already be in the list and can be checked without waiting.
    EXPECT_TRUE(runUntil([&] {
        return std::find(windowEvents.begin(), windowEvents.end(), platform::WindowEvent::Type::keyUp) !=
               windowEvents.end();
    }));
    EXPECT_NE(std::find(windowEvents.begin(), windowEvents.end(), platform::WindowEvent::Type::keyDown),
              windowEvents.end());
    events::EventChannel::unsubscribe<platform::WindowEvent>(this);
}

TEST_F(ApplicationTest, ShutDownWritesTheLayoutAndPreferencesThatTheNextStartReads) {
    start();
    for (int i = 0; i < 3; ++i) {
        frame();
    }
    // The folder is new and has no layout file, so the first start has to warn about it. The
    // second start below must not.
    EXPECT_TRUE(log.contains("[warning] Could not load layout file from \"" +
                             (folder / "layout.ini").generic_string() + "\""));
    // Destroying the application is what shuts it down and writes both files, so they are read
    // after this line.
    application.reset();
    EXPECT_TRUE(log.contains("[info] Closing application..."));
    std::string layout = platform::readTextFile(folder / "layout.ini", platform::maxReadFileSize);
    for (const char* id : {"###scene_view", "###timeline", "###object_browser", "###property_window",
                           "###keyframe_editor", "###effect_inputs_window", "###trigger_window",
                           "###compute_graph_window", "###image_effects"}) {
        EXPECT_NE(layout.find(id), std::string::npos) << id;
    }
    // Checks that the file exists and can be read, not which values it holds.
    EXPECT_NO_THROW(settings::loadUserSettings(folder / "preferences.json"));

    // A fresh capture, so that the expected warning of the first start is not counted against the
    // second.
    emberlume::test::LogCapture second;
    start();
    frame();
    for (const std::string& line : second.lines()) {
        // With a start position of 0, `rfind` matches at the beginning of the line alone, so a
        // line that mentions the word further on does not count.
        EXPECT_EQ(line.rfind("[warning]", 0), std::string::npos) << line;
        EXPECT_EQ(line.rfind("[error]", 0), std::string::npos) << line;
    }
}

TEST_F(ApplicationTest, AFileThatCanNotBeOpenedIsReportedAndTheEditorGoesOn) {
    start(folder / "missing.emfx");
    // The failure is reported by a task, so the message may need some frames to appear.
    EXPECT_TRUE(runUntil([&] { return application->userInterface().errorMessage().isOpen(); }));
    EXPECT_EQ(application->userInterface().errorMessage().message(), "Failed to execute task");
    EXPECT_EQ(application->projectState().project, nullptr);
    // The failed job must also release the interface, or the editor would stay blocked once the
    // message is closed.
    EXPECT_FALSE(application->userInterface().busy());
    EXPECT_FALSE(window->shouldClose());
}

}
}
