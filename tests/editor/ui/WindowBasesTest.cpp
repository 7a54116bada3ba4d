/*
 * Exercises the base classes of the editor's windows, dialogs, elements and side bars against a
 * headless ImGui, one frame at a time. Small subclasses override the content hook and record how
 * often it ran, with which rectangle or with which result. A test changes state through calls such
 * as open(), close() or size(), draws frames through gui.frame, then compares those records and
 * ImGui's own window and popup state with what it expects. An open or close asked of a dialog
 * between frames reaches ImGui when display() next runs, so the number and order of frames is part
 * of each scenario. Translations are static state and top-level modals share one waiting order, so
 * both have to be left clean for whatever runs next.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "editor/localization/LocalizedString.h"
#include "editor/ui/Dialog.h"
#include "editor/ui/Element.h"
#include "editor/ui/Panel.h"
#include "editor/ui/SideBar.h"
#include "editor/ui/Window.h"
#include "tests/support/GlfwKeyMap.h"
#include "tests/support/HeadlessImGui.h"

namespace lumeditor::ui {
namespace {

// The base calls displayContent from display(), so the counter tells a drawn body from a display()
// call that showed nothing.
class CountingWindow final : public Window {
public:
    using Window::Window;
    int contentCalls = 0;

protected:
    void displayContent() override { ++contentCalls; }
};

// Unlike a one-shot press, closeFromContent stays set until the test clears it, so each later
// drawing of the content would ask for the close again.
class CountingDialog final : public Dialog {
public:
    using Dialog::Dialog;
    int contentCalls = 0;
    bool closeFromContent = false;

protected:
    void displayContent() override {
        ++contentCalls;
        if (closeFromContent) {
            close();
        }
    }
};

// Presses a result from within the content, without needing the position of a button. The flag
// uses -1 for "no press" because 0 is a valid result code, and resultsSeen keeps every onResult
// call so that a doubled notification shows up as a second entry.
class ResultDialog final : public ActionDialog {
public:
    using ActionDialog::ActionDialog;
    int innerCalls = 0;
    int pressFromContent = -1;
    std::vector<int> resultsSeen;

protected:
    void displayInnerContent() override {
        ++innerCalls;
        if (pressFromContent >= 0) {
            closeWithResult(pressFromContent);
        }
    }
    void onResult(int code) override { resultsSeen.push_back(code); }
};

// Keeps the rectangle the base worked out for the element. Both corners start at the same point,
// so an element that never drew has width 0 and fails the width check.
class SizedElement final : public Element {
public:
    using Element::Element;
    ImVec2 drawnMin{-1.0f, -1.0f};
    ImVec2 drawnMax{-1.0f, -1.0f};

protected:
    void displayElement(unsigned int, ImVec2 min, ImVec2 max) override {
        drawnMin = min;
        drawnMax = max;
    }
};

class Bar final : public SideBar {
public:
    using SideBar::SideBar;
    int contentCalls = 0;

protected:
    void displayContent() override { ++contentCalls; }
};

// Translations live behind static calls and would leak from test to test, hence the reset both
// before and after. Only two keys are registered; label_cancel, label_apply and dialog titles such
// as "busy" have no entry, and a missing key is shown as its own text.
class WindowBasesTest : public ::testing::Test {
protected:
    void SetUp() override {
        localization::LocalizedString::reset();
        localization::LocalizedString::addLanguage("en", {{"title_scene", "Scene"}, {"label_ok", "OK"}});
        localization::LocalizedString::activeLanguage("en");
    }
    void TearDown() override { localization::LocalizedString::reset(); }

    // GoogleTest builds a new fixture object for each test, so each test starts with its own
    // instance; it exists before SetUp and outlives TearDown.
    lumeditor::test::HeadlessImGui gui;
};

// ImGui hashes only the part of a name from "###" on, so the visible title may change with the
// language or the icon while the window keeps its identity, position and docking.
TEST_F(WindowBasesTest, WindowNamesCarryTheTranslatedTitleAndTheStableId) {
    struct Case {
        const char* name;
        Window* window;
        std::string expectedName;
        std::string expectedId;
    };
    CountingWindow plain("scene_view", "title_scene", "", 0, false);
    CountingWindow withIcon("scene_view", "title_scene", "\xee\x80\x80", 0, false);
    CountingWindow withoutId("", "title_scene", "", 0, false);
    CountingWindow untranslated("other", "title_missing", "", 0, false);
    // A non-empty icon is joined to the title by one space, and an empty one leaves no space
    // behind. With an empty id the name carries no "###" suffix at all, yet id() still answers the
    // bare "###".
    const Case cases[] = {
        {"plain", &plain, "Scene###scene_view", "###scene_view"},
        {"icon prefix", &withIcon, "\xee\x80\x80 Scene###scene_view", "###scene_view"},
        {"empty id", &withoutId, "Scene", "###"},
        {"missing translation shows the key", &untranslated, "title_missing###other", "###other"},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(row.window->name(), row.expectedName);
        EXPECT_EQ(row.window->id(), row.expectedId);
    }
}

// Passing true as the last argument gives a window that starts closed: the first frame runs before
// open(), so not even an ImGui window of that name may exist afterwards.
TEST_F(WindowBasesTest, AClosedWindowDrawsNothingAndACollapsedOneNoBody) {
    CountingWindow window("scene_view", "title_scene", "", 0, true);
    gui.frame([&] { window.display(); });
    EXPECT_EQ(window.contentCalls, 0);
    EXPECT_EQ(lumeditor::test::HeadlessImGui::findWindow("Scene###scene_view"), nullptr);

    window.open();
    gui.frame([&] { window.display(); });
    EXPECT_EQ(window.contentCalls, 1);

    // Begin answers false for a collapsed window; End must still be called, or the frame
    // would end with an unbalanced window stack and ImGui would stop the program.
    gui.frame([&] {
        window.collapse();
        window.display();
    });
    // The count is taken after the collapsing frame, so the test does not depend on whether that
    // frame still drew the body; only the following frame must add nothing.
    int before = window.contentCalls;
    gui.frame([&] { window.display(); });
    EXPECT_EQ(window.contentCalls, before);
}

TEST_F(WindowBasesTest, TheCloseButtonOfAClosableWindowKeepsItClosedUntilOpened) {
    CountingWindow window("scene_view", "title_scene", "", 0, true);
    window.open();
    auto draw = [&] {
        ImGui::SetNextWindowPos(ImVec2(100.0f, 100.0f));
        ImGui::SetNextWindowSize(ImVec2(300.0f, 200.0f));
        window.display();
    };
    // The window must have been drawn once before its title bar can be looked up and measured.
    // Position and size are set in every frame so that the button stays where it was computed.
    gui.frame(draw);
    ImGuiWindow* imguiWindow = lumeditor::test::HeadlessImGui::findWindow(window.name().c_str());
    ASSERT_NE(imguiWindow, nullptr);
    ImRect titleBar = imguiWindow->TitleBarRect();
    float buttonSize = ImGui::GetFontSize();
    // The button is a square of the font size, set in from the right edge by the frame padding.
    // With ImGui's default 13 pixel font and 4 by 3 padding, the bar ends at x = 400 and is 19
    // high, so the click goes to 400 - 4 - 6.5 = 389.5 and 100 + 9.5 = 109.5.
    ImVec2 closeButton(titleBar.Max.x - ImGui::GetStyle().FramePadding.x - buttonSize * 0.5f,
                       titleBar.Min.y + titleBar.GetHeight() * 0.5f);
    gui.click(closeButton, draw);
    EXPECT_FALSE(window.isOpen());
    // The click may span several frames, so the baseline is read after it rather than assumed.
    int calls = window.contentCalls;
    gui.frame(draw);
    EXPECT_EQ(window.contentCalls, calls);
    window.open();
    gui.frame(draw);
    EXPECT_EQ(window.contentCalls, calls + 1);
}

// Follows one dialog through its states. open() only marks it as opening, and the next display()
// turns that into open; close() from outside makes isOpen() false at once, while the ImGui popup
// goes away in the next display().
TEST_F(WindowBasesTest, DialogsOpenAtTheirNextDisplayAndCloseFromInsideAtOnceOrFromOutsideLater) {
    CountingDialog dialog("title_scene", "", 0, true);
    dialog.open();
    EXPECT_TRUE(dialog.isOpening());
    gui.frame([&] { dialog.display(); });
    EXPECT_TRUE(dialog.isOpen());
    EXPECT_FALSE(dialog.isOpening());
    EXPECT_EQ(dialog.contentCalls, 1);

    // From outside: closes at the next display without drawing the content.
    dialog.close();
    EXPECT_FALSE(dialog.isOpen());
    gui.frame([&] { dialog.display(); });
    EXPECT_EQ(dialog.contentCalls, 1);
    EXPECT_FALSE(lumeditor::test::HeadlessImGui::modalOpen("Scene"));

    // A close asked for before the dialog was shown again is forgotten by open.
    dialog.close();
    dialog.open();
    gui.frame([&] { dialog.display(); });
    EXPECT_TRUE(dialog.isOpen());
    EXPECT_EQ(dialog.contentCalls, 2);

    // From inside: the popup closes in the same frame.
    dialog.closeFromContent = true;
    gui.frame([&] { dialog.display(); });
    EXPECT_FALSE(dialog.isOpen());
    EXPECT_FALSE(lumeditor::test::HeadlessImGui::modalOpen("Scene"));
    gui.frame([&] { dialog.display(); });
    // One drawing for the first opening, one for the second and one for the frame in which the
    // content closed the dialog; the frame after that adds none.
    EXPECT_EQ(dialog.contentCalls, 3);
}

// Opens the same dialog three times per row, since a position remembered from an earlier opening
// could shift a later one even when the first was centred.
TEST_F(WindowBasesTest, ModalDialogsOpenCentredEveryTime) {
    struct Row {
        const char* name;
        int flags;
    };
    const Row rows[] = {
        {"a dialog of its own size", 0},
        {"a dialog that fits its content", ImGuiWindowFlags_AlwaysAutoResize},
    };
    const ImVec2 centre = ImGui::GetMainViewport()->GetCenter();
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        CountingDialog dialog("title_scene", "", row.flags, true);
        auto draw = [&] { dialog.display(); };
        std::vector<ImVec2> places;
        for (int opening = 0; opening < 3; ++opening) {
            dialog.open();
            // An auto-fitting window measures its content in its first frame.
            for (int frame = 0; frame < 3; ++frame) {
                gui.frame(draw);
            }
            const ImGuiWindow* shown = lumeditor::test::HeadlessImGui::findWindow("Scene");
            ASSERT_NE(shown, nullptr);
            places.push_back(shown->Pos);
            // ImGui puts windows on whole pixels, so half of an odd size can leave the centre a
            // fraction of a pixel off; one pixel of tolerance covers that.
            EXPECT_NEAR(shown->Pos.x + 0.5f * shown->Size.x, centre.x, 1.0f);
            EXPECT_NEAR(shown->Pos.y + 0.5f * shown->Size.y, centre.y, 1.0f);
            dialog.close();
            // The close has to be carried out by a display() before the next open(). Without a
            // frame in between, open() would drop the request, the dialog would stay shown, and
            // the next round would not test a new opening.
            gui.frame(draw);
            gui.frame(draw);
        }
        // Compared exactly, without the tolerance above, so that even a one pixel drift from one
        // opening to the next fails.
        for (const ImVec2& place : places) {
            EXPECT_EQ(place.x, places.front().x);
            EXPECT_EQ(place.y, places.front().y);
        }
    }
}

TEST_F(WindowBasesTest, ActionDialogResultsIncludingZeroStayUntilReset) {
    ResultDialog dialog("title_scene", "", 0, true);
    dialog.addAction(1, "label_ok");
    dialog.addAction(0, "label_cancel");
    dialog.addAction(1, "label_apply");
    // Takes away every action with that code, not just the first: of the codes 1, 0 and 1 only the
    // 0 remains.
    dialog.removeAction(1);
    ASSERT_EQ(dialog.actions().size(), 1u);
    EXPECT_EQ(dialog.actions()[0].labelKey, "label_cancel");

    EXPECT_FALSE(dialog.hasResult());
    dialog.open();
    dialog.pressFromContent = 0;
    gui.frame([&] { dialog.display(); });
    // Zero has to count as a result, so callers need hasResult() to tell "answered with 0" from
    // "not answered yet".
    EXPECT_TRUE(dialog.hasResult());
    EXPECT_EQ(dialog.result(), 0);
    // Exactly one entry: the subclass is told once per press.
    EXPECT_EQ(dialog.resultsSeen, std::vector<int>{0});
    EXPECT_FALSE(dialog.isOpen());

    // Closed, the result waits for its owner; opening again does not reset it.
    dialog.pressFromContent = -1;
    dialog.open();
    gui.frame([&] { dialog.display(); });
    EXPECT_EQ(dialog.result(), 0);
    dialog.resetResult();
    EXPECT_FALSE(dialog.hasResult());
}

TEST_F(WindowBasesTest, PressingAnActionButtonStoresItsCodeAndClosesTheDialog) {
    ResultDialog dialog("title_scene", "", ImGuiWindowFlags_AlwaysAutoResize, true);
    dialog.addAction(7, "label_ok");
    dialog.open();
    auto draw = [&] {
        // A fixed position keeps the button in place between the measuring frames and the click.
        ImGui::SetNextWindowPos(ImVec2(200.0f, 200.0f));
        dialog.display();
    };
    // An auto-fitting popup learns its content size in the first frame and takes that size in the
    // second; measured after one frame, the button could be elsewhere.
    gui.frame(draw);
    gui.frame(draw);
    // The only button sits at the bottom left of the popup's content.
    ImGuiWindow* popup = lumeditor::test::HeadlessImGui::findWindow("Scene");
    ASSERT_NE(popup, nullptr);
    // The inner content draws nothing, so the button row is all there is. Five pixels in from the
    // left and up from the bottom of the content region lands inside the button whatever its label
    // width.
    ImVec2 button(popup->ContentRegionRect.Min.x + 5.0f, popup->ContentRegionRect.Max.y - 5.0f);
    gui.click(button, draw);
    EXPECT_EQ(dialog.result(), 7);
    EXPECT_EQ(dialog.resultsSeen, std::vector<int>{7});
    EXPECT_FALSE(dialog.isOpen());
}

TEST_F(WindowBasesTest, ATopLevelModalWaitsWhileAnotherIsShownAndWaitingOnesOpenInOrder) {
    CountingDialog busy("busy", "", 0, true);
    CountingDialog error("error", "", 0, true);
    CountingDialog prompt("prompt", "", 0, true);
    // The prompt is drawn before the error but opened after it. If the first dialog to be drawn
    // simply took the free place, the prompt would win and the order checks below would fail.
    auto draw = [&] {
        busy.display();
        prompt.display();
        error.display();
    };
    busy.open();
    gui.frame(draw);
    ASSERT_TRUE(busy.isOpen());

    // Opening another top-level popup in ImGui would close the busy one and lift its lock.
    error.open();
    prompt.open();
    gui.frame(draw);
    gui.frame(draw);
    EXPECT_TRUE(busy.isOpen());
    EXPECT_TRUE(lumeditor::test::HeadlessImGui::modalOpen("busy"));
    EXPECT_FALSE(error.isOpen());
    EXPECT_TRUE(error.isOpening());
    EXPECT_EQ(error.contentCalls, 0);

    // The error was asked for first: it comes next, although the prompt is drawn earlier.
    busy.close();
    // The first frame carries out the close. The second gives the next in line a display() call
    // after the place is free, wherever it comes in the drawing order.
    gui.frame(draw);
    gui.frame(draw);
    EXPECT_TRUE(error.isOpen());
    EXPECT_FALSE(prompt.isOpen());
    EXPECT_TRUE(prompt.isOpening());

    error.close();
    gui.frame(draw);
    gui.frame(draw);
    EXPECT_TRUE(prompt.isOpen());
    EXPECT_FALSE(lumeditor::test::HeadlessImGui::modalOpen("busy"));
    EXPECT_FALSE(lumeditor::test::HeadlessImGui::modalOpen("error"));

    // A dialog that stops waiting does not hold the queue.
    CountingDialog late("late", "", 0, true);
    late.open();
    late.close();
    prompt.close();
    // late was asked for while the prompt was still shown, so it had to wait, and it was withdrawn
    // before any frame drew it. Once the prompt has gone, it must be neither open nor still
    // waiting.
    gui.frame([&] {
        draw();
        late.display();
    });
    EXPECT_FALSE(late.isOpen());
    EXPECT_FALSE(late.isOpening());
}

// Sequences of opens and closes on two and three top-level modals, as the root produces them
// (a close request re-opening the shown save prompt, an error arriving behind it). Steps:
// oN opens dialog N, cN closes it from outside, xN presses its Cancel (a close from its own
// content at the next frame), hN makes its owner stop drawing it, dN makes the owner draw it
// again, F is one frame. The end state per dialog: S shown, W waiting, - closed.
TEST_F(WindowBasesTest, OpenCloseAndReopenSequencesNeverLockTheModalQueue) {
    // The press is used up by the first drawing of the content, so one x step cancels once and a
    // later reopening is not cancelled again.
    class QueuedDialog final : public Dialog {
    public:
        using Dialog::Dialog;
        bool cancelNext = false;

    protected:
        void displayContent() override {
            if (cancelNext) {
                cancelNext = false;
                close();
            }
        }
    };
    struct Case {
        const char* name;
        const char* steps;
        const char* expected;
    };
    // Traced for "o0 F o1 o2 h1 c0 F F F d1 c2 F F F": 0 is shown while 1 and 2 wait in that
    // order. Then 1 is no longer drawn and 0 closes, so 2 passes 1 and opens. When 1 is drawn
    // again and 2 closes, 1 takes its turn, which gives "-S-".
    const Case cases[] = {
        // Two dialogs.
        {"reopening the shown prompt while an error waits keeps it shown", "o0 F o1 F o0 F F", "SW"},
        {"cancel after the reopen lets the waiting error open", "o0 F o1 F o0 F x0 F F F", "-S"},
        {"the cancelled prompt can open again after the error", "o0 F o1 F o0 F x0 F F c1 F o0 F F", "S-"},
        {"reopening the shown dialog twice queues nothing", "o0 F o0 o0 F F c0 F F o1 F F", "-S"},
        {"opening a waiting dialog twice queues it once", "o0 F o1 o1 c0 F F c1 F F o0 F F", "S-"},
        {"close from outside then open before a frame keeps it shown", "o0 F c0 o0 F F o1 F F", "SW"},
        {"close from outside takes a waiting dialog off the queue", "o0 F o1 c1 c0 F F", "--"},
        {"close from outside frees the slot of an undrawn dialog", "o0 F o1 h0 c0 F F F", "-S"},
        {"the owner stops drawing the shown dialog", "o0 F h0 o1 F F F", "-S"},
        // Three dialogs.
        {"three: reopen the shown one with two waiting, then cancel", "o0 F o1 o2 o0 F o0 F x0 F F F", "-SW"},
        {"three: the waiting ones open in order after the cancel", "o0 F o1 o2 o0 F x0 F F c1 F F F", "--S"},
        {"three: a waiting one closed from outside is skipped", "o0 F o1 o2 c1 c0 F F F", "--S"},
        {"three: an undrawn waiting one is passed and opens when drawn again",
         "o0 F o1 o2 h1 c0 F F F", "-WS"},
        {"three: the passed one opens in its turn", "o0 F o1 o2 h1 c0 F F F d1 c2 F F F", "-S-"},
        {"three: every dialog can open again after all closed", "o0 o1 o2 F x0 F F x1 F F x2 F F o2 F F o0 F",
         "W-S"},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        QueuedDialog first("first", "", 0, true);
        QueuedDialog second("second", "", 0, true);
        QueuedDialog third("third", "", 0, true);
        QueuedDialog* dialogs[] = {&first, &second, &third};
        // Stands for the owners: a false entry means that display() is not called for that dialog,
        // though open() and close() still can be.
        bool drawn[] = {true, true, true};
        auto draw = [&] {
            for (int index = 0; index < 3; ++index) {
                if (drawn[index]) {
                    dialogs[index]->display();
                }
            }
        };
        std::string steps = row.steps;
        for (std::size_t at = 0; at < steps.size(); ++at) {
            char op = steps[at];
            if (op == ' ') {
                continue;
            }
            if (op == 'F') {
                gui.frame(draw);
                continue;
            }
            // Every step but F is a letter followed by a digit. For "c1" the index moves on from
            // 'c' to '1', which gives dialog 1, and the loop's own increment then leaves the pair.
            int index = steps[++at] - '0';
            QueuedDialog& dialog = *dialogs[index];
            switch (op) {
            case 'o': dialog.open(); break;
            case 'c': dialog.close(); break;
            case 'x': dialog.cancelNext = true; break;
            case 'h': drawn[index] = false; break;
            case 'd': drawn[index] = true; break;
            // FAIL returns from the test, so a mistyped letter in a row cannot pass as a step that
            // did nothing.
            default: FAIL() << "unknown step " << op;
            }
        }
        std::string state;
        // Only as many dialogs are read as the row expects letters: a two-letter row says nothing
        // about the third dialog, which is drawn but never opened there.
        for (std::size_t index = 0; index < std::strlen(row.expected); ++index) {
            const QueuedDialog& dialog = *dialogs[index];
            bool shown = lumeditor::test::HeadlessImGui::modalOpen(dialog.title().c_str());
            // A drawn dialog must agree with ImGui's popup stack. One that is not drawn gets no
            // display() call in which to notice that its popup has gone, so its own flag is not
            // compared.
            if (drawn[index]) {
                EXPECT_EQ(dialog.isOpen(), shown) << dialog.title();
            }
            // Waiting is tested first, so a shown dialog that wrongly still counted as opening
            // after a second open() would read W instead of S and fail the row.
            state += dialog.isOpening() ? 'W' : (shown ? 'S' : '-');
        }
        EXPECT_EQ(state, row.expected);
        // Nothing may stay behind for the next row: close everything and let ImGui settle.
        for (QueuedDialog* dialog : dialogs) {
            dialog->close();
        }
        // Dialogs hidden by an h step are drawn again, because a close from outside is carried out
        // in display().
        drawn[0] = drawn[1] = drawn[2] = true;
        gui.frame(draw);
        gui.frame(draw);
    }
}

// Escape closes an open menu or popup; a modal dialog under it stays (it cancels itself at
// the next Escape), and a modal alone is left to its own Cancel.
TEST_F(WindowBasesTest, EscapeClosesTheTopmostMenuOrPopup) {
    // ImGui looks Escape up through its key map, so setting KeysDown at the GLFW index has no
    // effect as Escape until the map is filled.
    lumeditor::test::mapGlfwKeys();
    ResultDialog dialog("title_scene", "", 0, true);
    dialog.addAction(1, "label_ok");
    dialog.addAction(0, "label_cancel");
    bool openMenu = false;
    auto draw = [&] {
        closePopupOnEscape();
        dialog.display();
        // Opened once and then cleared; calling OpenPopup in every frame would bring the menu back
        // right after Escape closed it. It is called at the same place as BeginPopup because popup
        // ids depend on the current id stack.
        if (openMenu) {
            ImGui::OpenPopup("menu");
            openMenu = false;
        }
        if (ImGui::BeginPopup("menu")) {
            ImGui::Text("item");
            ImGui::EndPopup();
        }
    };
    auto escape = [&] {
        // One frame with the key down and one with it up. Without the release, the next call would
        // look like a key still held rather than a new press.
        ImGui::GetIO().KeysDown[GLFW_KEY_ESCAPE] = true;
        gui.frame(draw);
        ImGui::GetIO().KeysDown[GLFW_KEY_ESCAPE] = false;
        gui.frame(draw);
    };
    openMenu = true;
    gui.frame(draw);
    gui.frame(draw);
    ASSERT_EQ(GImGui->OpenPopupStack.Size, 1);
    escape();
    EXPECT_EQ(GImGui->OpenPopupStack.Size, 0);

    // The dialog answers Escape as Cancel.
    dialog.open();
    gui.frame(draw);
    ASSERT_TRUE(dialog.isOpen());
    escape();
    EXPECT_FALSE(dialog.isOpen());
    // Code 0 belongs to the label_cancel action, so Escape leaves the same result as that button
    // would.
    EXPECT_EQ(dialog.result(), 0);
    EXPECT_EQ(GImGui->OpenPopupStack.Size, 0);
}

// The inner dialog is displayed from the outer one's content, so it opens on top of it instead of
// joining the waiting order of top-level modals. If it had to wait for the outer one to close, it
// could never appear, as it is drawn only while the outer one is open.
TEST_F(WindowBasesTest, APopupInsideAModalOpensWithoutWaiting) {
    CountingDialog inner("inner", "", 0, true);
    class Outer final : public Dialog {
    public:
        Outer(CountingDialog& inner) : Dialog("outer", "", 0, true), inner(inner) {}

    protected:
        void displayContent() override { inner.display(); }

    private:
        CountingDialog& inner;
    } outer(inner);
    outer.open();
    gui.frame([&] { outer.display(); });
    inner.open();
    gui.frame([&] { outer.display(); });
    EXPECT_TRUE(outer.isOpen());
    EXPECT_TRUE(inner.isOpen());
    EXPECT_EQ(inner.contentCalls, 1);
}

// Covers the three meanings of a size: zero falls back to the item width, negative counts back
// from the far edge of the available region, and positive is taken as pixels.
TEST_F(WindowBasesTest, ElementSizesFollowTheAvailableRegionAndTheItemWidth) {
    struct Case {
        const char* name;
        ImVec2 size;
        bool itemWidth;
        ImVec2 fromAvailable;
        float fixedHeight;
    };
    const Case cases[] = {
        {"zero: item width, no height", ImVec2(0.0f, 0.0f), true, ImVec2(0.0f, 0.0f), 0.0f},
        {"negative: leaves room at the far edges", ImVec2(-10.0f, -20.0f), false, ImVec2(-10.0f, -20.0f), 0.0f},
        {"positive: pixels", ImVec2(40.0f, 30.0f), false, ImVec2(0.0f, 0.0f), 30.0f},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        SizedElement element("element");
        element.size(row.size);
        ImVec2 available;
        float itemWidth = 0.0f;
        gui.frame([&] {
            ImGui::SetNextWindowPos(ImVec2(0.0f, 0.0f));
            ImGui::SetNextWindowSize(ImVec2(400.0f, 300.0f));
            ImGui::Begin("host");
            // Both values are read before the element is displayed, since submitting an item moves
            // the cursor and changes what remains available.
            available = ImGui::GetContentRegionAvail();
            itemWidth = ImGui::CalcItemWidth();
            element.display();
            ImGui::End();
        });
        float width = element.drawnMax.x - element.drawnMin.x;
        float height = element.drawnMax.y - element.drawnMin.y;
        if (row.itemWidth) {
            EXPECT_FLOAT_EQ(width, itemWidth);
            EXPECT_FLOAT_EQ(height, 0.0f);
        } else if (row.fromAvailable.x < 0.0f) {
            EXPECT_FLOAT_EQ(width, available.x + row.fromAvailable.x);
            EXPECT_FLOAT_EQ(height, available.y + row.fromAvailable.y);
        } else {
            EXPECT_FLOAT_EQ(width, row.size.x);
            EXPECT_FLOAT_EQ(height, row.fixedHeight);
        }
    }
}

// A side bar reserves a strip of the viewport, and later bars and windows get what is left. A
// thickness of 0 stands for one frame height, while 50 is taken as pixels.
TEST_F(WindowBasesTest, SideBarsTakeTheirThicknessOffTheWorkArea) {
    Bar top("top_bar", 0, ImGuiDir_Up);
    Bar left("left_bar", 0, ImGuiDir_Left);
    left.size(50.0f);
    top.size(0.0f);
    float frameHeight = 0.0f;
    gui.frame([&] {
        // Read inside the frame, because the frame height depends on the font size that ImGui sets
        // when a frame begins.
        frameHeight = ImGui::GetFrameHeight();
        EXPECT_FLOAT_EQ(top.size(), frameHeight);
        // The order matters: the top bar takes its strip first, so the left bar starts below it,
        // as the check of its y position expects.
        top.display();
        left.display();
    });
    // The work area of the next frame starts below and beside the bars.
    gui.frame([&] {
        top.display();
        left.display();
    });
    const ImGuiViewport* viewport = ImGui::GetMainViewport();
    EXPECT_FLOAT_EQ(viewport->WorkPos.y, frameHeight);
    EXPECT_FLOAT_EQ(viewport->WorkPos.x, 50.0f);
    ImGuiWindow* leftWindow = lumeditor::test::HeadlessImGui::findWindow("left_bar");
    ASSERT_NE(leftWindow, nullptr);
    EXPECT_FLOAT_EQ(leftWindow->Pos.y, frameHeight);
    EXPECT_FLOAT_EQ(leftWindow->Size.x, 50.0f);
    // No thicker than the strip it took, though thinner than the style's smallest window.
    ImGuiWindow* topWindow = lumeditor::test::HeadlessImGui::findWindow("top_bar");
    ASSERT_NE(topWindow, nullptr);
    // Guards the next check: ImGui enlarges a window to the style's minimum, by default 32 pixels
    // against a frame height of 19. If the bar were not thinner than the minimum, the equality
    // would hold without showing that the bar escapes that limit.
    ASSERT_LT(frameHeight, ImGui::GetStyle().WindowMinSize.y);
    EXPECT_FLOAT_EQ(topWindow->Size.y, frameHeight);
    EXPECT_EQ(top.contentCalls, 2);
}

}
}
