/*
 * Runs the editor's root interface in real OpenGL frames and checks that a rearranged dock tree
 * survives saving and reloading, that themes colour window backgrounds and splitters as expected,
 * and that a dragged tab previews its target and then lands there. DockedEditor begins frames,
 * either through the inherited frame() or with a pointer placed by the test. capture() ends such a
 * frame by rendering it off screen and reading the pixels back into a Screenshot. Single points of
 * it are then compared with colours that blended() computes from the current style. A frame begun
 * by hand has to be ended once, by capture() or by ImGui::Render().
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
#include "editor/dock/DockStyle.h"
#include "editor/ui/DockFactory.h"
#include "tests/support/GlTestContext.h"
#include "tests/support/PngFile.h"
#include "tests/support/ScratchFolder.h"
#include "tests/editor/ui/RootInterface.h"

namespace lumeditor::dock {
// GoogleTest finds PrintTo by argument-dependent lookup, so it is declared in the tree's own
// namespace; a failed comparison of two trees then prints them through it instead of as raw bytes.
void PrintTo(const DockTree& tree, std::ostream* out);
}

namespace lumeditor::ui {
namespace {

// An RGB pixel as the screen shows it.
struct Rgb {
    int r, g, b;
};

// A frame read back from a texture, bottom row first.
struct Screenshot {
    int width = 0;
    int height = 0;
    // Four bytes per pixel with no padding between rows, which is the layout at() computes its
    // index from.
    std::vector<std::uint8_t> pixels;

    // Takes a point in ImGui coordinates, with y growing downwards, and flips it to the stored row
    // order: at height 720, y = 200 reads row 719 - 200 = 519. Fractions are cut off and alpha is
    // skipped. The point has to lie inside the image, as the index is not checked.
    Rgb at(ImVec2 point) const {
        auto row = static_cast<std::size_t>(height - 1 - static_cast<int>(point.y));
        std::size_t index = (row * static_cast<std::size_t>(width) + static_cast<std::size_t>(point.x)) * 4;
        return Rgb{pixels[index], pixels[index + 1], pixels[index + 2]};
    }
};

// The root with its nine docked windows, and the layouts it would build.
struct DockedEditor : test::RootInterface {
    using RootInterface::RootInterface;

    // Ends the frame begun by the caller into a texture of our own, so the pixels do not depend
    // on the hidden window, and writes it as ui-frames/<name>.png.
    Screenshot capture(const emberlume::test::ColorTarget& target, const std::string& name) {
        // Render() closes the frame and prepares the draw data, so it has to come before
        // GetDrawData() below.
        ImGui::Render();
        Screenshot shot;
        shot.width = static_cast<int>(ImGui::GetIO().DisplaySize.x);
        shot.height = static_cast<int>(ImGui::GetIO().DisplaySize.y);
        glBindFramebuffer(GL_FRAMEBUFFER, target.frameBuffer);
        glViewport(0, 0, shot.width, shot.height);
        // Window backgrounds may be translucent. Clearing to opaque black fixes what lies under
        // them, and the expected colours are blended over the same black.
        glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        shot.pixels = gl.readTexture(target.texture, static_cast<std::uint32_t>(shot.width),
                                     static_cast<std::uint32_t>(shot.height));
        std::filesystem::create_directories("ui-frames");
        emberlume::test::writeRgbaPng("ui-frames/" + name + ".png", shot.width, shot.height, shot.pixels);
        return shot;
    }

    // Begins a frame with the pointer where the test puts it: the window system's back end
    // would take it from the real pointer.
    void beginSyntheticFrame(ImVec2 pointer, bool pressed) {
        ImGuiIO& io = ImGui::GetIO();
        io.DisplaySize = ImVec2(static_cast<float>(gl.window->framebufferWidth()),
                                static_cast<float>(gl.window->framebufferHeight()));
        // A fixed time step, since no platform back end measures one for these frames.
        io.DeltaTime = 1.0f / 60.0f;
        // Input has to be in place before NewFrame(), which compares it with the previous frame to
        // work out hovering, presses and drags.
        io.MousePos = pointer;
        io.MouseDown[0] = pressed;
        ImGui_ImplOpenGL3_NewFrame();
        ImGui::NewFrame();
        root->display();
    }
    void syntheticFrame(ImVec2 pointer, bool pressed) {
        beginSyntheticFrame(pointer, pressed);
        ImGui::Render();
    }

    // A reference to the live tree: edits made through it act on the running dock space.
    dock::DockTree& tree() { return root->mainHost().dockSpace().tree(); }
    // Builds the preset into a fresh tree with the live root id and size, so that comparing it
    // with tree() shows whether the editor holds exactly that preset.
    dock::DockTree presetTree(settings::LayoutPreset preset) const {
        dock::DockTree tree;
        // The dock space fills the display below the title bar and the tool bar.
        const ImVec2 display = ImGui::GetIO().DisplaySize;
        buildDockLayout(tree, root->mainHost().dockSpaceId(), preset,
                        ImVec2(display.x, display.y - root->mainHost().offset()));
        return tree;
    }
};

TEST(DockedEditorGlTest, ARearrangedLayoutSurvivesTheLayoutFileAndARestart) {
    emberlume::test::ScratchFolder folder("ui-docked-editor");
    std::filesystem::path path = folder / "layout.ini";
    dock::DockTree arranged;
    {
        // The inner scope destroys the first editor before the second is made, so the arrangement
        // reaches the second one through the file.
        DockedEditor editor(640, 480);
        editor.context.loadLayout(path, editor.root->requiredWindowIds());
        editor.frame();
        EXPECT_EQ(editor.tree(), editor.presetTree(settings::LayoutPreset::threeColumns));
        dock::DockTree& tree = editor.tree();
        // The three edits cover different things the file must keep: which windows share a leaf,
        // the shape of the tree, and the share of a split.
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
    for (const std::string& id : restarted.root->requiredWindowIds()) {
        EXPECT_NE(text.find(id), std::string::npos) << id;
    }
    restarted.context.loadLayout(path, restarted.root->requiredWindowIds());
    // The second frame checks that the loaded tree stays as it is after it has been shown once.
    restarted.frame();
    restarted.frame();
    EXPECT_EQ(restarted.tree(), arranged);
    // Choosing a preset afterwards restores it exactly.
    restarted.root->changeLayout(settings::LayoutPreset::twoColumns);
    restarted.frame();
    EXPECT_EQ(restarted.tree(), restarted.presetTree(settings::LayoutPreset::twoColumns));
}

// The pixel of a style colour drawn over an opaque background.
Rgb blended(const ImVec4& color, const ImVec4& background) {
    // Weighs the two colours by the first one's alpha; the background's own alpha is ignored. A
    // channel of 0.5 at alpha 0.4 over 0.1 gives 0.2 + 0.06 = 0.26, which rounds to 66.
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

    struct Layout {
        const char* name;
        settings::LayoutPreset preset;
        // A point inside the property window (an empty window), and one inside a splitter gap,
        // in screen pixels.
        ImVec2 window;
        // Both points hold for a 1280 x 720 display and the presets' present proportions; changing
        // either can move the gap away from the sampled pixel.
        ImVec2 splitter;
    };
    const Layout layouts[] = {
        {"three-columns", settings::LayoutPreset::threeColumns, ImVec2(1000, 200), ImVec2(191, 500)},
        {"two-columns", settings::LayoutPreset::twoColumns, ImVec2(1000, 200), ImVec2(300, 424)},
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
            // A complete frame takes in the new theme and layout first. The next one is begun by
            // hand and left open for capture().
            editor.frame();
            editor.context.beginFrame();
            editor.root->display();
            Screenshot shot = editor.capture(target, std::string(layout.name) + "-" + theme.name);
            const ImGuiStyle& style = ImGui::GetStyle();
            const ImVec4 opaqueBlack(0.0f, 0.0f, 0.0f, 1.0f);
            struct Check {
                const char* name;
                ImVec2 at;
                Rgb expected;
            };
            const Check checks[] = {
                {"window background", layout.window, blended(style.Colors[ImGuiCol_WindowBg], opaqueBlack)},
                {"splitter", layout.splitter,
                 blended(style.Colors[ImGuiCol_Separator], style.Colors[ImGuiCol_WindowBg])},
            };
            for (const Check& check : checks) {
                SCOPED_TRACE(check.name);
                Rgb actual = shot.at(check.at);
                EXPECT_NEAR(actual.r, check.expected.r, 2);
                EXPECT_NEAR(actual.g, check.expected.g, 2);
                EXPECT_NEAR(actual.b, check.expected.b, 2);
            }
        }
    }
}

TEST(DockedEditorGlTest, DraggingATabShowsWhereItWillLandAndDropsItThere) {
    DockedEditor editor(1280, 720);
    editor.root->changeScale(0);
    editor.root->changeTheme(settings::ColorTheme::dark);
    emberlume::test::ColorTarget target = editor.gl.createColorTarget(1280, 720);
    // These frames lay out the dock space, so that the leaf areas and the tab area read below
    // exist.
    editor.syntheticFrame(ImVec2(0, 0), false);
    editor.syntheticFrame(ImVec2(0, 0), false);
    const dock::DockSpace& space = editor.root->mainHost().dockSpace();
    dock::DockNodeId sceneLeaf = editor.tree().leafOf("###scene_view");
    ImRect scene;
    for (const dock::DockLeafArea& leaf : space.geometry().leaves) {
        scene = leaf.leaf == sceneLeaf ? leaf.area : scene;
    }
    ImVec2 from = space.tabArea("###timeline").GetCenter();
    // Twenty pixels inside the right edge asks for a drop on the scene's right side.
    ImVec2 to(scene.Max.x - 20.0f, scene.GetCenter().y);
    // The pointer rests on the tab for a frame before the press, then travels through the
    // midpoint, so that ImGui sees a press on the tab followed by a drag.
    editor.syntheticFrame(from, false);
    editor.syntheticFrame(from, true);
    editor.syntheticFrame(ImVec2((from.x + to.x) * 0.5f, (from.y + to.y) * 0.5f), true);
    editor.beginSyntheticFrame(to, true);
    Screenshot shot = editor.capture(target, "tab-drag-preview-dark");

    // The right half of the scene is tinted with the preview colour, the left half is not.
    const ImGuiStyle& style = ImGui::GetStyle();
    ImVec4 fill = dock::currentDockStyle().previewColor;
    // The expected fill uses 40% of the preview colour's alpha.
    fill.w *= 0.4f;
    ImVec4 background = style.Colors[ImGuiCol_WindowBg];
    struct Check {
        const char* name;
        ImVec2 at;
        Rgb expected;
    };
    // The samples lie a quarter of the width in from either side, well within each half, and 40
    // pixels below the row the pointer is on.
    const Check checks[] = {
        {"inside the preview", ImVec2(scene.Max.x - scene.GetWidth() * 0.25f, scene.GetCenter().y + 40.0f),
         blended(fill, background)},
        {"outside the preview", ImVec2(scene.Min.x + scene.GetWidth() * 0.25f, scene.GetCenter().y + 40.0f),
         blended(background, ImVec4(0, 0, 0, 1))},
    };
    for (const Check& check : checks) {
        SCOPED_TRACE(check.name);
        Rgb actual = shot.at(check.at);
        EXPECT_NEAR(actual.r, check.expected.r, 2);
        EXPECT_NEAR(actual.g, check.expected.g, 2);
        EXPECT_NEAR(actual.b, check.expected.b, 2);
    }

    editor.syntheticFrame(to, false);
    editor.syntheticFrame(to, false);
    dock::DockNodeId timelineLeaf = editor.tree().leafOf("###timeline");
    // The timeline is alone in its leaf, so the drop split the scene instead of adding a tab to
    // it.
    EXPECT_EQ(editor.tree().getNode(timelineLeaf)->windows, std::vector<std::string>{"###timeline"});
    EXPECT_EQ(editor.tree().getNode(editor.tree().getNode(timelineLeaf)->parent)->axis, ImGuiAxis_X);
    EXPECT_EQ(editor.tree().leaves(editor.root->mainHost().dockSpaceId()).size(), 5u);
    editor.beginSyntheticFrame(to, false);
    editor.capture(target, "tab-dropped-dark");
}

}
}
