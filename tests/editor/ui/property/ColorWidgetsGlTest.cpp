/*
 * Draws a gradient bar and an open colour picker with a palette through the real OpenGL backend,
 * then reads the finished frame back. The bar is placed at fixed coordinates, so single pixels can
 * be compared with the colours the gradient should have there. The picker is not compared; it can
 * be looked at in the image the test writes.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <vector>

#include <backends/imgui_impl_opengl3.h>

#include "editor/filebrowser/FilePreviewCache.h"
#include "editor/settings/UserSettings.h"
#include "editor/ui/Context.h"
#include "editor/ui/property/ColorGradientEditor.h"
#include "editor/ui/property/ColorPickerDialog.h"
#include "tests/support/GlTestContext.h"
#include "tests/support/PngFile.h"

namespace lumeditor::ui {
namespace {

constexpr int colorFrameWidth = 800;
constexpr int colorFrameHeight = 600;

// OpenGL returns the bottom row first, while y counts from the top as in ImGui: y = 52 is read
// from row 600 - 1 - 52 = 547. There is no range check, so x and y must lie within the frame.
glm::ivec3 pixelAt(const std::vector<std::uint8_t>& pixels, int x, int y) {
    const std::size_t offset = (std::size_t(colorFrameHeight - 1 - y) * colorFrameWidth + std::size_t(x)) * 4;
    return {pixels[offset], pixels[offset + 1], pixels[offset + 2]};
}

TEST(ColorWidgetsGl, TheGradientBarShowsItsSamplesAndThePickerItsPalette) {
    emberlume::test::GlTestContext gl{colorFrameWidth, colorFrameHeight};
    Context context{*gl.window, *gl.device};
    ASSERT_NE(loadDefaultFont(16.0f), nullptr);
    // The font has to be in the atlas before the texture is made from it.
    ASSERT_TRUE(ImGui_ImplOpenGL3_CreateFontsTexture());
    settings::UserInterfaceSettings interfaceSettings;
    FilePreviewCache cache(*gl.device, interfaceSettings);
    ColorGradientEditor editor(cache, "gradient", ImGuiColorEditFlags_NoAlpha);
    emberlume::Curve<glm::dvec4> gradient(emberlume::CurveInterpolation::linear);
    gradient.addPoint(0.0, glm::dvec4(1.0, 0.0, 0.0, 1.0));
    gradient.addPoint(0.5, glm::dvec4(0.0, 1.0, 0.0, 1.0));
    gradient.addPoint(1.0, glm::dvec4(0.0, 0.0, 1.0, 1.0));
    auto palette = std::make_shared<assets::Palette>();
    for (int i = 0; i < 12; ++i) {
        *palette += glm::dvec4(i / 11.0, 1.0 - i / 11.0, 0.5, 1.0);
    }
    ColorPickerDialog picker(cache, "label_color", "",
                             ImGuiColorEditFlags_NoAlpha | ImGuiColorEditFlags_NoSmallPreview |
                                 ImGuiColorEditFlags_NoLabel | ImGuiColorEditFlags_NoSidePreview);
    picker.palette(palette);
    picker.reset(glm::dvec4(0.2, 0.4, 0.8, 1.0));
    picker.open();
    // The popup needs more than one frame to open and take its size; the last frame is the one
    // read back.
    for (int frame = 0; frame < 3; ++frame) {
        context.beginFrame();
        ImGui::SetNextWindowPos(ImVec2(0.0f, 0.0f));
        ImGui::SetNextWindowSize(ImVec2(float(colorFrameWidth), float(colorFrameHeight)));
        ImGui::Begin("Colours", nullptr, ImGuiWindowFlags_NoDecoration);
        // With the size set below, the bar covers x from 40 to 440 and y from 40 to 64, so y = 52
        // in the checks is its middle.
        ImGui::SetCursorScreenPos(ImVec2(40.0f, 40.0f));
        editor.reset(gradient);
        editor.size(ImVec2(400.0f, 24.0f));
        editor.display();
        // Applies to the next window begun, so it must come directly before the picker.
        ImGui::SetNextWindowPos(ImVec2(40.0f, 120.0f));
        picker.display();
        ImGui::End();
        context.endFrame();
    }
    std::vector<std::uint8_t> pixels(std::size_t(colorFrameWidth) * colorFrameHeight * 4);
    glReadPixels(0, 0, colorFrameWidth, colorFrameHeight, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    std::filesystem::create_directories("color-frames");
    // Written before the checks, so the image is there when one of them fails.
    emberlume::test::writeRgbaPng("color-frames/gradient-and-picker.png", colorFrameWidth, colorFrameHeight, pixels);

    // Halfway between the red and the green mark the bar is half of each.
    const glm::ivec3 quarter = pixelAt(pixels, 40 + 100, 52);
    EXPECT_NEAR(quarter.r, 128, 6);
    EXPECT_NEAR(quarter.g, 128, 6);
    EXPECT_EQ(quarter.b, 0);
    // 350 of 400 pixels is position 0.875, three quarters of the way from green at 0.5 to blue at
    // 1.0: 0.75 * 255 is about 191.
    EXPECT_NEAR(pixelAt(pixels, 40 + 350, 52).b, 191, 6);
    // The middle mark: a white outline inside a black one, reaching above the bar.
    EXPECT_EQ(pixelAt(pixels, 40 + 200, 38), glm::ivec3(255, 255, 255));
    EXPECT_EQ(pixelAt(pixels, 40 + 200, 37), glm::ivec3(0, 0, 0));
}

}
}
