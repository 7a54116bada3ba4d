#include <gtest/gtest.h>

#include <unistd.h>

#include <array>
#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <imgui.h>
#include <imgui_internal.h>
#include <imgui_stdlib.h>

#include "editor/codeeditor/CodeEditor.h"
#include "editor/events/EventChannel.h"
#include "editor/events/NodeEvents.h"
#include "editor/events/ProjectEvents.h"
#include "editor/events/SceneEvents.h"
#include "editor/filebrowser/FileDialog.h"
#include "editor/filebrowser/FilePanel.h"
#include "editor/localization/LocalizedString.h"
#include "editor/platform/Glfw.h"
#include "editor/ui/Context.h"
#include "editor/ui/ImGuiWidgetUtil.h"
#include "editor/ui/NewProjectDialog.h"
#include "editor/ui/Shortcut.h"
#include "editor/ui/UserInterface.h"
#include "editor/ui/files/RenderWindow.h"
#include "editor/ui/scene/SceneState.h"
#include "engine/asset/EffectAsset.h"
#include "engine/effect/GroupNode.h"
#include "tests/editor/ui/InstalledCallbacks.h"
#include "tests/editor/ui/RootInterface.h"
#include "tests/support/GlTestContext.h"

namespace lumeditor::ui {
namespace {

using test::InstalledCallbacks;

// The commands that the shortcuts queue, written down in order.
struct ShortcutCommands {
    std::vector<std::string> seen;
    void onEvent(const UndoEvent&) { seen.push_back("undo"); }
    void onEvent(const ScenePlayEvent& event) { seen.push_back(event.playing ? "play" : "pause"); }
    void onEvent(const SceneRestartEvent&) { seen.push_back("restart"); }
    void onEvent(const ProjectSaveEvent& event) { seen.push_back("save " + event.filePath.string()); }
    void onEvent(const SceneBackgroundEvent&) { seen.push_back("background"); }
    void onEvent(const SceneImageEffectsEvent&) { seen.push_back("image effects"); }
    void drain() {
        events::EventChannel::dispatch<UndoEvent>();
        events::EventChannel::dispatch<ScenePlayEvent>();
        events::EventChannel::dispatch<SceneRestartEvent>();
        events::EventChannel::dispatch<ProjectSaveEvent>();
        events::EventChannel::dispatch<SceneBackgroundEvent>();
        events::EventChannel::dispatch<SceneImageEffectsEvent>();
    }
};

class WindowInputGlTest : public ::testing::Test {
protected:
    WindowInputGlTest() {
        events::EventChannel::subscribe<UndoEvent>(&commands);
        events::EventChannel::subscribe<ScenePlayEvent>(&commands);
        events::EventChannel::subscribe<SceneRestartEvent>(&commands);
        events::EventChannel::subscribe<ProjectSaveEvent>(&commands);
        events::EventChannel::subscribe<SceneBackgroundEvent>(&commands);
        events::EventChannel::subscribe<SceneImageEffectsEvent>(&commands);
    }
    ~WindowInputGlTest() override {
        events::EventChannel::withdraw<UndoEvent>(&commands);
        events::EventChannel::withdraw<ScenePlayEvent>(&commands);
        events::EventChannel::withdraw<SceneRestartEvent>(&commands);
        events::EventChannel::withdraw<ProjectSaveEvent>(&commands);
        events::EventChannel::withdraw<SceneBackgroundEvent>(&commands);
        events::EventChannel::withdraw<SceneImageEffectsEvent>(&commands);
    }

    test::RootInterface ui{800, 600};
    InstalledCallbacks window{ui.gl.window->glfwWindow()};
    ShortcutCommands commands;
    emberlume::EffectAsset asset;
};

TEST_F(WindowInputGlTest, KeysActAsGivenHoweverThePollsSplitThem) {
    const int ctrl = GLFW_KEY_LEFT_CONTROL;
    const int shift = GLFW_KEY_LEFT_SHIFT;
    using Poll = std::vector<std::pair<int, int>>;
    struct Row {
        const char* name;
        // Each handed over in one poll, with a frame after it: key and action.
        std::vector<Poll> polls;
        std::vector<std::string> queued;
        bool renderWindowOpens;
    };
    const Row rows[] = {
        {"ctrl held, E tapped and ctrl let go at once opens the render window",
         {{{ctrl, GLFW_PRESS}}, {{GLFW_KEY_E, GLFW_PRESS}, {GLFW_KEY_E, GLFW_RELEASE}, {ctrl, GLFW_RELEASE}}},
         {},
         true},
        {"shift held, space tapped and shift let go at once restarts",
         {{{shift, GLFW_PRESS}}, {{GLFW_KEY_SPACE, GLFW_PRESS}, {GLFW_KEY_SPACE, GLFW_RELEASE}, {shift, GLFW_RELEASE}}},
         {"restart"},
         false},
        {"two ctrl+Z inside one frame undo twice",
         {{{ctrl, GLFW_PRESS},
           {GLFW_KEY_Z, GLFW_PRESS},
           {GLFW_KEY_Z, GLFW_RELEASE},
           {GLFW_KEY_Z, GLFW_PRESS},
           {GLFW_KEY_Z, GLFW_RELEASE},
           {ctrl, GLFW_RELEASE}}},
         {"undo", "undo"},
         false},
        {"a tapped ctrl+S saves",
         {{{ctrl, GLFW_PRESS}, {GLFW_KEY_S, GLFW_PRESS}, {GLFW_KEY_S, GLFW_RELEASE}, {ctrl, GLFW_RELEASE}}},
         {"save /projects/sparks.emfx"},
         false},
        // On a loaded machine a chord comes in more than one poll, and xdotool, like many a
        // person, lets go of the modifier before the key.
        {"ctrl in one poll; E, ctrl let go and E let go in the next",
         {{{ctrl, GLFW_PRESS}}, {{GLFW_KEY_E, GLFW_PRESS}, {ctrl, GLFW_RELEASE}, {GLFW_KEY_E, GLFW_RELEASE}}},
         {},
         true},
        {"ctrl and S in one poll, both let go in the next",
         {{{ctrl, GLFW_PRESS}, {GLFW_KEY_S, GLFW_PRESS}}, {{ctrl, GLFW_RELEASE}, {GLFW_KEY_S, GLFW_RELEASE}}},
         {"save /projects/sparks.emfx"},
         false},
        {"two ctrl+Z over three polls, each ctrl let go before its Z",
         {{{ctrl, GLFW_PRESS}},
          {{GLFW_KEY_Z, GLFW_PRESS}, {ctrl, GLFW_RELEASE}, {GLFW_KEY_Z, GLFW_RELEASE}, {ctrl, GLFW_PRESS}},
          {{GLFW_KEY_Z, GLFW_PRESS}, {ctrl, GLFW_RELEASE}, {GLFW_KEY_Z, GLFW_RELEASE}}},
         {"undo", "undo"},
         false},
    };
    ui.settings.projectSettings.active = "/projects/sparks.emfx";
    ui.settings.sceneSettings.playing = true;
    ui.root->effectAsset(&asset, nullptr);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ui.frame();
        commands.drain();
        commands.seen.clear();
        for (const Poll& poll : row.polls) {
            for (const auto& [key, action] : poll) {
                window.key(key, action);
            }
            ui.frame();
        }
        for (int frame = 0; frame < 6; ++frame) {
            ui.frame();
        }
        commands.drain();
        EXPECT_EQ(commands.seen, row.queued);
        EXPECT_EQ(ui.root->render().isOpen(), row.renderWindowOpens);
        ui.root->render().close();
    }
}

// A path typed at once after Ctrl+Shift+S, in the poll of the chord, before the save dialog is
// even drawn.
TEST_F(WindowInputGlTest, TextTypedAsTheSaveDialogOpensLandsInItsField) {
    const int ctrl = GLFW_KEY_LEFT_CONTROL;
    const int shift = GLFW_KEY_LEFT_SHIFT;
    // Nowhere that exists, so that the save is asked for at once.
    const std::string path = "/tmp/emberlume-typed-" + std::to_string(getpid()) + "/sa2.emfx";
    ui.settings.projectSettings.active = "/projects/sparks.emfx";
    ui.root->effectAsset(&asset, nullptr);
    ui.frame();
    for (int key : {ctrl, shift, GLFW_KEY_S}) {
        window.key(key, GLFW_PRESS);
    }
    for (int key : {ctrl, shift, GLFW_KEY_S}) {
        window.key(key, GLFW_RELEASE);
    }
    window.type(path);
    window.key(GLFW_KEY_ENTER, GLFW_PRESS);
    window.key(GLFW_KEY_ENTER, GLFW_RELEASE);
    // Each character's key goes up a frame after it went down.
    for (int frame = 0; frame < 2 * static_cast<int>(path.size()) + 20 && commands.seen.empty(); ++frame) {
        ui.frame();
        commands.drain();
    }
    EXPECT_EQ(commands.seen, std::vector<std::string>{"save " + path});
}

// Ctrl+Shift+S and a name typed at once, all in one poll, in a 3D effect with a group selected
// (its gizmo can move, rotate and scale it): the name goes into the save dialog's field, and none
// of its letters acts as a scene shortcut before the dialog is open.
TEST_F(WindowInputGlTest, ANameTypedAsTheSaveDialogOpensActsAsNoSceneShortcut) {
    const int ctrl = GLFW_KEY_LEFT_CONTROL;
    const int shift = GLFW_KEY_LEFT_SHIFT;
    struct Row {
        const char* name;
        std::string typed;
        // One the name's first letter would switch away from.
        GizmoType3d gizmo;
    };
    const Row rows[] = {
        {"w switches to moving", "wave", GizmoType3d::scaling},
        {"e switches to rotating", "embers", GizmoType3d::translation},
        {"r switches to scaling", "ring", GizmoType3d::translation},
        {"shift+B switches the background", "Bright", GizmoType3d::translation},
        {"shift+P switches the image effects", "Pulse", GizmoType3d::translation},
    };
    asset.effect() = emberlume::Effect(true);
    const emberlume::id_t group = asset.effect().sceneGraph().add<emberlume::GroupNode>(emberlume::id_t()).id();
    ui.settings.projectSettings.active = "/projects/sparks.emfx";
    ui.root->effectAsset(&asset, nullptr);
    ui.root->selection().selectNode(group);
    SceneState& scene = ui.root->sceneView();
    // The letters are live shortcuts in this scene.
    scene.gizmoType(GizmoType3d::translation);
    ui.frame();
    window.type("r");
    for (int frame = 0; frame < 3; ++frame) {
        ui.frame();
    }
    ASSERT_EQ(scene.gizmoType(), GizmoType3d::scaling);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        scene.gizmoType(row.gizmo);
        ui.frame();
        commands.drain();
        commands.seen.clear();
        for (int key : {ctrl, shift, GLFW_KEY_S}) {
            window.key(key, GLFW_PRESS);
        }
        for (int key : {GLFW_KEY_S, shift, ctrl}) {
            window.key(key, GLFW_RELEASE);
        }
        window.type(row.typed);
        const FilePanel& panel = ui.root->saveDialog().panel();
        for (int frame = 0; frame < 20 && panel.fileNameInput() != row.typed; ++frame) {
            ui.frame();
        }
        EXPECT_EQ(panel.fileNameInput(), row.typed);
        window.key(GLFW_KEY_ESCAPE, GLFW_PRESS);
        window.key(GLFW_KEY_ESCAPE, GLFW_RELEASE);
        for (int frame = 0; frame < 4; ++frame) {
            ui.frame();
        }
        commands.drain();
        EXPECT_FALSE(ui.root->saveDialog().isOpen());
        EXPECT_EQ(scene.gizmoType(), row.gizmo);
        EXPECT_EQ(commands.seen, std::vector<std::string>{});
    }
}

// Over the open dialog's listing, Ctrl held since an earlier poll, then two wheel steps and Ctrl's
// release in one poll, as they come after a stall: the steps zoom the listing from a list to
// icons as Ctrl+wheel does.
TEST_F(WindowInputGlTest, WheelStepsGivenWithCtrlHeldZoomTheListingThoughCtrlIsLetGoInTheirPoll) {
    const int ctrl = GLFW_KEY_LEFT_CONTROL;
    struct Row {
        const char* name;
        bool ctrlLetGoFirst;
        float zoom;
    };
    const Row rows[] = {
        {"ctrl let go after the steps", false, 3.0f},
        {"ctrl let go before the steps", true, 1.0f},
    };
    FileDialog& dialog = ui.root->openDialog();
    dialog.openFile(FileUse::effects, EMBERLUME_TEST_DATA_DIR);
    dialog.open();
    // The dialog settles where it is centred within a few frames.
    for (int frame = 0; frame < 8; ++frame) {
        ui.frame();
    }
    // The listing's panel: a child window named after its parent and itself.
    const ImGuiWindow* listing = nullptr;
    for (const ImGuiWindow* window : GImGui->Windows) {
        const std::string_view name(window->Name);
        if (window->Active && name.substr(name.rfind('/') + 1).rfind("directory_panel_", 0) == 0) {
            listing = window;
        }
    }
    ASSERT_NE(listing, nullptr);
    window.enter();
    window.moveTo(listing->Rect().GetCenter());
    ui.frame();
    ui.frame();
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        dialog.panel().zoom(FilePanel::minZoom);
        window.key(ctrl, GLFW_PRESS);
        ui.frame();
        if (row.ctrlLetGoFirst) {
            window.key(ctrl, GLFW_RELEASE);
        }
        window.wheel(1.0);
        window.wheel(1.0);
        if (!row.ctrlLetGoFirst) {
            window.key(ctrl, GLFW_RELEASE);
        }
        for (int frame = 0; frame < 4; ++frame) {
            ui.frame();
        }
        EXPECT_FLOAT_EQ(dialog.panel().zoom(), row.zoom);
    }
}

// A group selected in the object browser, which has the keyboard: Delete there removes it. A
// shortcut or a click opens a window, and what a person gives right after it comes in the same
// poll, before the window is even drawn.
class WindowOpeningGlTest : public WindowInputGlTest {
protected:
    struct Removals {
        int count = 0;
        void onEvent(const NodeRemoveEvent&) { ++count; }
    };

    WindowOpeningGlTest() {
        events::EventChannel::subscribe<NodeRemoveEvent>(&removals);
        group = asset.effect().sceneGraph().add<emberlume::GroupNode>(emberlume::id_t()).id();
        ui.settings.projectSettings.active = "/projects/sparks.emfx";
        ui.root->effectAsset(&asset, nullptr);
        window.enter();
    }
    ~WindowOpeningGlTest() override { events::EventChannel::withdraw<NodeRemoveEvent>(&removals); }

    void frames(int count) {
        for (int step = 0; step < count; ++step) {
            ui.frame();
        }
    }

    // The group selected, the object browser holding the keyboard, nothing removed yet.
    void selectInBrowser() {
        ui.root->selection().selectNode(group);
        frames(2);
        ImGui::FocusWindow(ImGui::FindWindowByName("###object_browser"));
        frames(2);
        events::EventChannel::dispatch<NodeRemoveEvent>();
        removals.count = 0;
    }

    int removed() {
        events::EventChannel::dispatch<NodeRemoveEvent>();
        return removals.count;
    }

    void tap(int key) {
        window.key(key, GLFW_PRESS);
        window.key(key, GLFW_RELEASE);
    }

    void chord(const std::vector<int>& keys) {
        for (int key : keys) {
            window.key(key, GLFW_PRESS);
        }
        for (int key : keys) {
            window.key(key, GLFW_RELEASE);
        }
    }

    // The window of that ImGui name has the keyboard.
    static bool holdsKeyboard(const char* name) {
        const ImGuiWindow* held = GImGui->NavWindow;
        return held != nullptr && held->RootWindow == ImGui::FindWindowByName(name);
    }

    static std::string dialogName(const Dialog& dialog) {
        return dialog.titlePrefix().empty() ? localization::LocalizedString(dialog.title()).value()
                                            : localization::LSPrefix(dialog.titlePrefix(), dialog.title(), " ");
    }

    Removals removals;
    emberlume::id_t group;
};

// Every way of opening a window, with Delete given in the same poll: Delete reaches the window
// that opened, which holds the keyboard, and never the object browser behind it.
TEST_F(WindowOpeningGlTest, DeleteGivenWithWhatOpensAWindowActsInThatWindow) {
    const int ctrl = GLFW_KEY_LEFT_CONTROL;
    const int shift = GLFW_KEY_LEFT_SHIFT;
    struct Row {
        const char* name;
        std::function<void()> open;
        // Whether it is open and has the keyboard; none for a gesture that opens nothing.
        std::function<bool()> opened;
        std::function<void()> close;
    };
    UserInterface& root = *ui.root;
    auto dialogOpened = [](Dialog& dialog) {
        return [&dialog] { return dialog.isOpen() && holdsKeyboard(dialogName(dialog).c_str()); };
    };
    const Row rows[] = {
        {"Ctrl+N: the new effect dialog",
         [&] { chord({ctrl, GLFW_KEY_N}); },
         dialogOpened(root.newProject()),
         [&] { root.newProject().close(); }},
        {"Ctrl+O: the open dialog",
         [&] { chord({ctrl, GLFW_KEY_O}); },
         dialogOpened(root.openDialog()),
         [&] { root.openDialog().close(); }},
        {"Ctrl+Shift+S: the save dialog",
         [&] { chord({ctrl, shift, GLFW_KEY_S}); },
         dialogOpened(root.saveDialog()),
         [&] { root.saveDialog().close(); }},
        {"Ctrl+E: the render window",
         [&] { chord({ctrl, GLFW_KEY_E}); },
         [&] { return root.render().isOpen() && holdsKeyboard(root.render().name().c_str()); },
         [&] { root.render().close(); }},
        {"a click on the title bar's File menu",
         [&] {
             window.moveTo(ImVec2(25.0f, 10.0f));
             window.button(GLFW_PRESS);
             window.button(GLFW_RELEASE);
         },
         [] { return GImGui->OpenPopupStack.Size == 1 && holdsKeyboard(GImGui->OpenPopupStack[0].Window->Name); },
         [] { ImGui::ClosePopupToLevel(0, true); }},
        {"Space, which opens nothing", [&] { tap(GLFW_KEY_SPACE); }, nullptr, [] {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        selectInBrowser();
        row.open();
        tap(GLFW_KEY_DELETE);
        frames(10);
        if (row.opened) {
            EXPECT_TRUE(row.opened());
            EXPECT_EQ(removed(), 0);
        } else {
            EXPECT_EQ(removed(), 1);
        }
        row.close();
        frames(4);
        window.moveTo(ImVec2(400.0f, 300.0f));
        frames(2);
    }
}

// Ctrl+N, Tab, a width and Return, all in one poll: Tab opens the dialog's width field and the
// width is typed into it, as at a normal pace.
TEST_F(WindowOpeningGlTest, TabAndANumberGivenWithTheShortcutLandInTheNewDialog) {
    selectInBrowser();
    chord({GLFW_KEY_LEFT_CONTROL, GLFW_KEY_N});
    tap(GLFW_KEY_TAB);
    window.type("128");
    tap(GLFW_KEY_ENTER);
    frames(16);
    EXPECT_TRUE(ui.root->newProject().isOpen());
    EXPECT_EQ(ui.root->newProject().frameWidth(), 128u);
    EXPECT_EQ(removed(), 0);
}

// Ctrl+N and a click on the dialog's 3D button in one poll: the click chooses 3D, as at a normal
// pace, where the press does not land in the frames in which the dialog is appearing.
TEST_F(WindowOpeningGlTest, AClickGivenWithTheShortcutLandsInTheNewDialog) {
    NewProjectDialog& dialog = ui.root->newProject();
    dialog.open();
    frames(4);
    const ImGuiWindow* shown = ImGui::FindWindowByName(dialogName(dialog).c_str());
    ASSERT_NE(shown, nullptr);
    // The two dimension buttons, four font sizes square, stand side by side in the middle of the
    // first row.
    const float buttonSize = 4.0f * ImGui::GetFontSize();
    const ImVec2 button3d(shown->ContentRegionRect.GetCenter().x + 0.5f * (ImGui::GetStyle().ItemSpacing.x + buttonSize),
                          shown->ContentRegionRect.Min.y + 0.5f * buttonSize);
    dialog.close();
    frames(4);
    ASSERT_FALSE(dialog.isOpen());
    ASSERT_FALSE(dialog.is3d());
    chord({GLFW_KEY_LEFT_CONTROL, GLFW_KEY_N});
    window.moveTo(button3d);
    window.button(GLFW_PRESS);
    window.button(GLFW_RELEASE);
    frames(10);
    EXPECT_TRUE(dialog.isOpen());
    EXPECT_TRUE(dialog.is3d());
}

// A button drawn by the test over the whole window, with the interface context's real frame.
class WindowClickGlTest : public ::testing::Test {
protected:
    void frame() {
        context.beginFrame();
        ImGui::SetNextWindowPos(ImVec2(0.0f, 0.0f));
        ImGui::SetNextWindowSize(ImVec2(320.0f, 240.0f));
        ImGui::Begin("clicks", nullptr, ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoSavedSettings);
        ImGui::SetCursorPos(ImVec2(40.0f, 40.0f));
        if (ImGui::Button("target", ImVec2(100.0f, 40.0f))) {
            ++clicks;
            // As the brush buttons read it, on the release that makes the click.
            shiftClicks += ImGui::GetIO().KeyShift ? 1 : 0;
        }
        if (ImGui::IsItemHovered() && ImGui::IsMouseDoubleClicked(ImGuiMouseButton_Left)) {
            ++doubleClicks;
        }
        ImGui::End();
        context.endFrame();
    }

    emberlume::test::GlTestContext gl{320, 240};
    Context context{*gl.window, *gl.device};
    InstalledCallbacks window{gl.window->glfwWindow()};
    int clicks = 0;
    int shiftClicks = 0;
    int doubleClicks = 0;
};

TEST_F(WindowClickGlTest, ClicksGivenBetweenTwoFramesActWhereTheyWereGiven) {
    const ImVec2 onTarget(90.0f, 60.0f);
    const ImVec2 away(280.0f, 200.0f);
    struct Row {
        const char* name;
        int presses;
        int clicks;
        int doubleClicks;
    };
    const Row rows[] = {
        {"a double click", 2, 2, 1},
        // Right after a double click, a press is never taken for the second click of another.
        {"a click", 1, 1, 0},
    };
    window.enter();
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        window.moveTo(away);
        frame();
        frame();
        clicks = 0;
        doubleClicks = 0;
        // The whole gesture, and the pointer leaving the target, between two frames.
        window.moveTo(onTarget);
        for (int press = 0; press < row.presses; ++press) {
            window.button(GLFW_PRESS);
            window.button(GLFW_RELEASE);
        }
        window.moveTo(away);
        for (int step = 0; step < 8; ++step) {
            frame();
        }
        EXPECT_EQ(clicks, row.clicks);
        EXPECT_EQ(doubleClicks, row.doubleClicks);
    }
}

TEST_F(WindowClickGlTest, AModifierGivenAroundAClickHoldsThroughItsRelease) {
    const ImVec2 onTarget(90.0f, 60.0f);
    const int shift = GLFW_KEY_LEFT_SHIFT;
    struct Row {
        const char* name;
        // All in one poll, the pointer on the target.
        std::vector<std::pair<int, int>> keysAndButtons;
        int shiftClicks;
    };
    // A mouse button in the list is marked by this key code.
    const int mouse = -1;
    const Row rows[] = {
        {"shift down, click, shift up",
         {{shift, GLFW_PRESS}, {mouse, GLFW_PRESS}, {mouse, GLFW_RELEASE}, {shift, GLFW_RELEASE}},
         1},
        // What was given stays in its order: shift went up before the button did.
        {"shift down, press, shift up, release",
         {{shift, GLFW_PRESS}, {mouse, GLFW_PRESS}, {shift, GLFW_RELEASE}, {mouse, GLFW_RELEASE}},
         0},
    };
    window.enter();
    window.moveTo(onTarget);
    frame();
    frame();
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        clicks = 0;
        shiftClicks = 0;
        for (const auto& [code, action] : row.keysAndButtons) {
            if (code == mouse) {
                window.button(action);
            } else {
                window.key(code, action);
            }
        }
        for (int step = 0; step < 6; ++step) {
            frame();
        }
        EXPECT_EQ(clicks, 1);
        EXPECT_EQ(shiftClicks, row.shiftClicks);
    }
}

// A real window of 400 x 300 drawn by the interface context's real frame, whose frames can be
// made to come slowly, with what a person gives to it.
class SlowWindowGlTest : public ::testing::Test {
protected:
    // One frame showing the contents in a window over the whole of the real one.
    void frame(const char* name, const std::function<void()>& contents) {
        // The window system's clock runs on by that much before each frame, as if the frame had
        // taken that long.
        if (frameSeconds > 0.0) {
            glfwSetTime(glfwGetTime() + frameSeconds);
        }
        context.beginFrame();
        ImGui::SetNextWindowPos(ImVec2(0.0f, 0.0f));
        ImGui::SetNextWindowSize(ImVec2(400.0f, 300.0f));
        ImGui::Begin(name, nullptr, ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoSavedSettings);
        contents();
        ImGui::End();
        context.endFrame();
    }

    // A chord as xdotool gives it: the keys go down in order and up in the same order, the
    // modifiers before the key.
    void chord(const std::vector<int>& keys) {
        for (int key : keys) {
            window.key(key, GLFW_PRESS);
        }
        for (int key : keys) {
            window.key(key, GLFW_RELEASE);
        }
    }

    emberlume::test::GlTestContext gl{400, 300};
    Context context{*gl.window, *gl.device};
    InstalledCallbacks window{gl.window->glfwWindow()};
    double frameSeconds = 0.0;
};

// A text field and the code editor, and what a person types into them while the frames come
// slowly: given between two frames, all of it.
class WindowTypingGlTest : public SlowWindowGlTest {
protected:
    enum class Target { textField, codeEditor };

    void frame() {
        SlowWindowGlTest::frame("typing", [this] {
            if (focusField) {
                ImGui::SetKeyboardFocusHere();
                focusField = false;
            }
            ImGui::InputText("##field", &fieldText);
            code.render("code", ImVec2(0.0f, 0.0f));
        });
    }

    // The target has the keyboard, and holds no text.
    void focus(Target target) {
        // An edited field keeps its own copy of the text until it lets go of the keyboard.
        ImGui::ClearActiveID();
        fieldText.clear();
        code.text("");
        if (target == Target::textField) {
            focusField = true;
        } else {
            window.moveTo(ImVec2(200.0f, 200.0f));
            window.button(GLFW_PRESS);
            frame();
            window.button(GLFW_RELEASE);
        }
        for (int step = 0; step < 3; ++step) {
            frame();
        }
    }

    std::string text(Target target) const { return target == Target::textField ? fieldText : code.text(); }

    std::string fieldText;
    bool focusField = false;
    codeeditor::CodeEditor code;
};

TEST_F(WindowTypingGlTest, TextTypedAtOnceLandsInAFewFramesInTheOrderGiven) {
    const std::string forty = "abcdefghijklmnopqrstuvwxyz0123456789abcd";
    struct Row {
        const char* name;
        Target target;
        std::function<void(InstalledCallbacks&)> give;
        std::string expected;
        // The frames the whole of it takes at most.
        int frames;
    };
    auto typeForty = [&forty](InstalledCallbacks& window) { window.type(forty); };
    // A text field takes a frame's characters before its Backspace.
    auto typeWithBackspace = [](InstalledCallbacks& window) {
        window.type("ab");
        window.key(GLFW_KEY_BACKSPACE, GLFW_PRESS);
        window.key(GLFW_KEY_BACKSPACE, GLFW_RELEASE);
        window.type("c");
    };
    const Row rows[] = {
        {"forty characters into the text field", Target::textField, typeForty, forty, 3},
        {"a name with capitals and spaces into the text field", Target::textField,
         [](InstalledCallbacks& window) { window.type("Ember Ring 2"); }, "Ember Ring 2", 3},
        {"ab, backspace, c into the text field", Target::textField, typeWithBackspace, "ac", 6},
        {"forty characters into the code editor", Target::codeEditor, typeForty, forty, 3},
        {"ab, backspace, c into the code editor", Target::codeEditor, typeWithBackspace, "ac", 6},
    };
    window.enter();
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        focus(row.target);
        row.give(window);
        int frames = 0;
        while (frames < 100 && text(row.target) != row.expected) {
            frame();
            ++frames;
        }
        EXPECT_EQ(text(row.target), row.expected);
        EXPECT_LE(frames, row.frames);
        // What is still to come changes nothing.
        for (int step = 0; step < 6; ++step) {
            frame();
        }
        EXPECT_EQ(text(row.target), row.expected);
    }
}

// Selections made with Shift while every frame takes seconds, as on a machine busy with other
// work: all of it given between two frames.
TEST_F(WindowTypingGlTest, SelectionsMadeWithShiftHoldAtFramesOfSeconds) {
    const int ctrl = GLFW_KEY_LEFT_CONTROL;
    const int shift = GLFW_KEY_LEFT_SHIFT;
    struct Row {
        const char* name;
        Target target;
        std::function<void()> give;
        std::string expected;
    };
    const Row rows[] = {
        {"Ctrl+A, abcdef, Shift+Home, Flame, Enter into the text field", Target::textField,
         [this, ctrl, shift] {
             chord({ctrl, GLFW_KEY_A});
             window.type("abcdef");
             chord({shift, GLFW_KEY_HOME});
             window.type("Flame");
             chord({GLFW_KEY_ENTER});
         },
         "Flame"},
        {"abcdef, Shift+Left twice, x into the text field", Target::textField,
         [this, shift] {
             window.type("abcdef");
             chord({shift, GLFW_KEY_LEFT});
             chord({shift, GLFW_KEY_LEFT});
             window.type("x");
         },
         "abcdx"},
        {"ab cd, Ctrl+Shift+Left, x into the text field", Target::textField,
         [this, ctrl, shift] {
             window.type("ab cd");
             chord({ctrl, shift, GLFW_KEY_LEFT});
             window.type("x");
         },
         "ab x"},
        {"abcdef, Shift+Home, Flame into the code editor", Target::codeEditor,
         [this, shift] {
             window.type("abcdef");
             chord({shift, GLFW_KEY_HOME});
             window.type("Flame");
         },
         "Flame"},
        {"abcdef, Shift+Left twice, x into the code editor", Target::codeEditor,
         [this, shift] {
             window.type("abcdef");
             chord({shift, GLFW_KEY_LEFT});
             chord({shift, GLFW_KEY_LEFT});
             window.type("x");
         },
         "abcdx"},
    };
    window.enter();
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        frameSeconds = 0.0;
        focus(row.target);
        frameSeconds = 3.0;
        row.give();
        for (int frames = 0; frames < 40 && text(row.target) != row.expected; ++frames) {
            frame();
        }
        for (int step = 0; step < 6; ++step) {
            frame();
        }
        EXPECT_EQ(text(row.target), row.expected);
    }
}

// Three number fields, as the property pages draw them, in a window of the slow test above, and
// what was typed into them. The E key is a shortcut of the window.
class NumberFieldsGlTest : public SlowWindowGlTest {
protected:
    static constexpr int fieldCount = 3;

    // One frame of the window with the fixture's contents.
    virtual void frame() = 0;

    // A press and a release in frames of their own, as a quick click comes at any frame rate.
    void click(ImVec2 at, int count = 1) {
        window.moveTo(at);
        frame();
        for (int press = 0; press < count; ++press) {
            window.button(GLFW_PRESS);
            frame();
            window.button(GLFW_RELEASE);
            frame();
        }
    }

    void frames(int count) {
        for (int step = 0; step < count; ++step) {
            frame();
        }
    }

    // The field of that index, 120 pixels wide.
    void field(int index) {
        const auto at = static_cast<std::size_t>(index);
        ImGui::PushID(index);
        ImGui::SetNextItemWidth(120.0f);
        if (ImGui::DragDouble("##value", values[at], 0.01, -1000.0, 1000.0, "%.2f")) {
            ++changes[at];
        }
        fieldCentres[at] = itemCentre();
        ImGui::PopID();
    }

    // Tab (Shift+Tab when `back`) and the pieces typed after it, all in one poll, or Tab and each
    // piece in a frame of its own.
    void tabAndType(bool back, bool keyByKey, const std::vector<std::string>& pieces) {
        chord(back ? std::vector<int>{GLFW_KEY_LEFT_SHIFT, GLFW_KEY_TAB} : std::vector<int>{GLFW_KEY_TAB});
        for (const std::string& piece : pieces) {
            if (keyByKey) {
                frame();
            }
            window.type(piece);
        }
        if (keyByKey) {
            frame();
        }
    }

    void countShortcuts() {
        if (shortcut(KeyChord{GLFW_KEY_E})) {
            ++shortcuts;
        }
    }

    static ImVec2 itemCentre() {
        const ImVec2 min = ImGui::GetItemRectMin();
        const ImVec2 max = ImGui::GetItemRectMax();
        return ImVec2(0.5f * (min.x + max.x), 0.5f * (min.y + max.y));
    }

    // What the row gave has had its frames: each field holds what was typed into it, in one
    // change, the others are untouched, and no key acted as the shortcut.
    void expectValues(const std::array<double, fieldCount>& expected) {
        frames(12);
        EXPECT_EQ(values, expected);
        for (std::size_t at = 0; at < fieldCount; ++at) {
            EXPECT_EQ(changes[at], expected[at] != 0.0 ? 1 : 0) << "field " << at;
        }
        EXPECT_EQ(shortcuts, 0);
    }

    std::array<double, fieldCount> values{};
    std::array<int, fieldCount> changes{};
    std::array<ImVec2, fieldCount> fieldCentres{};
    int shortcuts = 0;
};

// Number fields in the rows of a table, as the property pages draw them, each after a checkbox,
// between two buttons, in a real window drawn by the interface context's real frame: a field,
// a checkbox or a button is clicked once, or a field opened for typing, and what follows is
// given as a person gives it. The E key is a shortcut of the window.
class WindowTabbingGlTest : public NumberFieldsGlTest {
protected:
    // How the keys after the click are given: all between two frames, or each key in a frame
    // of its own.
    enum class Pace { onePoll, keyByKey };

    void frame() override {
        SlowWindowGlTest::frame("fields", [this] {
            ImGui::Button("button", ImVec2(100.0f, 0.0f));
            buttonCentre = itemCentre();
            if (ImGui::BeginTable("rows", 3)) {
                for (int row = 0; row < fieldCount; ++row) {
                    ImGui::TableNextRow();
                    ImGui::TableNextColumn();
                    ImGui::TextUnformatted("name");
                    ImGui::TableNextColumn();
                    ImGui::PushID(row);
                    ImGui::Checkbox("##on", &checks[row]);
                    checkCentres[row] = itemCentre();
                    ImGui::PopID();
                    ImGui::TableNextColumn();
                    field(row);
                }
                ImGui::EndTable();
            }
            ImGui::Button("last", ImVec2(100.0f, 0.0f));
            lastButtonCentre = itemCentre();
            countShortcuts();
        });
    }

    // Keys given at the row's pace.
    void keys(std::initializer_list<int> chordKeys) {
        chord(chordKeys);
        paced();
    }
    void type(const std::string& text) {
        for (char character : text) {
            window.type(std::string(1, character));
            paced();
        }
    }
    void paced() {
        if (pace == Pace::keyByKey) {
            frame();
        }
    }

    // Tab (Shift+Tab when `back`), the number, and the key that ends its edit.
    std::function<void()> tabAndType(bool back, const std::string& number, int endKey) {
        return [this, back, number, endKey] {
            if (back) {
                keys({GLFW_KEY_LEFT_SHIFT, GLFW_KEY_TAB});
            } else {
                keys({GLFW_KEY_TAB});
            }
            type(number);
            keys({endKey});
        };
    }

    // Nothing is left of the last row: no field or item has the keyboard, every value is 0.
    void clearRow() {
        frameSeconds = 0.0;
        pace = Pace::onePoll;
        ImGui::ClearActiveID();
        values = {};
        checks = {};
        // Away from the items first.
        click(ImVec2(380.0f, 280.0f));
        frame();
        changes = {};
        shortcuts = 0;
    }

    std::array<bool, fieldCount> checks{};
    std::array<ImVec2, fieldCount> checkCentres{};
    ImVec2 buttonCentre;
    ImVec2 lastButtonCentre;
    Pace pace = Pace::onePoll;
};

// Tab after a single click on a field goes to the field after it (Shift+Tab to the one before),
// as from a field being edited, and the field Tab opens gets every character typed after it.
TEST_F(WindowTabbingGlTest, TabAfterAClickOnAFieldOpensTheNextFieldForWhatIsTypedAfterIt) {
    struct Row {
        const char* name;
        // The field clicked, or -1 for the button.
        int clicked;
        // A double click opens the field for typing.
        int clicks;
        Pace pace;
        double frameSeconds;
        std::function<void()> give;
        std::array<double, fieldCount> expected;
    };
    const Row rows[] = {
        {"click, Tab, 1.25, Tab in one poll", 0, 1, Pace::onePoll, 0.0, tabAndType(false, "1.25", GLFW_KEY_TAB),
         {0.0, 1.25, 0.0}},
        {"click, Tab, 2.75, Tab key by key", 0, 1, Pace::keyByKey, 0.0, tabAndType(false, "2.75", GLFW_KEY_TAB),
         {0.0, 2.75, 0.0}},
        {"click, Tab, 480, Tab at frames of 3 s", 1, 1, Pace::onePoll, 3.0, tabAndType(false, "480", GLFW_KEY_TAB),
         {0.0, 0.0, 480.0}},
        {"click, Tab, 0.5, Tab key by key at frames of 0.2 s", 1, 1, Pace::keyByKey, 0.2,
         tabAndType(false, "0.5", GLFW_KEY_TAB), {0.0, 0.0, 0.5}},
        {"click the last field, Tab goes round to the first", 2, 1, Pace::onePoll, 0.0,
         tabAndType(false, "7", GLFW_KEY_TAB), {7.0, 0.0, 0.0}},
        {"click, Shift+Tab, 2.5, Enter", 1, 1, Pace::onePoll, 0.0, tabAndType(true, "2.5", GLFW_KEY_ENTER),
         {2.5, 0.0, 0.0}},
        {"click, Shift+Tab, 3.5, Enter key by key", 2, 1, Pace::keyByKey, 0.0, tabAndType(true, "3.5", GLFW_KEY_ENTER),
         {0.0, 3.5, 0.0}},
        // As before: from a field being edited, and from an item that is no field.
        {"double click, 3, Tab, 4, Tab in one poll", 0, 2, Pace::onePoll, 0.0,
         [this] {
             type("3");
             keys({GLFW_KEY_TAB});
             type("4");
             keys({GLFW_KEY_TAB});
         },
         {3.0, 4.0, 0.0}},
        {"click the button, Tab opens the first field", -1, 1, Pace::onePoll, 0.0,
         tabAndType(false, "5", GLFW_KEY_TAB), {5.0, 0.0, 0.0}},
    };
    window.enter();
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        clearRow();
        click(row.clicked < 0 ? buttonCentre : fieldCentres[static_cast<std::size_t>(row.clicked)], row.clicks);
        frame();
        frameSeconds = row.frameSeconds;
        pace = row.pace;
        row.give();
        expectValues(row.expected);
    }
}

// Tab after a click on an item that is no field (a checkbox, a button) opens the field drawn
// after it, Shift+Tab the one before it, going round at the ends, as after a click on a field;
// everything typed after Tab reaches that field, at any pace, and none of it acts as a shortcut.
TEST_F(WindowTabbingGlTest, TabAfterAClickOnAnItemThatIsNoFieldOpensTheFieldDrawnAfterIt) {
    enum class Item { check, topButton, lastButton };
    struct Row {
        const char* name;
        Item item;
        int check;
        // The click's release comes in the poll of the keys, in the frame that takes the Tab.
        bool releaseWithKeys;
        Pace pace;
        double frameSeconds;
        std::function<void()> give;
        std::array<double, fieldCount> expected;
    };
    const int tab = GLFW_KEY_TAB;
    const int enter = GLFW_KEY_ENTER;
    const Row rows[] = {
        {"checkbox, Tab, 1e3, Tab in one poll with the release", Item::check, 1, true, Pace::onePoll, 0.0,
         tabAndType(false, "1e3", tab), {0.0, 1000.0, 0.0}},
        {"checkbox, Tab, 1e1, Tab in one poll", Item::check, 0, false, Pace::onePoll, 0.0,
         tabAndType(false, "1e1", tab), {10.0, 0.0, 0.0}},
        {"checkbox, Tab, 0.5, Enter at frames of 3 s", Item::check, 2, false, Pace::onePoll, 3.0,
         tabAndType(false, "0.5", enter), {0.0, 0.0, 0.5}},
        {"checkbox, Tab, 1e2, Tab at frames of 3 s with the release", Item::check, 0, true, Pace::onePoll, 3.0,
         tabAndType(false, "1e2", tab), {100.0, 0.0, 0.0}},
        {"checkbox, Tab, 2.5, Tab key by key at frames of 0.2 s", Item::check, 1, false, Pace::keyByKey, 0.2,
         tabAndType(false, "2.5", tab), {0.0, 2.5, 0.0}},
        {"checkbox, Shift+Tab, 4.5, Enter in one poll", Item::check, 2, false, Pace::onePoll, 0.0,
         tabAndType(true, "4.5", enter), {0.0, 4.5, 0.0}},
        {"checkbox, Shift+Tab, 6e1, Enter key by key at frames of 3 s", Item::check, 1, true, Pace::keyByKey, 3.0,
         tabAndType(true, "6e1", enter), {60.0, 0.0, 0.0}},
        {"first checkbox, Shift+Tab goes round to the last field", Item::check, 0, false, Pace::onePoll, 0.0,
         tabAndType(true, "8", enter), {0.0, 0.0, 8.0}},
        {"first button, Tab, 5, Tab with the release", Item::topButton, 0, true, Pace::onePoll, 0.0,
         tabAndType(false, "5", tab), {5.0, 0.0, 0.0}},
        {"first button, Shift+Tab goes round to the last field", Item::topButton, 0, false, Pace::onePoll, 0.0,
         tabAndType(true, "9", enter), {0.0, 0.0, 9.0}},
        {"last button, Tab goes round to the first field", Item::lastButton, 0, true, Pace::onePoll, 0.0,
         tabAndType(false, "3e2", enter), {300.0, 0.0, 0.0}},
        {"last button, Tab at frames of 3 s", Item::lastButton, 0, false, Pace::keyByKey, 3.0,
         tabAndType(false, "1", enter), {1.0, 0.0, 0.0}},
        {"last button, Shift+Tab, 7, Enter", Item::lastButton, 0, false, Pace::onePoll, 0.0,
         tabAndType(true, "7", enter), {0.0, 0.0, 7.0}},
    };
    window.enter();
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        clearRow();
        const ImVec2 at = row.item == Item::check       ? checkCentres[static_cast<std::size_t>(row.check)]
                          : row.item == Item::topButton ? buttonCentre
                                                        : lastButtonCentre;
        window.moveTo(at);
        frame();
        window.button(GLFW_PRESS);
        frame();
        frameSeconds = row.frameSeconds;
        window.button(GLFW_RELEASE);
        if (!row.releaseWithKeys) {
            frame();
            frame();
        }
        pace = row.pace;
        row.give();
        expectValues(row.expected);
        // The click toggled the checkbox clicked, and nothing else did.
        for (int check = 0; check < fieldCount; ++check) {
            EXPECT_EQ(checks[static_cast<std::size_t>(check)], row.item == Item::check && check == row.check)
                << "checkbox " << check;
        }
    }
}

// A page as the property pages draw one: a label, a number field, a combo with a popup of
// entries, two more number fields, in a real window drawn by the interface context's real frame.
// Or, with `oneField`, a page whose only field is the first one.
class WindowClickThenKeysGlTest : public NumberFieldsGlTest {
protected:
    static constexpr int entryCount = 2;

    void frame() override {
        SlowWindowGlTest::frame("page", [this] {
            popupOpen = false;
            ImGui::TextUnformatted("A label drawn as plain text");
            labelCentre = itemCentre();
            field(0);
            if (!oneField) {
                ImGui::SetNextItemWidth(120.0f);
                const char* entries[entryCount] = {"none", "first"};
                if (ImGui::BeginCombo("##trigger", entries[chosen])) {
                    popupOpen = true;
                    for (int entry = 0; entry < entryCount; ++entry) {
                        if (ImGui::Selectable(entries[entry], chosen == entry)) {
                            chosen = entry;
                        }
                        entryCentres[static_cast<std::size_t>(entry)] = itemCentre();
                    }
                    // As a popup that closes by itself while the frame is drawn.
                    if (closePopup) {
                        ImGui::CloseCurrentPopup();
                        closePopup = false;
                    }
                    ImGui::EndCombo();
                }
                comboCentre = itemCentre();
                field(1);
                field(2);
            }
            countShortcuts();
        });
    }

    // Nothing is left of the last row: no item has the keyboard, every value is 0.
    void clearRow() {
        frameSeconds = 0.0;
        ImGui::ClearActiveID();
        values = {};
        chosen = 0;
        click(emptySpace);
        ImGui::SetWindowFocus(nullptr);
        GImGui->NavId = 0;
        frames(2);
        changes = {};
        shortcuts = 0;
    }

    std::array<ImVec2, entryCount> entryCentres{};
    ImVec2 comboCentre;
    ImVec2 labelCentre;
    const ImVec2 emptySpace{300.0f, 270.0f};
    int chosen = 0;
    bool popupOpen = false;
    bool closePopup = false;
    bool oneField = false;
};

// A click and the keys after it do what they do at a normal pace, each in a frame of its own,
// also when the click's release and the keys all come between two frames: the click has ended
// (its popup closed, the window's move over) before the first key is seen.
TEST_F(WindowClickThenKeysGlTest, KeysGivenWithAClicksReleaseActAfterTheClick) {
    const int tab = GLFW_KEY_TAB;
    const int enter = GLFW_KEY_ENTER;
    enum class Target { entry, emptySpace, label };
    struct Row {
        const char* name;
        Target target;
        // Whether the release comes with the keys, after the press's own frame, or in a frame
        // of its own before them.
        bool releaseWithKeys;
        double frameSeconds;
        std::vector<int> keysBefore;
        std::string number;
        int endKey;
        std::array<double, fieldCount> expected;
        int chosen;
    };
    const Row rows[] = {
        {"a popup entry, Tab, 3e0, Tab in one poll", Target::entry, true, 0.0, {tab}, "3e0", tab, {0.0, 3.0, 0.0}, 1},
        {"a popup entry, Tab, 3e0, Tab at frames of 3 s", Target::entry, true, 3.0, {tab}, "3e0", tab,
         {0.0, 3.0, 0.0}, 1},
        {"a popup entry, Shift+Tab, 1e1, Enter in one poll", Target::entry, true, 0.0, {GLFW_KEY_LEFT_SHIFT, tab},
         "1e1", enter, {10.0, 0.0, 0.0}, 1},
        {"a popup entry, Tab, 3e0, Tab at a normal pace", Target::entry, false, 0.0, {tab}, "3e0", tab,
         {0.0, 3.0, 0.0}, 1},
        {"empty space after a field, Tab, 9, Enter in one poll", Target::emptySpace, true, 0.0, {tab}, "9", enter,
         {0.0, 9.0, 0.0}, 0},
        {"empty space after a field, Tab, 9e0, Enter at frames of 3 s", Target::emptySpace, true, 3.0, {tab}, "9e0",
         enter, {0.0, 9.0, 0.0}, 0},
        {"plain text after a field, Tab, 4, Enter in one poll", Target::label, true, 0.0, {tab}, "4", enter,
         {0.0, 4.0, 0.0}, 0},
        {"empty space after a field, Tab, 9, Enter at a normal pace", Target::emptySpace, false, 0.0, {tab}, "9",
         enter, {0.0, 9.0, 0.0}, 0},
    };
    window.enter();
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        clearRow();
        if (row.target == Target::entry) {
            click(comboCentre);
            frames(2);
            ASSERT_TRUE(popupOpen);
        } else {
            // The field before the one Tab goes to has the keyboard.
            click(fieldCentres[0]);
            frames(2);
        }
        const ImVec2 at = row.target == Target::entry        ? entryCentres[1]
                          : row.target == Target::emptySpace ? emptySpace
                                                             : labelCentre;
        window.moveTo(at);
        frame();
        window.button(GLFW_PRESS);
        frame();
        frameSeconds = row.frameSeconds;
        window.button(GLFW_RELEASE);
        if (!row.releaseWithKeys) {
            frame();
        }
        chord(row.keysBefore);
        if (!row.releaseWithKeys) {
            frame();
        }
        window.type(row.number);
        chord({row.endKey});
        expectValues(row.expected);
        EXPECT_FALSE(popupOpen);
        EXPECT_EQ(chosen, row.chosen);
    }
}

// A Tab in the frame in which its popup closes leaves nothing behind: the next Tab, or
// Shift+Tab, goes from the combo, as it would have without that Tab, not from an entry of the
// closed popup.
TEST_F(WindowClickThenKeysGlTest, TabAfterATabAcrossAClosedPopupGoesFromTheCombo) {
    struct Row {
        const char* name;
        bool back;
        std::string number;
        std::array<double, fieldCount> expected;
    };
    const Row rows[] = {
        {"Tab, 7, Enter opens the field after the combo", false, "7", {0.0, 7.0, 0.0}},
        {"Shift+Tab, 1.75, Enter opens the field before the combo", true, "1.75", {1.75, 0.0, 0.0}},
    };
    window.enter();
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        clearRow();
        click(comboCentre);
        frames(2);
        ASSERT_TRUE(popupOpen);
        ASSERT_EQ(GImGui->NavWindow, GImGui->OpenPopupStack.back().Window);
        ASSERT_NE(GImGui->NavId, 0u);
        // The popup closes in the frame of this Tab.
        closePopup = true;
        chord({GLFW_KEY_TAB});
        frames(3);
        ASSERT_FALSE(popupOpen);
        changes = {};
        if (row.back) {
            chord({GLFW_KEY_LEFT_SHIFT, GLFW_KEY_TAB});
        } else {
            chord({GLFW_KEY_TAB});
        }
        window.type(row.number);
        chord({GLFW_KEY_ENTER});
        expectValues(row.expected);
    }
}

// Shift+Tab from a window's only field opens that field, as Tab does, after a click on it, at
// any pace, also once it has been edited.
TEST_F(WindowClickThenKeysGlTest, ShiftTabFromTheOnlyFieldOpensIt) {
    struct Row {
        const char* name;
        bool editedBefore;
        bool back;
        bool keyByKey;
    };
    const Row rows[] = {
        {"click, Shift+Tab, 25, Enter", false, true, false},
        {"an edit, click, Shift+Tab, 25, Enter", true, true, false},
        {"an edit, click, Shift+Tab, 25, Enter key by key", true, true, true},
        {"an edit, click, Tab, 25, Enter", true, false, false},
    };
    oneField = true;
    window.enter();
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        clearRow();
        if (row.editedBefore) {
            // A double click opens the field for typing.
            window.moveTo(fieldCentres[0]);
            frame();
            for (int press = 0; press < 2; ++press) {
                window.button(GLFW_PRESS);
                frame();
                window.button(GLFW_RELEASE);
                frame();
            }
            window.type("3");
            chord({GLFW_KEY_ENTER});
            frames(6);
            ASSERT_EQ(values[0], 3.0);
        }
        click(fieldCentres[0]);
        frames(2);
        changes = {};
        tabAndType(row.back, row.keyByKey, {"2", "5"});
        chord({GLFW_KEY_ENTER});
        frames(12);
        EXPECT_EQ(values[0], 25.0);
        EXPECT_EQ(changes[0], 1);
        EXPECT_EQ(shortcuts, 0);
    }
}

// Two windows side by side, as a property page and the keyframe editor beside it: the page with
// two fields, the editor with a field and a disabled button after it.
class DisabledItemClickGlTest : public NumberFieldsGlTest {
protected:
    void frame() override {
        context.beginFrame();
        ImGui::SetNextWindowPos(ImVec2(0.0f, 0.0f));
        ImGui::SetNextWindowSize(ImVec2(200.0f, 300.0f));
        ImGui::Begin("page", nullptr, ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoSavedSettings);
        field(0);
        field(1);
        countShortcuts();
        ImGui::End();
        ImGui::SetNextWindowPos(ImVec2(200.0f, 0.0f));
        ImGui::SetNextWindowSize(ImVec2(200.0f, 300.0f));
        ImGui::Begin("editor", nullptr, ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoSavedSettings);
        field(2);
        ImGui::BeginDisabled();
        ImGui::Button("<", ImVec2(40.0f, 0.0f));
        disabledCentre = itemCentre();
        ImGui::EndDisabled();
        ImGui::End();
        context.endFrame();
    }

    ImVec2 disabledCentre;
};

// The page's second field clicked last, then the editor's disabled button: the editor takes the
// keyboard, and Tab or Shift+Tab with a number after it goes to the editor's field, however
// the keys come.
TEST_F(DisabledItemClickGlTest, AClickOnADisabledButtonGivesItsWindowTheKeyboard) {
    struct Row {
        const char* name;
        bool back;
        bool keyByKey;
    };
    const Row rows[] = {
        {"Shift+Tab, 0.5, Enter in one poll", true, false},
        {"Shift+Tab, 0.5, Enter key by key", true, true},
        {"Tab, 0.5, Enter in one poll", false, false},
    };
    window.enter();
    frames(2);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        values = {};
        ImGui::ClearActiveID();
        click(fieldCentres[1]);
        frames(2);
        click(disabledCentre);
        frames(2);
        changes = {};
        tabAndType(row.back, row.keyByKey, {"0.5"});
        chord({GLFW_KEY_ENTER});
        expectValues({0.0, 0.0, 0.5});
    }
}

}
}
