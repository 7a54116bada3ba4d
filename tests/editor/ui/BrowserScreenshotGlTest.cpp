#include "tests/editor/ui/BrowserScene.h"

#include <gtest/gtest.h>

#include <cmath>
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "editor/events/TriggerEvents.h"
#include "editor/ui/EffectInputsWindow.h"
#include "editor/ui/Icons.h"
#include "editor/ui/ObjectBrowserWindow.h"
#include "editor/ui/SelectionState.h"
#include "editor/ui/TriggerWindow.h"

namespace lumeditor::ui {
namespace {

using test::BrowserIds;
using test::MenuProbe;
using test::RowLayout;
using Pixel = lumeditor::test::Rgba;
using lumeditor::test::describe;
using lumeditor::test::near;

// A colour of the style drawn over the window background, both over the opaque black the
// capture clears to.
ImVec4 over(ImVec4 top, ImVec4 bottom) {
    auto mix = [&](float a, float b) { return a * top.w + b * (1.0f - top.w); };
    return ImVec4(mix(top.x, bottom.x), mix(top.y, bottom.y), mix(top.z, bottom.z), 1.0f);
}
ImVec4 windowBackground() {
    ImVec4 bg = ImGui::GetStyleColorVec4(ImGuiCol_WindowBg);
    return over(bg, ImVec4(0.0f, 0.0f, 0.0f, 1.0f));
}

// Pixels of text (bright, nearly grey) in a band of lines.
int brightPixels(const lumeditor::test::FramePixels& pixels, int x0, int x1, int y0,
                 int y1) {
    int count = 0;
    for (int y = y0; y < y1; ++y) {
        for (int x = x0; x < x1; ++x) {
            Pixel p = pixels.at(x, y);
            count += p[0] > 160 && p[1] > 160 && p[2] > 160 ? 1 : 0;
        }
    }
    return count;
}

// The windows drawn with the editor's fonts and dark theme through the OpenGL back end,
// written under the build's test folder (browser-frames) and checked at pixels that follow
// from what is shown.
class BrowserScreenshotGlTest : public ::testing::Test {
protected:
    void start(const emberlume::EffectAsset& asset = test::browserAsset(true)) {
        scenePointer = std::make_unique<test::BrowserScene>(asset);
        scenePointer->prepareScreenshots();
    }

    void show(Window& window, ImVec2 size) {
        window.open();
        scenePointer->driver.draw([&window, size] {
            ImGui::SetNextWindowPos(ImVec2(0.0f, 0.0f));
            ImGui::SetNextWindowSize(size);
            window.display();
        });
        scenePointer->driver.frame();
        scenePointer->driver.frame();
    }

    std::unique_ptr<test::BrowserScene> scenePointer;
};

TEST_F(BrowserScreenshotGlTest, TheFilterLeavesTheMatchAndItsAncestor) {
    start();
    SelectionState selection;
    ObjectBrowserWindow browser(selection, *scenePointer->gl.device, *scenePointer->resources, scenePointer->effects);
    browser.effectAsset(&scenePointer->driver.asset());
    show(browser, ImVec2(400.0f, 460.0f));
    ImGuiWindow* w = ImGui::FindWindowByName(browser.name().c_str());
    scenePointer->driver.click(ImVec2(w->Pos.x + w->Size.x - 40.0f, w->DC.CursorStartPos.y + 5.0f));
    scenePointer->driver.type("fire");
    scenePointer->driver.click(RowLayout::nodeRow(1));
    scenePointer->driver.frame();
    ASSERT_EQ(selection.selectedNode(), emberlume::id_t(BrowserIds::fire));
    // The pointer leaves the rows, so no row is drawn hovered.
    scenePointer->driver.moveTo(ImVec2(620.0f, 470.0f));
    lumeditor::test::FramePixels pixels = scenePointer->screenshot("object_browser_filtered");

    const float line = RowLayout::frameHeight();
    ImVec2 fire = RowLayout::nodeRow(1);
    ImVec2 hidden = RowLayout::nodeRow(2);
    ImGuiWindow* list = RowLayout::child("/node_list_");
    const int right = static_cast<int>(list->InnerRect.Max.x) - 12;
    // The selected row is drawn in the header colour over the window, beyond its text.
    ImVec4 header = over(ImGui::GetStyleColorVec4(ImGuiCol_Header), windowBackground());
    Pixel selected = pixels.at(right, static_cast<int>(fire.y));
    EXPECT_TRUE(near(selected, header, 4)) << describe(selected);
    // The line below the two rows shows nothing: no text, only the background.
    Pixel below = pixels.at(right, static_cast<int>(hidden.y));
    EXPECT_TRUE(near(below, windowBackground(), 4)) << describe(below);
    const int x0 = static_cast<int>(list->InnerRect.Min.x);
    EXPECT_GT(brightPixels(pixels, x0, right, static_cast<int>(fire.y - 0.4f * line),
                           static_cast<int>(fire.y + 0.4f * line)),
              20);
    EXPECT_EQ(brightPixels(pixels, x0, right, static_cast<int>(hidden.y - 0.5f * line),
                           static_cast<int>(hidden.y + 2.5f * line)),
              0);
}

TEST_F(BrowserScreenshotGlTest, TheRowMenuAndTheAddMenuWithAPresetPreview) {
    start(test::browserAsset(false));
    SelectionState selection;
    ObjectBrowserWindow browser(selection, *scenePointer->gl.device, *scenePointer->resources, scenePointer->effects);
    assets::EffectPresetPathRepository effects2d;
    effects2d.discover(test::shippedData() / "effects", true, false);
    browser.effectAsset(&scenePointer->driver.asset());
    browser.effectPreset2dRepository(&effects2d);
    show(browser, ImVec2(400.0f, 460.0f));
    scenePointer->driver.click(RowLayout::nodeRow(1), 1);
    scenePointer->driver.frame();
    ImGuiWindow* menu = RowLayout::topPopup();
    ASSERT_NE(menu, nullptr);
    lumeditor::test::FramePixels pixels = scenePointer->screenshot("object_browser_row_menu");
    // The popup's own background at its lower left corner, text on its entries.
    ImVec4 popupBg = over(ImGui::GetStyleColorVec4(ImGuiCol_PopupBg), ImVec4(0.0f, 0.0f, 0.0f, 1.0f));
    Pixel corner = pixels.at(static_cast<int>(menu->Pos.x + 3.0f),
                                     static_cast<int>(menu->Pos.y + menu->Size.y - 3.0f));
    EXPECT_TRUE(near(corner, popupBg, 12)) << describe(corner);
    EXPECT_GT(brightPixels(pixels, static_cast<int>(menu->Pos.x),
                           static_cast<int>(menu->Pos.x + menu->Size.x), static_cast<int>(menu->Pos.y),
                           static_cast<int>(menu->Pos.y + menu->Size.y)),
              200);

    // The 2D effect preset "Campfire2D" in the category "Fire" plays in its tooltip.
    ImGuiWindow* presets = MenuProbe::openSubmenu(scenePointer->driver, menu, MenuProbe::text("label_addeffectpreset"));
    ASSERT_NE(presets, nullptr);
    const int fireIndex = test::categoryIndex(effects2d, "Fire");
    ImGuiWindow* fire = MenuProbe::openSubmenu(scenePointer->driver, presets, MenuProbe::indexedId(presets, fireIndex, "Fire"));
    ASSERT_NE(fire, nullptr);
    ASSERT_TRUE(MenuProbe::find(scenePointer->driver, fire, MenuProbe::indexedId(fire, 0, "Campfire2D")));
    // The preview runs on the wall clock: within a second the fire burns. Under a full load a
    // second of wall time may hold only a few preview frames, so the picture is read again for
    // a few seconds more before it counts as dark.
    ImGuiWindow* tooltip = nullptr;
    int differing = 0;
    const auto shownSince = std::chrono::steady_clock::now();
    auto lastLook = shownSince;
    while (std::chrono::steady_clock::now() - shownSince < std::chrono::seconds(6)) {
        scenePointer->driver.frame();
        const auto now = std::chrono::steady_clock::now();
        if (now - shownSince < std::chrono::seconds(1) || now - lastLook < std::chrono::milliseconds(500)) {
            continue;
        }
        lastLook = now;
        ASSERT_TRUE(test::MouseScript::tooltipShown());
        pixels = scenePointer->screenshot("node_add_menu_preset_preview");
        tooltip = ImGui::FindWindowByName("##Tooltip_00");
        ASSERT_NE(tooltip, nullptr);
        // The preview image fills the tooltip's content: the fire's first particles stand out
        // of the dark frame in bright colours.
        differing = 0;
        for (int y = static_cast<int>(tooltip->InnerRect.Min.y) + 2; y < static_cast<int>(tooltip->InnerRect.Max.y) - 2;
             ++y) {
            for (int x = static_cast<int>(tooltip->InnerRect.Min.x) + 2;
                 x < static_cast<int>(tooltip->InnerRect.Max.x) - 2; ++x) {
                Pixel p = pixels.at(x, y);
                differing += std::max({p[0], p[1], p[2]}) > 80 ? 1 : 0;
            }
        }
        if (differing >= 4) {
            break;
        }
    }
    ASSERT_NE(tooltip, nullptr);
    EXPECT_GE(differing, 4);
}

TEST_F(BrowserScreenshotGlTest, AFiredTriggerShowsADisabledActivateButton) {
    start();
    events::EventChannel::queue(TriggerAddEvent{});
    events::EventChannel::queue(TriggerAddEvent{});
    scenePointer->driver.frame();
    TriggerWindow window;
    window.effectAsset(&scenePointer->driver.asset());
    window.effectEngine(&scenePointer->driver.engine());
    show(window, ImVec2(360.0f, 200.0f));
    const auto& ids = scenePointer->driver.asset().effect().triggers();
    ASSERT_EQ(ids.size(), 2u);
    emberlume::id_t first = std::min(ids.begin()->first, std::next(ids.begin())->first);
    events::EventChannel::queue(TriggerActivateEvent{first});
    scenePointer->driver.frame();
    scenePointer->driver.frame();
    lumeditor::test::FramePixels pixels = scenePointer->screenshot("trigger_window");

    // Both rows' activate buttons: the fired one is drawn with the disabled alpha.
    ImGuiWindow* w = ImGui::FindWindowByName(window.name().c_str());
    ImVec4 button = over(ImGui::GetStyleColorVec4(ImGuiCol_Button), windowBackground());
    ImVec4 disabled = ImGui::GetStyleColorVec4(ImGuiCol_Button);
    disabled.w *= ImGui::GetStyle().DisabledAlpha;
    disabled = over(disabled, windowBackground());
    // The activate button's left edge lies 3 font sizes and the spacing before the row's end.
    const float x = w->InnerRect.Max.x - ImGui::GetStyle().WindowPadding.x - 3.0f * ImGui::GetFontSize() + 2.0f;
    int matchedEnabled = 0;
    int matchedDisabled = 0;
    for (int y = static_cast<int>(w->InnerRect.Min.y); y < static_cast<int>(w->InnerRect.Max.y); ++y) {
        Pixel p = pixels.at(static_cast<int>(x), y);
        matchedEnabled += near(p, button, 3) ? 1 : 0;
        matchedDisabled += near(p, disabled, 3) ? 1 : 0;
    }
    EXPECT_GT(matchedEnabled, 5);
    EXPECT_GT(matchedDisabled, 5);
}

TEST_F(BrowserScreenshotGlTest, TheInputsWindowShowsACheckedBox) {
    auto asset = test::browserAsset(true);
    asset.effect().inputs()[0] = emberlume::EffectInput("enabled", emberlume::VariantValue::Bool(true));
    asset.effect().inputs()[1] = emberlume::EffectInput("speed", emberlume::VariantValue::Float(2.5));
    asset.effect().inputs()[2] = emberlume::EffectInput("wind", emberlume::VariantValue::Float3(glm::dvec3(1.0, 0.0, -1.0)));
    start(asset);
    test::BrowserScene& own = *scenePointer;
    EffectInputsWindow window;
    window.effectAsset(&own.driver.asset());
    window.open();
    own.driver.draw([&window] {
        ImGui::SetNextWindowPos(ImVec2(0.0f, 0.0f));
        ImGui::SetNextWindowSize(ImVec2(360.0f, 320.0f));
        window.display();
    });
    own.driver.frame();
    own.driver.frame();
    lumeditor::test::FramePixels pixels = own.screenshot("effect_inputs_window");
    // "enabled" sorts first: its checkbox's mark in the check mark colour somewhere in the
    // first row's value line.
    ImGuiWindow* w = ImGui::FindWindowByName(window.name().c_str());
    ImVec4 mark = ImGui::GetStyleColorVec4(ImGuiCol_CheckMark);
    int marked = 0;
    const int x0 = static_cast<int>(w->DC.CursorStartPos.x);
    for (int y = static_cast<int>(w->DC.CursorStartPos.y); y < static_cast<int>(w->DC.CursorStartPos.y) + 100; ++y) {
        for (int x = x0; x < x0 + 30; ++x) {
            marked += near(pixels.at(x, y), mark, 6) ? 1 : 0;
        }
    }
    EXPECT_GT(marked, 10);
}

}
}
