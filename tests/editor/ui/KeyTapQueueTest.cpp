#include "editor/ui/KeyTapQueue.h"

#include "editor/platform/Glfw.h"
#include <gtest/gtest.h>
#include <imgui.h>

#include <utility>
#include <vector>

#include "editor/ui/Shortcut.h"
#include "tests/support/HeadlessImGui.h"

namespace lumeditor::ui {
namespace {

// The GLFW back end's key handling: the key's state, and the modifiers taken from the keys.
void backEnd(int key, int, int action, int) {
    ImGuiIO& io = ImGui::GetIO();
    if (action == GLFW_PRESS) {
        io.KeysDown[key] = true;
    }
    if (action == GLFW_RELEASE) {
        io.KeysDown[key] = false;
    }
    io.KeyCtrl = io.KeysDown[GLFW_KEY_LEFT_CONTROL] || io.KeysDown[GLFW_KEY_RIGHT_CONTROL];
    io.KeyShift = io.KeysDown[GLFW_KEY_LEFT_SHIFT] || io.KeysDown[GLFW_KEY_RIGHT_SHIFT];
}

class KeyTapQueueTest : public ::testing::Test {
protected:
    lumeditor::test::HeadlessImGui imgui;
    KeyTapQueue keys{backEnd};

    // Frames as the editor runs them: the frame, then the queue hears that it ended.
    int framesFiring(KeyChord chord, int count) {
        int fired = 0;
        for (int frame = 0; frame < count; ++frame) {
            imgui.frame([&] { fired += shortcut(chord) ? 1 : 0; });
            keys.frameEnded();
        }
        return fired;
    }
};

TEST_F(KeyTapQueueTest, ATapInsideOneFrameActsExactlyOnce) {
    struct Row {
        const char* name;
        KeyChord chord;
        int modifierKey;
    };
    const Row rows[] = {
        {"ctrl+z (undo)", {GLFW_KEY_Z, modifierCtrl}, GLFW_KEY_LEFT_CONTROL},
        {"space (play and pause)", {GLFW_KEY_SPACE, modifierNone}, -1},
        {"ctrl+s (save)", {GLFW_KEY_S, modifierCtrl}, GLFW_KEY_LEFT_CONTROL},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Press and release of the whole chord arrive between two frames, as a 12 ms tap does.
        if (row.modifierKey >= 0) {
            keys.key(row.modifierKey, 0, GLFW_PRESS, 0);
        }
        keys.key(row.chord.key, 0, GLFW_PRESS, row.chord.modifiers);
        keys.key(row.chord.key, 0, GLFW_RELEASE, row.chord.modifiers);
        if (row.modifierKey >= 0) {
            keys.key(row.modifierKey, 0, GLFW_RELEASE, 0);
        }
        EXPECT_EQ(framesFiring(row.chord, 4), 1);
        // Released after the frame that saw it: nothing is left held down.
        EXPECT_FALSE(ImGui::GetIO().KeysDown[row.chord.key]);
        EXPECT_FALSE(ImGui::GetIO().KeyCtrl);
    }
}

TEST_F(KeyTapQueueTest, AKeyHeldOverAFrameIsReleasedAtOnce) {
    const KeyChord space{GLFW_KEY_SPACE, modifierNone};
    keys.key(GLFW_KEY_SPACE, 0, GLFW_PRESS, 0);
    EXPECT_EQ(framesFiring(space, 2), 1);
    keys.key(GLFW_KEY_SPACE, 0, GLFW_RELEASE, 0);
    EXPECT_FALSE(ImGui::GetIO().KeysDown[GLFW_KEY_SPACE]);
}

TEST_F(KeyTapQueueTest, TwoTapsInOneFrameKeepTheKeyDownForThatFrame) {
    const KeyChord space{GLFW_KEY_SPACE, modifierNone};
    for (int tap = 0; tap < 2; ++tap) {
        keys.key(GLFW_KEY_SPACE, 0, GLFW_PRESS, 0);
        keys.key(GLFW_KEY_SPACE, 0, GLFW_RELEASE, 0);
    }
    EXPECT_EQ(framesFiring(space, 3), 1);
    EXPECT_FALSE(ImGui::GetIO().KeysDown[GLFW_KEY_SPACE]);
}

}
}
