/*
 * Checks the dock layouts on two levels: buildDockLayout() on a bare tree, and MainWindow drawing
 * frames in a headless ImGui context with placeholder windows docked. The preset shapes are
 * written down as tables of shares, which expectLeaves() scales to a given rectangle; other checks
 * compare whole trees with a freshly built one. A preset chosen through changeLayout() reaches the
 * tree only at the next display, so a frame lies between the change and its check. Layouts pass
 * from one Editor to the next as ImGui settings text, which must be loaded before the first frame.
 */
#include <algorithm>
#include <gtest/gtest.h>

#include <map>
#include <ostream>
#include <memory>
#include <string>
#include <vector>

#include "editor/ui/DockFactory.h"
#include "editor/ui/MainWindow.h"
#include "tests/support/PlaceholderWindow.h"
#include "editor/util/Constants.h"
#include "tests/support/HeadlessImGui.h"

namespace lumeditor::dock {
// Failures show the trees as they are saved.
void PrintTo(const DockTree& tree, std::ostream* out) { *out << "\n" << tree.serialize(); }
}

namespace lumeditor::ui {
namespace {

using settings::LayoutPreset;

// Root id for the tests on bare trees. Those with a main window use its dockSpaceId() instead.
constexpr dock::DockNodeId spaceId = 0x5EEDu;

// A leaf as the layouts place it, as shares of the dock space and its tabs in order.
struct ExpectedLeaf {
    // Min and Max are both edges, as fractions from 0 to 1, not a position and a size.
    ImRect share;
    std::vector<std::string> tabs;
};

// The right column's tabs are the same in both presets, so both tables share these lists. The
// first name is the tab expected in front.
const std::vector<std::string> rightTopTabs{"###property_window", "###image_effects"};
const std::vector<std::string> rightBottomTabs{"###keyframe_editor", "###effect_inputs_window", "###trigger_window",
                                               "###compute_graph_window"};

// Right column 40 % (its upper part 60 %), left column 15 %, scene above timeline 80/20.
const std::vector<ExpectedLeaf> threeColumns{
    {ImRect(0.0f, 0.0f, 0.15f, 1.0f), {"###object_browser"}},
    {ImRect(0.15f, 0.0f, 0.6f, 0.8f), {"###scene_view"}},
    {ImRect(0.15f, 0.8f, 0.6f, 1.0f), {"###timeline"}},
    {ImRect(0.6f, 0.0f, 1.0f, 0.6f), rightTopTabs},
    {ImRect(0.6f, 0.6f, 1.0f, 1.0f), rightBottomTabs},
};
// Scene, timeline and object browser stacked 56.25/18.75/25 beside the right column.
const std::vector<ExpectedLeaf> twoColumns{
    {ImRect(0.0f, 0.0f, 0.6f, 0.5625f), {"###scene_view"}},
    {ImRect(0.0f, 0.5625f, 0.6f, 0.75f), {"###timeline"}},
    {ImRect(0.0f, 0.75f, 0.6f, 1.0f), {"###object_browser"}},
    {ImRect(0.6f, 0.0f, 1.0f, 0.6f), rightTopTabs},
    {ImRect(0.6f, 0.6f, 1.0f, 1.0f), rightBottomTabs},
};

// Leaves are compared without splitter gaps, so their edges are the layout's boundaries; a
// boundary at half a pixel may round either way.
void expectLeaves(const dock::DockTree& tree, dock::DockNodeId root, const ImRect& space,
                  const std::vector<ExpectedLeaf>& expected) {
    dock::DockGeometry geometry = tree.layout(root, space, 0.0f);
    // Leaves are paired by index, so the tables must list them in the order the layout returns
    // them. A differing count stops here, before the loop could read past the end.
    ASSERT_EQ(geometry.leaves.size(), expected.size());
    for (std::size_t index = 0; index < expected.size(); ++index) {
        SCOPED_TRACE(expected[index].tabs.front());
        const ImRect& share = expected[index].share;
        const ImRect& area = geometry.leaves[index].area;
        // Example: for a space from y = 40 to 720, the three-column scene ends at 40 + 0.8 * 680 =
        // 584. In the two-column layout at height 1080 it ends at 0.5625 * 1080 = 607.5, where the
        // tolerance accepts both 607 and 608.
        EXPECT_NEAR(area.Min.x, space.Min.x + share.Min.x * space.GetWidth(), 0.5f);
        EXPECT_NEAR(area.Min.y, space.Min.y + share.Min.y * space.GetHeight(), 0.5f);
        EXPECT_NEAR(area.Max.x, space.Min.x + share.Max.x * space.GetWidth(), 0.5f);
        EXPECT_NEAR(area.Max.y, space.Min.y + share.Max.y * space.GetHeight(), 0.5f);
        const dock::DockNode* leaf = tree.getNode(geometry.leaves[index].leaf);
        EXPECT_EQ(leaf->windows, expected[index].tabs);
        // A newly built leaf shows its first tab.
        EXPECT_EQ(leaf->selected, 0u);
    }
}

TEST(DockLayoutTest, BothPresetsPlaceTheNineWindowsAtTheirSharesOfTheDockSpace) {
    struct Case {
        const char* name;
        LayoutPreset preset;
        ImVec2 size;
        // Points at one of the shared tables, so a case doesn't copy it.
        const std::vector<ExpectedLeaf>* leaves;
    };
    const Case cases[] = {
        {"three columns, 1920 x 1080", LayoutPreset::threeColumns, ImVec2(1920, 1080), &threeColumns},
        {"three columns, 1280 x 720", LayoutPreset::threeColumns, ImVec2(1280, 720), &threeColumns},
        {"two columns, 1920 x 1080", LayoutPreset::twoColumns, ImVec2(1920, 1080), &twoColumns},
        {"two columns, 1280 x 720", LayoutPreset::twoColumns, ImVec2(1280, 720), &twoColumns},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        dock::DockTree tree;
        buildDockLayout(tree, spaceId, row.preset, row.size);
        // The root keeps the id passed in, which is how callers enter the tree, and it records the
        // size the layout was built for.
        EXPECT_EQ(tree.getNode(spaceId)->flags, dock::dockNodeFlagDockSpace);
        EXPECT_EQ(tree.getNode(spaceId)->size.x, row.size.x);
        EXPECT_EQ(tree.getNode(spaceId)->size.y, row.size.y);
        expectLeaves(tree, spaceId, ImRect(ImVec2(0, 0), row.size), *row.leaves);
        // Placed at an offset, the shares stay.
        expectLeaves(tree, spaceId, ImRect(ImVec2(0, 40), ImVec2(row.size.x, row.size.y + 40)), *row.leaves);
    }
}

TEST(DockLayoutTest, ARebuildEqualsAFreshBuildAndAnUnknownPresetChangesNothing) {
    for (LayoutPreset preset : {LayoutPreset::threeColumns, LayoutPreset::twoColumns}) {
        SCOPED_TRACE(static_cast<int>(preset));
        dock::DockTree fresh;
        buildDockLayout(fresh, spaceId, preset, ImVec2(1920, 1080));
        dock::DockTree rebuilt;
        // Both presets are built in turn first, so for either value of preset the final build has
        // to replace a tree that went through the other one.
        buildDockLayout(rebuilt, spaceId, LayoutPreset::threeColumns, ImVec2(1920, 1080));
        buildDockLayout(rebuilt, spaceId, LayoutPreset::twoColumns, ImVec2(1920, 1080));
        // A user's rearrangement in between is undone as well.
        rebuilt.setFirstShare(spaceId, 0.3f);
        // The scene was the only tab of its leaf, so this move changes the structure of the tree
        // and not just a tab order.
        rebuilt.moveWindow("###scene_view", rebuilt.leafOf("###trigger_window"));
        buildDockLayout(rebuilt, spaceId, preset, ImVec2(1920, 1080));
        EXPECT_EQ(rebuilt, fresh) << rebuilt.serialize() << "\n" << fresh.serialize();
    }
    // Values that name neither preset, as a number read from settings might. They must leave an
    // empty tree empty and an existing one as it was.
    for (int unknown : {-1, 2, 77}) {
        SCOPED_TRACE(unknown);
        dock::DockTree tree;
        buildDockLayout(tree, spaceId, static_cast<LayoutPreset>(unknown), ImVec2(1920, 1080));
        EXPECT_TRUE(tree.empty());
        buildDockLayout(tree, spaceId, LayoutPreset::twoColumns, ImVec2(1920, 1080));
        dock::DockTree before = tree;
        // The size differs from the one before, so the comparison would also notice if only the
        // size had been taken over.
        buildDockLayout(tree, spaceId, static_cast<LayoutPreset>(unknown), ImVec2(640, 480));
        EXPECT_EQ(tree, before);
    }
}

// The main window with the nine placeholder windows docked, in a headless context; a second
// one in the same test is a restart of the editor.
struct Editor {
    // Members are built in this order and destroyed in reverse: the context exists before the
    // windows and outlives them, and the main window goes before the windows docked in it.
    lumeditor::test::HeadlessImGui imgui;
    std::vector<std::unique_ptr<lumeditor::test::PlaceholderWindow>> windows;
    MainWindow main;

    explicit Editor(ImVec2 display = ImVec2(1280, 720)) {
        // Set before the first frame, because the size of the dock space follows from it.
        ImGui::GetIO().DisplaySize = display;
        for (const char* id : {constants::windowIdSceneWindow, constants::windowIdTimelineWindow,
                               constants::windowIdObjectBrowserWindow, constants::windowIdPropertyWindow,
                               constants::windowIdImageEffectWindow, constants::windowIdKeyframeEditorWindow,
                               constants::windowIdEffectInputsWindow, constants::windowIdTriggerWindow,
                               constants::windowIdComputeGraphWindowWindow}) {
            // Held through pointers, so the reference passed to dock() stays valid when the vector
            // grows.
            windows.push_back(std::make_unique<lumeditor::test::PlaceholderWindow>(id, std::string("title_") + id, ""));
            windows.back()->open();
            main.dock(*windows.back());
        }
    }
    void draw() { main.display(); }
    void frame() {
        imgui.frame([this] { draw(); });
    }
    dock::DockTree& tree() { return main.dockSpace().tree(); }
    // Builds the tree the main window should hold, with the same root id and the space left below
    // the bars: a 1280 x 720 display with an offset of 40 gives 1280 x 680. Since it reads
    // dockSpaceId(), call it after a frame has been drawn.
    dock::DockTree presetTree(LayoutPreset preset) const {
        dock::DockTree tree;
        ImVec2 display = ImGui::GetIO().DisplaySize;
        buildDockLayout(tree, main.dockSpaceId(), preset, ImVec2(display.x, display.y - main.offset()));
        return tree;
    }
    std::string settingsText() const {
        std::size_t size = 0;
        // ImGui owns this buffer and reuses it at the next save, so the text is copied out with
        // its length.
        const char* text = ImGui::SaveIniSettingsToMemory(&size);
        return std::string(text, size);
    }
    // Plays a drag with one change of input per frame, as ImGui samples the mouse once a frame.
    void drag(ImVec2 from, ImVec2 to) {
        ImGuiIO& io = ImGui::GetIO();
        // Resting here for a frame lets the item under the mouse become hovered before the press.
        io.MousePos = from;
        frame();
        // ImGui notes the click position in the frame where the button goes down. Moving in that
        // same frame would start the drag at its target.
        io.MouseDown[0] = true;
        frame();
        io.MousePos = to;
        frame();
        frame();
        // Released with the mouse still at the target, so the drop lands there.
        io.MouseDown[0] = false;
        frame();
    }
};

TEST(MainWindowTest, TheFirstDisplayWithoutASavedLayoutBuildsTheThreeColumnsBelowTheBars) {
    Editor editor;
    // Set before the first frame, which is the one that builds the layout.
    editor.main.offset(40.0f);
    editor.frame();
    ASSERT_NE(editor.main.dockSpaceId(), 0u);
    EXPECT_EQ(editor.tree(), editor.presetTree(LayoutPreset::threeColumns));
    ImGuiWindow* host = ImGui::FindWindowByName("###main_window");
    ASSERT_NE(host, nullptr);
    EXPECT_FLOAT_EQ(host->Pos.y, 40.0f);
    EXPECT_FLOAT_EQ(host->Pos.y + host->Size.y, 720.0f);
    expectLeaves(editor.tree(), editor.main.dockSpaceId(), ImRect(0, 40, 1280, 720), threeColumns);
    // Every docked window exists in ImGui, so focus requests and saved settings reach it, and
    // is drawn over the dock space that holds it, not under its background.
    editor.frame();
    // ImGui keeps its windows in drawing order from back to front, so a higher index means drawn
    // later and on top.
    const auto order = [](ImGuiWindow* window) {
        return std::find(GImGui->Windows.begin(), GImGui->Windows.end(), window) - GImGui->Windows.begin();
    };
    for (const auto& window : editor.windows) {
        SCOPED_TRACE(window->id());
        ImGuiWindow* docked = ImGui::FindWindowByName(window->name().c_str());
        ASSERT_NE(docked, nullptr);
        EXPECT_GT(order(docked), order(host));
    }
}

TEST(MainWindowTest, DockedWindowsKeepToTheirLeavesWhateverTheMinimumWindowSize) {
    Editor editor;
    // The themes' minimum window size is taller than the two-column layout's timeline leaf.
    ImGui::GetStyle().WindowMinSize = ImVec2(128.0f, 128.0f);
    editor.frame();
    // The first frame after this rebuilds the tree, and the second draws the windows in their new
    // leaves.
    editor.main.changeLayout(LayoutPreset::twoColumns);
    editor.frame();
    editor.frame();
    std::vector<ImRect> rects;
    for (const auto& window : editor.windows) {
        ImGuiWindow* docked = ImGui::FindWindowByName(window->name().c_str());
        ASSERT_NE(docked, nullptr);
        // With its leaf's tab strip above it.
        rects.emplace_back(ImVec2(docked->Pos.x, docked->Pos.y - ImGui::GetFrameHeight()),
                           ImVec2(docked->Pos.x + docked->Size.x, docked->Pos.y + docked->Size.y));
    }
    // Compares each pair once. Equal rectangles are accepted as tabs of one leaf, and any other
    // pair must have no common area.
    for (std::size_t a = 0; a < rects.size(); ++a) {
        for (std::size_t b = a + 1; b < rects.size(); ++b) {
            // Tabs of one leaf share a rectangle; leaves never overlap.
            const bool same = rects[a].Min.x == rects[b].Min.x && rects[a].Min.y == rects[b].Min.y &&
                              rects[a].Max.x == rects[b].Max.x && rects[a].Max.y == rects[b].Max.y;
            // ClipWithFull clamps both corners into the other rectangle, so separate or merely
            // touching rectangles end with a width or height of zero.
            ImRect overlap = rects[a];
            overlap.ClipWithFull(rects[b]);
            EXPECT_TRUE(same || overlap.GetWidth() <= 0.0f || overlap.GetHeight() <= 0.0f)
                << editor.windows[a]->id() << " over " << editor.windows[b]->id();
        }
    }
}

TEST(MainWindowTest, APresetRebuildsAtTheNextDisplayAndASavedLayoutIsKeptAtStartUp) {
    std::string saved;
    dock::DockTree rearranged;
    {
        // The scope ends the first editor before the second is created. Only the settings text and
        // a copy of the tree survive it.
        Editor editor;
        editor.frame();
        editor.main.changeLayout(LayoutPreset::twoColumns);
        EXPECT_EQ(editor.tree(), editor.presetTree(LayoutPreset::threeColumns)) << "not before the next display";
        editor.frame();
        EXPECT_EQ(editor.tree(), editor.presetTree(LayoutPreset::twoColumns));

        // The user moves the right column's boundary and a tab.
        const dock::DockSplitterArea& column = editor.main.dockSpace().geometry().splitters.front();
        // Copied, because column refers into the geometry, which the frames of the drag may
        // recompute. The value is needed again for the target and for the check after the second
        // drag.
        ImVec2 grip = column.area.GetCenter();
        editor.drag(grip, ImVec2(grip.x - 200.0f, grip.y));
        // Asked for after the first drag, since moving the column has narrowed the scene's strip.
        ImRect strip = editor.main.dockSpace().tabStripArea(editor.tree().leafOf("###scene_view"));
        // Dropping near the right end of the strip, past the scene's tab, appends the trigger
        // window behind it. Its old leaf keeps three tabs and so remains.
        editor.drag(editor.main.dockSpace().tabArea("###trigger_window").GetCenter(),
                    ImVec2(strip.Max.x - 30.0f, strip.GetCenter().y));
        EXPECT_EQ(editor.tree().getNode(editor.tree().leafOf("###scene_view"))->windows,
                  (std::vector<std::string>{"###scene_view", "###trigger_window"}))
            << editor.tree().serialize();
        // Moving the tab must not shift the boundary dragged before it.
        EXPECT_NEAR(editor.main.dockSpace().geometry().splitters.front().area.GetCenter().x, grip.x - 200.0f, 0.5f);
        rearranged = editor.tree();
        saved = editor.settingsText();
    }
    Editor restarted;
    // Loaded before the first frame; otherwise the display would find no saved layout and build
    // the default.
    ImGui::LoadIniSettingsFromMemory(saved.c_str(), saved.size());
    restarted.frame();
    restarted.frame();
    EXPECT_EQ(restarted.tree(), rearranged);
    // A restored layout doesn't block a later choice of preset.
    restarted.main.changeLayout(LayoutPreset::threeColumns);
    restarted.frame();
    EXPECT_EQ(restarted.tree(), restarted.presetTree(LayoutPreset::threeColumns));
}

TEST(MainWindowTest, AHostileDockSectionGivesTheDefaultLayout) {
    std::string sound;
    {
        Editor editor;
        editor.frame();
        // A valid settings text from a real run, from which the damaged ones are made.
        sound = editor.settingsText();
    }
    std::size_t section = sound.find("[Docking][Data]\n");
    ASSERT_NE(section, std::string::npos);
    // 16 is the length of the section header including its line break, so head ends where the
    // first entry would begin.
    std::string head = sound.substr(0, section + 16);
    std::string thousands;
    for (int index = 0; index < 3000; ++index) {
        // The decimal digits are read as hex, which still gives distinct ids, from 0x100000 to
        // 0x102999.
        thousands += "Node ID=0x" + std::to_string(100000 + index) + " Parent=0x00000000 Flags=0 Size=1,1 Selected=0\n";
    }
    // Replaces the first match from the docking section on, leaving the window sections before it
    // alone. If the text isn't found the result is empty, and the assertion in the loop below
    // fails, so a changed save format can't turn a case into a test of undamaged settings.
    auto replaced = [&](const std::string& from, const std::string& to) {
        std::string text = sound;
        std::size_t at = text.find(from, section);
        return at == std::string::npos ? std::string() : text.replace(at, from.size(), to);
    };
    struct Case {
        const char* name;
        std::string text;
    };
    // Putting the scene's name in place of the timeline's makes one window appear twice and
    // another go missing.
    const Case cases[] = {
        {"an unknown window", replaced("###timeline", "###unknown_window")},
        {"a window twice", replaced("###timeline", "###scene_view")},
        {"a window left out", replaced(",###image_effects", "")},
        {"a share outside (0, 1)", replaced("Share=0.6", "Share=1.6")},
        {"thousands of nodes", head + thousands},
        {"garbage", head + std::string(5000, '\x7f') + "\n"},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        ASSERT_FALSE(row.text.empty());
        // A new editor per case, so no layout is left from the case before.
        Editor editor;
        ImGui::LoadIniSettingsFromMemory(row.text.c_str(), row.text.size());
        editor.frame();
        // The whole tree must equal the preset, so a partly restored layout fails as well.
        EXPECT_EQ(editor.tree(), editor.presetTree(LayoutPreset::threeColumns));
    }
}

}
}
