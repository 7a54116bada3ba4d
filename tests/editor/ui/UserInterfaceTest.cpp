/*
 * Drives the whole interface root with a real window and OpenGL context, mostly without the
 * controllers behind it. A test gives the root a project and its history, makes a request by
 * event, key or window event, and draws frames so that popups can open and close. It then drains
 * the queues and compares the requests as text. Where a controller would work, the test plays its
 * part: lock, mark the history saved, unlock. One test runs the real project controller, and the
 * last ones look at fonts, themes and a failing pipeline.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <imgui.h>
#include <imgui_internal.h>

#include "editor/controller/AsyncTaskPoll.h"
#include "editor/controller/ProjectController.h"
#include "editor/controller/SyncTaskSlice.h"
#include "editor/events/ApplicationEvents.h"
#include "editor/events/ErrorEvent.h"
#include "editor/events/DialogEvents.h"
#include "editor/events/EventChannel.h"
#include "editor/events/EventHandlerQueue.h"
#include "editor/events/EventQueueRegistry.h"
#include "editor/events/ProjectEvents.h"
#include "editor/events/SceneEvents.h"
#include "editor/events/TriggerEvents.h"
#include "editor/platform/FileUtilities.h"
#include "editor/rendering/EffectRenderingPipeline.h"
#include "editor/rendering/GraphicsResourceCollection.h"
#include "editor/ui/Context.h"
#include "editor/ui/UserInterface.h"
#include "engine/engine/SingleThreadedEffectEngine.h"
#include "engine/engine/ThreadPool.h"
#include "tests/support/EffectFileTestSupport.h"
#include "tests/support/GlTestContext.h"
#include "tests/support/ScratchFolder.h"
#include "tests/editor/ui/RootInterface.h"

#include "editor/platform/Glfw.h"

namespace lumeditor::ui {
namespace {

// Writes down the requests the interface queues for the controllers and the application.
struct QueuedRequests {
    // Texts in the order of delivery. Tests clear the list between steps, so each comparison
    // covers one step.
    std::vector<std::string> seen;
    void onEvent(const ProjectSaveEvent& event) { seen.push_back("save " + event.filePath.string()); }
    void onEvent(const ProjectOpenEvent& event) {
        seen.push_back("open " + event.filePath.string() + (event.openProject ? " as project" : " added"));
    }
    void onEvent(const CloseEvent& event) { seen.push_back(event.force ? "close forced" : "close"); }
    void onEvent(const NewProjectEvent& event) {
        seen.push_back(std::string("new ") + (event.is3d ? "3D " : "2D ") + std::to_string(event.frameWidth) + " x " +
                       std::to_string(event.frameHeight));
    }
    // Queued requests stay unseen until this runs. They are delivered kind by kind, so across
    // different kinds the list shows the order of these calls and not the order of queueing.
    void drain() {
        events::EventChannel::dispatch<NewProjectEvent>();
        events::EventChannel::dispatch<ProjectSaveEvent>();
        events::EventChannel::dispatch<ProjectOpenEvent>();
        events::EventChannel::dispatch<CloseEvent>();
    }
};

// A pipeline whose frames fail, as one asked for more memory than the device has would.
class FailingPipeline final : public rendering::EffectRenderingPipeline {
public:
    using EffectRenderingPipeline::EffectRenderingPipeline;
    int renders = 0;
    // The attempt is counted before the exception, so the counter tells how often the interface
    // tried to draw and not how often it succeeded.
    RenderResult render(const emberlume::EffectEngine&) override {
        ++renders;
        throw std::runtime_error("Failed to create texture of 16384 x 16384 pixels");
    }
    void applyImageEffectSettings(const emberlume::ImageEffectSettings&) override {}
    void applyCameraSettings(const emberlume::CameraSettings&) override {}
    void applyRenderSettings(const emberlume::RenderSettings&) override {}
    void enableGrid(bool) override {}
    void enableWireframe(bool) override {}
    void rebuildMaterials(const emberlume::Effect&) override {}
    std::uint32_t frameWidth() const override { return 0; }
    std::uint32_t frameHeight() const override { return 0; }
};

class UserInterfaceTest : public ::testing::Test {
protected:
    // The interface member is built before this body and resets the queues in its constructor, so
    // the subscriptions are made on the queues as that reset leaves them.
    UserInterfaceTest() {
        events::EventChannel::subscribe<ProjectSaveEvent>(&requests);
        events::EventChannel::subscribe<ProjectOpenEvent>(&requests);
        events::EventChannel::subscribe<CloseEvent>(&requests);
        events::EventChannel::subscribe<NewProjectEvent>(&requests);
    }

    void frame() { ui.frame(); }

    // Keys as the window's back end records them, held for one frame and released.
    void press(const std::vector<int>& keys) {
        // ImGui keeps modifiers in flags of their own beside the key array, so they are derived
        // from the left Ctrl and Shift keys. A second frame with all keys up makes the next press
        // of the same key a new one, and gives whatever the press started one more frame.
        ImGuiIO& io = ImGui::GetIO();
        for (int key : keys) {
            io.KeysDown[key] = true;
        }
        io.KeyCtrl = io.KeysDown[GLFW_KEY_LEFT_CONTROL];
        io.KeyShift = io.KeysDown[GLFW_KEY_LEFT_SHIFT];
        frame();
        for (int key : keys) {
            io.KeysDown[key] = false;
        }
        io.KeyCtrl = false;
        io.KeyShift = false;
        frame();
    }

    // A project as it is just after opening it: nothing to save.
    void openUnchangedProject() {
        // A history marked as saved has no unsaved changes, so opening something else raises no
        // save prompt.
        unchangedHistory.markSaved();
        root->effectAsset(&asset, &unchangedHistory);
    }

    // Comes first because the references below are bound to its members.
    test::RootInterface ui{640, 480};
    emberlume::test::GlTestContext& gl = ui.gl;
    rendering::GraphicsResourceCollection& resources = ui.resources;
    settings::UserSettings& settings = ui.settings;
    std::unique_ptr<UserInterface>& root = ui.root;
    QueuedRequests requests;
    emberlume::EffectAsset asset;
    commands::CommandStack<emberlume::EffectAsset> unchangedHistory;
};

// In an ImGui name the part from "###" on alone makes up the id, so the visible title can change
// without losing the window's place in a layout.
TEST_F(UserInterfaceTest, TheLayoutMustNameTheNineDockedWindowsInTheirOrder) {
    EXPECT_EQ(root->requiredWindowIds(),
              (std::vector<std::string>{"###scene_view", "###timeline", "###object_browser", "###property_window",
                                        "###keyframe_editor", "###effect_inputs_window", "###trigger_window",
                                        "###compute_graph_window", "###image_effects"}));
    // ImGui knows a window by name only after it has been drawn once.
    frame();
    for (const Window* window : root->dockedWindows()) {
        SCOPED_TRACE(window->id());
        EXPECT_TRUE(window->isOpen());
        EXPECT_NE(ImGui::FindWindowByName(window->name().c_str()), nullptr);
    }
}

// Busy popup and error dialog are both popups, so the error has to wait its turn. Its text is
// stored at once, but the dialog stays closed while the lock lasts.
TEST_F(UserInterfaceTest, AnErrorDuringTheBusyLockWaitsUntilTheLockEnds) {
    root->lock("Loading project...");
    frame();
    EXPECT_TRUE(root->busy());
    EXPECT_FALSE(root->sceneEnabled());

    raiseError("Failed to execute task", "file not found");
    frame();
    frame();
    EXPECT_TRUE(root->busy()) << "the error closed the busy popup";
    EXPECT_FALSE(root->errorMessage().isOpen());
    EXPECT_EQ(root->errorMessage().message(), "Failed to execute task");
    EXPECT_EQ(root->errorMessage().details(), "file not found");

    root->unlock();
    // The busy popup has to close before the error dialog can open, hence more than one frame.
    frame();
    frame();
    EXPECT_FALSE(root->busy());
    EXPECT_TRUE(root->sceneEnabled());
    EXPECT_TRUE(root->errorMessage().isOpen());

    // A later error replaces the content of the open dialog.
    raiseError("Failed to render effect", "");
    // Checked without a frame in between: the new text is taken over at once, and the details of
    // the first error do not linger behind empty ones.
    EXPECT_EQ(root->errorMessage().message(), "Failed to render effect");
    EXPECT_TRUE(root->errorMessage().details().empty());
}

TEST_F(UserInterfaceTest, TheSavePromptsAnswersQueueTheSaveOrTheForcedClose) {
    struct Case {
        const char* name;
        std::filesystem::path activeProject;
        // The code handed to the prompt as its result; 0 is cancel.
        int answer;
        std::vector<std::string> queued;
    };
    // "Yes" only saves: the close waits until the save has succeeded.
    const Case cases[] = {
        {"yes with a file", "/projects/sparks.emfx", UserInterface::saveAnswerYes, {"save /projects/sparks.emfx"}},
        {"no", "/projects/sparks.emfx", UserInterface::saveAnswerNo, {"close forced"}},
        {"cancel", "/projects/sparks.emfx", 0, {}},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        requests.seen.clear();
        settings.projectSettings.active = row.activeProject;
        root->askToSave();
        frame();
        ASSERT_TRUE(root->savePrompt().isOpen());
        root->savePrompt().closeWithResult(row.answer);
        frame();
        // The root has to take the answer away. If it stayed, the next frame would act on it a
        // second time.
        EXPECT_FALSE(root->savePrompt().hasResult()) << "the answer was not taken";
        requests.drain();
        EXPECT_EQ(requests.seen, row.queued);
    }
}

// Ctrl+S, or "Yes" to the save prompt, writes the open project's file directly only when the
// save writes that very file. One opened under a name without an extension would be saved
// beside it under that name with ".emfx", over any file there, unasked: it goes through the
// save dialog, which asks.
TEST_F(UserInterfaceTest, ASaveThatWouldWriteAnotherFileThanTheOpenOneGoesThroughTheDialog) {
    struct Case {
        const char* name;
        std::filesystem::path activeProject;
        bool byPrompt;
        std::vector<std::string> queued;
    };
    // The file "/projects/sparks" would be written as "/projects/sparks.emfx", a different file,
    // so its rows expect no queued save and an open dialog.
    const Case cases[] = {
        {"Ctrl+S, the file's own name", "/projects/sparks.emfx", false, {"save /projects/sparks.emfx"}},
        {"Ctrl+S, a name without an extension", "/projects/sparks", false, {}},
        {"Yes to the save prompt, a name without an extension", "/projects/sparks", true, {}},
    };
    openUnchangedProject();
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        settings.projectSettings.active = row.activeProject;
        requests.seen.clear();
        frame();
        if (row.byPrompt) {
            root->askToSave();
            frame();
            // An answer is only given to a prompt that is really open, so the row can't pass
            // because no question was asked.
            ASSERT_TRUE(root->savePrompt().isOpen());
            root->savePrompt().closeWithResult(UserInterface::saveAnswerYes);
        } else {
            press({GLFW_KEY_LEFT_CONTROL, GLFW_KEY_S});
        }
        frame();
        requests.drain();
        EXPECT_EQ(requests.seen, row.queued);
        // The two outcomes exclude each other: either a save was queued or the dialog came up. A
        // dialog that was asked for but not yet drawn counts as up.
        EXPECT_EQ(root->saveDialog().isOpen() || root->saveDialog().isOpening(), row.queued.empty());
        // The closed dialog gets two frames to disappear. A modal still open would keep the next
        // row's Ctrl+S from the interface.
        root->saveDialog().close();
        frame();
        frame();
    }
}

// A typed name that does not exist is accepted by the dialogs as an empty path: nothing is
// opened or saved, and no error follows from a read of "".
TEST_F(UserInterfaceTest, AFileDialogAcceptedWithNothingUsableOpensAndSavesNothing) {
    emberlume::test::ScratchFolder folder{"ui-root-dialogs"};
    platform::writeTextFile(folder / "sparks.emfx", "{}");
    openUnchangedProject();
    struct Case {
        const char* name;
        bool save;
        std::string typed;
        std::vector<std::string> queued;
    };
    // Opening needs a file that exists, while saving accepts a new name. An empty name leads
    // nowhere in either dialog.
    const Case cases[] = {
        {"open of a file that exists", false, "sparks.emfx",
         {"open " + (folder / "sparks.emfx").string() + " as project"}},
        {"open of a missing file", false, "missing.emfx", {}},
        {"open of nothing typed", false, "", {}},
        {"save under a name", true, "copy.emfx", {"save " + (folder / "copy.emfx").string()}},
        {"save of nothing typed", true, "", {}},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        requests.seen.clear();
        if (row.save) {
            // A broadcast calls the handlers immediately, unlike the queued requests, so the
            // dialog is already on its way when the frame is drawn.
            events::EventHandlerQueue<SaveProjectDialogOpenEvent>::instance().broadcast(SaveProjectDialogOpenEvent{true});
        } else {
            events::EventHandlerQueue<OpenProjectDialogOpenEvent>::instance().broadcast(OpenProjectDialogOpenEvent{true});
        }
        frame();
        FileDialog& dialog = row.save ? root->saveDialog() : root->openDialog();
        ASSERT_TRUE(dialog.isOpen() || dialog.isOpening());
        // The typed name is resolved in the dialog's folder, so the dialog is moved to the scratch
        // folder before it is accepted with result 1.
        dialog.panel().switchDirectory(folder.path(), false);
        dialog.panel().fileNameInput(row.typed);
        dialog.closeWithResult(1);
        frame();
        frame();
        requests.drain();
        EXPECT_EQ(requests.seen, row.queued);
    }
}

// Ctrl+O (or Add), a path typed that does not exist, Enter: the dialog closes with nothing to
// open. Like any file that does not open, it says which file failed and why, in the message
// dialog and in the error event that the application logs.
TEST_F(UserInterfaceTest, OpeningAFileThatDoesNotExistSaysWhatFailed) {
    emberlume::test::ScratchFolder folder{"ui-root-missing"};
    platform::writeTextFile(folder / "sparks.emfx", "{}");
    openUnchangedProject();
    // Errors are collected separately, because the message dialog shows only the latest and could
    // not reveal one raised twice.
    std::vector<ErrorEvent> raised;
    struct Errors {
        std::vector<ErrorEvent>& raised;
        void onEvent(const ErrorEvent& event) { raised.push_back(event); }
    } errors{raised};
    events::EventChannel::subscribe<ErrorEvent>(&errors);
    struct Case {
        const char* name;
        bool add;
        std::filesystem::path typed;
        std::vector<std::string> queued;
        std::string errorTitle;
    };
    // The title gives the path with forward slashes, whatever separator the platform uses.
    const std::string missingTitle = "Failed to open project \"" + (folder / "missing.emfx").generic_string() + "\"";
    const Case cases[] = {
        {"a file that exists", false, folder / "sparks.emfx",
         {"open " + (folder / "sparks.emfx").string() + " as project"}, ""},
        {"a file that does not exist", false, folder / "missing.emfx", {}, missingTitle},
        {"a file in a folder that does not exist", false, folder / "gone" / "sparks.emfx", {},
         "Failed to open project \"" + (folder / "gone" / "sparks.emfx").generic_string() + "\""},
        {"a file to add that does not exist", true, folder / "missing.emfx", {}, missingTitle},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        requests.seen.clear();
        raised.clear();
        if (row.add) {
            // The flag says whether the chosen file becomes the project; false is the way of Add,
            // which has no key press here.
            events::EventHandlerQueue<OpenProjectDialogOpenEvent>::instance().broadcast(OpenProjectDialogOpenEvent{false});
            frame();
        } else {
            press({GLFW_KEY_LEFT_CONTROL, GLFW_KEY_O});
        }
        frame();
        ASSERT_TRUE(root->openDialog().isOpen());
        // The dialog's name field has the keyboard: the path is typed there and confirmed.
        ImGui::GetIO().AddInputCharactersUTF8(row.typed.string().c_str());
        // One frame moves the characters from ImGui's input queue into the field. Enter comes only
        // after that and so confirms the complete path.
        frame();
        press({GLFW_KEY_ENTER});
        frame();
        EXPECT_FALSE(root->openDialog().isOpen());
        requests.drain();
        EXPECT_EQ(requests.seen, row.queued);
        // An empty title marks the row whose file exists. No error dialog is open then, so the
        // checks and the closing below are skipped.
        if (row.errorTitle.empty()) {
            EXPECT_TRUE(raised.empty()) << raised.front().title;
            continue;
        }
        EXPECT_EQ(raised.size(), 1u);
        for (const ErrorEvent& error : raised) {
            EXPECT_EQ(error.title, row.errorTitle);
            EXPECT_EQ(error.message, "No such file or directory");
        }
        EXPECT_TRUE(root->errorMessage().isOpen());
        EXPECT_EQ(root->errorMessage().message(), row.errorTitle);
        EXPECT_EQ(root->errorMessage().details(), "No such file or directory");
        // The root gives only read access to its message dialog, so the cast is needed to close
        // it. Left open, it would block the next row's Ctrl+O.
        const_cast<MessageDialog&>(root->errorMessage()).close();
        frame();
        frame();
    }
    // The collector is a local variable and must leave the channel before it goes out of scope,
    // since the fixture still works with the queues afterwards.
    events::EventChannel::withdraw<ErrorEvent>(&errors);
}

// Follows the wish to close through three saves: one that fails, one that succeeds and one that
// nobody carries out. The wish is decided when the busy lock ends, by asking whether the history
// still has unsaved changes.
TEST_F(UserInterfaceTest, AClosingSaveClosesTheEditorOnlyOnceTheProjectIsSaved) {
    commands::CommandStack<emberlume::EffectAsset> history;
    history.markSaved();
    // An added step without a saved mark counts as an unsaved change.
    history.add("action_addnode", asset, false);
    root->effectAsset(&asset, &history);
    settings.projectSettings.active = "/projects/sparks.emfx";
    // Ends with the save request delivered and the close still pending. No controller answers it
    // here, so each part below decides for itself how the save goes on.
    auto answerYes = [&] {
        root->askToSave();
        frame();
        root->savePrompt().closeWithResult(UserInterface::saveAnswerYes);
        frame();
        requests.drain();
        EXPECT_EQ(requests.seen, std::vector<std::string>{"save /projects/sparks.emfx"});
        requests.seen.clear();
    };

    // The write fails: the project controller reports it and unlocks with the changes unsaved.
    answerYes();
    EXPECT_EQ(root->afterSave(), UserInterface::AfterSave::close);
    // Lock and unlock without marking the history saved is what a failed write looks like to the
    // root.
    root->lock("Saving project...");
    root->unlock();
    frame();
    requests.drain();
    EXPECT_TRUE(requests.seen.empty()) << "the editor closed over a failed save";
    EXPECT_EQ(root->afterSave(), UserInterface::AfterSave::nothing);
    // A later job of any kind does not bring the abandoned close back.
    root->lock("Loading project...");
    // The history is saved when this second job ends, which would satisfy a pending close. None
    // may follow, because the failed save has already dropped it.
    history.markSaved();
    root->unlock();
    requests.drain();
    EXPECT_TRUE(requests.seen.empty());

    // The save succeeds: the close follows.
    history.add("action_addnode", asset, false);
    answerYes();
    root->lock("Saving project...");
    history.markSaved();
    // Ending the lock queues the close at once; no frame is needed before the drain.
    root->unlock();
    requests.drain();
    EXPECT_EQ(requests.seen, std::vector<std::string>{"close forced"});
    requests.seen.clear();

    // A save that nobody took (the project went away) drops the close for good.
    history.add("action_addnode", asset, false);
    answerYes();
    // Frames pass without anyone taking a lock, which tells the root that the save was not
    // started. The later job ends with a saved history, yet it must not revive the close.
    frame();
    frame();
    root->lock("Saving project...");
    history.markSaved();
    root->unlock();
    requests.drain();
    EXPECT_TRUE(requests.seen.empty());
}

// Three ways to replace the project are each tried with a saved history and then with all three
// answers. Cancel queues nothing, "no" queues the replacement, and "yes" queues the save first and
// the replacement only after it has succeeded.
TEST_F(UserInterfaceTest, UnsavedWorkIsAskedForBeforeAnotherProjectReplacesIt) {
    commands::CommandStack<emberlume::EffectAsset> history;
    history.markSaved();
    root->effectAsset(&asset, &history);
    settings.projectSettings.active = "/projects/sparks.emfx";
    platform::WindowEvent drop;
    drop.type = platform::WindowEvent::Type::fileDrop;
    drop.setDroppedPath("/effects/dropped.emfx");

    struct Source {
        const char* name;
        std::function<void()> request;
        std::string queued;
    };
    const Source sources[] = {
        {"recent file",
         [] {
             events::EventHandlerQueue<RecentProjectOpenEvent>::instance().broadcast(
                 RecentProjectOpenEvent{"/effects/recent.emfx"});
         },
         "open /effects/recent.emfx as project"},
        {"dropped file", [&] { root->onEvent(drop); }, "open /effects/dropped.emfx as project"},
        {"new project",
         [&] {
             // The new project dialog must be open before it can be accepted, so this request
             // draws a frame of its own. Result 1 accepts the dialog's values as they stand.
             events::EventHandlerQueue<NewProjectDialogOpenEvent>::instance().broadcast(NewProjectDialogOpenEvent{});
             frame();
             ASSERT_TRUE(root->newProject().isOpen());
             root->newProject().closeWithResult(1);
         },
         "new 2D 1024 x 1024"},
    };
    struct Answer {
        const char* name;
        int code;
    };
    for (const auto& source : sources) {
        SCOPED_TRACE(source.name);
        // Nothing unsaved: no question.
        requests.seen.clear();
        source.request();
        frame();
        requests.drain();
        EXPECT_FALSE(root->savePrompt().isOpen());
        EXPECT_EQ(requests.seen, std::vector<std::string>{source.queued});

        for (const Answer answer : {Answer{"cancel", 0}, Answer{"no", UserInterface::saveAnswerNo},
                                    Answer{"yes", UserInterface::saveAnswerYes}}) {
            SCOPED_TRACE(answer.name);
            // Every answer starts from a new unsaved step, since without one the request would go
            // straight through.
            history.add("action_addnode", asset, false);
            requests.seen.clear();
            source.request();
            // Frames for the request's own dialog to close and the prompt to open. Nothing may be
            // queued during them.
            frame();
            frame();
            requests.drain();
            EXPECT_TRUE(requests.seen.empty()) << "replaced before the answer";
            ASSERT_TRUE(root->savePrompt().isOpen());
            root->savePrompt().closeWithResult(answer.code);
            frame();
            requests.drain();
            if (answer.code == 0) {
                EXPECT_TRUE(requests.seen.empty());
            } else if (answer.code == UserInterface::saveAnswerNo) {
                EXPECT_EQ(requests.seen, std::vector<std::string>{source.queued});
            } else {
                EXPECT_EQ(requests.seen, std::vector<std::string>{"save /projects/sparks.emfx"});
                requests.seen.clear();
                // Plays the successful save: the request remembered by the root is queued when the
                // lock ends.
                root->lock("Saving project...");
                history.markSaved();
                root->unlock();
                requests.drain();
                EXPECT_EQ(requests.seen, std::vector<std::string>{source.queued}) << "not replaced after the save";
            }
            // Cancel and "no" leave the change unsaved. Marking it saved here gives the next
            // answer, and the next source's question-free run, a clean start.
            history.markSaved();
        }
    }
}

// "Yes" saves first; once the save has succeeded the open, new project or drop that raised the
// question goes ahead, whether the project had a file or had to be given one in the save dialog.
TEST_F(UserInterfaceTest, YesToTheSavePromptRunsTheRequestAfterTheSaveWithOrWithoutAFile) {
    emberlume::test::ScratchFolder folder{"ui-root-yes"};
    commands::CommandStack<emberlume::EffectAsset> history;
    history.markSaved();
    root->effectAsset(&asset, &history);
    platform::WindowEvent drop;
    drop.type = platform::WindowEvent::Type::fileDrop;
    drop.setDroppedPath("/effects/dropped.emfx");
    struct Source {
        const char* name;
        std::function<void()> request;
        std::string queued;
    };
    const Source sources[] = {
        {"recent file",
         [] {
             events::EventHandlerQueue<RecentProjectOpenEvent>::instance().broadcast(
                 RecentProjectOpenEvent{"/effects/recent.emfx"});
         },
         "open /effects/recent.emfx as project"},
        {"dropped file", [&] { root->onEvent(drop); }, "open /effects/dropped.emfx as project"},
        {"new project",
         [&] {
             events::EventHandlerQueue<NewProjectDialogOpenEvent>::instance().broadcast(NewProjectDialogOpenEvent{});
             frame();
             ASSERT_TRUE(root->newProject().isOpen());
             root->newProject().closeWithResult(1);
         },
         "new 2D 1024 x 1024"},
    };
    const std::filesystem::path chosen = folder / "chosen.emfx";
    // Runs the three sources twice. An untitled project has an empty active path, so "yes" has to
    // go through the save dialog first; a titled one is saved to its own path.
    for (const bool untitled : {true, false}) {
        SCOPED_TRACE(untitled ? "untitled" : "titled");
        for (const auto& source : sources) {
            SCOPED_TRACE(source.name);
            settings.projectSettings.active = untitled ? std::filesystem::path() : std::filesystem::path("/projects/a.emfx");
            history.add("action_addnode", asset, false);
            requests.seen.clear();
            source.request();
            // By now the prompt must be open for all three sources, including the new project one,
            // whose own dialog has to close first.
            frame();
            frame();
            ASSERT_TRUE(root->savePrompt().isOpen());
            root->savePrompt().closeWithResult(UserInterface::saveAnswerYes);
            frame();
            std::filesystem::path target = settings.projectSettings.active;
            if (untitled) {
                // The save dialog can appear only after the prompt has closed, so it needs this
                // additional frame.
                frame();
                ASSERT_TRUE(root->saveDialog().isOpen());
                root->saveDialog().panel().switchDirectory(folder.path(), false);
                root->saveDialog().panel().fileNameInput("chosen.emfx");
                root->saveDialog().closeWithResult(1);
                frame();
                // The expected target is the scratch folder's path, because the active path in the
                // settings is still empty.
                target = chosen;
            }
            requests.drain();
            EXPECT_EQ(requests.seen, std::vector<std::string>{"save " + target.string()});
            requests.seen.clear();
            // The project controller takes the save, writes and reports it saved.
            root->lock("Saving project...");
            // The remembered request must have survived the save dialog as well as the prompt; it
            // is queued once this save is through.
            history.markSaved();
            root->unlock();
            frame();
            requests.drain();
            EXPECT_EQ(requests.seen, std::vector<std::string>{source.queued}) << "dropped after the save";
            // Lets remaining popups close before the next source makes its request.
            frame();
            frame();
        }
    }
}

// Ctrl+S while an export runs, and the export then fails: the export took no busy lock, so
// the save keeps its own, and the close or replacement that waits for the save still follows it.
TEST_F(UserInterfaceTest, AnExportFailingDuringASaveLeavesTheSaveItsBusyLockAndWhatWaitsForIt) {
    commands::CommandStack<emberlume::EffectAsset> history;
    history.markSaved();
    root->effectAsset(&asset, &history);
    settings.projectSettings.active = "/projects/a.emfx";
    platform::WindowEvent drop;
    drop.type = platform::WindowEvent::Type::fileDrop;
    drop.setDroppedPath("/effects/dropped.emfx");
    struct Row {
        const char* name;
        std::function<void()> request;
        std::string queued;
    };
    // Both requests that can wait for a save are covered: the close of the editor, and a
    // replacement of the project.
    const Row rows[] = {
        {"close", [&] { root->askToSave(); }, "close forced"},
        {"dropped file", [&] { root->onEvent(drop); }, "open /effects/dropped.emfx as project"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        history.add("action_addnode", asset, false);
        requests.seen.clear();
        row.request();
        frame();
        frame();
        ASSERT_TRUE(root->savePrompt().isOpen());
        root->savePrompt().closeWithResult(UserInterface::saveAnswerYes);
        frame();
        requests.drain();
        ASSERT_EQ(requests.seen, std::vector<std::string>{"save /projects/a.emfx"});
        requests.seen.clear();
        // The project controller takes the save; meanwhile the export's frame fails.
        root->lock("Saving project...");
        frame();
        // The export is a queue with one task that throws. Running a slice of it hands the failure
        // to the root as an error, just as a real export would.
        task::SyncTaskQueue exportTasks;
        exportTasks.enqueue([]() -> bool { throw std::runtime_error("Failed to open file"); });
        controller::runSyncTaskSlice(exportTasks, *root);
        frame();
        frame();
        // The save took the only lock. If the failed export released it, the root would take the
        // save for finished with unsaved changes and drop the waiting request.
        EXPECT_TRUE(root->busy()) << "the failed export ended the save's busy state";
        requests.drain();
        EXPECT_TRUE(requests.seen.empty()) << "went ahead before the save had ended";

        // Now the save itself ends, and only this sets the waiting request free.
        history.markSaved();
        root->unlock();
        frame();
        requests.drain();
        EXPECT_EQ(requests.seen, std::vector<std::string>{row.queued}) << "dropped while the save ran";
        EXPECT_FALSE(root->busy());
        // The export's failure is shown once the busy state has ended.
        frame();
        frame();
        EXPECT_TRUE(root->errorMessage().isOpen());
        // Closed by hand through the cast, so the error dialog of this row does not cover the
        // prompt of the next.
        const_cast<MessageDialog&>(root->errorMessage()).close();
        frame();
        frame();
    }
}

// Each job unlocks once; the editor stays busy until the last running job has ended.
TEST_F(UserInterfaceTest, TheBusyLockIsCounted) {
    // Two locks need two unlocks: after the first the count is still one, so the popup stays and
    // the scene remains disabled.
    root->lock("Loading project...");
    root->lock("Saving project...");
    frame();
    root->unlock();
    frame();
    EXPECT_TRUE(root->busy());
    EXPECT_FALSE(root->sceneEnabled());
    root->unlock();
    frame();
    frame();
    EXPECT_FALSE(root->busy());
    EXPECT_TRUE(root->sceneEnabled());
}

// A file dropped while another project loads must not later replace edits made in the loaded
// one without the save prompt: the drop is refused while the job runs, and the project
// controller refuses a second project job beside a running one.
TEST_F(UserInterfaceTest, AFileDroppedWhileAProjectLoadsNeverReplacesLaterEditsUnasked) {
    // Needed before real effect files are loaded below.
    lumeditor::test::loadEffectCatalogues();
    const std::filesystem::path testData = EMBERLUME_TEST_DATA_DIR;
    const std::filesystem::path projectB = testData / "valid/scene_all_nodes.emfx";
    const std::filesystem::path projectC = testData / "valid/minimal.emfx";
    project::EffectProjectState state;
    task::AsyncTaskQueue queue;
    // The real controller reports to the root and puts its loading jobs into this queue, worked on
    // by a pool of one thread.
    controller::ProjectController projects{state, settings, std::make_shared<emberlume::ThreadPool>(1), queue, *root};
    projects.factory().applicationDirectory(EMBERLUME_SHIPPED_DATA_DIR);
    // One turn of the application: requests are dispatched and may start jobs, finished jobs are
    // collected, then the interface is drawn.
    auto runFrame = [&] {
        projects.dispatch();
        controller::pollAsyncTasks(queue, *root);
        frame();
    };
    platform::WindowEvent drop;
    drop.type = platform::WindowEvent::Type::fileDrop;
    drop.setDroppedPath(projectC.string());

    // Open B with nothing open yet, then drop C while B loads.
    events::EventChannel::queue(ProjectOpenEvent{projectB, true});
    // Only dispatches and does not poll, so the load has started and holds the lock but can't be
    // completed yet.
    projects.dispatch();
    ASSERT_TRUE(root->busy());
    // Window events are ignored without a project. Giving the root an asset makes sure that the
    // drop is refused because of the running job and not for that reason.
    root->effectAsset(&asset, nullptr);
    root->onEvent(drop);
    // A second open request that got queued anyway is refused by the controller.
    events::EventChannel::queue(ProjectOpenEvent{projectC, true});
    // Runs until no job is left and the lock is gone. The limit of 2000 turns keeps a load that
    // hangs from blocking the test.
    for (int frameCount = 0; frameCount < 2000 && (!queue.empty() || root->busy()); ++frameCount) {
        runFrame();
    }
    ASSERT_TRUE(state.project) << root->errorMessage().message() << ": " << root->errorMessage().details();
    EXPECT_EQ(settings.projectSettings.active, projectB);
    EXPECT_FALSE(root->busy());

    // Edit B after it has loaded; nothing may replace it unasked.
    state.project->modifyCameraSettings("action_zoom", {}, [](auto& camera) { camera.zoom = 5.0; });
    // Ten further turns give a drop or open request that was only put off the chance to show
    // itself. Project, zoom and unsaved state must all be unchanged after them.
    for (int frameCount = 0; frameCount < 10; ++frameCount) {
        runFrame();
    }
    EXPECT_EQ(settings.projectSettings.active, projectB);
    EXPECT_EQ(state.project->effectAsset().cameraSettings().zoom, 5.0);
    EXPECT_TRUE(state.project->effectCommandStack().hasUnsavedChanges());
    EXPECT_FALSE(root->savePrompt().isOpen());

    // Dropped again now, C asks first.
    root->onEvent(drop);
    // The same drop is now accepted, since no job runs, but the unsaved zoom puts the question in
    // front of it.
    runFrame();
    runFrame();
    EXPECT_TRUE(root->savePrompt().isOpen());
    EXPECT_EQ(settings.projectSettings.active, projectB);
    root->savePrompt().closeWithResult(0);
    runFrame();
}

// Escape answers an open dialog as its Cancel (or its only button).
TEST_F(UserInterfaceTest, EscapeCancelsTheOpenDialogOrMenu) {
    commands::CommandStack<emberlume::EffectAsset> history;
    history.markSaved();
    root->effectAsset(&asset, &history);
    settings.projectSettings.active = "/projects/sparks.emfx";
    platform::WindowEvent drop;
    drop.type = platform::WindowEvent::Type::fileDrop;
    drop.setDroppedPath("/effects/dropped.emfx");
    // The key is held for one frame and then released. The last frame lets a popup that was told
    // to close leave ImGui's stack.
    auto pressEscape = [&] {
        ImGui::GetIO().KeysDown[GLFW_KEY_ESCAPE] = true;
        frame();
        ImGui::GetIO().KeysDown[GLFW_KEY_ESCAPE] = false;
        frame();
        frame();
    };
    // Looks at ImGui's own stack, which also holds popups that the root's dialogs do not report.
    auto anyPopupOpen = [] { return GImGui->OpenPopupStack.Size > 0; };
    struct Case {
        const char* name;
        std::function<void()> open;
        std::function<bool()> isOpen;
    };
    const Case cases[] = {
        {"new effect",
         [] { events::EventHandlerQueue<NewProjectDialogOpenEvent>::instance().broadcast(NewProjectDialogOpenEvent{}); },
         [&] { return root->newProject().isOpen(); }},
        {"save changes before a drop",
         [&] {
             // The drop raises the prompt only when something is unsaved, so this row adds a step
             // first.
             history.add("action_addnode", asset, false);
             root->onEvent(drop);
         },
         [&] { return root->savePrompt().isOpen(); }},
        {"save changes before closing", [&] { root->askToSave(); }, [&] { return root->savePrompt().isOpen(); }},
        {"about", [] { events::EventHandlerQueue<AboutDialogOpenEvent>::instance().broadcast(AboutDialogOpenEvent{}); },
         [&] { return root->about().isOpen(); }},
        {"preferences",
         [] { events::EventHandlerQueue<PreferenceDialogOpenEvent>::instance().broadcast(PreferenceDialogOpenEvent{}); },
         [&] { return root->preferences().isOpen(); }},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        requests.seen.clear();
        row.open();
        frame();
        frame();
        // Proves that the dialog was there before Escape; otherwise a dialog that failed to open
        // would pass as closed.
        ASSERT_TRUE(row.isOpen());
        pressEscape();
        EXPECT_FALSE(row.isOpen());
        EXPECT_FALSE(anyPopupOpen());
        requests.drain();
        EXPECT_TRUE(requests.seen.empty()) << "Escape acted as another answer than Cancel";
        // Clears the unsaved step of the drop row, so the rows after it start with a saved
        // project.
        history.markSaved();
    }
}

// The commands that keyboard shortcuts queue, written down in order.
struct QueuedCommands {
    std::vector<std::string> seen;
    void onEvent(const UndoEvent&) { seen.push_back("undo"); }
    void onEvent(const RedoEvent&) { seen.push_back("redo"); }
    void onEvent(const ScenePlayEvent& event) { seen.push_back(event.playing ? "play" : "pause"); }
    void onEvent(const SceneRestartEvent&) { seen.push_back("restart"); }
    void onEvent(const TriggerActivateEvent& event) { seen.push_back("trigger " + std::to_string(event.triggerId.value())); }
    void onEvent(const ProjectSaveEvent& event) { seen.push_back("save " + event.filePath.string()); }
    void onEvent(const CloseEvent& event) { seen.push_back(event.force ? "close forced" : "close"); }
    // Delivers kind by kind in this fixed order. The rows of the shortcut test expect at most one
    // command each, so the order does not affect them.
    void drain() {
        events::EventChannel::dispatch<UndoEvent>();
        events::EventChannel::dispatch<RedoEvent>();
        events::EventChannel::dispatch<ScenePlayEvent>();
        events::EventChannel::dispatch<SceneRestartEvent>();
        events::EventChannel::dispatch<TriggerActivateEvent>();
        events::EventChannel::dispatch<ProjectSaveEvent>();
        events::EventChannel::dispatch<CloseEvent>();
    }
};

// One table covers four situations: no project, a project, an open error dialog and a running job.
// Quit is the one shortcut shown to work without a project, and under a modal even that is held
// back.
TEST_F(UserInterfaceTest, ShortcutsActOnlyWithAProjectAndNeverBehindAModalDialog) {
    QueuedCommands commands;
    events::EventChannel::subscribe<UndoEvent>(&commands);
    events::EventChannel::subscribe<RedoEvent>(&commands);
    events::EventChannel::subscribe<ScenePlayEvent>(&commands);
    events::EventChannel::subscribe<SceneRestartEvent>(&commands);
    events::EventChannel::subscribe<TriggerActivateEvent>(&commands);
    // Save and close move from the fixture's list to the local one, so that a row finds all its
    // commands in one place.
    events::EventChannel::withdraw<ProjectSaveEvent>(&requests);
    events::EventChannel::withdraw<CloseEvent>(&requests);
    events::EventChannel::subscribe<ProjectSaveEvent>(&commands);
    events::EventChannel::subscribe<CloseEvent>(&commands);
    settings.projectSettings.active = "/projects/sparks.emfx";
    // The scene counts as playing and no row changes that, so Space asks for the opposite and is
    // logged as "pause".
    settings.sceneSettings.playing = true;
    enum class State { noProject, project, errorDialogOpen, busy };
    struct Case {
        const char* name;
        State state;
        std::vector<int> keys;
        std::vector<std::string> queued;
    };
    const int ctrl = GLFW_KEY_LEFT_CONTROL;
    const int shift = GLFW_KEY_LEFT_SHIFT;
    const Case cases[] = {
        {"undo without a project", State::noProject, {ctrl, GLFW_KEY_Z}, {}},
        {"play without a project", State::noProject, {GLFW_KEY_SPACE}, {}},
        {"quit without a project", State::noProject, {ctrl, GLFW_KEY_Q}, {"close"}},
        {"undo", State::project, {ctrl, GLFW_KEY_Z}, {"undo"}},
        {"redo", State::project, {ctrl, GLFW_KEY_Y}, {"redo"}},
        {"play toggles the saved flag", State::project, {GLFW_KEY_SPACE}, {"pause"}},
        {"restart", State::project, {shift, GLFW_KEY_SPACE}, {"restart"}},
        {"save to the project's file", State::project, {ctrl, GLFW_KEY_S}, {"save /projects/sparks.emfx"}},
        {"T held and 3", State::project, {GLFW_KEY_T, GLFW_KEY_3}, {"trigger 3"}},
        {"3 alone", State::project, {GLFW_KEY_3}, {}},
        {"undo behind the error dialog", State::errorDialogOpen, {ctrl, GLFW_KEY_Z}, {}},
        {"play behind the error dialog", State::errorDialogOpen, {GLFW_KEY_SPACE}, {}},
        {"quit while busy", State::busy, {ctrl, GLFW_KEY_Q}, {}},
        {"save while busy", State::busy, {ctrl, GLFW_KEY_S}, {}},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        root->effectAsset(row.state == State::noProject ? nullptr : &asset, nullptr);
        if (row.state == State::errorDialogOpen) {
            raiseError("Failed to save project", "");
        } else if (row.state == State::busy) {
            root->lock("Saving project...");
        }
        // The error dialog or busy popup must be on screen before the keys arrive, or the row
        // would test a bare project.
        frame();
        frame();
        commands.seen.clear();
        press(row.keys);
        commands.drain();
        EXPECT_EQ(commands.seen, row.queued);
        // Done after every row, including those that took no lock and raised no error. The frames
        // after it let the popup vanish before the next row.
        root->unlock();
        const_cast<MessageDialog&>(root->errorMessage()).close();
        frame();
        frame();
    }

    // Ctrl+O opens the file dialog at any time, only not behind another modal.
    root->effectAsset(nullptr, nullptr);
    // The busy popup is a modal too, so Ctrl+O must not even begin to open the file dialog.
    root->lock("Loading project...");
    frame();
    press({ctrl, GLFW_KEY_O});
    EXPECT_FALSE(root->openDialog().isOpen() || root->openDialog().isOpening());
    root->unlock();
    frame();
    frame();
    // Still without a project: opening a file is what a user needs at that point, so this shortcut
    // does not depend on one.
    press({ctrl, GLFW_KEY_O});
    EXPECT_TRUE(root->openDialog().isOpen());
    EXPECT_EQ(root->openDialog().type(), FilePanel::Type::fileOpen);
    // The recorder is local, so it is taken off all seven channels before it goes out of scope.
    events::EventChannel::withdraw<ProjectSaveEvent>(&commands);
    events::EventChannel::withdraw<CloseEvent>(&commands);
    events::EventChannel::withdraw<UndoEvent>(&commands);
    events::EventChannel::withdraw<RedoEvent>(&commands);
    events::EventChannel::withdraw<ScenePlayEvent>(&commands);
    events::EventChannel::withdraw<SceneRestartEvent>(&commands);
    events::EventChannel::withdraw<TriggerActivateEvent>(&commands);
}

TEST_F(UserInterfaceTest, WindowEventsCountOnlyWhileAProjectIsOpen) {
    platform::WindowEvent focusLost;
    focusLost.type = platform::WindowEvent::Type::focus;
    focusLost.focus.focused = false;
    platform::WindowEvent drop;
    drop.type = platform::WindowEvent::Type::fileDrop;
    drop.setDroppedPath("/effects/fire.emfx");

    // Without a project the lost focus does not disable the scene, and the drop queues nothing.
    root->onEvent(focusLost);
    root->onEvent(drop);
    requests.drain();
    EXPECT_TRUE(root->sceneEnabled());
    EXPECT_TRUE(requests.seen.empty());

    root->effectAsset(&asset, nullptr);
    root->lock("Saving...");
    // Starts as a copy of the other focus event, so the two differ only in the flag.
    platform::WindowEvent focusGained = focusLost;
    focusGained.focus.focused = true;
    // The last writer wins: focus decides after a lock.
    root->onEvent(focusGained);
    // The lock disabled the scene, yet the focus event enables it again although the lock is still
    // held. Whether the scene is enabled therefore does not tell whether the editor is busy.
    EXPECT_TRUE(root->sceneEnabled());
    root->onEvent(focusLost);
    EXPECT_FALSE(root->sceneEnabled());
    // A drop while a project job runs is refused; once it has ended, the drop opens.
    root->onEvent(drop);
    requests.drain();
    EXPECT_TRUE(requests.seen.empty());
    root->unlock();
    // The refused drop is not kept for later, so the file is dropped again. The project was given
    // without a history, so no question is asked and the open is queued at once.
    root->onEvent(drop);
    requests.drain();
    EXPECT_EQ(requests.seen, std::vector<std::string>{"open /effects/fire.emfx as project"});
}

// The argument is a step and not a size: step 0 gives 16 pixel fonts and step 3 gives 22 pixel
// ones. The icon font is twice as large, 32 at step 0.
TEST_F(UserInterfaceTest, TheFirstScaleLoadsTheFontsAndTheSameScaleAgainDoesNothing) {
    root->changeScale(0);
    ImFontAtlas* atlas = ImGui::GetIO().Fonts;
    // The interface font first, then the script editor's code font at the same size and the
    // new project dialog's icons at twice it.
    ASSERT_EQ(atlas->Fonts.Size, 3);
    EXPECT_FLOAT_EQ(atlas->Fonts[0]->FontSize, 16.0f);
    EXPECT_FLOAT_EQ(atlas->Fonts[1]->FontSize, 16.0f);
    EXPECT_FLOAT_EQ(atlas->Fonts[2]->FontSize, 32.0f);
    // The texture is remembered to show that the same step again does not build the fonts a second
    // time.
    ImTextureID texture = atlas->TexID;
    root->changeScale(0);
    EXPECT_EQ(atlas->TexID, texture);
    root->changeScale(3);
    // A change of scale must replace the fonts. If the new ones were only added, there would be
    // six, and index 0 would still hold the 16 pixel font.
    ASSERT_EQ(atlas->Fonts.Size, 3) << "fonts of the earlier scale are kept";
    EXPECT_FLOAT_EQ(atlas->Fonts[0]->FontSize, 22.0f);
    EXPECT_FLOAT_EQ(atlas->Fonts[1]->FontSize, 22.0f);
    frame();
}

TEST_F(UserInterfaceTest, ThemesRestyleTheEditorAndAnUnknownOneKeepsTheSizes) {
    root->changeTheme(settings::ColorTheme::darcula);
    frame();
    // A reference to the live style, so the checks after the second theme change read the new
    // values through it.
    const ImGuiStyle& style = ImGui::GetStyle();
    // The value is 60 / 255, the red part of the window background.
    EXPECT_FLOAT_EQ(style.Colors[ImGuiCol_WindowBg].x, 0.23529413f);
    EXPECT_FLOAT_EQ(style.ItemSpacing.x, 10.0f);
    // A damaged preferences file may hold any number: ImGui's classic colours, sizes kept.
    root->changeTheme(static_cast<settings::ColorTheme>(7));
    frame();
    // A separate style filled with the classic colours gives the expected values without touching
    // the live one.
    ImGuiStyle classic;
    ImGui::StyleColorsClassic(&classic);
    EXPECT_FLOAT_EQ(style.Colors[ImGuiCol_WindowBg].x, classic.Colors[ImGuiCol_WindowBg].x);
    EXPECT_FLOAT_EQ(style.Colors[ImGuiCol_WindowBg].w, classic.Colors[ImGuiCol_WindowBg].w);
    EXPECT_FLOAT_EQ(style.ItemSpacing.x, 10.0f);
}

// OpenGL names are small integers handed out from 1: every texture alive has one of these.
int liveTextureCount() {
    // Counts the names from 1 to 4095 that currently belong to a texture. A deleted name no longer
    // counts, so equal numbers before and after a change mean that nothing was left behind.
    int count = 0;
    for (GLuint name = 1; name < 4096; ++name) {
        count += glIsTexture(name) == GL_TRUE ? 1 : 0;
    }
    return count;
}

TEST_F(UserInterfaceTest, AScaleChangeReplacesTheFontTextureWithoutLeakingTheOldOne) {
    root->changeScale(0);
    frame();
    // The reference is taken after a frame with the first fonts, so textures made for that frame
    // are already counted.
    int before = liveTextureCount();
    ASSERT_GT(before, 0);
    // Goes up, down and up again, so each step really differs from the one before it and forces
    // new fonts.
    for (int scale : {3, 1, 4}) {
        SCOPED_TRACE(scale);
        root->changeScale(scale);
        frame();
        EXPECT_EQ(liveTextureCount(), before);
        // ImGui stores the texture as an opaque handle, and the OpenGL name is cast back out of
        // it. The equal count alone would not show that the fonts use a texture that still exists.
        auto texture = static_cast<GLuint>(reinterpret_cast<std::uintptr_t>(ImGui::GetIO().Fonts->TexID));
        EXPECT_EQ(glIsTexture(texture), GL_TRUE);
    }
}

TEST_F(UserInterfaceTest, AFrameThatCanNotBeDrawnIsReportedOnceAndTheEditorGoesOn) {
    FailingPipeline pipeline(*gl.device, resources);
    emberlume::SingleThreadedEffectEngine engine(asset.effect(), 16);
    // The scene is drawn only with a pipeline, a project and an engine, so the root is given all
    // three.
    root->effectRenderingPipeline(&pipeline);
    root->effectAsset(&asset, nullptr);
    root->effectEngine(&engine);
    // Two frames but one attempt: after the failure the root stops drawing the scene. Otherwise
    // each frame would fail and raise the same error again.
    frame();
    frame();
    EXPECT_EQ(pipeline.renders, 1);
    EXPECT_EQ(root->errorMessage().message(), "Failed to render effect");
    EXPECT_EQ(root->errorMessage().details(), "Failed to create texture of 16384 x 16384 pixels");
    EXPECT_TRUE(root->errorMessage().isOpen());

    // Once the pipeline has been set up again, the scene is drawn again.
    root->resumeScene();
    // Resuming allows one more attempt. This pipeline fails again, so the count of two shows that
    // drawing was tried, not that it worked.
    frame();
    EXPECT_EQ(pipeline.renders, 2);
}

}
}
