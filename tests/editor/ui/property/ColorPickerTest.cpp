#include "editor/ui/property/ColorButtonDialog.h"
#include "editor/ui/property/ColorPickerDialog.h"
#include "editor/ui/property/ColorPickerPopup.h"

#include <gtest/gtest.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "support/HeadlessImGui.h"
#include "support/PreviewCacheOnGl.h"
#include "support/ScratchFolder.h"
#include "editor/assets/PresetRepositories.h"

namespace lumeditor::ui {
namespace {

const int opaque = ImGuiColorEditFlags_NoAlpha | ImGuiColorEditFlags_NoSmallPreview | ImGuiColorEditFlags_NoLabel |
                   ImGuiColorEditFlags_NoSidePreview;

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
    for (ImGuiWindow* window : GImGui->Windows) {
        if (window->Active && std::strstr(window->Name, part) != nullptr) {
            return window;
        }
    }
    return nullptr;
}

class ColorPickerTest : public ::testing::Test {
protected:
    void frame(const std::function<void()>& body) { imgui.frame(body); }

    // Clicks the palette grid's colour of that index in the open picker.
    void clickPaletteColor(std::size_t index, const std::function<void()>& body, int button = ImGuiMouseButton_Left) {
        ImGuiWindow* grid = windowNamed("palette_color_picker_palette");
        ASSERT_NE(grid, nullptr);
        const float size = 1.5f * ImGui::GetFontSize();
        const ImVec2 start = grid->DC.CursorStartPos;
        ImGuiIO& io = ImGui::GetIO();
        io.MousePos = ImVec2(start.x + float(index) * (size + ImGui::GetStyle().ItemInnerSpacing.x) + size / 2.0f,
                             start.y + size / 2.0f);
        frame(body);
        io.MouseDown[button] = true;
        frame(body);
        io.MouseDown[button] = false;
        frame(body);
    }

    test::PreviewCacheOnGl previews;
    test::HeadlessImGui imgui;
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
        modified = modified || popup.modified();
    };
    frame(body);
    frame(body);
    ASSERT_TRUE(popup.isOpen());
    EXPECT_FALSE(modified);

    clickPaletteColor(1, body);
    EXPECT_TRUE(modified);
    EXPECT_EQ(popup.color(), glm::dvec4(0.0, 1.0, 0.0, 0.5));
    EXPECT_EQ(*palette, threeColors()) << "picking changes no palette";

    clickPaletteColor(0, body, ImGuiMouseButton_Right);
    ASSERT_EQ(palette->colors().size(), 2u) << "removed from the shared palette in the same frame";
    EXPECT_EQ(palette->colors()[0], glm::dvec4(0.0, 1.0, 0.0, 0.5));
}

TEST_F(ColorPickerTest, WithoutASharedPaletteOnlyThePickerShows) {
    ColorPickerPopup popup(previews.cache, "bare", opaque);
    popup.open();
    frame([&] { popup.display(); });
    frame([&] { popup.display(); });
    ASSERT_TRUE(popup.isOpen());
    EXPECT_EQ(windowNamed("palette_color_picker_palette"), nullptr);
}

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
    dialog.reset(owners);
    EXPECT_FALSE(dialog.hasResult());
    EXPECT_EQ(dialog.color(), owners);
}

TEST_F(ColorPickerTest, PresetsAreListedByNameOrElseByFileName) {
    emberlume::test::ScratchFolder folder{"color-picker-presets"};
    folder.write("warm.gpl", "GIMP Palette\n#Palette Name: Warm\n255 0 0\n255 128 0\n");
    folder.write("unnamed.gpl", "GIMP Palette\n0 0 255\n");
    PaletteRepository presets = assets::makePaletteRepository();
    presets.load(folder.path());
    ASSERT_EQ(presets.assets().size(), 2u);
    std::vector<std::string> labels;
    for (const auto& [path, preset] : presets.assets()) {
        labels.push_back(PaletteColorPickerPanel::presetLabel(path, preset));
    }
    std::sort(labels.begin(), labels.end());
    EXPECT_EQ(labels, (std::vector<std::string>{"Warm", "unnamed.gpl"}));
}

TEST_F(ColorPickerTest, TheColourButtonDialogStartsFromOpaqueBlack) {
    ColorButtonDialog dialog(previews.cache, "title_color", "");
    dialog.reset("text_pickcolor");
    EXPECT_EQ(dialog.color(), glm::dvec4(0.0, 0.0, 0.0, 1.0));
    EXPECT_FALSE(dialog.hasResult());
}

}
}
