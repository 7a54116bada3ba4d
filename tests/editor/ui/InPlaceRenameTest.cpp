/*
 * Drives ImGui::TextInput and ImGui::TreeNodeInput through a widget harness and checks which edits
 * reach the caller's string. A test hands the harness a body that draws the widget; the body
 * writes the name, the confirmations and the widget's position back into captured locals. The
 * position has to come from a drawn frame before anything can be clicked. One table of cases
 * serves both the label and the tree node, and two further tests look at when an edit starts and
 * at the fixed-size buffer form.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "editor/ui/ImGuiWidgetUtil.h"
#include "tests/editor/ui/WidgetHarness.h"

namespace lumeditor::ui {
namespace {

// A label renamed in place: double-click, edit, then Enter or Escape. The name the caller holds
// changes only on a confirmed, sound edit.
class InPlaceRenameTest : public ::testing::Test {
protected:
    struct Outcome {
        std::string name;
        int confirmations = 0;
    };

    enum class Finish { enter, escape };

    // Double-clicks the label, optionally moves to the end of the text, types, then finishes.
    Outcome renameLabel(const std::string& initial, bool append, const std::string& typed, int backspaces,
                        Finish finish) {
        Outcome outcome{initial, 0};
        ImVec2 at;
        auto body = [&] {
            ImGui::PushID("label");
            // Summed over the frames the body is drawn in, so an Enter reported in two frames
            // would give 2 and fail a row that expects 1.
            outcome.confirmations += ImGui::TextInput(outcome.name) ? 1 : 0;
            at = test::WidgetHarness::itemCentre();
            ImGui::PopID();
        };
        // `at` stays (0, 0) until the body has been drawn, so frames must run before the click
        // position is worked out.
        ui.frames(30, body);
        // The label's left end: long names run past the window.
        ImVec2 start(ImGui::GetStyle().WindowPadding.x + 12.0f, at.y);
        ui.doubleClick(start, body);
        drive(append, typed, backspaces, finish, body);
        return outcome;
    }

    // Same steps as renameLabel. Here the confirmation comes back through a reference, because the
    // return value tells whether the node is open.
    Outcome renameNode(const std::string& initial, bool append, const std::string& typed, int backspaces,
                       Finish finish) {
        Outcome outcome{initial, 0};
        ImVec2 at;
        auto body = [&] {
            ImGui::PushID("node");
            bool confirmed = false;
            // An open node has pushed onto ImGui's tree stack, and TreePop has to balance that in
            // the same frame.
            if (ImGui::TreeNodeInput(ImGuiTreeNodeFlags_Leaf, nullptr, "(3)", outcome.name, confirmed)) {
                ImGui::TreePop();
            }
            at = ImGui::GetItemRectMin();
            outcome.confirmations += confirmed ? 1 : 0;
            ImGui::PopID();
        };
        ui.frames(30, body);
        // `at` is the item's top left corner here, not its centre, so the offset brings the click
        // inside the row.
        ui.doubleClick(ImVec2(at.x + 40.0f, at.y + 4.0f), body);
        drive(append, typed, backspaces, finish, body);
        return outcome;
    }

    // The edit starts with the whole name selected, so typing "Ember" over "Smoke" gives "Ember".
    // End drops the selection and puts the caret behind the last character, so typing then
    // appends.
    void drive(bool append, const std::string& typed, int backspaces, Finish finish, const test::WidgetHarness::Body& body) {
        if (append) {
            ui.key(GLFW_KEY_END, body);
        }
        // With the selection gone, each Backspace takes one character: five of them empty "Smoke".
        for (int i = 0; i < backspaces; ++i) {
            ui.key(GLFW_KEY_BACKSPACE, body);
        }
        if (!typed.empty()) {
            ui.type(typed, body);
        }
        ui.key(finish == Finish::enter ? GLFW_KEY_ENTER : GLFW_KEY_ESCAPE, body);
        // The body is drawn on after the last key, so a late or repeated confirmation is still
        // counted.
        ui.frames(2, body);
    }

    test::WidgetHarness ui;
};

struct RenameCase {
    const char* name;
    std::string initial;
    bool append;
    std::string typed;
    int backspaces;
    bool escape;
    std::string expected;
    int confirmations;
};

std::vector<RenameCase> renameCases() {
    const std::string longName(300, 'a');
    // "é" takes bytes 254 and 255: a cut at 255 bytes would split it.
    const std::string accentAcross255 = std::string(254, 'b') + "\xc3\xa9" + "tail";
    // The last four bytes are one character, U+1F525, which is above 0xFFFF. With it in the name,
    // even an appended plain x is refused and the name stays as it was.
    const std::string emoji = "Fire \xf0\x9f\x94\xa5";
    // The accent row starts at 254 + 2 + 4 = 260 bytes and must come back with 261, so neither a
    // cut at 255 nor a split character can pass.
    return {
        {"typing replaces the selected name, Enter commits", "Smoke", false, "Ember", 0, false, "Ember", 1},
        {"Escape keeps the old name", "Smoke", false, "Ember", 0, true, "Smoke", 0},
        {"Enter without typing keeps the name", "Smoke", false, "", 0, false, "Smoke", 1},
        {"an emptied name is never sent", "Smoke", true, "", 5, false, "Smoke", 0},
        {"names are never cut: 300 bytes and one more", longName, true, "z", 0, false, longName + "z", 1},
        {"an accent across byte 255 stays whole", accentAcross255, true, "!", 0, false, accentAcross255 + "!", 1},
        {"a character beyond 16 bits in the name refuses the edit", emoji, true, "x", 0, false, emoji, 0},
        {"a typed character beyond 16 bits is refused", "Fire", true, "\xf0\x9f\x94\xa5", 0, false, "Fire", 0},
        {"characters of the 16-bit range are kept", "Fire", true, " \xe2\x98\x85", 0, false, "Fire \xe2\x98\x85", 1},
    };
}

TEST_F(InPlaceRenameTest, LabelsRenameOnlyToWholeSoundNames) {
    for (const auto& row : renameCases()) {
        SCOPED_TRACE(row.name);
        Outcome outcome =
            renameLabel(row.initial, row.append, row.typed, row.backspaces, row.escape ? Finish::escape : Finish::enter);
        EXPECT_EQ(outcome.name, row.expected);
        EXPECT_EQ(outcome.confirmations, row.confirmations);
    }
}

TEST_F(InPlaceRenameTest, TreeNodesRenameOnlyToWholeSoundNames) {
    for (const auto& row : renameCases()) {
        SCOPED_TRACE(row.name);
        Outcome outcome =
            renameNode(row.initial, row.append, row.typed, row.backspaces, row.escape ? Finish::escape : Finish::enter);
        EXPECT_EQ(outcome.name, row.expected);
        EXPECT_EQ(outcome.confirmations, row.confirmations);
    }
}

TEST_F(InPlaceRenameTest, ADoubleClickStartsTheEditInThatFrameAndASingleClickDoesNot) {
    std::string name = "Sparks";
    bool editing = false;
    ImVec2 at;
    auto body = [&] {
        bool confirmed = false;
        ImGui::PushID("node");
        if (ImGui::TreeNodeInput(ImGuiTreeNodeFlags_Leaf, nullptr, nullptr, name, confirmed)) {
            ImGui::TreePop();
        }
        at = ImGui::GetItemRectMin();
        ImGui::PopID();
        // Both ids are 0 when nothing is active, so comparing them alone would report an edit that
        // isn't there.
        editing = GImGui->TempInputId != 0 && GImGui->ActiveId == GImGui->TempInputId;
    };
    ui.frame(body);
    ImVec2 target(at.x + 40.0f, at.y + 4.0f);
    ui.click(target, body);
    EXPECT_FALSE(editing);
    // Enough frames pass that the next click doesn't pair with the one before; otherwise it would
    // already count as the double click.
    ui.frames(30, body);
    ui.click(target, body);
    // The button goes down and is not let go, so the edit has to start on the second press itself.
    ui.press(body);
    EXPECT_TRUE(editing);
}

TEST_F(InPlaceRenameTest, TheBufferFormEditsTheCallersBufferWithinItsSize) {
    // "Smoke" and its terminator take six of the eight bytes. One two-byte character fills the
    // rest; a second would need ten, so one of the three typed is kept.
    char buffer[8] = "Smoke";
    int confirmations = 0;
    ImVec2 at;
    auto body = [&] {
        confirmations += ImGui::TextInput(buffer, sizeof(buffer)) ? 1 : 0;
        at = test::WidgetHarness::itemCentre();
    };
    ui.frame(body);
    ui.doubleClick(at, body);
    ui.key(GLFW_KEY_END, body);
    // Two-byte characters: only whole ones fit in the eight bytes.
    ui.type("\xc3\xa9\xc3\xa9\xc3\xa9", body);
    ui.key(GLFW_KEY_ENTER, body);
    EXPECT_EQ(confirmations, 1);
    EXPECT_STREQ(buffer, "Smoke\xc3\xa9");
}

}
}
