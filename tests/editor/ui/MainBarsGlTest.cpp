/*
 * Draws the title bar and the tool bar through OpenGL and compares single pixels with colours
 * worked out from the ImGui style. The fixture first installs labels, style and font, then
 * attaches the project, because menu lookup and the expected colours depend on that state. A test
 * sets the pointer or opens a menu and calls `shoot`, which runs frames, reads the pixels back and
 * writes a PNG. The labels and the ImGui style and input are global state, so the order of these
 * steps matters.
 */
#include "tests/editor/ui/MainBarHarness.h"

#include <gtest/gtest.h>

#include <backends/imgui_impl_opengl3.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "editor/localization/LocalizedString.h"
#include "editor/ui/Context.h"
#include "tests/support/ImGuiGlFrame.h"

namespace lumeditor::ui {
namespace {

using Pixel = lumeditor::test::Rgba;
using test::titleBarName;

// The button columns in the first test follow from this width: three buttons of 46 pixels end at
// 960, so they start at 914, 868 and 822. A different width moves those sample points.
constexpr int width = 960;
constexpr int height = 460;

// The bars on real OpenGL with the editor's fonts and English labels, over a project: the
// title bar with its window buttons, its open menus and the tool bar, written as PNG files and
// checked at pixels that follow from what was drawn.
class MainBarsGlTest : public ::testing::Test {
protected:
    // The members, and with them the harness's first frame, exist before this body runs, so that
    // frame is drawn without these labels. The font check is an EXPECT because ASSERT macros
    // return from the function, which a constructor does not allow.
    MainBarsGlTest() {
        localization::LocalizedString::reset();
        localization::LocalizedString::addLanguage(
            "en", {{"label_file", "File"},          {"label_edit", "Edit"},
                   {"label_simulation", "Simulation"}, {"label_view", "View"},
                   {"label_help", "Help"},          {"label_neweffect", "New effect"},
                   {"label_openeffect", "Open effect"}, {"label_openrecent", "Open recent"},
                   {"label_addeffect", "Add effect"}, {"label_save", "Save"},
                   {"label_saveas", "Save as"},     {"label_rendereffect", "Render effect"},
                   {"label_converteffects", "Convert effects"}, {"label_preferences", "Preferences"},
                   {"label_close", "Close"},        {"label_zoomin", "Zoom in"},
                   {"label_zoomout", "Zoom out"},   {"label_resetview", "Reset view"},
                   {"label_fittoframe", "Fit to frame"}, {"label_camera", "Camera"},
                   {"label_resolution", "Resolution"}, {"label_background", "Background"},
                   {"label_rendersettings", "Render settings"}, {"label_layout", "Layout"},
                   {"label_show", "Show"},          {"label_imageeffects", "Image effects"},
                   {"label_grid", "Grid"},          {"label_debuginfo", "Debug info"}});
        localization::LocalizedString::activeLanguage("en");
        ImGui::StyleColorsDark();
        EXPECT_NE(loadDefaultFont(16.0f), nullptr);
        // The font was added to the atlas after the back end was set up, so the texture is dropped
        // and uploaded again; otherwise glyph coordinates would refer to the old image.
        ImGui_ImplOpenGL3_DestroyFontsTexture();
        ImGui_ImplOpenGL3_CreateFontsTexture();
        // Until this call the bars are drawn as if no project were open. The two frames after it
        // let the bars lay themselves out with the project and the new font.
        bars.attach(true);
        bars.frames(2);
    }
    ~MainBarsGlTest() override { localization::LocalizedString::reset(); }

    // Input set just before the call takes effect in these two frames, so hover colours and open
    // menus show in the picture. The PNG path is relative to the working directory.
    lumeditor::test::FramePixels shoot(const std::string& name) {
        bars.frames(2);
        lumeditor::test::FramePixels pixels = capture.capture();
        pixels.writePng("ui-frames/" + name + ".png");
        return pixels;
    }

    // Alpha is fixed at 255, so this suits only opaque style colours; a translucent one needs
    // `blended` with the colour beneath it.
    static Pixel styleColor(ImGuiCol color) {
        ImVec4 c = ImGui::GetStyleColorVec4(color);
        return Pixel{channel(c.x), channel(c.y), channel(c.z), 255};
    }
    // A style colour drawn over an opaque one.
    static Pixel blended(ImGuiCol color, Pixel below) {
        ImVec4 c = ImGui::GetStyleColorVec4(color);
        // The usual alpha blend on the 0 to 255 scale: a channel of 1.0 with alpha 0.5 over 0
        // gives 127.5, rounded to 128.
        auto mix = [&](float top, int under) {
            return static_cast<std::uint8_t>(std::lround(top * 255.0f * c.w + static_cast<float>(under) * (1.0f - c.w)));
        };
        return Pixel{mix(c.x, below[0]), mix(c.y, below[1]), mix(c.z, below[2]), 255};
    }
    static std::uint8_t channel(float value) { return static_cast<std::uint8_t>(std::lround(value * 255.0f)); }

    // Allows a difference of 2 per channel for rounding while blending, and leaves alpha out. The
    // checks don't stop the test, so one run reports each wrong pixel by name.
    static void expectColor(const Pixel& actual, const Pixel& expected, const std::string& where) {
        SCOPED_TRACE(where);
        EXPECT_NEAR(actual[0], expected[0], 2);
        EXPECT_NEAR(actual[1], expected[1], 2);
        EXPECT_NEAR(actual[2], expected[2], 2);
    }

    test::MainBarHarness bars{test::effectFor(test::Project::spatial)};
    // Must stay below `bars`, whose GL context it takes: members are built in this order and
    // destroyed in reverse.
    lumeditor::test::ImGuiGlFrame capture{bars.gl, width, height};
};

TEST_F(MainBarsGlTest, WindowButtonsAre46By30PixelsWithTenPixelGlyphsAtScaleOne) {
    // The sample points are literal pixels, so any other scale would make the rows below
    // meaningless; the test stops here instead.
    ASSERT_EQ(bars.gl.window->dpiScale(), 1.0f);
    bars.titleBar.enableWindowButtons(true);
    bars.titleBar.enableWindowTitle(true);
    // The test window is hidden, so unfocused: its glyphs take the disabled text colour.
    ASSERT_FALSE(bars.gl.window->focused());
    const Pixel background = styleColor(ImGuiCol_MenuBarBg);
    const Pixel glyph = styleColor(ImGuiCol_TextDisabled);
    const Pixel red{204, 0, 0, 255};
    const Pixel white{255, 255, 255, 255};
    const Pixel grey{50, 50, 50, 255};
    // Buttons from the right: close [914, 960), maximise [868, 914), minimise [822, 868), all
    // 30 pixels high; glyph boxes 18 pixels into a button and 10 down.
    struct Row {
        std::string name;
        int x;
        int y;
        Pixel expected;
    };

    ImGui::GetIO().MousePos = ImVec2(950.0f, 25.0f);
    const lumeditor::test::FramePixels closeHovered = shoot("title-bar-close-hovered");
    // The glyph columns come from the button's left edge plus 18. The maximise box starts at 868 +
    // 18 = 886 and, ten pixels wide, ends at 895; the minimise bar runs from 840 to 849; the cross
    // covers 932 to 941, with its middle near 937.
    const std::vector<Row> closeRows = {
        {"close fill, first column", 914, 25, red},
        {"close fill, last column", 959, 25, red},
        {"close fill, last row", 930, 29, red},
        {"left of close: maximise, not hovered", 913, 25, background},
        {"below the buttons: the tool bar", 930, 31, styleColor(ImGuiCol_MenuBarBg)},
        {"cross centre, white over red", 937, 15, white},
        {"inside the cross's box, off its lines", 937, 11, red},
        {"maximise glyph's left edge", 886, 15, glyph},
        {"maximise glyph's right edge", 895, 15, glyph},
        {"maximise glyph's top edge", 890, 10, glyph},
        {"inside the maximise glyph", 891, 15, background},
        {"minimise bar", 845, 15, glyph},
        {"minimise bar's first pixel", 840, 15, glyph},
        {"minimise bar's last pixel", 849, 15, glyph},
        {"beside the minimise bar", 851, 15, background},
        {"above the minimise bar", 845, 14, background},
        {"top line over the title bar", 400, 0, grey},
        {"top line over the close fill", 930, 0, grey},
    };
    for (const Row& row : closeRows) {
        expectColor(closeHovered.at(row.x, row.y), row.expected, row.name);
    }

    // This point is inside the minimise button, so the close button must lose its red fill and its
    // cross must return to the glyph colour.
    ImGui::GetIO().MousePos = ImVec2(830.0f, 5.0f);
    const lumeditor::test::FramePixels minimiseHovered = shoot("title-bar-minimise-hovered");
    // The hover colour can be translucent, so the expected fill is its blend over the bar's
    // background.
    const Pixel hover = blended(ImGuiCol_TabHovered, background);
    const std::vector<Row> minimiseRows = {
        {"minimise fill, first column", 822, 25, hover},
        {"minimise fill, last column", 867, 25, hover},
        {"left of the buttons", 821, 25, background},
        {"maximise, not hovered", 868, 25, background},
        {"close, not hovered", 914, 25, background},
        {"cross centre in the glyph colour", 937, 15, glyph},
        {"minimise bar over the fill", 845, 15, glyph},
    };
    for (const Row& row : minimiseRows) {
        expectColor(minimiseHovered.at(row.x, row.y), row.expected, row.name);
    }
}

TEST_F(MainBarsGlTest, FileAndViewMenusAndTheToolBarAsDrawn) {
    const Pixel background = styleColor(ImGuiCol_MenuBarBg);
    // Each bar should be one frame height thick, so the samples scale with the font. With a height
    // of 22 they fall on rows 11 and 33, and the row just below the bars is 45.
    const float barHeight = ImGui::GetFrameHeight();
    bars.driver.userSettings.projectSettings.active = "/effects/fire.emfx";

    // Also serves as the reference for the menu checks below, which look at the same pixel with
    // the menu open and closed.
    const lumeditor::test::FramePixels closed = shoot("main-bars");
    // Both bars span the width in the menu bar colour: the title bar on top, the tool bar under it.
    expectColor(closed.at(700, static_cast<int>(barHeight * 0.5f)), background, "title bar");
    expectColor(closed.at(900, static_cast<int>(barHeight * 1.5f)), background, "tool bar");
    // Nothing below them: each bar is as thick as the strip it takes.
    expectColor(closed.at(400, static_cast<int>(2.0f * barHeight) + 1), Pixel{0, 0, 0, 255},
                "just below the bars");
    expectColor(closed.at(400, 300), Pixel{0, 0, 0, 255}, "below the bars");

    // These must equal the English labels set in the fixture, since a title is found by the id
    // hashed from its text. The second pass reuses the title positions scanned in the first.
    for (const std::string menu : {"File", "View"}) {
        SCOPED_TRACE(menu);
        ASSERT_TRUE(bars.openBarMenu(titleBarName, menu));
        // Takes the pointer off the title and the items before the shot, so no hover highlight is
        // drawn.
        ImGui::GetIO().MousePos = ImVec2(-100.0f, -100.0f);
        ImGuiWindow* popup = test::MainBarHarness::topPopup();
        ASSERT_NE(popup, nullptr);
        const lumeditor::test::FramePixels open = shoot("title-bar-" + menu + "-menu");
        // The menu hangs below the bars over the black background, in the popup colour.
        const int x = static_cast<int>(popup->Pos.x + popup->Size.x - 4.0f);
        // Four pixels in from the bottom right corner, clear of the popup's border.
        const int y = static_cast<int>(popup->Pos.y + popup->Size.y - 4.0f);
        // A point level with the bars would not be black in the closed picture, so the comparison
        // only makes sense below them.
        ASSERT_GT(y, static_cast<int>(2.0f * barHeight));
        expectColor(open.at(x, y), blended(ImGuiCol_PopupBg, Pixel{0, 0, 0, 255}), "menu background");
        expectColor(closed.at(x, y), Pixel{0, 0, 0, 255}, "the same place, closed");
        // The next pass must begin without a popup, because `topPopup` returns whichever one is
        // innermost and still open.
        bars.closeMenus();
    }
}

}
}
