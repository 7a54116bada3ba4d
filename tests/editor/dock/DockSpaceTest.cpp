/*
 * Drives a dock space in a headless ImGui context and checks what a user would meet: which windows
 * show, where tabs and splitters lie, and what dragging, saving and loading do to the layout.
 * DockedProgram owns the context, the dock space and four panels. A test builds a tree, runs
 * frames with simulated input and then compares the tree, its geometry and what the panels noted.
 * Tests draw a frame before they read geometry or tab areas, because those follow from the
 * display. Ids such as "###a" name a window in the tree, in ImGui and in the settings text alike.
 */
#include <gtest/gtest.h>

#include <map>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "editor/dock/DockSpace.h"
#include "editor/ui/ImGuiWidgetUtil.h"
#include "tests/support/HeadlessImGui.h"

namespace lumeditor::dock {
namespace {

// The settings text near the end of the file spells this id as 0x0000D0C5. The two have to stay
// equal, or the row with the sound section finds no root.
constexpr DockNodeId rootId = 0xD0C5u;
// The expected areas below are worked out from this size: halves meet at 500 and 300, and a
// splitter 4 wide takes 2 from each side, which gives edges such as 498 and 502.
const ImVec2 display(1000.0f, 600.0f);

// A window that notes where and whether its body was drawn.
class NotingPanel final : public DockPanel {
public:
    explicit NotingPanel(std::string id) : id(std::move(id)) {}
    // Cuts off the three leading "#", so "###a" becomes "Title a". An id shorter than that would
    // make substr() throw.
    std::string dockTitle() const override { return "Title " + id.substr(3); }
    void displayDocked(const DockPlacement& placement) override {
        // Gives "Title a###a". ImGui derives the window's identity from the part starting at "###"
        // only, so the title in front of it can change without making a new window.
        std::string name = dockTitle() + id;
        bodyDrawn = beginDockedWindow(name.c_str(), placement);
        if (bodyDrawn) {
            ImGui::TextUnformatted(name.c_str());
            if (number != nullptr) {
                ImGui::SetNextItemWidth(200.0f);
                ImGui::DragDouble("##number", *number, 0.1, -1000.0, 1000.0);
                // The item rectangle belongs to the item submitted last, so it has to be read
                // before anything else is drawn.
                ImVec2 min = ImGui::GetItemRectMin();
                ImVec2 max = ImGui::GetItemRectMax();
                numberField = ImVec2((min.x + max.x) * 0.5f, (min.y + max.y) * 0.5f);
            }
            // Noted only while the body is drawn; a panel that gets hidden keeps the area of its
            // last visible frame.
            ImVec2 position = ImGui::GetWindowPos();
            ImVec2 size = ImGui::GetWindowSize();
            area = ImRect(position, ImVec2(position.x + size.x, position.y + size.y));
        }
        // Stands outside the branch because ImGui wants an End() for each Begin(), also when the
        // body is skipped.
        ImGui::End();
    }
    std::string name() const { return dockTitle() + id; }

    std::string id;
    // Tells about the latest frame only, as each displayDocked() sets it again.
    bool bodyDrawn = false;
    ImRect area;
    // A number field drawn under the title when set.
    double* number = nullptr;
    // Centre of that field in screen coordinates, for a test to click on. It holds a usable
    // position only after a frame that drew the body with number set.
    ImVec2 numberField;
};

// The left leaf holds "a" and "b"; the right column is "c" above "d".
void buildThreeLeaves(DockTree& tree) {
    // Removes whatever the tree held under this id, so the layout comes out the same each time.
    tree.removeNode(rootId);
    tree.addNode(rootId, dockNodeFlagDockSpace);
    DockNodeId left = 0;
    // The node on the named side is the return value and the opposite one comes back through the
    // last argument, so this one call yields both the right and the left node.
    DockNodeId right = tree.splitNode(rootId, DockDirection::right, 0.5f, nullptr, &left);
    DockNodeId top = 0;
    DockNodeId bottom = tree.splitNode(right, DockDirection::down, 0.5f, nullptr, &top);
    // The order of these calls is the tab order. With "a" first, its tab is the one shown at the
    // start, and "b" is the hidden one that the tests rely on.
    tree.dockWindow("###a", left);
    tree.dockWindow("###b", left);
    tree.dockWindow("###c", top);
    tree.dockWindow("###d", bottom);
    tree.finish(rootId);
}

// A dock space with its four windows in a headless ImGui context; a second fixture in the
// same test is a restart of the program.
struct DockedProgram {
    // Declared first so that the ImGui context exists before the dock space and the panels, and is
    // destroyed after them.
    lumeditor::test::HeadlessImGui imgui;
    DockSpace space;
    std::vector<std::unique_ptr<NotingPanel>> panels;

    DockedProgram() {
        ImGui::GetIO().DisplaySize = display;
        for (const char* id : {"###a", "###b", "###c", "###d"}) {
            // Each panel is allocated on its own, so growth of the vector does not move one that
            // the dock space already refers to.
            panels.push_back(std::make_unique<NotingPanel>(id));
            space.addPanel(id, *panels.back());
        }
    }

    void draw() {
        ImGui::SetNextWindowPos(ImVec2(0.0f, 0.0f));
        ImGui::SetNextWindowSize(display);
        ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0.0f, 0.0f));
        ImGui::Begin("host", nullptr,
                     ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoMove |
                         ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoBringToFrontOnFocus);
        // Begin() has read the padding by now. Taking it back here keeps the zero padding from
        // spreading to the docked windows drawn below.
        ImGui::PopStyleVar();
        // Behind the docked windows, as the editor's main window is, so they take the pointer.
        ImGui::BringWindowToDisplayBack(ImGui::GetCurrentWindow());
        space.display(rootId, ImRect(ImVec2(0.0f, 0.0f), display));
        ImGui::End();
    }
    void frame() {
        imgui.frame([this] { draw(); });
    }
    // Presses at `from`, moves over two frames to `to` and releases there; `whileHeld` runs
    // after the last frame before the release. The windows are where the drop put them by the
    // end of the release frame.
    void drag(ImVec2 from, ImVec2 to, const std::function<void()>& whileHeld = [] {}) {
        ImGuiIO& io = ImGui::GetIO();
        // A frame with the pointer resting comes before the press, so ImGui already knows what
        // lies under it when the button goes down. The frame half way gives the drag a movement
        // before it reaches its end.
        io.MousePos = from;
        frame();
        io.MouseDown[0] = true;
        frame();
        io.MousePos = ImVec2((from.x + to.x) * 0.5f, (from.y + to.y) * 0.5f);
        frame();
        io.MousePos = to;
        frame();
        // The last moment at which the dragged window and its preview exist, since the next frame
        // sees the release and ends the drag.
        whileHeld();
        io.MouseDown[0] = false;
        frame();
    }
    NotingPanel& panel(const std::string& id) {
        for (auto& panel : panels) {
            if (panel->id == id) {
                return *panel;
            }
        }
        // A mistyped id ends the test with its name instead of handing back a reference to
        // nothing.
        throw std::runtime_error("no panel " + id);
    }
    DockNodeId leafOf(const std::string& window) const { return space.tree().leafOf(window); }
    ImRect areaOf(const std::string& window) const {
        // Looks up the area of the whole leaf, so windows that share a leaf get the same answer,
        // hidden or not. A window whose leaf is not in the current geometry gives an empty
        // rectangle.
        for (const DockLeafArea& leaf : space.geometry().leaves) {
            if (leaf.leaf == leafOf(window)) {
                return leaf.area;
            }
        }
        return ImRect();
    }
};

TEST(DockSpaceTest, OnlyTheSelectedTabOfEachLeafShowsItsBodyInsideTheLeaf) {
    DockedProgram program;
    buildThreeLeaves(program.space.tree());
    program.frame();
    // The second frame lets the checks see a settled state instead of the one in which the windows
    // first appear.
    program.frame();
    struct Case {
        const char* window;
        bool drawn;
    };
    // "b" shares its leaf with the selected "a" and is therefore the only one not drawn.
    for (const Case& row : {Case{"###a", true}, Case{"###b", false}, Case{"###c", true}, Case{"###d", true}}) {
        SCOPED_TRACE(row.window);
        NotingPanel& panel = program.panel(row.window);
        EXPECT_EQ(panel.bodyDrawn, row.drawn);
        ImGuiWindow* window = ImGui::FindWindowByName(panel.name().c_str());
        ASSERT_NE(window, nullptr) << "hidden tabs are begun too";
        EXPECT_EQ(window->Hidden, !row.drawn);
        if (row.drawn) {
            ImRect leaf = program.areaOf(row.window);
            ImRect strip = program.space.tabStripArea(program.leafOf(row.window));
            // The window fills its leaf except for the tab strip: its upper edge is the strip's
            // lower one, the other three are the leaf's own.
            EXPECT_FLOAT_EQ(panel.area.Min.x, leaf.Min.x);
            EXPECT_FLOAT_EQ(panel.area.Min.y, strip.Max.y);
            EXPECT_FLOAT_EQ(panel.area.Max.x, leaf.Max.x);
            EXPECT_FLOAT_EQ(panel.area.Max.y, leaf.Max.y);
        }
    }
    // A click on the second tab shows it instead of the first.
    program.imgui.click(program.space.tabArea("###b").GetCenter(), [&] { program.draw(); });
    // The click takes effect on what is drawn from the next frame, so one more is needed before
    // looking.
    program.frame();
    EXPECT_TRUE(program.panel("###b").bodyDrawn);
    EXPECT_FALSE(program.panel("###a").bodyDrawn);
}

// A tab pressed while a number is being typed into a field of the window it hides: the field is
// still drawn in the frame of the press, so it keeps the number, and the tab shows from the
// next frame.
TEST(DockSpaceTest, PressingAnotherTabKeepsANumberTypedIntoTheHiddenWindow) {
    DockedProgram program;
    buildThreeLeaves(program.space.tree());
    double number = 1.0;
    program.panel("###a").number = &number;
    program.frame();
    program.frame();
    ImGuiIO& io = ImGui::GetIO();
    io.KeyCtrl = true;
    program.imgui.click(program.panel("###a").numberField, [&] { program.draw(); });
    // Let go before typing, because ImGui's text input ignores characters while Ctrl is held.
    io.KeyCtrl = false;
    program.frame();
    ASSERT_NE(GImGui->ActiveId, 0u) << "a Ctrl+click opens the field for typing";
    // The characters are queued here and read by the field in the next frame. The field opens with
    // its text selected, so they replace the old value and the result is 12.5.
    for (char character : std::string("12.5")) {
        io.AddInputCharacter(static_cast<unsigned int>(character));
    }
    program.frame();
    EXPECT_EQ(number, 1.0) << "a typed number waits for its edit to end";
    program.imgui.click(program.space.tabArea("###b").GetCenter(), [&] { program.draw(); });
    program.frame();
    EXPECT_EQ(number, 12.5);
    EXPECT_TRUE(program.panel("###b").bodyDrawn);
    EXPECT_FALSE(program.panel("###a").bodyDrawn);
}

TEST(DockSpaceTest, TabsThatDoNotFitShareTheStripAndStayClickable) {
    DockedProgram program;
    DockTree& tree = program.space.tree();
    tree.addNode(rootId, dockNodeFlagDockSpace);
    DockNodeId wide = 0;
    // A tenth of 1000 leaves about 100 pixels, less half a splitter, for three tabs, which is some
    // 33 for each.
    DockNodeId narrow = tree.splitNode(rootId, DockDirection::right, 0.1f, nullptr, &wide);
    for (const char* id : {"###a", "###b", "###c"}) {
        tree.dockWindow(id, narrow);
    }
    tree.dockWindow("###d", wide);
    tree.finish(rootId);
    program.frame();
    ImRect strip = program.space.tabStripArea(narrow);
    // Guards the point of the test: in a wider strip the tabs might fit anyway and the checks
    // below would show nothing.
    ASSERT_LT(strip.GetWidth(), 120.0f);
    for (const char* id : {"###a", "###b", "###c"}) {
        SCOPED_TRACE(id);
        ImRect tab = program.space.tabArea(id);
        EXPECT_GT(tab.GetWidth(), 10.0f);
        EXPECT_GE(tab.Min.x, strip.Min.x);
        EXPECT_LE(tab.Max.x, strip.Max.x);
    }
    // The last tab is the one that would fall off the end of the strip if the tabs did not shrink.
    program.imgui.click(program.space.tabArea("###c").GetCenter(), [&] { program.draw(); });
    program.frame();
    EXPECT_TRUE(program.panel("###c").bodyDrawn);
}

TEST(DockSpaceTest, FocusingOrCollapsingAHiddenWindowSelectsItsTab) {
    struct Case {
        const char* name;
        bool collapse;
    };
    for (const Case& row : {Case{"focus", false}, Case{"collapse", true}}) {
        SCOPED_TRACE(row.name);
        DockedProgram program;
        buildThreeLeaves(program.space.tree());
        // The window has to exist in ImGui before it can be focused or collapsed by name.
        program.frame();
        std::string name = program.panel("###b").name();
        if (row.collapse) {
            ImGui::SetWindowCollapsed(name.c_str(), true);
        } else {
            ImGui::SetWindowFocus(name.c_str());
        }
        // The request is noticed in one frame and the changed selection shows in the following
        // one.
        program.frame();
        program.frame();
        EXPECT_TRUE(program.panel("###b").bodyDrawn);
        EXPECT_FALSE(program.panel("###a").bodyDrawn);
        // Collapsing only serves to select the tab; the window must come out of it expanded, or
        // its leaf would show no body.
        EXPECT_FALSE(ImGui::FindWindowByName(name.c_str())->Collapsed);
    }
}

TEST(DockSpaceTest, DraggingASplitterMovesTheBoundary) {
    DockedProgram program;
    buildThreeLeaves(program.space.tree());
    program.frame();
    ASSERT_EQ(program.space.geometry().splitters.size(), 2u);
    // The first splitter belongs to the root, between the left leaf and the right column; the
    // second one lies between "c" and "d".
    ImVec2 grip = program.space.geometry().splitters[0].area.GetCenter();
    EXPECT_FLOAT_EQ(grip.x, 500.0f);
    program.drag(grip, ImVec2(300.0f, grip.y));
    EXPECT_FLOAT_EQ(program.space.geometry().splitters[0].area.GetCenter().x, 300.0f);
    // Half of the 4 pixels lies on each side of the boundary: 300 - 2 and 300 + 2.
    EXPECT_FLOAT_EQ(program.areaOf("###a").Max.x, 298.0f);
    EXPECT_FLOAT_EQ(program.areaOf("###c").Min.x, 302.0f);
    EXPECT_FLOAT_EQ(program.panel("###c").area.Min.x, 302.0f);

    // Dragged past the edge, the boundary stops where the leaf keeps its smallest size.
    grip = program.space.geometry().splitters[1].area.GetCenter();
    // At 590 the lower leaf would be left with 10 of the 600 pixels.
    program.drag(grip, ImVec2(grip.x, 590.0f));
    EXPECT_FLOAT_EQ(program.space.geometry().splitters[1].area.GetCenter().y, 600.0f - DockTree::minLeafSize);
}

TEST(DockSpaceTest, DraggingATabRearrangesTheLayoutWithAPreviewOfWhereItLands) {
    struct Case {
        const char* name;
        std::string window;
        std::string target;
        // Where in the target's leaf the tab is dropped, as shares of its area; 0 = its strip.
        ImVec2 at;
        std::vector<std::string> targetTabs;
        std::size_t leaves;
        ImRect windowArea;
    };
    // The second row empties the leaf of "d", so "c" takes the whole column down to 600 and two
    // leaves remain. In the third the leaf from 502 to 1000 is halved at 751, and half a splitter
    // more gives 753. The fourth splits the left leaf at 300, so "b" starts at 302 and "a" keeps
    // the upper half.
    const Case cases[] = {
        {"onto another leaf's tab strip", "###a", "###c", ImVec2(0.8f, 0.0f), {"###c", "###a"}, 3,
         ImRect(502, 0, 1000, 298)},
        {"the last tab onto another strip", "###d", "###c", ImVec2(0.8f, 0.0f), {"###c", "###d"}, 2,
         ImRect(502, 0, 1000, 600)},
        {"onto the right edge of a leaf", "###a", "###d", ImVec2(0.95f, 0.6f), {"###d"}, 4, ImRect(753, 302, 1000, 600)},
        {"onto the lower edge of its own leaf", "###b", "###a", ImVec2(0.5f, 0.95f), {"###a"}, 4,
         ImRect(0, 302, 498, 600)},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        DockedProgram program;
        buildThreeLeaves(program.space.tree());
        program.frame();
        ImRect target = program.areaOf(row.target);
        ImVec2 to = row.at.y == 0.0f
                        ? ImVec2(target.Min.x + target.GetWidth() * row.at.x,
                                 program.space.tabStripArea(program.leafOf(row.target)).GetCenter().y)
                        : ImVec2(target.Min.x + target.GetWidth() * row.at.x, target.Min.y + target.GetHeight() * row.at.y);
        bool previewShown = false;
        std::optional<DockDropTarget> dropTarget;
        program.drag(program.space.tabArea(row.window).GetCenter(), to, [&] {
            EXPECT_EQ(program.space.draggedWindow(), row.window);
            // Asked for while the button is still down, with the same point at which the drop then
            // happens, so it can be compared with the area the window really gets.
            dropTarget = program.space.dropTarget(row.window, to);
            previewShown = dropTarget.has_value() && ImGui::GetForegroundDrawList()->VtxBuffer.Size > 0;
        });
        EXPECT_TRUE(previewShown);
        EXPECT_TRUE(program.space.draggedWindow().empty());
        EXPECT_EQ(program.space.tree().getNode(program.leafOf(row.target))->windows, row.targetTabs);
        EXPECT_EQ(program.space.tree().leaves(rootId).size(), row.leaves);
        ImRect area = program.areaOf(row.window);
        EXPECT_NEAR(area.Min.x, row.windowArea.Min.x, 1.0f);
        EXPECT_NEAR(area.Min.y, row.windowArea.Min.y, 1.0f);
        EXPECT_NEAR(area.Max.x, row.windowArea.Max.x, 1.0f);
        EXPECT_NEAR(area.Max.y, row.windowArea.Max.y, 1.0f);
        EXPECT_TRUE(program.panel(row.window).bodyDrawn);
        // An edge drop shows the half the window then takes, short of the splitter between.
        if (dropTarget && dropTarget->side) {
            const float slack = DockSpace::splitterSize;
            EXPECT_NEAR(dropTarget->preview.Min.x, area.Min.x, slack);
            EXPECT_NEAR(dropTarget->preview.Min.y, area.Min.y, slack);
            EXPECT_NEAR(dropTarget->preview.Max.x, area.Max.x, slack);
            EXPECT_NEAR(dropTarget->preview.Max.y, area.Max.y, slack);
        }
    }
}

TEST(DockSpaceTest, ATabDroppedWhereItCanNotGoChangesNothing) {
    DockedProgram program;
    buildThreeLeaves(program.space.tree());
    program.frame();
    // A copy is needed, because tree() gives access to the live tree that the drags work on.
    DockTree before = program.space.tree();
    // Its own strip, and the edge of a leaf it alone fills.
    program.drag(program.space.tabArea("###a").GetCenter(), ImVec2(400.0f, program.space.tabArea("###a").GetCenter().y));
    ImRect lone = program.areaOf("###c");
    // Splitting "c" off its own leaf would leave an empty one behind, so the edge is no target
    // here.
    program.drag(program.space.tabArea("###c").GetCenter(), ImVec2(lone.Max.x - 5.0f, lone.GetCenter().y));
    // The text holds shares, tab order and selected tabs, so a change to one of these would show
    // too.
    EXPECT_EQ(program.space.tree().serialize(), before.serialize());
}

std::string settingsText() {
    std::size_t size = 0;
    const char* text = ImGui::SaveIniSettingsToMemory(&size);
    // The buffer belongs to ImGui, so the text is copied before another call can reuse it.
    return std::string(text, size);
}

TEST(DockSpaceTest, ARearrangedLayoutSurvivesSavingAndARestart) {
    std::string saved;
    std::string treeBefore;
    {
        // Destroyed at the end of this block, so nothing but the saved text reaches the restarted
        // program.
        DockedProgram program;
        buildThreeLeaves(program.space.tree());
        program.frame();
        ImVec2 grip = program.space.geometry().splitters[0].area.GetCenter();
        program.drag(grip, ImVec2(420.0f, grip.y));
        ImRect bottomStrip = program.space.tabStripArea(program.leafOf("###d"));
        // Dropped near the right end of the strip, behind the tab of "d", which is why the order
        // after the restart is "d", then "a".
        program.drag(program.space.tabArea("###a").GetCenter(), ImVec2(bottomStrip.Max.x - 20.0f, bottomStrip.GetCenter().y));
        treeBefore = program.space.tree().serialize();
        saved = settingsText();
    }
    for (const char* id : {"###a", "###b", "###c", "###d"}) {
        EXPECT_NE(saved.find(id), std::string::npos) << saved;
    }
    EXPECT_NE(saved.find("[Docking][Data]"), std::string::npos) << saved;
    DockedProgram restarted;
    ImGui::LoadIniSettingsFromMemory(saved.c_str(), saved.size());
    // Compared before the first frame, so the tree has to come from the text and not from drawing.
    EXPECT_EQ(restarted.space.tree().serialize(), treeBefore);
    restarted.frame();
    EXPECT_FLOAT_EQ(restarted.space.geometry().splitters[0].area.GetCenter().x, 420.0f);
    EXPECT_EQ(restarted.space.tree().getNode(restarted.leafOf("###d"))->windows,
              (std::vector<std::string>{"###d", "###a"}));
}

TEST(DockSpaceTest, ADamagedOrForeignSectionLeavesNoTree) {
    // The section has to name each of the four panels exactly once; the rows below break this or
    // the form of a line, one thing at a time.
    const std::string sound = "[Docking][Data]\n"
                              "Node ID=0x0000D0C5 Parent=0x00000000 Flags=1024 Size=800,600 Split=X Share=0.5\n"
                              "Node ID=0x00000002 Parent=0x0000D0C5 Flags=0 Size=0,0 Selected=0 Windows=###a,###b\n"
                              "Node ID=0x00000003 Parent=0x0000D0C5 Flags=0 Size=0,0 Selected=0 Windows=###c,###d\n";
    auto replaced = [&](const std::string& from, const std::string& to) {
        std::string text = sound;
        // Changes a copy. If `from` is not in the text, find() gives npos and replace() throws, so
        // a row can not silently test the sound text.
        return text.replace(text.find(from), from.size(), to);
    };
    struct Case {
        const char* name;
        std::string text;
        bool kept;
    };
    // Dropping 60 characters cuts the last line down to "Node ID=0x00000003 Pare", in the middle
    // of a key.
    const Case cases[] = {
        {"sound", sound, true},
        {"an unknown window", replaced("###d", "###unknown"), false},
        {"a window twice", replaced("###c,###d", "###c,###a"), false},
        {"a window left out", replaced("###c,###d", "###c"), false},
        {"a share outside (0, 1)", replaced("Share=0.5", "Share=1.5"), false},
        {"a broken line", replaced("Windows=###c,###d", "Windows"), false},
        {"a truncated section", sound.substr(0, sound.size() - 60), false},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        DockedProgram program;
        // A layout is already in place, so a refused section has to remove the tree and not just
        // leave the old one standing.
        buildThreeLeaves(program.space.tree());
        ImGui::LoadIniSettingsFromMemory(row.text.c_str(), row.text.size());
        EXPECT_EQ(program.space.tree().getNode(rootId) != nullptr, row.kept);
        // Drawing must also work when no root node is left.
        program.frame();
    }
}

}
}
