/*
 * Runs the editor's root interface on a hidden OpenGL context and checks its docking from two
 * sides. The first test compares dock trees: a layout rearranged in one editor must come back from
 * the layout file in a second one, and a preset chosen later must replace it. The second draws
 * each preset in each listed theme into a texture, saves the frame as a PNG and compares single
 * pixels with colours worked out from the ImGui style.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <backends/imgui_impl_opengl3.h>
#include <imgui.h>
#include <imgui_internal.h>

#include "editor/platform/FileUtilities.h"
#include "editor/ui/DockFactory.h"
#include "support/GlTestContext.h"
#include "support/PngFile.h"
#include "support/ScratchFolder.h"
#include "ui/RootInterface.h"

namespace lumeditor::dock {
// GoogleTest finds PrintTo by argument-dependent lookup, so it is declared in DockTree's own
// namespace; a failed comparison then prints the tree through it.
void PrintTo(const DockTree& tree, std::ostream* out);
}

namespace lumeditor::ui {
namespace {

// The root with its nine docked windows, and the layouts it would build.
struct DockedEditor : test::RootInterface {
    using RootInterface::RootInterface;

    dock::DockTree& tree() { return root->mainHost().dockSpace().tree(); }
    // Builds the expected tree from scratch, with the live dock space's id and the current ImGui
    // display size, so that it can be compared with tree() as a whole. It needs the editor's ImGui
    // context to be current.
    dock::DockTree presetTree(settings::LayoutPreset preset) const {
        dock::DockTree tree;
        buildDockLayout(tree, root->mainHost().dockSpaceId(), preset, ImGui::GetIO().DisplaySize);
        return tree;
    }
};

TEST(DockedEditorGlTest, ARearrangedLayoutSurvivesTheLayoutFileAndARestart) {
    emberlume::test::ScratchFolder folder("ui-docked-editor");
    std::filesystem::path path = folder / "layout.ini";
    // Declared outside the block because it must outlive the first editor, which is gone before
    // the second one is created.
    dock::DockTree arranged;
    {
        DockedEditor editor(640, 480);
        // The scratch folder is new, so no layout file exists yet and the first frame is expected
        // to give the three-column preset.
        editor.context.loadLayout(path, editor.root->requiredWindowIds());
        editor.frame();
        EXPECT_EQ(editor.tree(), editor.presetTree(settings::LayoutPreset::threeColumns));
        // A reference to the live tree: the edits below act on the editor itself, and the copy
        // into arranged is taken only after a frame has run with them.
        dock::DockTree& tree = editor.tree();
        tree.moveWindow("###timeline", tree.leafOf("###property_window"));
        tree.splitWithWindow("###trigger_window", tree.leafOf("###scene_view"), dock::DockDirection::left, 0.5f);
        tree.setFirstShare(editor.root->mainHost().dockSpaceId(), 0.7f);
        editor.frame();
        arranged = tree;
        editor.context.saveLayout();
    }
    std::string text = platform::readTextFile(path, platform::maxReadFileSize);
    EXPECT_NE(text.find("[Docking][Data]"), std::string::npos) << text;
    DockedEditor restarted(640, 480);
    // Each required window's id must occur in the saved text, which also covers the windows that
    // were not moved.
    for (const std::string& id : restarted.root->requiredWindowIds()) {
        EXPECT_NE(text.find(id), std::string::npos) << id;
    }
    restarted.context.loadLayout(path, restarted.root->requiredWindowIds());
    restarted.frame();
    restarted.frame();
    EXPECT_EQ(restarted.tree(), arranged);
    // Choosing a preset afterwards restores it exactly.
    restarted.root->changeLayout(settings::LayoutPreset::twoColumns);
    restarted.frame();
    EXPECT_EQ(restarted.tree(), restarted.presetTree(settings::LayoutPreset::twoColumns));
}

// An RGBA pixel as the screen shows a style colour drawn over an opaque background.
struct Rgb {
    int r, g, b;
};

// Mixes each channel by the alpha of the upper colour and rounds to a byte: 0.5 at alpha 0.5 over
// 0 gives 0.25 * 255 = 63.75, so 64. The background's own alpha is not used.
Rgb blended(const ImVec4& color, const ImVec4& background) {
    auto channel = [&](float over, float under) {
        return static_cast<int>(std::lround((over * color.w + under * (1.0f - color.w)) * 255.0f));
    };
    return {channel(color.x, background.x), channel(color.y, background.y), channel(color.z, background.z)};
}

TEST(DockedEditorGlTest, BothLayoutsInEveryThemeShowWindowBackgroundsAndSplitters) {
    constexpr int width = 1280;
    constexpr int height = 720;
    DockedEditor editor(width, height);
    editor.root->changeScale(0);
    emberlume::test::ColorTarget target = editor.gl.createColorTarget(width, height);
    std::filesystem::create_directories("ui-frames");

    struct Layout {
        const char* name;
        settings::LayoutPreset preset;
        // A point inside the scene view, and one inside a splitter gap, in screen pixels.
        ImVec2 scene;
        ImVec2 splitter;
    };
    // The sample points are fixed pixels for a 1280 x 720 display with y counted from the top; a
    // change of size, scale or preset proportions can move them off the scene view or the
    // splitter.
    const Layout layouts[] = {
        {"three-columns", settings::LayoutPreset::threeColumns, ImVec2(500, 300), ImVec2(191, 500)},
        {"two-columns", settings::LayoutPreset::twoColumns, ImVec2(400, 200), ImVec2(300, 404)},
    };
    struct Theme {
        const char* name;
        settings::ColorTheme theme;
    };
    const Theme themes[] = {{"dark", settings::ColorTheme::dark},
                            {"darcula", settings::ColorTheme::darcula},
                            {"light", settings::ColorTheme::light}};
    for (const Theme& theme : themes) {
        for (const Layout& layout : layouts) {
            SCOPED_TRACE(std::string(theme.name) + " " + layout.name);
            editor.root->changeTheme(theme.theme);
            editor.root->changeLayout(layout.preset);
            editor.frame();
            // Drawn into a texture of our own, so the pixels do not depend on the hidden window.
            editor.context.beginFrame();
            editor.root->display();
            ImGui::Render();
            // ImGui::Render only prepares the draw data; the OpenGL calls come from RenderDrawData
            // below, so the target must be bound and cleared before it.
            glBindFramebuffer(GL_FRAMEBUFFER, target.frameBuffer);
            glViewport(0, 0, width, height);
            glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
            glClear(GL_COLOR_BUFFER_BIT);
            ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
            glBindFramebuffer(GL_FRAMEBUFFER, 0);
            std::vector<std::uint8_t> pixels = editor.gl.readTexture(target.texture, width, height);
            emberlume::test::writeRgbaPng(std::string("ui-frames/") + layout.name + "-" + theme.name + ".png", width,
                                          height, pixels);

            // The texture's rows come bottom first while ImGui counts y from the top, so the row
            // is flipped. For (500, 300), row = 720 - 1 - 300 = 419 and index = (419 * 1280 + 500)
            // * 4 = 2147280.
            auto pixelAt = [&](ImVec2 at) {
                std::size_t row = static_cast<std::size_t>(height - 1 - static_cast<int>(at.y));
                std::size_t index = (row * width + static_cast<std::size_t>(at.x)) * 4;
                return Rgb{pixels[index], pixels[index + 1], pixels[index + 2]};
            };
            const ImGuiStyle& style = ImGui::GetStyle();
            const ImVec4 opaqueBlack(0.0f, 0.0f, 0.0f, 1.0f);
            struct Check {
                const char* name;
                ImVec2 at;
                Rgb expected;
            };
            // Built anew in each pass, since the style colours depend on the theme just set. The
            // separator is expected over the window background, and that background over the black
            // the target was cleared to.
            const Check checks[] = {
                {"scene view background", layout.scene, blended(style.Colors[ImGuiCol_WindowBg], opaqueBlack)},
                {"splitter", layout.splitter,
                 blended(style.Colors[ImGuiCol_Separator], style.Colors[ImGuiCol_WindowBg])},
            };
            for (const Check& check : checks) {
                SCOPED_TRACE(check.name);
                Rgb actual = pixelAt(check.at);
                // Each channel may differ by up to 2 of 255, which leaves room for rounding in the
                // blending.
                EXPECT_NEAR(actual.r, check.expected.r, 2);
                EXPECT_NEAR(actual.g, check.expected.g, 2);
                EXPECT_NEAR(actual.b, check.expected.b, 2);
            }
        }
    }
}

}
}
