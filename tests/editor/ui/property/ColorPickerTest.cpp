// GLEW first: it refuses to follow the system OpenGL header.
#include "tests/support/PreviewCacheOnGl.h"

#include "editor/ui/property/ColorButtonDialog.h"
#include "editor/ui/property/ColorPickerDialog.h"
#include "editor/ui/property/ColorPickerPopup.h"
#include "editor/ui/property/ColorGradientEditor.h"
#include "editor/localization/LocalizedString.h"

#include <gtest/gtest.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "tests/editor/ui/property/TypedFieldInput.h"
#include "tests/support/HeadlessImGui.h"
#include "tests/support/ScratchFolder.h"
#include "editor/assets/PresetRepositories.h"

namespace lumeditor::ui {
namespace {

// The picker draws neither an alpha bar nor an alpha field with these flags, yet a colour picked
// from a palette keeps its stored alpha: the first test expects 0.5 back.
const int opaque = ImGuiColorEditFlags_NoAlpha | ImGuiColorEditFlags_NoSmallPreview | ImGuiColorEditFlags_NoLabel |
                   ImGuiColorEditFlags_NoSidePreview;

// The half-transparent green shows whether a pick carries the alpha along. Each call builds a new
// palette, so comparing with a fresh call tells whether the shared one was changed.
assets::Palette threeColors() {
    assets::Palette palette;
    palette.name("three");
    palette += glm::dvec4(1.0, 0.0, 0.0, 1.0);
    palette += glm::dvec4(0.0, 1.0, 0.0, 0.5);
    palette += glm::dvec4(0.0, 0.0, 1.0, 1.0);
    return palette;
}

// The window of ImGui whose name holds the text (children are named after their parents).
ImGuiWindow* windowNamed(const char* part) {
    // ImGui keeps windows in this list after they stop being drawn, so without the Active check a
    // closed popup's grid would still be found.
    for (ImGuiWindow* window : GImGui->Windows) {
        if (window->Active && std::strstr(window->Name, part) != nullptr) {
            return window;
        }
    }
    return nullptr;
}

// The members are built in the order they are declared and destroyed in reverse, so the preview
// cache outlives the ImGui context. Popups and dialogs are locals of the tests and go before both.
// The palette is handed over as a shared pointer, which lets a test see through this member what a
// picker did to it.
class ColorPickerTest : public ::testing::Test {
protected:
    void frame(const std::function<void()>& body) { imgui.frame(body); }

    // Clicks the palette grid's colour of that index in the open picker.
    void clickPaletteColor(std::size_t index, const std::function<void()>& body, int button = ImGuiMouseButton_Left) {
        // A failed ASSERT leaves only this helper; the calling test carries on with its next line.
        ImGuiWindow* grid = windowNamed("palette_color_picker_palette");
        ASSERT_NE(grid, nullptr);
        // Has to match the square size the grid draws, or the clicks land on the wrong colour.
        const float size = 1.5f * ImGui::GetFontSize();
        const ImVec2 start = grid->DC.CursorStartPos;
        ImGuiIO& io = ImGui::GetIO();
        // Aims at the centre of a square in the first row, so the index must not reach a wrapped
        // row. With a font size of 16 and an inner spacing of 4, index 1 lies 1 * (24 + 4) + 12 =
        // 40 pixels right of the start.
        io.MousePos = ImVec2(start.x + float(index) * (size + ImGui::GetStyle().ItemInnerSpacing.x) + size / 2.0f,
                             start.y + size / 2.0f);
        // Hover, press and release each get a frame of their own, because ImGui recognises a click
        // from the change of the button state between frames.
        frame(body);
        io.MouseDown[button] = true;
        frame(body);
        io.MouseDown[button] = false;
        frame(body);
    }

    lumeditor::test::PreviewCacheOnGl previews;
    lumeditor::test::HeadlessImGui imgui;
    std::shared_ptr<assets::Palette> palette = std::make_shared<assets::Palette>(threeColors());
};

TEST_F(ColorPickerTest, APaletteClickPicksTheColourAndPaletteEditsReachTheSharedPalette) {
    ColorPickerPopup popup(previews.cache, "picker", opaque);
    popup.palette(palette);
    popup.reset(glm::dvec4(0.5, 0.5, 0.5, 1.0));
    popup.open();
    bool modified = false;
    const auto body = [&] {
        popup.display();
        // Gathered over frames: a click takes three of them, and a change reported in an earlier
        // one would be lost if only the last were asked.
        modified = modified || popup.modified();
    };
    // A new popup needs a frame to measure its content, so its layout is used only after the
    // second one.
    frame(body);
    frame(body);
    ASSERT_TRUE(popup.isOpen());
    EXPECT_FALSE(modified);

    clickPaletteColor(1, body);
    EXPECT_TRUE(modified);
    EXPECT_EQ(popup.color(), glm::dvec4(0.0, 1.0, 0.0, 0.5));
    EXPECT_EQ(*palette, threeColors()) << "picking changes no palette";

    // The right click takes red out, so green moves from index 1 to index 0.
    clickPaletteColor(0, body, ImGuiMouseButton_Right);
    ASSERT_EQ(palette->colors().size(), 2u) << "removed from the shared palette in the same frame";
    EXPECT_EQ(palette->colors()[0], glm::dvec4(0.0, 1.0, 0.0, 0.5));
}

// The fields below the picker, row by row from the top (RGB, HSV and hex) and left to right
// in a row, found by moving the pointer over the open popup.
std::vector<std::vector<ImVec2>> pickerFields(ImGuiWindow* popup, const std::function<void()>& body) {
    ImGuiIO& io = ImGui::GetIO();
    // A column just inside the left padding, which crosses the first field of every row.
    const float x = popup->Pos.x + ImGui::GetStyle().WindowPadding.x + 4.0f;
    std::vector<float> rowsFromBelow;
    ImGuiID last = 0;
    // Goes upwards from the bottom edge in steps of two pixels and stops at three rows, before the
    // picker's own square could be taken for another row of fields.
    for (float y = popup->Pos.y + popup->Size.y - 2.0f; y > popup->Pos.y && rowsFromBelow.size() < 3; y -= 2.0f) {
        io.MousePos = ImVec2(x, y);
        body();
        // A new row is counted when the hovered item changes, not at each step within it. Over a
        // gap the id is 0, which goes into last, so the next field counts again.
        if (GImGui->HoveredId != 0 && GImGui->HoveredId != last) {
            // One step further up than the first hit, so that the row's height is not right on the
            // field's lower edge.
            rowsFromBelow.push_back(y - 2.0f);
        }
        last = GImGui->HoveredId;
    }
    std::vector<std::vector<ImVec2>> rows;
    // The rows were found from the bottom (hex, HSV, RGB); walking them backwards gives the order
    // from the top.
    for (auto row = rowsFromBelow.rbegin(); row != rowsFromBelow.rend(); ++row) {
        std::vector<ImVec2> fields;
        last = 0;
        for (float fieldX = x; fieldX < popup->Pos.x + popup->Size.x; fieldX += 2.0f) {
            io.MousePos = ImVec2(fieldX, *row);
            body();
            if (GImGui->HoveredId != 0 && GImGui->HoveredId != last) {
                // The first hit from the left, so the point lies within two pixels of the field's
                // left edge.
                fields.push_back(io.MousePos);
            }
            last = GImGui->HoveredId;
        }
        rows.push_back(fields);
    }
    return rows;
}

// Goes by the popup flag instead of a name and returns the first match, so it is meant for a
// moment when a single popup is open.
ImGuiWindow* openPopupWindow() {
    for (ImGuiWindow* window : GImGui->Windows) {
        if (window->Active && (window->Flags & ImGuiWindowFlags_Popup) != 0) {
            return window;
        }
    }
    return nullptr;
}

// Whatever is typed into a field of the picker (red, green, blue, alpha, hue, saturation,
// value, hex), in either of the number forms its options menu offers, the owner gets a finite
// colour within 0..1 or no change at all.
TEST_F(ColorPickerTest, TypedColoursAreFiniteAndWithinRange) {
    struct Row {
        const char* name;
        int options;
        std::string text;
        // The red, green, blue or alpha component typed into: its value afterwards, NaN for
        // "as it was".
        double expected;
    };
    // NaN equals nothing, itself included, so the expectation below has to be recognised with
    // isnan and not with a comparison.
    const double unchanged = std::nan("");
    // 1e999 is beyond the range of a double as well (about 1.8e308), so it can't be read as a
    // finite number. The other texts are ordinary numbers outside the range of their form and end
    // at its nearest bound.
    const Row rows[] = {
        {"a float beyond every float", ImGuiColorEditFlags_Float, "1e999", unchanged},
        {"a negative float", ImGuiColorEditFlags_Float, "-5", 0.0},
        {"a float above one", ImGuiColorEditFlags_Float, "999", 1.0},
        {"a negative byte", ImGuiColorEditFlags_Uint8, "-5", 0.0},
        {"a byte above 255", ImGuiColorEditFlags_Uint8, "999", 1.0},
    };
    test::mapEditingKeys();
    // NoAlpha is left out on purpose here: the RGB and HSV rows then have a fourth field, which
    // the size checks below count on.
    const int compact = ImGuiColorEditFlags_AlphaBar | ImGuiColorEditFlags_NoDragDrop |
                        ImGuiColorEditFlags_NoSidePreview | ImGuiColorEditFlags_NoTooltip |
                        ImGuiColorEditFlags_NoSmallPreview;
    ColorPickerPopup popup(previews.cache, "typed", compact);
    int changes = 0;
    // One call runs a whole frame, which the field search and the mouse script rely on. The owner
    // window has a fixed place and size, so the positions found once stay valid for all the rows.
    const auto body = [&] {
        frame([&] {
            ImGui::SetNextWindowPos(ImVec2(0.0f, 0.0f));
            ImGui::SetNextWindowSize(ImVec2(600.0f, 500.0f));
            ImGui::Begin("owner", nullptr, ImGuiWindowFlags_NoDecoration);
            popup.display();
            changes += popup.modified() ? 1 : 0;
            ImGui::End();
        });
    };
    const glm::dvec4 start(0.5, 0.5, 0.5, 0.5);
    // ImGui opens a popup at the pointer unless it is told otherwise; near the corner there is
    // room for all of it.
    ImGui::GetIO().MousePos = ImVec2(10.0f, 10.0f);
    popup.reset(start);
    popup.open();
    body();
    body();
    ImGuiWindow* window = openPopupWindow();
    ASSERT_NE(window, nullptr);
    const std::vector<std::vector<ImVec2>> fields = pickerFields(window, body);
    ASSERT_EQ(fields.size(), 3u) << "RGB, HSV and hex";
    ASSERT_EQ(fields[0].size(), 4u) << "red, green, blue and alpha";
    ASSERT_EQ(fields[1].size(), 4u) << "hue, saturation, value and alpha";
    ASSERT_EQ(fields[2].size(), 1u) << "hex";
    test::MouseScript mouse(body);
    for (const Row& row : rows) {
        // The options belong to the ImGui context, not to this popup, and they are put back at the
        // end. Keeping the hue bar picker leaves the layout as it was when the fields were
        // located.
        ImGui::SetColorEditOptions(row.options | ImGuiColorEditFlags_PickerHueBar);
        for (std::size_t line = 0; line < fields.size(); ++line) {
            for (std::size_t field = 0; field < fields[line].size(); ++field) {
                SCOPED_TRACE(std::string(row.name) + ", row " + std::to_string(line) + ", field " + std::to_string(field));
                // Each field starts from the same colour. The frame after the reset runs before
                // the counter is cleared, so that only changes made by typing are counted.
                popup.reset(start);
                body();
                changes = 0;
                test::typeIntoField(mouse, body, fields[line][field], row.text);
                body();
                ASSERT_TRUE(popup.isOpen());
                const glm::dvec4 color = popup.color();
                for (int c = 0; c < 4; ++c) {
                    EXPECT_TRUE(std::isfinite(color[c]) && color[c] >= 0.0 && color[c] <= 1.0) << c << ": " << color[c];
                }
                // In the HSV and hex rows one field can move several components, so only the range
                // is checked there.
                if (line != 0) {
                    continue;
                }
                const int component = static_cast<int>(field);
                for (int c = 0; c < 4; ++c) {
                    if (c != component) {
                        // In byte form 0.5 is 127.5 and becomes 127 or 128, which is about 0.002
                        // off and within the tolerance of 1/255, about 0.004.
                        EXPECT_NEAR(color[c], start[c], 1.0 / 255.0) << "an untouched component";
                    }
                }
                if (std::isnan(row.expected)) {
                    // Compared exactly: a refused value must not even send the colour through a
                    // rounding to bytes.
                    EXPECT_EQ(color, start);
                    EXPECT_EQ(changes, 0) << "a refused value is no change";
                } else {
                    // The bounds 0 and 1 are exact in both number forms, so no tolerance is
                    // needed.
                    EXPECT_EQ(color[component], row.expected);
                    EXPECT_GE(changes, 1);
                }
            }
        }
    }
    ImGui::SetColorEditOptions(ImGuiColorEditFlags_DefaultOptions_);
}

std::size_t threadsOfThisProcess() {
    std::size_t count = 0;
    // Linux keeps one entry per thread of the process in this folder. Where the folder doesn't
    // exist, the iterator throws.
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/task")) {
        ++count;
    }
    return count;
}

// Every gradient parameter of the graph windows has an editor with a picker of its own: none
// of them lists folders until its palette file dialog is opened, and the dialog goes with its
// result.
TEST_F(ColorPickerTest, APaletteFileDialogListsFoldersOnlyWhileItIsOpen) {
    // Counted after the fixture has set up GL and ImGui, so threads started by those are part of
    // the baseline.
    const std::size_t threadsBefore = threadsOfThisProcess();
    std::vector<std::unique_ptr<ColorGradientEditor>> editors;
    for (int index = 0; index < 16; ++index) {
        editors.push_back(std::make_unique<ColorGradientEditor>(previews.cache, "gradient", opaque));
    }
    EXPECT_EQ(threadsOfThisProcess(), threadsBefore) << "an editor that is only shown starts no thread";

    ColorPickerPopup popup(previews.cache, "picker", opaque);
    popup.palette(palette);
    popup.open();
    const auto body = [&] { popup.display(); };
    frame(body);
    frame(body);
    ImGuiWindow* grid = windowNamed("palette_color_picker_palette");
    ASSERT_NE(grid, nullptr);
    // The load button starts the row below the grid.
    const float rowY = grid->Pos.y + grid->Size.y + ImGui::GetStyle().ItemSpacing.y + ImGui::GetFrameHeight() / 2.0f;
    // The button follows the label, which starts at the grid's left edge. The click goes half a
    // frame height into the button and depends on the translated label's width, so the width is
    // measured and not written down.
    const float labelEnd = grid->Pos.x + ImGui::CalcTextSize(localization::LocalizedString("label_palette").c_str()).x +
                           ImGui::GetStyle().ItemSpacing.x;
    imgui.click(ImVec2(labelEnd + ImGui::GetFrameHeight() / 2.0f, rowY), body);
    frame(body);
    ASSERT_NE(popup.paletteFileDialog(), nullptr) << "the load button opens the dialog";
    EXPECT_TRUE(popup.paletteFileDialog()->isOpen());
    EXPECT_GT(threadsOfThisProcess(), threadsBefore);
    // The result 0 stands for a cancelled dialog. The popup deals with it in the next frame and
    // then gives the dialog up, so the pointer must not be kept across that frame.
    popup.paletteFileDialog()->closeWithResult(0);
    frame(body);
    EXPECT_EQ(popup.paletteFileDialog(), nullptr);
    EXPECT_EQ(*palette, threeColors()) << "a cancelled load changes nothing";
}

TEST_F(ColorPickerTest, WithoutASharedPaletteOnlyThePickerShows) {
    ColorPickerPopup popup(previews.cache, "bare", opaque);
    popup.open();
    frame([&] { popup.display(); });
    frame([&] { popup.display(); });
    // Makes sure that the grid is missing for want of a palette and not because the popup is
    // closed.
    ASSERT_TRUE(popup.isOpen());
    EXPECT_EQ(windowNamed("palette_color_picker_palette"), nullptr);
}

// Picking changes the dialog's own colour, while removing a square goes straight to the shared
// palette. Cancelling therefore can't bring the removed colour back: the palette stays at two.
TEST_F(ColorPickerTest, CancellingADialogKeepsTheOwnersColourButNotThePaletteEdits) {
    ColorPickerDialog dialog(previews.cache, "label_color", "", opaque);
    dialog.palette(palette);
    const glm::dvec4 owners(0.2, 0.3, 0.4, 1.0);
    dialog.reset(owners);
    dialog.open();
    const auto body = [&] { dialog.display(); };
    frame(body);
    frame(body);
    clickPaletteColor(2, body);
    EXPECT_EQ(dialog.color(), glm::dvec4(0.0, 0.0, 1.0, 1.0));
    clickPaletteColor(0, body, ImGuiMouseButton_Right);
    dialog.closeWithResult(ColorPickerDialog::resultCancel);
    frame(body);
    EXPECT_EQ(dialog.result(), ColorPickerDialog::resultCancel);
    EXPECT_EQ(palette->colors().size(), 2u);
    // The owner hands its own colour in again. Besides setting the colour, a reset clears the
    // earlier result, so the dialog is ready for another use.
    dialog.reset(owners);
    EXPECT_FALSE(dialog.hasResult());
    EXPECT_EQ(dialog.color(), owners);
}

TEST_F(ColorPickerTest, PresetsAreListedByNameOrElseByFileName) {
    emberlume::test::ScratchFolder folder{"color-picker-presets"};
    folder.write("warm.gpl", "GIMP Palette\n#Palette Name: Warm\n255 0 0\n255 128 0\n");
    // Without a name line the label has to fall back to the file name, extension included.
    folder.write("unnamed.gpl", "GIMP Palette\n0 0 255\n");
    PaletteRepository presets = assets::makePaletteRepository();
    presets.load(folder.path());
    ASSERT_EQ(presets.assets().size(), 2u);
    std::vector<std::string> labels;
    for (const auto& [path, preset] : presets.assets()) {
        labels.push_back(PaletteColorPickerPanel::presetLabel(path, preset));
    }
    // Sorted so that the check doesn't depend on the repository's order. The comparison goes by
    // character code, which puts the capital W before the small u.
    std::sort(labels.begin(), labels.end());
    EXPECT_EQ(labels, (std::vector<std::string>{"Warm", "unnamed.gpl"}));
}

// This reset takes a text and no colour, so the dialog has to supply the starting colour itself.
TEST_F(ColorPickerTest, TheColourButtonDialogStartsFromOpaqueBlack) {
    ColorButtonDialog dialog(previews.cache, "title_color", "");
    dialog.reset("text_pickcolor");
    EXPECT_EQ(dialog.color(), glm::dvec4(0.0, 0.0, 0.0, 1.0));
    EXPECT_FALSE(dialog.hasResult());
}

}
}
