// The context first: GLEW must come before any other OpenGL header.
#include "tests/support/ImGuiGlFrame.h"

#include <gtest/gtest.h>

#include <imgui_internal.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "editor/filebrowser/FilePreviewCache.h"
#include "editor/settings/UserSettings.h"
#include "editor/ui/Icons.h"
#include "editor/ui/SelectionState.h"
#include "editor/ui/property/PropertyWindow.h"
#include "tests/editor/ui/property/PropertyWindowFixture.h"

namespace lumeditor::ui {
namespace {

using Tab = PropertyWindow::Tab;

// The canvas is also the size of the property window, which sits at its origin, so an ImGui
// position can be used directly as a pixel position when colours are read back.
constexpr int canvasWidth = 640;
constexpr int canvasHeight = 720;

// The property window alone on a real OpenGL context with the editor's fonts, drawn with the
// dark theme over an opaque black target.
class PropertyWindowOnGl {
public:
    // The window receives the address of the asset member. The asset is declared before the
    // window, so it is built first and destroyed after it.
    explicit PropertyWindowOnGl(bool is3d) : asset(test::propertyTestAsset(is3d)) {
        window.open();
        window.effectAsset(&asset);
    }

    void frame() { canvas.frame(body); }

    // Clicks the tab's button, found by moving the pointer down the tab column.
    void selectTab(Tab tab) {
        // Indexed by the numeric value of the tab, so the icons must stay in the order of the Tab
        // enumerators.
        static constexpr const char* tabIcons[] = {icons::tune, icons::palette, icons::motion, icons::windPower};
        ImGuiWindow* shown = ImGui::FindWindowByName("title_properties###property_window");
        ASSERT_NE(shown, nullptr);
        // A button's ImGui id is its label hashed with the id scope around it. This matches only
        // while the button uses the bare icon as label, directly in the window's own scope.
        const ImGuiID id = ImHashStr(tabIcons[static_cast<int>(tab)], 0, shown->ID);
        // ImGui works out the hovered id while widgets are submitted, so each pointer position
        // needs a frame of its own. The scan covers the top 240 pixels in steps of two, up to 119
        // frames.
        for (float y = shown->Pos.y + 2.0f; y < shown->Pos.y + 240.0f; y += 2.0f) {
            ImGui::GetIO().MousePos = ImVec2(shown->Pos.x + 18.0f, y);
            frame();
            if (GImGui->HoveredId == id) {
                canvas.click(ImVec2(shown->Pos.x + 18.0f, y), body);
                // Parks the pointer in the bottom right corner, so that the tab buttons are not
                // drawn in their hover colour when their pixels are sampled.
                ImGui::GetIO().MousePos = ImVec2(canvasWidth - 1.0f, canvasHeight - 1.0f);
                frame();
                frame();
                return;
            }
        }
        FAIL() << "no tab button " << static_cast<int>(tab);
    }

    // Where the page's table begins its first row's input, from the table ImGui laid out.
    std::optional<ImVec2> firstInput(const std::string& tableName) {
        ImGuiWindow* shown = ImGui::FindWindowByName("title_properties###property_window");
        ImGuiTable* table = ImGui::TableFindByID(ImHashStr(tableName.c_str(), 0, shown->ID));
        // ImGui keeps tables from earlier frames, so finding one does not prove that its page is
        // showing. Only a table submitted in the latest frame counts.
        if (table == nullptr || table->LastFrameActive != ImGui::GetFrameCount()) {
            return std::nullopt;
        }
        // Both offsets scale with the font: at 16 pixels they are 8 and 4. The point is then 11
        // pixels into the second column and half a frame height below the padded top of the table.
        const ImVec2 padding(0.5f * ImGui::GetFontSize(), 0.25f * ImGui::GetFontSize());
        return ImVec2(table->Columns[1].MinX + padding.x + 3.0f,
                      table->OuterRect.Min.y + padding.y + ImGui::GetFrameHeight() * 0.5f);
    }

    // The button of the tab, a little inside its left edge, clear of the icon.
    ImVec2 tabButton(Tab tab) {
        ImGuiWindow* shown = ImGui::FindWindowByName("title_properties###property_window");
        const float fontSize = ImGui::GetFontSize();
        const float buttonHeight = 2.0f * fontSize;
        // Buttons are stacked from the window's content start, one item spacing apart. With a 16
        // pixel font and a spacing of 4, tab value 2 starts at 2 * (32 + 4) = 72 and its centre
        // lies 88 pixels down.
        const float y = shown->DC.CursorStartPos.y + static_cast<float>(static_cast<int>(tab)) *
                                                           (buttonHeight + ImGui::GetStyle().ItemSpacing.y);
        return ImVec2(shown->DC.CursorStartPos.x + 3.0f, y + buttonHeight * 0.5f);
    }

    // Member order matters: the preview cache takes the device from the canvas, and the window
    // takes the selection, settings and cache, so each must be declared before its users.
    lumeditor::test::ImGuiGlFrame canvas{canvasWidth, canvasHeight};
    settings::UserSettings settings;
    FilePreviewCache previews{*canvas.gl.device, settings.userInterfaceSettings};
    emberlume::EffectAsset asset;
    SelectionState selection;
    PropertyWindow window{selection, settings, previews};
    // Captures this, so a copied or moved object would still draw the window of the original.
    std::function<void()> body = [this] {
        ImGui::SetNextWindowPos(ImVec2(0.0f, 0.0f));
        ImGui::SetNextWindowSize(ImVec2(static_cast<float>(canvasWidth), static_cast<float>(canvasHeight)));
        window.display();
    };
};

// A style colour drawn with its alpha over the window background, itself over the black target.
std::array<int, 3> overWindow(ImGuiCol color) {
    const ImVec4 background = ImGui::GetStyle().Colors[ImGuiCol_WindowBg];
    const ImVec4 top = ImGui::GetStyle().Colors[color];
    auto channel = [&](float b, float t) {
        const float under = b * background.w;
        // Two blends in a row, the first over black and so a plain multiplication. With b 0.2 at
        // alpha 0.5, under is 0.1; t 0.5 at alpha 0.4 then gives 0.2 + 0.06 = 0.26, or 66 of 255.
        return static_cast<int>(std::lround((t * top.w + under * (1.0f - top.w)) * 255.0f));
    };
    return {channel(background.x, top.x), channel(background.y, top.y), channel(background.z, top.z)};
}

// Compares red, green and blue but not alpha, and allows a difference of 3 steps out of 255 for
// rounding in blending.
void expectColor(const lumeditor::test::Rgba& pixel, const std::array<int, 3>& expected, const char* what) {
    SCOPED_TRACE(what);
    for (int channel = 0; channel < 3; ++channel) {
        EXPECT_NEAR(pixel[static_cast<std::size_t>(channel)], expected[static_cast<std::size_t>(channel)], 3)
            << "channel " << channel;
    }
}

TEST(PropertyWindowGlTest, EveryPageIsDrawnInTwoAndThreeDimensions) {
    struct Row {
        std::string name;
        // Decides which selection call receives the id. Nodes and particle types are numbered
        // separately: the group and the sparks both have id 0.
        bool particleType;
        emberlume::id_t id;
        Tab tab;
        std::string table;
    };
    const std::vector<Row> rows = {
        {"group-general", false, test::groupId, Tab::general, "##general"},
        {"emitter-general", false, test::emitterId, Tab::general, "##general"},
        {"line-collider-general", false, test::lineColliderId, Tab::general, "##general"},
        {"plane-collider-general", false, test::planeColliderId, Tab::general, "##general"},
        {"collider-physics", false, test::lineColliderId, Tab::physics, "##physics"},
        {"particle-general", true, test::sparksId, Tab::general, "##general"},
        {"particle-motion", true, test::sparksId, Tab::motion, "##motion"},
        {"particle-physics", true, test::sparksId, Tab::physics, "##physics"},
    };
    const std::string folder = "properties-frames";
    for (bool is3d : {false, true}) {
        PropertyWindowOnGl gl(is3d);
        for (const Row& row : rows) {
            const std::string name = row.name + (is3d ? "-3d" : "-2d");
            SCOPED_TRACE(name);
            if (row.particleType) {
                gl.selection.selectParticleType(row.id);
            } else {
                gl.selection.selectNode(row.id);
            }
            gl.frame();
            // ImGui lays out tables partly from sizes measured in the previous frame, so a second
            // frame lets the newly selected page settle.
            gl.frame();
            if (gl.window.currentTab() != row.tab) {
                gl.selectTab(row.tab);
            }
            // A fatal failure inside selectTab only leaves that helper, so this check stops the
            // test before it samples the wrong page.
            ASSERT_EQ(gl.window.currentTab(), row.tab);
            std::optional<ImVec2> input = gl.firstInput(row.table);
            ASSERT_TRUE(input.has_value());
            const ImVec2 toggled = gl.tabButton(row.tab);
            // The comparison button must differ from the shown tab, so the general page is
            // compared with visual and the others with general.
            const ImVec2 other = gl.tabButton(row.tab == Tab::general ? Tab::visual : Tab::general);
            gl.canvas.writePng(std::filesystem::path(folder) / (name + ".png"));
            // The shown tab's button in the active colour, another one not; the first row's
            // input frame in the frame colour.
            expectColor(gl.canvas.at(static_cast<int>(toggled.x), static_cast<int>(toggled.y)),
                        overWindow(ImGuiCol_ButtonActive), "toggled tab");
            const auto untoggled = gl.canvas.at(static_cast<int>(other.x), static_cast<int>(other.y));
            // Only the blue channel is compared, and it must be more than 20 steps away from the
            // active colour, well beyond the tolerance of expectColor.
            EXPECT_GT(std::abs(int(untoggled[2]) - overWindow(ImGuiCol_ButtonActive)[2]), 20);
            expectColor(gl.canvas.at(static_cast<int>(input->x), static_cast<int>(input->y)),
                        overWindow(ImGuiCol_FrameBg), "first input");
        }
    }
}

}
}
