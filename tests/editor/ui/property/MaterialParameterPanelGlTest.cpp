// The context first: GLEW must come before any other OpenGL header.
#include "tests/support/ImGuiGlFrame.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>

#include "editor/filebrowser/FilePreviewCache.h"
#include "editor/graphics/Texture.h"
#include "editor/rendering/GraphicsResourceCollection.h"
#include "editor/settings/UserSettings.h"
#include "editor/ui/property/MaterialParameterPanel.h"
#include "tests/editor/ui/property/MaterialTestAssets.h"

namespace lumeditor::ui {
namespace {

using Value = emberlume::VariantParameter::Value;

// Where the pixels of one colour lie in a frame.
struct Extent {
    // The start values lie beyond any pixel, so the first match replaces all four edges. If
    // nothing matches they stay, with right below left and a count of 0.
    int left = 1 << 30;
    int top = 1 << 30;
    int right = -1;
    int bottom = -1;
    int count = 0;
};

Extent extentOf(lumeditor::test::ImGuiGlFrame& screen, int width, int height, std::array<std::uint8_t, 3> color) {
    Extent extent;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const auto p = screen.at(x, y);
            // Only exact matches count. A pixel blended with its surroundings, as at a smoothed
            // edge, belongs to no extent.
            if (p[0] == color[0] && p[1] == color[1] && p[2] == color[2]) {
                extent.left = std::min(extent.left, x);
                extent.top = std::min(extent.top, y);
                extent.right = std::max(extent.right, x);
                extent.bottom = std::max(extent.bottom, y);
                ++extent.count;
            }
        }
    }
    return extent;
}

TEST(MaterialParameterPanelGl, ThePopupShowsTheColourAndTheImageUpright) {
    constexpr int width = 640;
    constexpr int height = 360;
    // Declared before the cache and the textures that use its device, and so destroyed after them.
    lumeditor::test::ImGuiGlFrame screen(width, height);
    settings::UserInterfaceSettings interfaceSettings;
    FilePreviewCache cache(*screen.gl.device, interfaceSettings);

    // The image is stored bottom row first, as OpenGL keeps it: red below, green above.
    const std::uint8_t texels[] = {255, 0, 0, 255, 0, 255, 0, 255};
    rendering::GraphicsResourceCollection graphics;
    // The collection's key is "texture-" followed by the resource id that parameter 2 names,
    // "sky.png1"; with another key the row would have no such image to show.
    graphics.add("texture-sky.png1", std::make_unique<graphics::Texture>(*screen.gl.device, graphics::TextureDataFormat::rgba8,
                                                                      1, 2, graphics::DataType::uint8,
                                                                      graphics::PixelFormat::rgba, false, texels));
    const emberlume::MaterialInstance instance(lumeditor::test::customMaterialId, false,
                                               {{2, Value::ImageResourceValue("sky.png1")},
                                                {4, Value::ColorValue(glm::dvec4(1.0, 0.0, 1.0, 1.0))}});
    emberlume::EffectAsset asset = lumeditor::test::assetWith(instance);

    MaterialParameterPanel panel(cache);
    panel.flags(ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoCollapse |
                    ImGuiWindowFlags_NoSavedSettings,
                false);
    // Ties the panel to the asset, the particle type and the textures, and has to come before the
    // first display.
    panel.reset(&asset, lumeditor::test::typeId, &graphics);
    bool opened = false;
    const auto body = [&] {
        ImGui::SetNextWindowPos(ImVec2(0.0f, 0.0f));
        ImGui::SetNextWindowSize(ImVec2(float(width), float(height)));
        ImGui::Begin("Page", nullptr, ImGuiWindowFlags_NoDecoration);
        // Opened once, inside the page window: ImGui derives the popup's id from the current
        // window, so OpenPopup and BeginPopup must be called in the same one.
        if (!opened) {
            ImGui::OpenPopup("material_parameter_popup");
            opened = true;
        }
        ImGui::SetNextWindowPos(ImVec2(20.0f, 20.0f));
        if (ImGui::BeginPopup("material_parameter_popup", ImGuiWindowFlags_AlwaysAutoResize)) {
            panel.size(ImVec2(24.0f * ImGui::GetFontSize(), 14.0f * ImGui::GetFontSize()));
            panel.display();
            // The instance sets only parameters 2 and 4, so the panel fills in the others and
            // reports a change. Storing the map completes the instance, and later frames then have
            // nothing to report.
            if (panel.modified()) {
                // What the owner and the controller do with the filled-in defaults.
                asset.effect().particleTypes().at(lumeditor::test::typeId).materialInstance().materialParameters() =
                    panel.materialParameters();
            }
            ImGui::EndPopup();
        }
        ImGui::End();
    };
    // More than one frame is needed: the first opens the popup and lets the defaults be stored,
    // and the later ones show the settled state that the picture and the check on modified look
    // at.
    for (int frame = 0; frame < 3; ++frame) {
        screen.frame(body);
    }
    // For looking at by eye; the checks below read the frame itself.
    screen.writePng(std::filesystem::path("properties-frames") / "material-popup.png");
    EXPECT_FALSE(panel.modified());

    // The colour button: a bar ten font sizes wide and one frame high in the picked colour.
    const Extent magenta = extentOf(screen, width, height, {255, 0, 255});
    // Both edges are inclusive, hence the 1 added. Ten font sizes come to 160 pixels at a font
    // size of 16.
    EXPECT_NEAR(magenta.right - magenta.left + 1, 160, 2);
    EXPECT_GE(magenta.bottom - magenta.top + 1, 16);

    // The thumbnail: one frame high, the image's top row (green) above its bottom row (red).
    const Extent green = extentOf(screen, width, height, {0, 255, 0});
    const Extent red = extentOf(screen, width, height, {255, 0, 0});
    // Must pass before edges are compared: if neither colour were drawn, both extents would keep
    // their start values and their left and right edges would agree.
    ASSERT_GT(green.count, 0);
    ASSERT_GT(red.count, 0);
    EXPECT_EQ(green.left, red.left);
    EXPECT_EQ(green.right, red.right);
    // If green ends at row 49, red starts at row 50. A smoothed row between the two texels would
    // match neither colour and leave a gap.
    EXPECT_EQ(green.bottom + 1, red.top);
    EXPECT_NEAR(red.bottom - green.top + 1, green.right - green.left + 1, 1) << "a square";
    EXPECT_LT(red.bottom, magenta.top) << "the image row comes before the colour row";
}

}
}
