/*
 * Drives a PalettePanel with simulated mouse input in a headless ImGui context and compares what
 * the panel reports with what its palette then holds. A test loads a generated palette with
 * reset() and draws frames through show(); clicks go through click(), which gets its target from
 * cell(). The panel reports a selection or a change through state that a later display clears, so
 * click() gathers it during the frames of a press and release. The panel outlives the rows of a
 * table, so each row sets the palette and the options it depends on again.
 */
#include "editor/ui/property/PalettePanel.h"

#include <gtest/gtest.h>
#include <imgui_internal.h>

#include <optional>
#include <string>
#include <vector>

#include "tests/support/HeadlessImGui.h"

namespace lumeditor::ui {
namespace {

// Colours differ only in their first component: colour 3 is (0.3, 0.5, 1.0, 0.25). Their alpha of
// 0.25 keeps them distinct from the opaque colour the tests append. A count of 0 gives a named
// palette without colours.
assets::Palette paletteOf(std::size_t count) {
    assets::Palette palette;
    palette.name("test");
    for (std::size_t i = 0; i < count; ++i) {
        palette += glm::dvec4(double(i) / 10.0, 0.5, 1.0, 0.25);
    }
    return palette;
}

class PalettePanelTest : public ::testing::Test {
protected:
    PalettePanelTest() { panel.size(ImVec2(300.0f, 200.0f)); }

    // What the owner saw after each display of one click.
    struct Seen {
        std::optional<std::size_t> selection;
        bool modified = false;
        bool added = false;
    };

    void show() {
        ImGui::SetNextWindowPos(ImVec2(0.0f, 0.0f));
        ImGui::SetNextWindowSize(ImVec2(400.0f, 300.0f));
        ImGui::Begin("Palette", nullptr, ImGuiWindowFlags_NoDecoration);
        panel.display();
        ImGui::End();
    }

    // The grid's first button and the step between buttons, from the child's layout.
    ImVec2 cell(std::size_t index) {
        // Draws once so that the child window exists and its layout belongs to the palette just
        // set; the positions below are read from that frame.
        imgui.frame([&] { show(); });
        ImGuiWindow* child = nullptr;
        for (ImGuiWindow* window : GImGui->Windows) {
            if (window->ParentWindow != nullptr && std::string(window->ParentWindow->Name) == "Palette") {
                child = window;
            }
        }
        const float size = panel.buttonSize();
        const ImVec2 start = child->DC.CursorStartPos;
        const std::size_t row = index / panel.colorsPerRow();
        const std::size_t column = index % panel.colorsPerRow();
        // Half a button is added on both axes to hit the centre. With 4 colours per row, index 5
        // gives row 1 and column 1, one full step right and one down.
        return ImVec2(start.x + float(column) * (size + ImGui::GetStyle().ItemInnerSpacing.x) + size / 2.0f,
                      start.y + float(row) * (size + ImGui::GetStyle().ItemSpacing.y) + size / 2.0f);
    }

    Seen click(std::size_t index, ImGuiMouseButton button) {
        const ImVec2 position = cell(index);
        Seen seen;
        const auto body = [&] {
            show();
            // Keeps the first selection seen and ORs the flags below, since the frame after the
            // one that handled the click would report nothing.
            seen.selection = seen.selection ? seen.selection : panel.selectionIndex();
            seen.modified = seen.modified || panel.modified();
            seen.added = seen.added || panel.colorAdded();
        };
        ImGuiIO& io = ImGui::GetIO();
        io.MousePos = position;
        // The pointer rests on the button for one frame before the press, and press and release
        // get separate frames, because ImGui detects a click from the change between frames.
        imgui.frame(body);
        io.MouseDown[button] = true;
        imgui.frame(body);
        io.MouseDown[button] = false;
        imgui.frame(body);
        return seen;
    }

    // Declared before the panel, so it is constructed first and destroyed last.
    lumeditor::test::HeadlessImGui imgui;
    PalettePanel panel{"palette_test"};
};

TEST_F(PalettePanelTest, ClicksPickRemoveAndAppendColours) {
    struct Row {
        std::string name;
        std::size_t colors;
        bool removeEnabled;
        std::size_t clicked;
        ImGuiMouseButton button;
        std::optional<std::size_t> selection;
        bool modified;
        bool added;
        std::size_t colorsAfter;
    };
    const std::vector<Row> rows = {
        {"left click picks", 5, true, 3, ImGuiMouseButton_Left, 3, false, false, 5},
        {"right click removes", 5, true, 3, ImGuiMouseButton_Right, std::nullopt, true, false, 4},
        {"right click with removal off", 5, false, 3, ImGuiMouseButton_Right, std::nullopt, false, false, 5},
        {"left click with removal off", 5, false, 1, ImGuiMouseButton_Left, 1, false, false, 5},
        // The add button sits where the next colour would.
        {"add button", 5, true, 5, ImGuiMouseButton_Left, std::nullopt, true, true, 6},
        {"the last colour removed", 1, true, 0, ImGuiMouseButton_Right, std::nullopt, true, false, 0},
        {"add to an empty palette", 0, true, 0, ImGuiMouseButton_Left, std::nullopt, true, true, 1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        panel.reset(paletteOf(row.colors));
        panel.enableRemove(row.removeEnabled);
        panel.newColor(glm::dvec4(0.1, 0.2, 0.3, 1.0));
        const Seen seen = click(row.clicked, row.button);
        EXPECT_EQ(seen.selection, row.selection);
        EXPECT_EQ(seen.modified, row.modified);
        EXPECT_EQ(seen.added, row.added);
        ASSERT_EQ(panel.palette().colors().size(), row.colorsAfter);
        if (row.added) {
            // The new colour has to be the one handed to newColor() and has to stand at the end of
            // the palette.
            EXPECT_EQ(panel.palette().colors().back(), glm::dvec4(0.1, 0.2, 0.3, 1.0));
        }
        EXPECT_EQ(panel.palette().name(), "test");
    }
    // The flags last one frame.
    imgui.frame([&] { show(); });
    EXPECT_FALSE(panel.modified());
    EXPECT_FALSE(panel.selectionIndex());
}

// The add button takes a cell like a colour does. With 8 per row, 7 colours and the button fill
// one row, while 8 colours push the button to a second. Without the button, 8 colours stay in one
// row and an empty palette has none.
TEST_F(PalettePanelTest, TheAddButtonEndsARowOrStartsTheNext) {
    panel.colorsPerRow(8);
    const auto rows = [&](std::size_t colors) {
        panel.reset(paletteOf(colors));
        imgui.frame([&] { show(); });
        for (ImGuiWindow* window : GImGui->Windows) {
            if (window->ParentWindow != nullptr && std::string(window->ParentWindow->Name) == "Palette") {
                const float height = window->DC.CursorMaxPos.y - window->DC.CursorStartPos.y;
                // The last row has no spacing below it, so the quotient falls a little short and
                // is rounded. For buttons of 20 and a spacing of 4, two rows are 44 high: 44 / 24
                // + 0.5 is 2.33, which truncates to 2.
                return int(height / (panel.buttonSize() + ImGui::GetStyle().ItemSpacing.y) + 0.5f);
            }
        }
        // No expected count is negative, so a grid window that was not found fails the comparison.
        return -1;
    };
    EXPECT_EQ(rows(7), 1);
    EXPECT_EQ(rows(8), 2);
    EXPECT_EQ(rows(0), 1);
    panel.enableAdd(false);
    EXPECT_EQ(rows(8), 1);
    EXPECT_EQ(rows(0), 0);

    panel.colorsPerRow(0);
    EXPECT_EQ(panel.colorsPerRow(), 1u) << "a row holds at least one colour";
}

// Comparing with a freshly built palette also shows that displaying it changes none of its colours
// or its name.
TEST_F(PalettePanelTest, AResetIsNotAChange) {
    panel.reset(paletteOf(3));
    imgui.frame([&] { show(); });
    EXPECT_FALSE(panel.modified());
    EXPECT_FALSE(panel.selectionIndex());
    EXPECT_EQ(panel.palette(), paletteOf(3));
}

}
}
