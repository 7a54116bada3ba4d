// The context first: GLEW must come before any other OpenGL header.
#include "tests/support/ImGuiGlFrame.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include <imgui_internal.h>

#include "editor/filebrowser/FilePreviewCache.h"
#include "editor/localization/LocalizedString.h"
#include "editor/settings/UserInterfaceSettings.h"
#include "editor/ui/files/AdvancedRenderSettingsDialog.h"
#include "tests/editor/ui/files/FilesTestSupport.h"

namespace lumeditor::ui {
namespace {

using emberlume::RenderSettings;
using test::framesFolder;

RenderSettings previewSettings() {
    RenderSettings settings;
    settings.frameWidth = 320;
    settings.frameHeight = 200;
    settings.simulationSeed = 9;
    settings.ambientLighting = glm::dvec3(1.0, 0.0, 0.0);
    settings.hdrEnabled = true;
    settings.hdrBloomIntensity = 0.4;
    settings.hdrExposure = 2.5;
    return settings;
}

class AdvancedRenderSettingsDialogTest : public ::testing::Test {
protected:
    std::function<void()> drawer() {
        return [this] {
            dialog.display();
            cache.releaseResources();
        };
    }
    void frame() { screen.frame(drawer()); }
    // The dialog's popup window, found by its title.
    ImGuiWindow* popup() {
        for (const ImGuiPopupData& open : GImGui->OpenPopupStack) {
            if (open.Window != nullptr && std::string(open.Window->Name).find(localization::LocalizedString("title_rendersettings").value()) !=
                                                        std::string::npos) {
                return open.Window;
            }
        }
        return nullptr;
    }
    void openWith(const RenderSettings& settings) {
        dialog.reset(settings);
        dialog.open();
        frame();
        frame();
        frame();
    }

    // The nested picker shown over the dialog with the colour, ended with the result.
    void pickAmbientLight(const glm::dvec4& color, int result) {
        dialog.ambientLightPicker().reset(color);
        dialog.ambientLightPicker().open();
        frame();
        frame();
        dialog.ambientLightPicker().closeWithResult(result);
        frame();
    }

    lumeditor::test::ImGuiGlFrame screen{700, 400};
    settings::UserInterfaceSettings interfaceSettings;
    FilePreviewCache cache{*screen.gl.device, interfaceSettings};
    AdvancedRenderSettingsDialog dialog{cache};
};

TEST_F(AdvancedRenderSettingsDialogTest, StartsFromTheRenderSettingsDefaults) {
    EXPECT_EQ(dialog.settings(), RenderSettings());
    EXPECT_FALSE(dialog.hasResult());
}

TEST_F(AdvancedRenderSettingsDialogTest, ApplyKeepsTheEditsAndEveryOtherFieldAndResetDiscardsThem) {
    openWith(previewSettings());
    ASSERT_NE(popup(), nullptr);
    // The colour button opens the picker with the ambient light, opaque; its OK takes red,
    // green and blue.
    pickAmbientLight(glm::dvec4(0.0, 0.5, 1.0, 0.3), ColorPickerDialog::resultOk);
    EXPECT_EQ(dialog.settings().ambientLighting, glm::dvec3(0.0, 0.5, 1.0));
    // Cancel in the picker keeps the colour.
    pickAmbientLight(glm::dvec4(0.9, 0.9, 0.9, 1.0), ColorPickerDialog::resultCancel);
    EXPECT_EQ(dialog.settings().ambientLighting, glm::dvec3(0.0, 0.5, 1.0));
    EXPECT_TRUE(dialog.isOpen()) << "the nested picker closed its owner";

    dialog.closeWithResult(AdvancedRenderSettingsDialog::resultApply);
    frame();
    EXPECT_EQ(dialog.result(), 1);
    RenderSettings expected = previewSettings();
    expected.ambientLighting = glm::dvec3(0.0, 0.5, 1.0);
    EXPECT_EQ(dialog.settings(), expected) << "a field the dialog does not edit changed";

    // Reopening after the edits shows the settings handed in again.
    openWith(previewSettings());
    EXPECT_FALSE(dialog.hasResult());
    EXPECT_EQ(dialog.settings(), previewSettings());
}

// Bloom and exposure rows exist only while HDR is on; the popup fits its rows.
TEST_F(AdvancedRenderSettingsDialogTest, HdrOffHidesBloomAndExposureButKeepsTheirValues) {
    openWith(previewSettings());
    ASSERT_NE(popup(), nullptr);
    const float withHdr = popup()->Size.y;
    const auto png = screen.writePng(std::filesystem::path(framesFolder) / "advanced-render-settings.png");
    SCOPED_TRACE(png.string());
    // The ambient colour button is pure red: find it in the popup's right half.
    const ImVec2 corner = popup()->Pos;
    const ImVec2 size = popup()->Size;
    bool redFound = false;
    for (int y = static_cast<int>(corner.y); y < static_cast<int>(corner.y + size.y) && !redFound; ++y) {
        const auto pixel = screen.at(static_cast<int>(corner.x + size.x * 0.7f), y);
        redFound = pixel[0] == 255 && pixel[1] == 0 && pixel[2] == 0;
    }
    EXPECT_TRUE(redFound) << "no red ambient light swatch";

    RenderSettings off = previewSettings();
    off.hdrEnabled = false;
    openWith(off);
    ASSERT_NE(popup(), nullptr);
    EXPECT_LT(popup()->Size.y, withHdr - 2.0f * ImGui::GetFrameHeight() + 1.0f);
    dialog.closeWithResult(AdvancedRenderSettingsDialog::resultApply);
    frame();
    EXPECT_FALSE(dialog.settings().hdrEnabled);
    EXPECT_EQ(dialog.settings().hdrBloomIntensity, 0.4);
    EXPECT_EQ(dialog.settings().hdrExposure, 2.5);
}

}
}
