/*
 * Checks when a key chord counts as pressed and which caller gets it. Keys are written straight
 * into ImGui's input state, a headless frame is drawn, and the body of the frame asks for the
 * chord through the focused or the global route. Because a chord answers only to a new press, the
 * tests release the key and draw a frame before they press it again. Focus, an open modal, text
 * editing and an explicit claim each decide who is served.
 */
#include "editor/ui/Shortcut.h"

#include "editor/platform/Glfw.h"
#include <gtest/gtest.h>
#include <imgui.h>

#include <string>
#include <vector>

#include "tests/support/HeadlessImGui.h"

namespace lumeditor::ui {
namespace {

const KeyChord ctrlS{GLFW_KEY_S, modifierCtrl};

class ShortcutTest : public ::testing::Test {
protected:
    lumeditor::test::HeadlessImGui imgui;

    // The key arrays are indexed by GLFW codes. Modifiers left out are switched off, so releasing
    // a key also releases Ctrl and Shift. ImGui notices the change at the start of the next frame.
    void setKeys(int key, bool down, bool ctrl = false, bool shift = false) {
        ImGuiIO& io = ImGui::GetIO();
        io.KeysDown[key] = down;
        io.KeyCtrl = ctrl;
        io.KeyShift = shift;
    }
};

// With Ctrl alone the chord fires in the first of the 60 frames and not in the other 59. An extra
// Shift blocks it just as a missing Ctrl does.
TEST_F(ShortcutTest, FiresOnThePressOnlyWithExactlyItsModifiers) {
    struct Row {
        std::string name;
        bool ctrl;
        bool shift;
        bool fires;
    };
    const std::vector<Row> rows = {
        {"ctrl", true, false, true},
        {"no modifier", false, false, false},
        {"ctrl and shift", true, true, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        int fired = 0;
        setKeys(GLFW_KEY_S, true, row.ctrl, row.shift);
        // Held for a second: key repeat must not fire again.
        for (int frame = 0; frame < 60; ++frame) {
            imgui.frame([&] { fired += shortcut(ctrlS) ? 1 : 0; });
        }
        // The frame with the key up is needed: without it the next row would look like the same
        // key still being held.
        setKeys(GLFW_KEY_S, false);
        imgui.frame([] {});
        EXPECT_EQ(fired, row.fires ? 1 : 0);
    }
}

TEST_F(ShortcutTest, NothingFiresWhileATextFieldIsEdited) {
    std::string text;
    ImGui::GetIO().MousePos = ImVec2(60.0f, 40.0f);
    const auto body = [&](bool* fired) {
        ImGui::SetNextWindowPos(ImVec2(0.0f, 0.0f));
        ImGui::SetNextWindowSize(ImVec2(300.0f, 200.0f));
        ImGui::Begin("Text");
        ImGui::InputText("##field", text.data(), text.capacity() + 1);
        ImGui::End();
        if (fired != nullptr) {
            *fired = shortcut(ctrlS);
        }
    };
    text.reserve(32);
    // The point lies inside the field of the window placed at the origin. The check after it makes
    // sure that the field really took the keyboard.
    imgui.click(ImVec2(60.0f, 40.0f), [&] { body(nullptr); });
    ASSERT_TRUE(ImGui::GetIO().WantTextInput);
    bool fired = false;
    setKeys(GLFW_KEY_S, true, true);
    imgui.frame([&] { body(&fired); });
    EXPECT_FALSE(fired);
}

// The panel, the modal and the global caller ask for the same chord in one frame, and only the
// modal may get it.
TEST_F(ShortcutTest, AModalTakesTheKeysFromEverythingBehindIt) {
    bool global = false;
    bool behind = false;
    bool inModal = false;
    bool openModal = false;
    bool focusPanel = true;
    const auto body = [&] {
        if (focusPanel) {
            ImGui::SetNextWindowFocus();
        }
        ImGui::Begin("Panel");
        behind = shortcut(ctrlS, ShortcutRoute::focused);
        ImGui::End();
        if (openModal) {
            ImGui::OpenPopup("Prompt");
        }
        if (ImGui::BeginPopupModal("Prompt")) {
            inModal = shortcut(ctrlS, ShortcutRoute::focused);
            ImGui::EndPopup();
        }
        global = shortcut(ctrlS);
    };
    imgui.frame(body);
    // The panel is given the focus in the first frame only; doing it again would pull the focus
    // away from the modal.
    focusPanel = false;
    openModal = true;
    imgui.frame(body);
    // The popup is asked to open for one frame and is then kept open by ImGui. A further frame
    // lets it settle before the key goes down.
    openModal = false;
    imgui.frame(body);
    ASSERT_TRUE(lumeditor::test::HeadlessImGui::modalOpen("Prompt"));
    setKeys(GLFW_KEY_S, true, true);
    imgui.frame(body);
    EXPECT_TRUE(inModal);
    EXPECT_FALSE(behind);
    EXPECT_FALSE(global);
}

// The window asks first within the frame, and the global caller gets the chord only when the
// window has not taken it.
TEST_F(ShortcutTest, AFocusedWindowClaimsTheChordBeforeTheGlobalRoute) {
    struct Row {
        std::string name;
        bool focused;
        bool windowFires;
        bool globalFires;
    };
    const std::vector<Row> rows = {
        {"window focused", true, true, false},
        {"window not focused", false, false, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        bool windowFired = false;
        bool globalFired = false;
        const auto body = [&] {
            if (row.focused) {
                ImGui::SetNextWindowFocus();
            }
            ImGui::Begin("Panel");
            windowFired = shortcut(ctrlS, ShortcutRoute::focused);
            ImGui::End();
            ImGui::SetNextWindowFocus();
            if (!row.focused) {
                ImGui::Begin("Other");
                ImGui::End();
            }
            globalFired = shortcut(ctrlS);
        };
        // The first frame, without keys, settles the focus; the press arrives in the second.
        imgui.frame(body);
        setKeys(GLFW_KEY_S, true, true);
        imgui.frame(body);
        setKeys(GLFW_KEY_S, false);
        EXPECT_EQ(windowFired, row.windowFires);
        EXPECT_EQ(globalFired, row.globalFires);
        // Draws the released key, so the next row begins with a fresh press.
        imgui.frame(body);
    }
}

TEST_F(ShortcutTest, AClaimedChordIsHeldOnlyForItsFrame) {
    bool fired = false;
    setKeys(GLFW_KEY_S, true, true);
    imgui.frame([&] {
        // The claim itself is enough to keep the chord from a later caller, though the claiming
        // code does nothing with it.
        claimShortcut(ctrlS);
        fired = shortcut(ctrlS);
    });
    EXPECT_FALSE(fired);
    setKeys(GLFW_KEY_S, false);
    imgui.frame([] {});
    setKeys(GLFW_KEY_S, true, true);
    imgui.frame([&] { fired = shortcut(ctrlS); });
    EXPECT_TRUE(fired);
    // A chord with key -1 stands for no key and must not fire, nor be used as an index into the
    // key array.
    imgui.frame([&] { EXPECT_FALSE(shortcut(KeyChord{-1, modifierNone})); });
}

}
}
