/*
 * Exercises the dock tree by itself, without drawing a frame. A node is either split, with two
 * children and a share between 0 and 1, or a leaf with a list of tabs and a selected one. Many
 * tests start from ThreeLeaves, change its tree by docking, moving or splitting, and then look at
 * the tabs, the number of leaves or the areas that layout() works out. Refused edits are checked
 * by comparing the whole tree with a copy made before. The last tests cover the text form, where
 * one bad line makes parse() refuse all of it.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "editor/dock/DockTree.h"

namespace lumeditor::dock {
namespace {

constexpr DockNodeId treeRootId = 0x1234u;

// Lays the tree out with a gap of 0, so the expected areas are plain shares of the space: halves
// meet at 500, not at 498 and 502. A leaf that is not part of the layout gives an empty rectangle.
ImRect leafArea(const DockTree& tree, DockNodeId leaf, const ImRect& space) {
    for (const DockLeafArea& area : tree.layout(treeRootId, space, 0.0f).leaves) {
        if (area.leaf == leaf) {
            return area.area;
        }
    }
    return ImRect();
}

// Two columns: the left leaf holds "a" and "b"; the right column is "c" above "d".
struct ThreeLeaves {
    DockTree tree;
    // The three ids are noted while building. Moving the last tab out of a leaf changes the nodes,
    // so tests ask leafOf() afterwards instead of relying on these.
    DockNodeId left = 0;
    DockNodeId top = 0;
    DockNodeId bottom = 0;

    ThreeLeaves() {
        tree.addNode(treeRootId, dockNodeFlagDockSpace);
        tree.setNodeSize(treeRootId, ImVec2(1000.0f, 600.0f));
        // Returns the right column, which the next line splits again; the left leaf comes back
        // through the last argument.
        DockNodeId right = tree.splitNode(treeRootId, DockDirection::right, 0.5f, nullptr, &left);
        bottom = tree.splitNode(right, DockDirection::down, 0.5f, nullptr, &top);
        tree.dockWindow("###a", left);
        tree.dockWindow("###b", left);
        tree.dockWindow("###c", top);
        tree.dockWindow("###d", bottom);
        tree.finish(treeRootId);
    }

    // The leaf has to exist, as the result of getNode() is used without a check.
    std::vector<std::string> windowsOf(DockNodeId leaf) const { return tree.getNode(leaf)->windows; }
    ImRect areaOf(const std::string& window, const ImRect& space) const {
        return leafArea(tree, tree.leafOf(window), space);
    }
};

const ImRect space(ImVec2(0.0f, 0.0f), ImVec2(1000.0f, 600.0f));

// A failure is reported with the lines of this helper, so the SCOPED_TRACE of the caller is what
// tells which row it was.
void expectRect(const ImRect& actual, const ImRect& expected) {
    EXPECT_FLOAT_EQ(actual.Min.x, expected.Min.x);
    EXPECT_FLOAT_EQ(actual.Min.y, expected.Min.y);
    EXPECT_FLOAT_EQ(actual.Max.x, expected.Max.x);
    EXPECT_FLOAT_EQ(actual.Max.y, expected.Max.y);
}

TEST(DockTreeTest, ASplitGivesTheNewSideItsRatioAndTheOppositeSideTheWindows) {
    struct Case {
        const char* name;
        DockDirection direction;
        ImRect newArea;
        ImRect oldArea;
    };
    // The ratio 0.3 belongs to the new side whichever direction it lies in: 300 of 1000 across or
    // 180 of 600 down. For right and down the boundary therefore sits at the remaining 0.7, at 700
    // and 420.
    const Case cases[] = {
        {"left", DockDirection::left, ImRect(0, 0, 300, 600), ImRect(300, 0, 1000, 600)},
        {"right", DockDirection::right, ImRect(700, 0, 1000, 600), ImRect(0, 0, 700, 600)},
        {"up", DockDirection::up, ImRect(0, 0, 1000, 180), ImRect(0, 180, 1000, 600)},
        {"down", DockDirection::down, ImRect(0, 420, 1000, 600), ImRect(0, 0, 1000, 420)},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        DockTree tree;
        tree.addNode(treeRootId, dockNodeFlagDockSpace);
        // Docked before the split to show that the existing window moves to the opposite side and
        // the root, now a split node, keeps none.
        tree.dockWindow("###old", treeRootId);
        DockNodeId atDirection = 0;
        DockNodeId atOpposite = 0;
        DockNodeId created = tree.splitNode(treeRootId, row.direction, 0.3f, &atDirection, &atOpposite);
        ASSERT_NE(created, 0u);
        EXPECT_EQ(created, atDirection);
        EXPECT_TRUE(tree.getNode(created)->windows.empty());
        EXPECT_EQ(tree.getNode(atOpposite)->windows, std::vector<std::string>{"###old"});
        EXPECT_TRUE(tree.getNode(treeRootId)->windows.empty());
        tree.dockWindow("###new", created);
        // leaves() follows the order of the children, so where the new node stands depends on
        // whether it became the first child.
        EXPECT_EQ(tree.leaves(treeRootId), (created == tree.getNode(treeRootId)->children[0]
                                            ? std::vector<DockNodeId>{created, atOpposite}
                                            : std::vector<DockNodeId>{atOpposite, created}));
        expectRect(leafArea(tree, created, space), row.newArea);
        expectRect(leafArea(tree, atOpposite, space), row.oldArea);
    }
}

TEST(DockTreeTest, RefusedSplitsChangeNothing) {
    struct Case {
        const char* name;
        float ratio;
        bool splitTwice;
    };
    // The bounds 0 and 1 are refused themselves, since one side would get nothing. The last row
    // has a good ratio, so only the node can be the reason.
    const Case cases[] = {
        {"ratio zero", 0.0f, false},          {"ratio one", 1.0f, false},
        {"negative ratio", -0.5f, false},     {"not a number", std::nanf(""), false},
        {"infinite", INFINITY, false},        {"a split node", 0.5f, true},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        ThreeLeaves layout;
        DockTree before = layout.tree;
        // The root already has two children; only a leaf can be split.
        DockNodeId node = row.splitTwice ? treeRootId : layout.left;
        // An id of 0 stands for no node and signals the refusal.
        EXPECT_EQ(layout.tree.splitNode(node, DockDirection::left, row.ratio, nullptr, nullptr), 0u);
        EXPECT_EQ(layout.tree, before);
    }
}

TEST(DockTreeTest, SplittersSitOnTheBoundariesAndLeavesKeepTheGapFree) {
    ThreeLeaves layout;
    // The gap of 4 is centred on each boundary. The inner split works within what the outer one
    // left, so its splitter starts at 502 and not at 500.
    DockGeometry geometry = layout.tree.layout(treeRootId, space, 4.0f);
    ASSERT_EQ(geometry.leaves.size(), 3u);
    ASSERT_EQ(geometry.splitters.size(), 2u);
    expectRect(geometry.leaves[0].area, ImRect(0, 0, 498, 600));
    expectRect(geometry.leaves[1].area, ImRect(502, 0, 1000, 298));
    expectRect(geometry.leaves[2].area, ImRect(502, 302, 1000, 600));
    expectRect(geometry.splitters[0].area, ImRect(498, 0, 502, 600));
    expectRect(geometry.splitters[1].area, ImRect(502, 298, 1000, 302));
    // The axis is the one along which the boundary moves: X for the upright bar between the
    // columns, Y for the level one between "c" and "d".
    EXPECT_EQ(geometry.splitters[0].axis, ImGuiAxis_X);
    EXPECT_EQ(geometry.splitters[1].axis, ImGuiAxis_Y);
}

TEST(DockTreeTest, DockingAWindowTakesItOutOfItsLeafAndKeepsTheTabOrder) {
    ThreeLeaves layout;
    // The window is added behind the tabs already there, and since a window is in one leaf at a
    // time, the left leaf keeps only "b".
    layout.tree.dockWindow("###a", layout.top);
    EXPECT_EQ(layout.windowsOf(layout.left), std::vector<std::string>{"###b"});
    EXPECT_EQ(layout.windowsOf(layout.top), (std::vector<std::string>{"###c", "###a"}));
    // Docking it where it is already changes nothing.
    layout.tree.dockWindow("###c", layout.top);
    EXPECT_EQ(layout.windowsOf(layout.top), (std::vector<std::string>{"###c", "###a"}));
}

TEST(DockTreeTest, MovingTabsBetweenLeavesSelectsThemAndEmptyLeavesGive) {
    struct Case {
        const char* name;
        std::string window;
        bool toTop;
        std::vector<std::string> topAfter;
        std::size_t leavesAfter;
    };
    const Case cases[] = {
        {"a tab of a shared leaf", "###a", true, {"###c", "###a"}, 3},
        {"the last tab of a leaf", "###d", true, {"###c", "###d"}, 2},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        ThreeLeaves layout;
        ASSERT_TRUE(layout.tree.moveWindow(row.window, layout.top));
        // Looked up again by window, because emptying the bottom leaf also takes away the split
        // above it.
        DockNodeId leaf = layout.tree.leafOf(row.window);
        const DockNode* node = layout.tree.getNode(leaf);
        EXPECT_EQ(node->windows, row.topAfter);
        // selected is an index into windows. The moved tab comes second in both rows, so it has to
        // be 1 and not the 0 of "c".
        EXPECT_EQ(node->windows[node->selected], row.window);
        EXPECT_EQ(layout.tree.leaves(treeRootId).size(), row.leavesAfter);
    }
    // The emptied bottom leaf went: its sibling takes the whole right column.
    ThreeLeaves layout;
    layout.tree.moveWindow("###d", layout.top);
    // Before the move "c" ended at 300; now it has the full height.
    expectRect(layout.areaOf("###c", space), ImRect(500, 0, 1000, 600));
    // The split node of the right column went along with the empty leaf, so the remaining leaf
    // hangs directly below the root.
    EXPECT_EQ(layout.tree.getNode(layout.tree.leafOf("###c"))->parent, treeRootId);
}

TEST(DockTreeTest, DroppingATabOnAnEdgeSplitsTheLeafAndTheWindowTakesThatSide) {
    struct Case {
        const char* name;
        std::string window;
        DockDirection side;
        ImRect windowArea;
        ImRect topArea;
    };
    // The top leaf covers 500 to 1000 across and 0 to 300 down, so halving it gives a boundary at
    // 750 or 150. In the last row "d" leaves its leaf empty, the top leaf grows to the full height
    // of 600, and both halves are as tall as that.
    const Case cases[] = {
        {"from another leaf, left", "###a", DockDirection::left, ImRect(500, 0, 750, 300), ImRect(750, 0, 1000, 300)},
        {"from another leaf, down", "###b", DockDirection::down, ImRect(500, 150, 1000, 300), ImRect(500, 0, 1000, 150)},
        {"the last tab of a leaf, right", "###d", DockDirection::right, ImRect(750, 0, 1000, 600),
         ImRect(500, 0, 750, 600)},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        ThreeLeaves layout;
        ASSERT_TRUE(layout.tree.splitWithWindow(row.window, layout.top, row.side, 0.5f));
        EXPECT_EQ(layout.tree.getNode(layout.tree.leafOf(row.window))->windows, std::vector<std::string>{row.window});
        expectRect(layout.areaOf(row.window, space), row.windowArea);
        expectRect(layout.areaOf("###c", space), row.topArea);
    }
}

TEST(DockTreeTest, ALeafSplitsOffItsOwnTabOnlyWhenAnotherStays) {
    ThreeLeaves layout;
    // Allowed because "a" stays behind. The left leaf is halved at 300 and "b" gets the upper
    // part.
    ASSERT_TRUE(layout.tree.splitWithWindow("###b", layout.left, DockDirection::up, 0.5f));
    expectRect(layout.areaOf("###b", space), ImRect(0, 0, 500, 300));
    expectRect(layout.areaOf("###a", space), ImRect(0, 300, 500, 600));
    DockTree before = layout.tree;
    // By now "b" is alone in its leaf, and splitting it off would leave that leaf empty.
    EXPECT_FALSE(layout.tree.splitWithWindow("###b", layout.tree.leafOf("###b"), DockDirection::left, 0.5f));
    EXPECT_FALSE(layout.tree.splitWithWindow("###unknown", layout.top, DockDirection::left, 0.5f));
    EXPECT_FALSE(layout.tree.moveWindow("###unknown", layout.top));
    EXPECT_EQ(layout.tree, before);
}

TEST(DockTreeTest, ASavedTreeReadsBackTheSame) {
    ThreeLeaves layout;
    // Selection and share are moved away from their starting values, so a reader that fell back to
    // those would be noticed.
    layout.tree.selectWindow("###b");
    // 0.3125 is 5/16 and has an exact binary form, so it can come back from decimal text without
    // rounding, as the exact comparison below needs.
    layout.tree.setFirstShare(treeRootId, 0.3125f);
    std::vector<std::string> lines;
    std::string text = layout.tree.serialize();
    // Cuts the text into the lines that parse() takes, without their newlines. It relies on each
    // line ending in one, the last included.
    for (std::size_t start = 0; start < text.size();) {
        std::size_t end = text.find('\n', start);
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    // One line for each node: the root, the split of the right column and three leaves.
    ASSERT_EQ(lines.size(), 5u) << text;
    std::optional<DockTree> read = DockTree::parse(lines);
    ASSERT_TRUE(read.has_value()) << text;
    EXPECT_EQ(*read, layout.tree) << text << "\n" << read->serialize();
}

TEST(DockTreeTest, DamagedOrHostileTreesAreRefused) {
    // These three lines form a sound tree, as the first row shows, so a refused row that changes
    // one detail is refused for that detail.
    const std::string root = "Node ID=0x00000001 Parent=0x00000000 Flags=1024 Size=800,600 Split=X Share=0.500000";
    const std::string leftLeaf = "Node ID=0x00000002 Parent=0x00000001 Flags=0 Size=0,0 Selected=0 Windows=###a";
    const std::string rightLeaf = "Node ID=0x00000003 Parent=0x00000001 Flags=0 Size=0,0 Selected=0 Windows=###b";
    // Takes the line by value and changes the first match only. Text that does not occur makes
    // replace() throw, so a row can not pass by testing an unchanged line.
    auto replaced = [](std::string line, const std::string& from, const std::string& to) {
        return line.replace(line.find(from), from.size(), to);
    };
    struct Case {
        const char* name;
        std::vector<std::string> lines;
        bool accepted;
    };
    std::vector<std::string> thousands{root};
    // Builds a chain in which each node is the child of the one before: index 0 gives id 2 below
    // id 1, the last gives id 5001 below 5000. Reading it has to end in a refusal, however deep it
    // goes.
    for (int index = 0; index < 5000; ++index) {
        char line[160];
        std::snprintf(line, sizeof(line), "Node ID=0x%08X Parent=0x%08X Flags=0 Size=0,0 Split=Y Share=0.5",
                      index + 2, index + 1);
        thousands.emplace_back(line);
    }
    // Parents have to come before their children, ids must be unique and not 0, and each split
    // needs exactly two children. A leaf may be empty only when it is the root. Selected is an
    // index, so with a single tab 1 is already out of range, and the comma in "###b," adds an
    // empty name.
    const Case cases[] = {
        {"sound", {root, leftLeaf, rightLeaf}, true},
        {"an empty root", {"Node ID=0x00000001 Parent=0x00000000 Flags=1024 Size=800,600 Selected=0"}, true},
        {"share zero", {replaced(root, "0.500000", "0"), leftLeaf, rightLeaf}, false},
        {"share one", {replaced(root, "0.500000", "1"), leftLeaf, rightLeaf}, false},
        {"share above one", {replaced(root, "0.500000", "7.5"), leftLeaf, rightLeaf}, false},
        {"negative share", {replaced(root, "0.500000", "-0.5"), leftLeaf, rightLeaf}, false},
        {"share not a number", {replaced(root, "0.500000", "nan"), leftLeaf, rightLeaf}, false},
        {"share infinite", {replaced(root, "0.500000", "inf"), leftLeaf, rightLeaf}, false},
        {"a window twice", {root, leftLeaf, replaced(rightLeaf, "###b", "###a")}, false},
        {"a window twice in one leaf", {root, leftLeaf, replaced(rightLeaf, "###b", "###b,###b")}, false},
        {"a split with one child", {root, leftLeaf}, false},
        {"a split with three children",
         {root, leftLeaf, rightLeaf, replaced(replaced(rightLeaf, "0x00000003", "0x00000004"), "###b", "###c")},
         false},
        {"a child before its parent", {leftLeaf, root, rightLeaf}, false},
        {"a child of a leaf",
         {"Node ID=0x00000001 Parent=0x00000000 Flags=0 Size=0,0 Selected=0 Windows=###x", leftLeaf}, false},
        {"its own parent", {replaced(root, "Parent=0x00000000", "Parent=0x00000001"), leftLeaf, rightLeaf}, false},
        {"the same id twice", {root, leftLeaf, replaced(rightLeaf, "0x00000003", "0x00000002")}, false},
        {"id zero", {replaced(root, "ID=0x00000001", "ID=0x00000000")}, false},
        {"an id that is no number", {replaced(root, "ID=0x00000001", "ID=0xZZ")}, false},
        {"an unknown key", {root + " Colour=red", leftLeaf, rightLeaf}, false},
        {"an unknown axis", {replaced(root, "Split=X", "Split=Z"), leftLeaf, rightLeaf}, false},
        {"an empty leaf below a split", {root, leftLeaf, replaced(rightLeaf, " Windows=###b", "")}, false},
        {"a selected tab out of range", {root, leftLeaf, replaced(rightLeaf, "Selected=0", "Selected=1")}, false},
        {"a negative selected tab", {root, leftLeaf, replaced(rightLeaf, "Selected=0", "Selected=-1")}, false},
        {"a window without ###", {root, leftLeaf, replaced(rightLeaf, "###b", "b")}, false},
        {"an empty window name", {root, leftLeaf, replaced(rightLeaf, "###b", "###b,")}, false},
        {"a size beyond any screen", {replaced(root, "800,600", "1e30,600"), leftLeaf, rightLeaf}, false},
        {"a negative size", {replaced(root, "800,600", "-5,600"), leftLeaf, rightLeaf}, false},
        {"thousands of nodes", thousands, false},
        {"not a node", {"Window Pos=1,2"}, false},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        // parse() answers with an empty optional for damaged input, so a refusal is an ordinary
        // result here and not an exception.
        EXPECT_EQ(DockTree::parse(row.lines).has_value(), row.accepted);
    }
}

}
}
