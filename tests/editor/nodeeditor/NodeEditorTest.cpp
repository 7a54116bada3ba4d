/*
 * Drives the node editor with a simulated pointer and checks what it reports: links made, detached
 * or dropped, selection, node movement, hovering, stacking, panning and the minimap. The fixture
 * joins a headless ImGui context, the shared scene and a pointer whose steps each draw a frame, so
 * state read after a step belongs to the frame just drawn. Most tests are tables whose rows run on
 * one fixture, and they reset whatever an earlier row could leave behind, such as the log, links,
 * selection or positions. A change made directly to the scene or editor needs a frame() before its
 * drawn result is read.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "tests/editor/nodeeditor/NodeEditorScene.h"
#include "tests/support/SyntheticPointer.h"

namespace lumeditor::nodeeditor::test {
namespace {

// Synthetic input on the scene, one frame per step: input in this ImGui version is state.
class NodeEditorTest : public ::testing::Test {
public:
    // Pin positions can be looked up only after drawing, so the scene is drawn before a test body
    // starts.
    NodeEditorTest() {
        frame();
        frame();
    }
    // This body runs before the members are destroyed, so the ImGui context is still there to have
    // its Ctrl state cleared.
    ~NodeEditorTest() override { ImGui::GetIO().KeyCtrl = false; }

    void frame() { input.frame(); }
    void moveTo(ImVec2 p) { input.moveTo(p); }
    void press(int button = ImGuiMouseButton_Left) { input.press(button); }
    void release(int button = ImGuiMouseButton_Left) { input.release(button); }
    // Four steps of movement between press and release.
    void drag(ImVec2 from, ImVec2 to, int button = ImGuiMouseButton_Left) {
        moveTo(from);
        press(button);
        // The steps lie at 0.25, 0.5, 0.75 and 1 of the way, so the last one puts the pointer
        // exactly on the target before the release.
        for (int step = 1; step <= 4; ++step) {
            const float t = static_cast<float>(step) / 4.0f;
            moveTo(ImVec2(from.x + (to.x - from.x) * t, from.y + (to.y - from.y) * t));
        }
        release(button);
    }
    void click(ImVec2 p) { input.click(p); }
    void ctrl(bool held) { ImGui::GetIO().KeyCtrl = held; }

    // A's output and B's first input sit in the first row below titles of equal height, so the
    // link between them is horizontal and this point lies on it.
    ImVec2 linkMiddle() const {
        const ImVec2 a = scene.pin("A.out0");
        const ImVec2 b = scene.pin("B.in0");
        return ImVec2(0.5f * (a.x + b.x), 0.5f * (a.y + b.y));
    }

    // Left of B and C, which start at x = 400, and well below A. Used both as a place to drop
    // links and as the start of a pan.
    inline static const ImVec2 emptyCanvas{250.0f, 600.0f};

    // The order of these members matters: the pointer is built from the context and from a closure
    // over the scene, so it comes last and is destroyed first.
    lumeditor::test::HeadlessImGui gui;
    NodeEditorScene scene;
    lumeditor::test::SyntheticPointer input{gui, scene.body()};
};

// A created link is only logged and never added to the scene, so each row starts with the single
// link from A.out0 to B.in0. A refused drag ends on a pin and logs nothing at all, not even a
// drop.
TEST_F(NodeEditorTest, DraggingBetweenPinsCreatesOnlyLinksBetweenAnOutputAndAnInputOfTwoNodes) {
    struct Case {
        const char* name;
        const char* from;
        const char* to;  // null: empty canvas
        std::vector<std::string> log;
    };
    // The pin where the drag began comes first in the log, whichever kind it is. The rows starting
    // at the linked B.in0 or ending there rely on detaching by drag being off, as it is in a fresh
    // editor; otherwise "destroyed 1" would appear.
    const Case cases[] = {
        {"output to input", "A.out0", "C.in0", {"created A.out0->C.in0"}},
        {"input to output keeps the order of the drag", "C.in0", "A.out0", {"created C.in0->A.out0"}},
        {"a second input of a linked node", "A.out0", "B.in1", {"created A.out0->B.in1"}},
        // Refused.
        {"within one node", "C.out0", "C.in0", {}},
        {"two inputs", "B.in1", "C.in0", {}},
        {"two outputs", "A.out0", "C.out0", {}},
        {"the link that exists", "A.out0", "B.in0", {}},
        {"the link that exists, from its input", "B.in0", "A.out0", {}},
        // Let go over nothing.
        {"dropped from an output", "A.out0", nullptr, {"dropped A.out0"}},
        {"dropped from an input", "C.in0", nullptr, {"dropped C.in0"}},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        scene.log.clear();
        drag(scene.pin(row.from), row.to != nullptr ? scene.pin(row.to) : emptyCanvas);
        EXPECT_EQ(scene.log, row.log);
    }
}

TEST_F(NodeEditorTest, PinIdsKeepAllSixtyFourBits) {
    const PinId pin = outputPin(scene.id("A"), 0);
    // The pin's id is 2147483650 against a limit of 2147483647, so the test stops here if the ids
    // are ever made small enough to fit.
    ASSERT_GT(pin, std::int64_t{std::numeric_limits<std::int32_t>::max()});
    // A pin whose id differs only above bit 31 is another pin.
    scene.nodes.push_back({"F", pin + (std::int64_t{1} << 32), ImVec2(100, 450), 1, 0});
    // The scene's constructor placed only its own nodes; one added later has to be placed by hand
    // and drawn once before its pin can be found.
    scene.editor.setNodeGridPosition(scene.nodes.back().id, scene.nodes.back().position);
    frame();
    const PinId far = inputPin(scene.nodes.back().id, 0);
    // Stops the test before the position is dereferenced in the drag below.
    ASSERT_TRUE(scene.editor.pinScreenPosition(far));
    drag(scene.pin("A.out0"), *scene.editor.pinScreenPosition(far));
    EXPECT_EQ(scene.log, (std::vector<std::string>{"created A.out0->F.in0"}));
}

// Taking hold of a link's end reports the link destroyed on the press, and the drag then continues
// from the pin at the other end. That pin is therefore the first one in the "created" or "dropped"
// entry, and the entry is marked as detached.
TEST_F(NodeEditorTest, ALinksEndIsPickedUpByDraggingItsInputOrByCtrlClick) {
    struct Case {
        const char* name;
        bool detachFromPin;
        bool ctrlClick;
        const char* grab;  // a pin, or "near input" / "near output" on the link
        const char* to;    // null: empty canvas
        std::vector<std::string> log;
    };
    // Near the output end it is the output that comes loose, so B.in0 stays as the anchor and the
    // new link reads B.in0->C.out0. Putting an input back where it was still gives both events,
    // although the pointer never leaves the pin.
    const Case cases[] = {
        {"linked input dragged to the canvas", true, false, "B.in0", nullptr, {"destroyed 1", "dropped A.out0 detached"}},
        {"linked input dragged to another input", true, false, "B.in0", "C.in0",
         {"destroyed 1", "created A.out0->C.in0 detached"}},
        {"linked input put back where it was", true, false, "B.in0", "B.in0", {"destroyed 1", "created A.out0->B.in0 detached"}},
        {"ctrl+click near the input end", false, true, "near input", "C.in0", {"destroyed 1", "created A.out0->C.in0 detached"}},
        {"ctrl+click near the output end", false, true, "near output", "C.out0",
         {"destroyed 1", "created B.in0->C.out0 detached"}},
        // Without the option a linked input starts a new link of its own.
        {"linked input without detaching", false, false, "B.in0", nullptr, {"dropped B.in0"}},
        {"plain click on a link detaches nothing", true, false, "near input", nullptr, {}},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        // An earlier row may have cleared the links, so link 1 is restored and drawn once before
        // the log is emptied and the row begins.
        scene.links = {{1, outputPin(scene.id("A"), 0), inputPin(scene.id("B"), 0)}};
        scene.editor.enableLinkDetachWithDragClick(row.detachFromPin);
        frame();
        scene.log.clear();
        ImVec2 grab;
        const std::string grabName = row.grab;
        if (grabName == "near input") {
            // The link is horizontal, so 20 pixels to the side of the pin is still on the link but
            // off the pin itself.
            grab = ImVec2(scene.pin("B.in0").x - 20, scene.pin("B.in0").y);
        } else if (grabName == "near output") {
            grab = ImVec2(scene.pin("A.out0").x + 20, scene.pin("A.out0").y);
        } else {
            grab = scene.pin(row.grab);
        }
        const ImVec2 target = row.to != nullptr ? scene.pin(row.to) : emptyCanvas;
        moveTo(grab);
        ctrl(row.ctrlClick);
        press();
        // The owner drops the link as soon as it is reported destroyed, as a graph window does.
        if (scene.editor.destroyedLink()) {
            scene.links.clear();
        }
        // Ctrl is let go while the button is still down: it is needed for the press, and the drag
        // carries on without it.
        ctrl(false);
        // A stop halfway gives the editor a frame of dragging before the pointer reaches its
        // target.
        moveTo(ImVec2(0.5f * (grab.x + target.x), 0.5f * (grab.y + target.y)));
        moveTo(target);
        release();
        EXPECT_EQ(scene.log, row.log);
    }
}

// Steps are closures that take the fixture, so a title or link position is looked up when the step
// runs and not when the table is built.
TEST_F(NodeEditorTest, ClicksCtrlClicksAndBoxesSelect) {
    using Step = std::function<void(NodeEditorTest&)>;
    auto clickNode = [](const char* name) { return Step([=](NodeEditorTest& t) { t.click(t.scene.title(name)); }); };
    auto ctrlClickNode = [](const char* name) {
        return Step([=](NodeEditorTest& t) {
            t.ctrl(true);
            t.click(t.scene.title(name));
            t.ctrl(false);
        });
    };
    auto box = [](ImVec2 a, ImVec2 b, bool withCtrl) {
        return Step([=](NodeEditorTest& t) {
            t.ctrl(withCtrl);
            t.drag(a, b);
            t.ctrl(false);
        });
    };
    const Step clickLink = [](NodeEditorTest& t) { t.click(t.linkMiddle()); };
    const Step clickCanvas = [](NodeEditorTest& t) { t.click(emptyCanvas); };
    struct Case {
        const char* name;
        std::vector<Step> steps;
        std::vector<std::string> nodes;
        std::vector<LinkId> links;
    };
    // Boxes select by touch. The first ends at x = 420, just past B's left edge at 400, and takes
    // B; the backwards one spans 60 to 380, misses B, yet still crosses the link. D is selected by
    // a box even though it can not be dragged.
    const Case cases[] = {
        {"a click selects the node", {clickNode("A")}, {"A"}, {}},
        {"another click replaces it", {clickNode("A"), clickNode("C")}, {"C"}, {}},
        {"ctrl+click adds and removes", {clickNode("A"), ctrlClickNode("C"), ctrlClickNode("A")}, {"C"}, {}},
        {"a click on a link selects the link alone", {clickNode("A"), clickLink}, {}, {1}},
        {"a click on the canvas clears", {clickNode("A"), clickLink, clickCanvas}, {}, {}},
        {"a box selects the nodes and links it touches", {box(ImVec2(60, 60), ImVec2(420, 160), false)}, {"A", "B"}, {1}},
        {"a box drawn backwards", {box(ImVec2(380, 160), ImVec2(60, 60), false)}, {"A"}, {1}},
        {"a box replaces the selection", {clickNode("C"), box(ImVec2(720, 60), ImVec2(900, 140), false)}, {"D"}, {}},
        {"a ctrl box adds to it", {clickNode("C"), box(ImVec2(720, 60), ImVec2(900, 140), true)}, {"C", "D"}, {}},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        // The rows share one editor, so a selection left by the previous row would be added to by
        // Ctrl steps.
        scene.editor.clearSelection();
        frame();
        for (const Step& step : row.steps) {
            step(*this);
        }
        std::vector<std::string> selected;
        for (NodeId id : scene.editor.selectedNodes()) {
            // Ids run consecutively from firstNodeId in list order, so the difference is the
            // index. This holds only while the scene keeps its original nodes in their original
            // order.
            selected.push_back(scene.nodes[static_cast<std::size_t>(id - firstNodeId)].name);
        }
        // Both sides are vectors, so the order of the selected nodes is compared too.
        EXPECT_EQ(selected, row.nodes);
        EXPECT_EQ(scene.editor.selectedLinks(), row.links);
    }
}

// The pointer travels (50, 30), so A goes from (100, 100) to (150, 130). The first row also checks
// that the unselected C stays put, and the row with D that a fixed node is selected by the drag
// but not moved.
TEST_F(NodeEditorTest, DraggingMovesTheSelectedDraggableNodesByThePointersTravel) {
    struct Case {
        const char* name;
        const char* alsoSelected;  // ctrl+clicked before the drag, or null
        const char* dragged;
        std::vector<std::pair<std::string, ImVec2>> positions;
    };
    const Case cases[] = {
        {"one node", nullptr, "A", {{"A", ImVec2(150, 130)}, {"C", ImVec2(400, 350)}}},
        {"two selected nodes", "C", "A", {{"A", ImVec2(150, 130)}, {"C", ImVec2(450, 380)}}},
        {"a node that can not be dragged", nullptr, "D", {{"D", ImVec2(750, 100)}}},
        {"a node with a widget, dragged by its title", nullptr, "E", {{"E", ImVec2(800, 380)}}},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        // Puts back the nodes that earlier rows moved; the expected positions are absolute and
        // count from the starting places.
        for (const SceneNode& node : scene.nodes) {
            scene.editor.setNodeGridPosition(node.id, node.position);
        }
        scene.editor.clearSelection();
        frame();
        if (row.alsoSelected != nullptr) {
            // The plain click selects the dragged node alone and the Ctrl click adds the other.
            // The drag that follows starts on a node already selected, which keeps the pair
            // together.
            click(scene.title(row.dragged));
            ctrl(true);
            click(scene.title(row.alsoSelected));
            ctrl(false);
        }
        const ImVec2 from = scene.title(row.dragged);
        drag(from, ImVec2(from.x + 50, from.y + 30));
        for (const auto& [name, position] : row.positions) {
            const ImVec2 actual = scene.editor.nodeGridPosition(scene.id(name));
            EXPECT_FLOAT_EQ(actual.x, position.x) << name;
            EXPECT_FLOAT_EQ(actual.y, position.y) << name;
        }
        EXPECT_TRUE(scene.editor.isNodeSelected(scene.id(row.dragged)));
    }
}

TEST_F(NodeEditorTest, AWidgetInsideANodeTakesItsOwnClicksAndDrags) {
    const ImVec2 corner = scene.editor.nodeScreenPosition(scene.id("E"));
    // The button is the first item below the title bar.
    ImVec2 button;
    bool found = false;
    // Searches downwards one pixel at a time from 20 pixels below the node's corner until ImGui
    // reports a hovered item. The loop ends on the first hit, so the point kept is two pixels
    // inside the button's top edge.
    for (float y = corner.y + 20; y < corner.y + 80 && !found; y += 1.0f) {
        moveTo(ImVec2(corner.x + 20, y));
        found = ImGui::IsAnyItemHovered();
        button = ImVec2(corner.x + 20, y + 2);
    }
    ASSERT_TRUE(found);
    // ImGui counts a button press on release over the same button, so pressing here and letting go
    // 60 pixels away must count nothing, and must not drag the node either.
    drag(button, ImVec2(button.x + 60, button.y + 60));
    EXPECT_EQ(scene.buttonPresses, 0) << "the pointer left the button before the release";
    click(button);
    EXPECT_EQ(scene.buttonPresses, 1);
    // Checked after both the drag and the click: E is still at its starting x, so neither of them
    // reached the node.
    EXPECT_FLOAT_EQ(scene.editor.nodeGridPosition(scene.id("E")).x, 750.0f);
    EXPECT_FALSE(scene.editor.isNodeSelected(scene.id("E")));
}

// At most one of pin, node and link is reported for a point. B.in0 sits on B's edge, yet only the
// pin is expected there; -1 and empty names stand for nothing hovered.
TEST_F(NodeEditorTest, HoveringResolvesPinsBeforeNodesBeforeLinks) {
    struct Case {
        const char* name;
        std::function<ImVec2(const NodeEditorTest&)> where;
        std::string pin, node;
        LinkId link;
    };
    const Case cases[] = {
        {"on a pin at a node's edge", [](const NodeEditorTest& t) { return t.scene.pin("B.in0"); }, "B.in0", "", -1},
        {"on a title", [](const NodeEditorTest& t) { return t.scene.title("C"); }, "", "C", -1},
        {"on a link", [](const NodeEditorTest& t) { return t.linkMiddle(); }, "", "", 1},
        {"beside a link", [](const NodeEditorTest& t) { return ImVec2(t.linkMiddle().x, t.linkMiddle().y + 30); }, "", "", -1},
        {"on the minimap", [](const NodeEditorTest&) { return ImVec2(1200, 650); }, "", "", -1},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        moveTo(row.where(*this));
        const auto pin = scene.editor.hoveredPin();
        const auto node = scene.editor.hoveredNode();
        EXPECT_EQ(pin ? scene.pinName(*pin) : "", row.pin);
        EXPECT_EQ(node ? scene.nodes[static_cast<std::size_t>(*node - firstNodeId)].name : "", row.node);
        EXPECT_EQ(scene.editor.hoveredLink().value_or(-1), row.link);
        // Converted to a string so that the text is compared and not two pointers. The minimap
        // must report hovering in its own row and in no other.
        EXPECT_EQ(scene.editor.miniMapHovered(), std::string(row.name) == "on the minimap");
    }
}

TEST_F(NodeEditorTest, AClickedNodeComesToTheTop) {
    // C is moved half over B; the later node lies on top until B is clicked.
    scene.editor.setNodeGridPosition(scene.id("C"), ImVec2(430, 110));
    frame();
    // B starts at (400, 100) and C now at (430, 110), so this point is inside both.
    const ImVec2 overlap(440, 120);
    moveTo(overlap);
    EXPECT_EQ(scene.editor.hoveredNode(), scene.id("C"));
    // B's title point is (412, 112), left of C's edge at 430, so the click reaches B although C
    // still covers part of it.
    click(scene.title("B"));
    moveTo(overlap);
    EXPECT_EQ(scene.editor.hoveredNode(), scene.id("B"));
    EXPECT_EQ(scene.editor.depthOrder().back(), scene.id("B"));
}

// Panning follows the pointer with the same sign: 60 to the right and 20 up gives (60, -20).
// Screen positions shift by that amount while grid positions stay, which is what separates a pan
// from a node drag.
TEST_F(NodeEditorTest, TheMiddleButtonPansAndAResetPutsTheViewBack) {
    const ImVec2 before = scene.editor.nodeScreenPosition(scene.id("A"));
    drag(emptyCanvas, ImVec2(emptyCanvas.x + 60, emptyCanvas.y - 20), ImGuiMouseButton_Middle);
    EXPECT_FLOAT_EQ(scene.editor.panning().x, 60.0f);
    EXPECT_FLOAT_EQ(scene.editor.panning().y, -20.0f);
    EXPECT_FLOAT_EQ(scene.editor.nodeScreenPosition(scene.id("A")).x, before.x + 60);
    EXPECT_FLOAT_EQ(scene.editor.nodeGridPosition(scene.id("A")).x, 100.0f) << "panning moved a node";
    EXPECT_TRUE(scene.editor.selectedNodes().empty());

    scene.editor.resetPanning(ImVec2(0, 0));
    frame();
    EXPECT_FLOAT_EQ(scene.editor.nodeScreenPosition(scene.id("A")).x, before.x);
    EXPECT_FLOAT_EQ(scene.editor.nodeScreenPosition(scene.id("A")).y, before.y);
}

TEST_F(NodeEditorTest, AClickOnTheMiniMapCentresTheViewOnThatPoint) {
    // The minimap takes a fifth of the canvas in its bottom-right corner, 4 pixels in, and
    // shows the nodes' bounds scaled to fit 8 pixels inside it, centred.
    const ImVec2 canvas = ImGui::GetIO().DisplaySize;
    // The canvas starts at the screen's origin, so its size is also its bottom-right corner.
    const ImVec2 mapMax(canvas.x - 4, canvas.y - 4);
    const ImVec2 mapMin(mapMax.x - 0.2f * canvas.x, mapMax.y - 0.2f * canvas.y);
    struct Case {
        const char* name;
        std::optional<ImVec2> gridPoint;  // empty: the middle of the nodes' bounds
    };
    const Case cases[] = {
        {"the middle of the bounds", std::nullopt},
        {"node C", ImVec2(scene.editor.nodeGridPosition(scene.id("C")).x + 10, scene.editor.nodeGridPosition(scene.id("C")).y + 10)},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        // ImGui puts items on whole pixels, so node sizes change by a fraction with the panning.
        const auto [low, high] = scene.gridBounds();
        // The 16 is the 8-pixel margin on both sides. Taking the smaller ratio fits the bounds in
        // both directions, leaving spare room in the other one.
        const float scale = std::min((mapMax.x - mapMin.x - 16) / (high.x - low.x), (mapMax.y - mapMin.y - 16) / (high.y - low.y));

        const ImVec2 centre(0.5f * (mapMin.x + mapMax.x), 0.5f * (mapMin.y + mapMax.y));
        const ImVec2 middle(0.5f * (low.x + high.x), 0.5f * (low.y + high.y));
        // ImGui puts the pointer on whole pixels.
        const ImVec2 wanted = row.gridPoint.value_or(middle);
        const ImVec2 onMap(std::floor(centre.x + (wanted.x - middle.x) * scale), std::floor(centre.y + (wanted.y - middle.y) * scale));
        // Maps the rounded pixel back to grid space. The panning is checked against this point,
        // since rounding down can shift it by up to one map pixel, or 1 / scale grid units, from
        // the point wanted.
        const ImVec2 clicked(middle.x + (onMap.x - centre.x) / scale, middle.y + (onMap.y - centre.y) / scale);
        ASSERT_NEAR(clicked.x, wanted.x, 1.0f / scale);
        click(onMap);
        // A grid point appears on screen at its position plus the panning, so centring it takes
        // half the canvas minus the point. On a canvas 1280 wide, clicking grid x = 500 gives a
        // panning of 140, and 500 + 140 = 640.
        EXPECT_NEAR(scene.editor.panning().x, 0.5f * canvas.x - clicked.x, 0.01f);
        EXPECT_NEAR(scene.editor.panning().y, 0.5f * canvas.y - clicked.y, 0.01f);
        EXPECT_TRUE(scene.editor.selectedNodes().empty()) << "the click went through the minimap";
    }
}

TEST_F(NodeEditorTest, NodesNotDrawnAreForgottenUnlessPlacedFromOutside) {
    // The id is kept because the scene can not look up "C" by name once the node is removed.
    const NodeId c = scene.id("C");
    scene.editor.selectNode(c);
    const auto all = scene.nodes;
    // C is third in the list, hence index 2. One frame without it is enough for the editor to drop
    // its selection and position, which then reads as 0.
    scene.nodes.erase(scene.nodes.begin() + 2);
    frame();
    EXPECT_FALSE(scene.editor.isNodeSelected(c));
    EXPECT_FLOAT_EQ(scene.editor.nodeGridPosition(c).x, 0.0f);

    // Placed while not drawn, it keeps the position until it is drawn again.
    scene.editor.setNodeGridPosition(c, ImVec2(321, 123));
    // Two frames pass without C being drawn, so the position has to survive more than the frame
    // right after it was set.
    frame();
    frame();
    scene.nodes = all;
    frame();
    EXPECT_FLOAT_EQ(scene.editor.nodeGridPosition(c).x, 321.0f);
    // The view has not been panned and the canvas starts at the top of the screen, so the screen y
    // equals the grid y.
    EXPECT_FLOAT_EQ(scene.editor.nodeScreenPosition(c).y, 123.0f);
}

// With no nodes there are no bounds for the minimap to scale to and nothing for the drag to
// select. The editor runs with its default size and style here, without the shared scene.
TEST(NodeEditorEmptyTest, ACanvasWithoutNodesIsDrawnFromTheFirstFrameOn) {
    lumeditor::test::HeadlessImGui gui;
    NodeEditor editor;
    int frames = 0;
    // Captures the editor and the counter by reference, so both are declared before the pointer
    // that calls it.
    const auto body = [&] {
        ImGui::Begin("empty");
        editor.begin("canvas");
        editor.miniMap(0.2f);
        editor.end();
        ImGui::End();
        ++frames;
    };
    lumeditor::test::SyntheticPointer input(gui, body);
    input.frame();
    input.drag(ImVec2(100, 100), ImVec2(200, 200));
    // The total over the single frame and the whole drag: the canvas was drawn to the end at every
    // step.
    EXPECT_EQ(frames, 6);
    EXPECT_TRUE(editor.selectedNodes().empty());
    EXPECT_FALSE(editor.createdLink());
}

}
}
