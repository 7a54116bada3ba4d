/*
 * Drives a gradient editor with simulated mouse input in a headless ImGui context and checks the
 * curve that comes back. The fixture plays the owner: it keeps the curve, hands it to the editor
 * each frame, and takes the result back when the editor reports a change. The pointer helpers all
 * end in one function that sets the mouse state and draws a single frame, so a gesture is a
 * sequence of frames. The test of two gradients draws its own window instead, because it needs one
 * editor to serve two curves within a frame.
 */
#include "editor/ui/property/ColorGradientEditor.h"

#include <gtest/gtest.h>
#include <imgui_internal.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/HeadlessImGui.h"
#include "tests/support/PreviewCacheOnGl.h"

namespace lumeditor::ui {
namespace {

using Gradient = emberlume::Curve<glm::dvec4>;

// The two colours share no channel but alpha, so a linear mix shows in the numbers: halfway
// between them red and blue are both 0.5.
const glm::dvec4 red(1.0, 0.0, 0.0, 1.0);
const glm::dvec4 blue(0.0, 0.0, 1.0, 1.0);

// Builds a linear curve from position and colour pairs; positions run from 0 at the bar's left end
// to 1 at its right end.
Gradient gradientOf(const std::vector<std::pair<double, glm::dvec4>>& marks) {
    Gradient gradient(emberlume::CurveInterpolation::linear);
    for (const auto& [position, color] : marks) {
        gradient.addPoint(position, color);
    }
    return gradient;
}

// The editor as a property page uses it: reset from the owner's curve every frame, the
// result copied back when modified. The bar spans x 100..500 at y 100..120.
class ColorGradientEditorTest : public ::testing::Test {
protected:
    static constexpr float left = 100.0f;
    // At 400 pixels one pixel is 1 / 400 = 0.0025 of the gradient, the unit of the position
    // tolerances below.
    static constexpr float width = 400.0f;
    static constexpr float top = 100.0f;
    static constexpr float height = 20.0f;

    // Draws one frame of the owner's window. It is wide enough for the whole bar, and NoMove keeps
    // a drag that starts inside it from moving the window and the bar with it.
    void show() {
        ImGui::SetNextWindowPos(ImVec2(0.0f, 0.0f));
        ImGui::SetNextWindowSize(ImVec2(640.0f, 400.0f));
        ImGui::Begin("Gradient", nullptr, ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove);
        ImGui::SetCursorScreenPos(ImVec2(left, top));
        // This also runs in the middle of a drag or while the picker is open, so the editor's
        // dragged and edited marks have to outlast a reset.
        editor.reset(owned);
        // A width of 0 means the item width: the bar without area is asked for through the
        // negative form, the whole available width taken away.
        editor.size(ImVec2(zeroWidth ? -ImGui::GetContentRegionAvail().x : width, height));
        editor.display();
        // Without the copy back, the next frame's reset would overwrite the edit with the old
        // curve. The counter counts frames that report a change, not gestures.
        if (editor.modified()) {
            owned = editor.gradient();
            ++changes;
        }
        ImGui::End();
    }

    // With no button given, the button state is left as it was: a button pressed in one frame
    // stays held through later calls until one releases it. Drags depend on this.
    void frameAt(ImVec2 pointer, int button = -1, bool down = false) {
        ImGuiIO& io = ImGui::GetIO();
        io.MousePos = pointer;
        if (button >= 0) {
            io.MouseDown[button] = down;
        }
        imgui.frame([&] { show(); });
    }

    // Hover, press and release each get a frame of their own, since ImGui detects presses and
    // releases by comparing the button with the frame before.
    void click(ImVec2 pointer, int button) {
        frameAt(pointer);
        frameAt(pointer, button, true);
        frameAt(pointer, button, false);
    }

    // The second press follows two frames after the first and on the same pixel, so that ImGui
    // takes the pair as a double click.
    void doubleClick(ImVec2 pointer) {
        click(pointer, ImGuiMouseButton_Left);
        frameAt(pointer, ImGuiMouseButton_Left, true);
        frameAt(pointer, ImGuiMouseButton_Left, false);
    }

    // Moves in equal steps with the button held; the last step lands exactly on the target, and
    // the release happens there. From x 200 to 400 in 10 steps the pointer moves 20 pixels a
    // frame.
    void drag(ImVec2 from, ImVec2 to, int steps = 10) {
        frameAt(from);
        frameAt(from, ImGuiMouseButton_Left, true);
        for (int step = 1; step <= steps; ++step) {
            const float f = float(step) / float(steps);
            frameAt(ImVec2(from.x + (to.x - from.x) * f, from.y + (to.y - from.y) * f));
        }
        frameAt(to, ImGuiMouseButton_Left, false);
    }

    // The screen point of a gradient position at half the bar's height: 0.25 gives x 100 + 400 x
    // 0.25 = 200 and y 110.
    static ImVec2 at(double position) { return ImVec2(left + width * float(position), top + height / 2.0f); }

    std::vector<double> positions() const {
        std::vector<double> result;
        for (const auto& point : owned.points()) {
            result.push_back(point.position);
        }
        return result;
    }

    // Declared before the editor, which takes the cache in its constructor: members are built in
    // this order and destroyed in reverse.
    lumeditor::test::PreviewCacheOnGl previews;
    lumeditor::test::HeadlessImGui imgui;
    ColorGradientEditor editor{previews.cache, "gradient", ImGuiColorEditFlags_NoAlpha};
    Gradient owned;
    bool zeroWidth = false;
    int changes = 0;
};

TEST_F(ColorGradientEditorTest, ClicksAddAndRemoveMarksButNeverTheLast) {
    owned = gradientOf({{0.25, red}});
    click(at(0.25), ImGuiMouseButton_Right);
    // The only mark stays; since no mark took the click, the bar adds one under the pointer.
    ASSERT_EQ(owned.points().size(), 2u);
    // Of the three frames of the click, just one reports a change.
    EXPECT_EQ(changes, 1);

    owned = gradientOf({{0.0, red}, {1.0, blue}});
    doubleClick(at(0.5));
    ASSERT_EQ(owned.points().size(), 3u);
    EXPECT_NEAR(owned.points()[1].position, 0.5, 1.0 / width);
    // The new mark takes the gradient's colour where it was added.
    EXPECT_NEAR(owned.points()[1].value.r, 0.5, 0.01);
    EXPECT_NEAR(owned.points()[1].value.b, 0.5, 0.01);

    click(at(1.0), ImGuiMouseButton_Right);
    ASSERT_EQ(positions().size(), 2u);
    EXPECT_EQ(owned.points().front().value, red);
    EXPECT_NEAR(owned.points().back().position, 0.5, 1.0 / width) << "the mark at 1 was removed";
    EXPECT_NEAR(owned.points().back().value.r, 0.5, 0.01);
    EXPECT_NEAR(owned.points().back().value.b, 0.5, 0.01);
}

TEST_F(ColorGradientEditorTest, OneRightClickRemovesOneOfTheMarksUnderThePointer) {
    // Marks closer than a mark's width all lie under the pointer.
    const double apart = 1.0 / width;
    // The pixel-apart marks lie at x 299, 300 and 301 with the click at 300. The expected count is
    // one less than the row starts with, so a click that removed every mark it hit would fail.
    struct Row {
        const char* name;
        std::vector<std::pair<double, glm::dvec4>> marks;
        std::size_t left;
    };
    const Row rows[] = {
        {"two marks on one pixel", {{0.0, blue}, {0.5, red}, {0.5, blue}}, 2},
        {"three marks a pixel apart", {{0.0, blue}, {0.5 - apart, red}, {0.5, red}, {0.5 + apart, blue}}, 3},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        owned = gradientOf(row.marks);
        changes = 0;
        click(at(0.5), ImGuiMouseButton_Right);
        EXPECT_EQ(owned.points().size(), row.left);
        EXPECT_EQ(changes, 1);
    }
}

// Owners that draw one editor in several rows, each under an id of its own, as the material
// parameter panel did: a colour picked for one gradient never reaches another.
TEST_F(ColorGradientEditorTest, TwoGradientsDrawnWithOneEditorStayIndependent) {
    auto palette = std::make_shared<assets::Palette>();
    *palette += glm::dvec4(0.0, 1.0, 0.0, 1.0);
    editor.palette(palette);
    Gradient gradients[2] = {gradientOf({{0.0, red}, {1.0, blue}}), gradientOf({{0.0, red}, {1.0, blue}})};
    int changed[2] = {0, 0};
    // One editor draws both rows in the same frame, at y 100 and y 200. Each row resets it from
    // its own curve first and collects the result before the next row's reset replaces it.
    const auto rows = [&] {
        ImGui::SetNextWindowPos(ImVec2(0.0f, 0.0f));
        ImGui::SetNextWindowSize(ImVec2(640.0f, 400.0f));
        ImGui::Begin("Gradients", nullptr, ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove);
        for (int row = 0; row < 2; ++row) {
            ImGui::PushID(row);
            ImGui::SetCursorScreenPos(ImVec2(left, top + 100.0f * float(row)));
            editor.reset(gradients[row]);
            editor.size(ImVec2(width, height));
            editor.display();
            if (editor.modified()) {
                gradients[row] = editor.gradient();
                ++changed[row];
            }
            ImGui::PopID();
        }
        ImGui::End();
    };
    ImGuiIO& io = ImGui::GetIO();
    // The same three frames as the fixture's click, but drawing both rows; two calls on one spot
    // make a double click.
    const auto press = [&](ImVec2 pointer) {
        io.MousePos = pointer;
        imgui.frame(rows);
        io.MouseDown[ImGuiMouseButton_Left] = true;
        imgui.frame(rows);
        io.MouseDown[ImGuiMouseButton_Left] = false;
        imgui.frame(rows);
    };
    // The first gradient's mark at 1 is double-clicked: its picker opens.
    press(at(1.0));
    press(at(1.0));
    imgui.frame(rows);
    ImGuiWindow* grid = nullptr;
    // The palette grid is looked up by a part of its name, because ImGui builds a child window's
    // name from its parent's name and an id. Active leaves out windows not drawn in the latest
    // frame.
    for (ImGuiWindow* window : GImGui->Windows) {
        if (window->Active && std::string(window->Name).find("palette_color_picker_palette") != std::string::npos) {
            grid = window;
        }
    }
    ASSERT_NE(grid, nullptr);
    // Palette buttons are taken as 1.5 font sizes square, so half of that from the grid's first
    // cursor position is the middle of the first button, where the green is expected.
    const float button = 1.5f * ImGui::GetFontSize();
    press(ImVec2(grid->DC.CursorStartPos.x + button / 2.0f, grid->DC.CursorStartPos.y + button / 2.0f));
    imgui.frame(rows);

    EXPECT_EQ(gradients[0].points()[1].value, glm::dvec4(0.0, 1.0, 0.0, 1.0)) << "the picked colour";
    EXPECT_EQ(gradients[1].points()[1].value, blue) << "the other gradient kept its colour";
    EXPECT_EQ(gradients[1].points()[0].value, red);
    EXPECT_GE(changed[0], 1);
    EXPECT_EQ(changed[1], 0);
}

TEST_F(ColorGradientEditorTest, AnEmptyGradientGetsItsFirstMarkFromTheCache) {
    owned = Gradient(emberlume::CurveInterpolation::linear);
    frameAt(at(0.5));
    EXPECT_EQ(editor.editedMark(), -1);
    // There are no neighbours to mix a colour from, so the new mark has 0 in all four channels,
    // alpha included.
    doubleClick(at(0.75));
    ASSERT_EQ(owned.points().size(), 1u);
    EXPECT_NEAR(owned.points()[0].position, 0.75, 1.0 / width);
    EXPECT_EQ(owned.points()[0].value, glm::dvec4(0.0));
}

TEST_F(ColorGradientEditorTest, DraggedMarksStopAtTheEndsAndAreFollowedThroughTheSort) {
    owned = gradientOf({{0.25, red}, {0.5, blue}});
    drag(at(0.25), at(0.75));
    // The red mark passed the blue one: after the sort it is the second point.
    ASSERT_EQ(owned.points().size(), 2u);
    EXPECT_EQ(owned.points()[0].value, blue);
    EXPECT_EQ(owned.points()[1].value, red);
    EXPECT_NEAR(owned.points()[1].position, 0.75, 2.0 / width);

    // The grab starts from where the mark really landed, not from 0.75. The pointer ends at x 700,
    // beyond both the bar and the window, and the mark must sit at exactly 1.
    drag(at(owned.points()[1].position), ImVec2(left + width + 200.0f, top + 10.0f));
    EXPECT_EQ(owned.points()[1].position, 1.0);
    EXPECT_EQ(owned.points()[1].value, red);
    EXPECT_EQ(editor.draggedMark(), -1) << "released";
}

TEST_F(ColorGradientEditorTest, OnlyRealChangesAreReported) {
    struct Row {
        const char* name;
        std::function<void()> act;
    };
    const Row rows[] = {
        {"a click on a mark", [this] { click(at(0.0), ImGuiMouseButton_Left); }},
        {"a press and release on a mark without moving",
         [this] { drag(at(1.0), at(1.0)); }},
        {"a mark pulled against the end it sits on",
         [this] { drag(at(1.0), ImVec2(left + width + 100.0f, top + 10.0f)); }},
        {"a double click that opens the picker", [this] { doubleClick(at(0.0)); }},
        {"a right click on the only mark", [this] {
             // A right click on an only mark would add a second one; with the limit at one point
             // it can neither remove nor add.
             owned = gradientOf({{0.5, red}});
             editor.maxPoints(1);
             click(at(0.5), ImGuiMouseButton_Right);
             editor.maxPoints(64);
         }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        owned = gradientOf({{0.0, red}, {1.0, blue}});
        changes = 0;
        row.act();
        EXPECT_EQ(changes, 0);
    }
}

TEST_F(ColorGradientEditorTest, DoubleClickingAMarkOpensThePickerOnItsColour) {
    owned = gradientOf({{0.0, red}, {1.0, blue}});
    doubleClick(at(1.0));
    EXPECT_EQ(owned.points().size(), 2u) << "no mark added";
    EXPECT_TRUE(editor.colorPopup().isOpen());
    EXPECT_EQ(editor.colorPopup().color(), blue);
    EXPECT_EQ(editor.editedMark(), 1);
    // A reset from the owner keeps the edited mark, so the open popup keeps its mark.
    owned = gradientOf({{0.0, red}, {0.5, red}, {1.0, blue}});
    frameAt(at(0.9));
    // The edited mark is held as an index, which stays 1 although the owner's curve grew from two
    // points to three.
    EXPECT_EQ(editor.editedMark(), 1);
}

TEST_F(ColorGradientEditorTest, NothingHappensWithoutAreaOrBeyondTheLimit) {
    owned = gradientOf({{0.0, red}, {1.0, blue}});
    zeroWidth = true;
    doubleClick(at(0.5));
    EXPECT_EQ(owned.points().size(), 2u);
    EXPECT_EQ(changes, 0);

    zeroWidth = false;
    // The curve is now full, so both gestures that add a mark on the free bar, the double click
    // and the right click, must do nothing.
    editor.maxPoints(2);
    doubleClick(at(0.5));
    click(at(0.3), ImGuiMouseButton_Right);
    EXPECT_EQ(owned.points().size(), 2u);
    EXPECT_EQ(changes, 0);

    // A mark dragged while the owner's curve loses points is dropped, not indexed past the end.
    editor.maxPoints(64);
    frameAt(at(1.0));
    frameAt(at(1.0), ImGuiMouseButton_Left, true);
    EXPECT_EQ(editor.draggedMark(), 1);
    // The button is still down on mark 1 when the curve shrinks to one point, whose only valid
    // index is 0.
    owned = gradientOf({{0.0, red}});
    frameAt(at(0.8));
    // A second move with the button held checks that the dropped drag does not pick up the
    // remaining mark.
    frameAt(at(0.6));
    EXPECT_EQ(editor.draggedMark(), -1);
    EXPECT_EQ(owned.points().size(), 1u);
    frameAt(at(0.6), ImGuiMouseButton_Left, false);
}

}
}
