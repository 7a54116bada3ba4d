// GLEW before any other OpenGL header.
#include "tests/support/ImGuiGlFrame.h"
#include "editor/filebrowser/FilePreviewCache.h"
#include "editor/settings/UserSettings.h"

#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <filesystem>

#include "editor/ui/Context.h"
#include "editor/ui/graph/ImageEffectWindow.h"
#include "engine/asset/EffectAsset.h"

namespace lumeditor::ui {
namespace {

using emberlume::ImageEffect;
using emberlume::ImageEffectSettings;
using Value = emberlume::VariantParameter::Value;

TEST(ImageEffectWindowGlTest, TheListAndThePalettePage) {
    // Has to come first: the lookups below dereference what the shared collection returns.
    ImageEffectSettings::loadEffectCollection();
    lumeditor::test::ImGuiGlFrame screen(460, 520, lumeditor::test::ImGuiGlFrame::Gui::editorWindow);
    loadDefaultFont(16.0f);
    // Glyphs of a font added after the set-up reach the screen only once the atlas is built again.
    screen.rebuildFonts();

    ImageEffectSettings settings;
    settings.effects = {ImageEffect(*ImageEffectSettings::effectCollection.effectType("effect_contrastbrightness")),
                        ImageEffect(*ImageEffectSettings::effectCollection.effectType("effect_palette")),
                        ImageEffect(*ImageEffectSettings::effectCollection.effectType("effect_outline"))};
    // A hidden effect can still be selected; its parameters are checked at the end.
    settings.effects[2].visible(false);
    const std::vector<glm::dvec4> colors = {{1.0, 0.0, 0.0, 1.0}, {0.0, 1.0, 0.0, 1.0}, {0.0, 0.0, 1.0, 1.0}};
    auto& values = settings.effects[1].parameters();
    // Value 0 holds the number of colours and the colours start at 2, so three colours need five
    // values, the last at index 4. Count and size must agree.
    values.resize(2 + colors.size());
    values[0] = Value::IntValue(static_cast<std::int64_t>(colors.size()));
    for (std::size_t index = 0; index < colors.size(); ++index) {
        values[2 + index] = Value::ColorValue(colors[index]);
    }

    settings::UserInterfaceSettings interfaceSettings;
    // Uses the screen's device, so the screen is declared earlier and destroyed later.
    FilePreviewCache cache{*screen.gl.device, interfaceSettings};
    ImageEffectWindow window(cache);
    window.open();
    // The window gets a pointer: settings must outlive its use, and the later change to the
    // outline shows without another call.
    window.imageEffectSettings(&settings);
    window.selectEffect(1u);
    const auto body = [&] {
        ImGui::SetNextWindowPos(ImVec2(0.0f, 0.0f));
        ImGui::SetNextWindowSize(ImVec2(460.0f, 520.0f));
        window.display();
    };
    screen.frame(body);
    screen.frame(body);
    std::filesystem::create_directories("graphs-frames");
    screen.writePng("graphs-frames/image-effects-palette.png");

    // The three palette colours as swatches below the list, in a row, and nowhere above it.
    ImGuiWindow* drawn = ImGui::FindWindowByName(window.name().c_str());
    ASSERT_NE(drawn, nullptr);
    const float lineHeight = ImGui::GetTextLineHeightWithSpacing();
    // Estimates where the list ends from three frame heights and eight text lines: with heights of
    // 22 and 20, for example, 66 + 160 = 226.
    const int settingsTop = static_cast<int>(drawn->Pos.y + 3.0f * ImGui::GetFrameHeight() + 8.0f * lineHeight);
    for (const auto& color : colors) {
        const ImU32 packed = IM_COL32(color.r * 255, color.g * 255, color.b * 255, 255);
        EXPECT_TRUE(screen.contains(0, settingsTop, 460, 520, packed, 2));
        // Stops 20 pixels short of the estimate, so a swatch near the border does not count as
        // lying in the list.
        EXPECT_FALSE(screen.contains(0, 0, 460, settingsTop - 20, packed, 2));
    }
    // The selected row is drawn in the header colour.
    const ImVec4 header = ImGui::GetStyle().Colors[ImGuiCol_Header];
    const int listTop = static_cast<int>(drawn->Pos.y + 2.0f * ImGui::GetFrameHeight() + ImGui::GetStyle().ItemSpacing.y);
    // Row 1 has its middle 1.5 lines below the list's top, row 0 half a line. Both are read at the
    // same x, so the highlight makes the difference.
    const auto selectedRow = screen.at(300, listTop + static_cast<int>(1.5f * lineHeight) + 4);
    const auto firstRow = screen.at(300, listTop + static_cast<int>(0.5f * lineHeight) + 4);
    EXPECT_NE(selectedRow, firstRow);
    EXPECT_GT(selectedRow[2], firstRow[2]) << header.z;

    // The outline's parameters: its colour parameter as a swatch in the table.
    settings.effects[2].parameters()[2] = Value::ColorValue(glm::dvec4(1.0, 0.0, 1.0, 1.0));
    window.selectEffect(2u);
    screen.frame(body);
    screen.frame(body);
    screen.writePng("graphs-frames/image-effects-parameters.png");
    EXPECT_TRUE(screen.contains(0, settingsTop, 460, 520, IM_COL32(255, 0, 255, 255), 2));
    EXPECT_FALSE(screen.contains(0, settingsTop, 460, 520, IM_COL32(255, 0, 0, 255), 2));
}

}
}
