// GLEW before any other OpenGL header.
#include "tests/support/PreviewCacheOnGl.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "editor/platform/Glfw.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tests/editor/ui/graph/ComputeGraphWindowScene.h"
#include "editor/assets/Palette.h"
#include "editor/ui/graph/GraphParameterWidgets.h"
#include "editor/ui/property/ColorGradientEditor.h"
#include "tests/support/SyntheticPointer.h"

namespace lumeditor::ui::test {
namespace {

using emberlume::ComputeGraph;
using emberlume::id_t;

class ComputeGraphWindowTest : public ::testing::Test {
public:
    void frame() { input.frame(); }
    void moveTo(ImVec2 p) { input.moveTo(p); }
    void press(int button) { input.press(button); }
    void release(int button) { input.release(button); }
    void drag(ImVec2 from, ImVec2 to) { input.drag(from, to); }
    ImVec2 pin(nodeeditor::PinId id) const { return scene.pin(id); }

    // The order of these members matters: the ImGui context comes before the scene that draws with
    // it, and input, built from both, is made last and destroyed first.
    lumeditor::test::HeadlessImGui gui;
    ComputeGraphWindowScene scene;
    lumeditor::test::SyntheticPointer input{gui, scene.body()};
};

// A node added by key is held back and travels with the link drawn afterwards, which is why two
// edits give one event and one undo step.
TEST_F(ComputeGraphWindowTest, ANodeAddedWithAHeldKeyAndLinkedReachesTheProjectAsOneUndoStep) {
    scene.select(scene.outputOnlyGraph());
    // pin() finds only pins that have been drawn, so the graph goes through frames before one is
    // looked up.
    frame();
    frame();
    EXPECT_TRUE(scene.updates.empty());

    // Right-click on empty canvas while holding 1: a number constant at the mouse, not sent yet.
    ImGui::GetIO().KeysDown[GLFW_KEY_1] = true;
    moveTo(ImVec2(700, 500));
    press(ImGuiMouseButton_Right);
    release(ImGuiMouseButton_Right);
    // KeysDown is set by hand and stays down until cleared, and a held key would turn a later
    // right-click into another node.
    ImGui::GetIO().KeysDown[GLFW_KEY_1] = false;
    ASSERT_TRUE(scene.window->graph().containsNode(id_t(1)));
    EXPECT_EQ(scene.window->graph().node(id_t(1)).type(), "compute_node_number");
    EXPECT_TRUE(scene.updates.empty()) << "a node added with a key is sent with the next change";
    frame();

    // Input pins are numbered 20 * node + slot and output pins 10 higher, so this drags from pin
    // 30 to pin 0.
    drag(pin(ComputeGraphWindow::toOutputAttributeId(1, 0)), pin(ComputeGraphWindow::toInputAttributeId(0, 0)));
    ASSERT_EQ(scene.updates.size(), 1u);
    scene.deliver();
    ASSERT_TRUE(scene.errors.empty()) << scene.errors.front();
    EXPECT_EQ(scene.undoCount(), 1u);
    const ComputeGraph& stored = scene.emitterPosition().computeGraph();
    ASSERT_TRUE(stored.containsNode(id_t(1)));
    EXPECT_EQ(stored.node(id_t(0)).inputLinks().at(0).node, id_t(1));
}

// Draws links onto a chain where 2 feeds 1 and 1 feeds 0. Joining 1 back to 2 would close a loop
// and is refused with a text, whichever end the drag starts from. A node dragged onto itself is
// dropped without a text, so sent and refused are both false there. A second link from 2 to 1, at
// slot 1, runs the same way as the first and closes no loop.
TEST_F(ComputeGraphWindowTest, ALinkThatWouldCloseACycleIsRefusedBeforeItReachesTheProject) {
    struct Case {
        const char* name;
        nodeeditor::PinId from;
        nodeeditor::PinId to;
        bool sent;
        bool refused;
    };
    using W = ComputeGraphWindow;
    // Node 1 feeds node 0 and is fed by node 2 at its input 0.
    const Case cases[] = {
        {"back from the fed node into its source", W::toOutputAttributeId(1, 0), W::toInputAttributeId(2, 0), false, true},
        {"back, dragged from the input side", W::toInputAttributeId(2, 1), W::toOutputAttributeId(1, 0), false, true},
        {"a node into itself", W::toOutputAttributeId(2, 0), W::toInputAttributeId(2, 0), false, false},
        {"forward into the other input", W::toOutputAttributeId(2, 0), W::toInputAttributeId(1, 1), true, false},
        {"from an effect input", W::toInputPinId(id_t(5)), W::toInputAttributeId(2, 1), true, false},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        // Each row gets a fresh project, as the updates and undo steps of the row before would
        // otherwise be counted again.
        scene.reopen();
        scene.select(scene.chainGraph());
        frame();
        frame();
        const std::string before = scene.projectJson();
        const ComputeGraph graphBefore = scene.window->graph();

        drag(pin(row.from), pin(row.to));
        EXPECT_EQ(scene.updates.size(), row.sent ? 1u : 0u);
        EXPECT_EQ(scene.window->refusal().empty(), !row.refused) << scene.window->refusal();
        // Delivered for refused rows too: a change still waiting in a queue would reach the
        // project and the undo count only now.
        scene.deliver();
        ASSERT_TRUE(scene.errors.empty()) << scene.errors.front();
        if (row.sent) {
            EXPECT_EQ(scene.undoCount(), 1u);
        } else {
            EXPECT_EQ(scene.projectJson(), before);
            EXPECT_EQ(scene.undoCount(), 0u);
            // The window edits a graph of its own, so an unchanged project is not enough: the
            // refused link must be missing here as well.
            EXPECT_EQ(nlohmann::ordered_json(scene.window->graph()), nlohmann::ordered_json(graphBefore));
        }
    }
}

// The first drag would close a cycle and leaves a refusal text. The second runs forward from node
// 2 to the free slot 1 of node 1, so it is accepted, and its event is the only one.
TEST_F(ComputeGraphWindowTest, TheNextChangeClearsTheRefusal) {
    scene.select(scene.chainGraph());
    frame();
    frame();
    drag(pin(ComputeGraphWindow::toOutputAttributeId(1, 0)), pin(ComputeGraphWindow::toInputAttributeId(2, 0)));
    ASSERT_FALSE(scene.window->refusal().empty());
    drag(pin(ComputeGraphWindow::toOutputAttributeId(2, 0)), pin(ComputeGraphWindow::toInputAttributeId(1, 1)));
    EXPECT_TRUE(scene.window->refusal().empty());
    EXPECT_EQ(scene.updates.size(), 1u);
}

TEST_F(ComputeGraphWindowTest, WithoutASelectedPropertyNothingIsDrawnAndNothingSent) {
    scene.select(scene.chainGraph());
    frame();
    events::EventHandlerQueue<PropertyDeselectionEvent>::instance().broadcast(PropertyDeselectionEvent{});
    frame();
    frame();
    // The graph was drawn before the deselection, so a missing pin shows that positions from
    // earlier frames are dropped too.
    EXPECT_FALSE(scene.window->nodeEditor().pinScreenPosition(ComputeGraphWindow::toOutputAttributeId(1, 0)));
    ImGui::GetIO().KeysDown[GLFW_KEY_1] = true;
    moveTo(ImVec2(700, 500));
    press(ImGuiMouseButton_Right);
    release(ImGuiMouseButton_Right);
    ImGui::GetIO().KeysDown[GLFW_KEY_1] = false;
    // The chain holds ids 0 to 2, so a node added by the key would have been 3.
    EXPECT_FALSE(scene.window->graph().containsNode(id_t(3)));
    EXPECT_TRUE(scene.updates.empty());
}

// Pin ids need 64 bits. Node 107374182 with slot 9 gives 20 * 107374182 + 9 = 2147483649, two
// above the largest signed 32-bit value; cut to 32 bits it would turn negative, which is the range
// of the effect inputs.
TEST_F(ComputeGraphWindowTest, PinIdsOfLargeNodeIdsKeepTheirNodeAndSlot) {
    struct Case {
        const char* name;
        std::int64_t node;
        std::uint32_t slot;
    };
    const Case cases[] = {
        {"small", 3, 2},
        {"first id past 32-bit pin ids", 107374182, 9},
        {"largest stored id", 0xFFFFFFFD, 9},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        const auto input = ComputeGraphWindow::toInputAttributeId(row.node, row.slot);
        const auto output = ComputeGraphWindow::toOutputAttributeId(row.node, row.slot);
        // Dividing by 20 gives back the node, and the remainder is the slot for inputs and the
        // slot plus 10 for outputs. Node 3 with slot 2 has the pins 62 and 72.
        EXPECT_EQ(input / 20, row.node);
        EXPECT_EQ(input % 20, row.slot);
        EXPECT_EQ(output / 20, row.node);
        EXPECT_EQ(output % 20, row.slot + 10);
        EXPECT_GT(input, 0);
    }
    // Graph inputs stay negative and apart from every node's pins.
    EXPECT_EQ(ComputeGraphWindow::toInputPinId(id_t(0)), -10);
    // Effect inputs use -20 * id - 10. The offset keeps id 0 below zero, apart from input pin 0 of
    // node 0, and the largest id gives -85899345870.
    EXPECT_EQ(ComputeGraphWindow::toInputPinId(id_t(0xFFFFFFFD)), -20 * std::int64_t{0xFFFFFFFD} - 10);
}

// A curve parameter offers at most the 64 points that a stored parameter value keeps.
TEST_F(ComputeGraphWindowTest, ACurveTakesNoMorePointsThanAStoredValueKeeps) {
    // 63 keyframes along the bottom of the plot; right clicks near its top add keyframes.
    emberlume::Curve<double> curve(emberlume::CurveInterpolation::linear);
    // k / 62 spreads 63 keyframes from 0 to 1 inclusive, one short of the limit, so exactly one
    // more fits.
    for (int k = 0; k < 63; ++k) {
        curve.addPoint(static_cast<double>(k) / 62.0, 0.0);
    }
    GraphParameterWidgets::CurveEditState state;
    int changes = 0;
    const auto draw = [&] {
        ImGui::SetNextWindowPos(ImVec2(0, 0));
        ImGui::SetNextWindowSize(ImVec2(1000, 500));
        ImGui::Begin("curve", nullptr, ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove);
        ImGui::SetCursorScreenPos(ImVec2(20, 20));
        changes += GraphParameterWidgets::curve("##curve", curve, 900, 400, state) ? 1 : 0;
        ImGui::End();
    };
    lumeditor::test::SyntheticPointer pointer(gui, draw);
    pointer.frame();
    // The widget starts at (20, 20) and is 400 high, so y 60 lies 40 pixels below its top, far
    // from the keyframes at value 0.
    pointer.click(ImVec2(300, 60), ImGuiMouseButton_Right);
    EXPECT_EQ(curve.points().size(), 64u);
    pointer.click(ImVec2(700, 60), ImGuiMouseButton_Right);
    EXPECT_EQ(curve.points().size(), 64u) << "a 65th keyframe would be lost when the value is stored";
    // The click that is turned away must not be reported as a change either.
    EXPECT_EQ(changes, 1);
    const auto stored = emberlume::VariantParameter::Value::CurveValue(curve).valueCurve();
    EXPECT_EQ(stored.points().size(), curve.points().size()) << "the stored value lost points";
}

// Each curve parameter has its own keyframe selection; one that names a keyframe its curve no
// longer has (the graph was replaced by an undo or an update) is dropped before drawing.
TEST_F(ComputeGraphWindowTest, ASelectionOfAKeyframeThatIsGoneIsDroppedBeforeDrawing) {
    emberlume::Curve<double> curve(emberlume::CurveInterpolation::linear);
    curve.addPoint(0.5, 0.5);
    GraphParameterWidgets::CurveEditState state;
    // The curve has a single keyframe at index 0, so this selection points past its end.
    state.selectedKeyframe = 5;
    state.selectedControlPoint = 9;
    const auto draw = [&] {
        ImGui::Begin("curve", nullptr, ImGuiWindowFlags_NoDecoration);
        GraphParameterWidgets::curve("##curve", curve, 300, 200, state);
        ImGui::End();
    };
    // One frame is enough, because the selection is cleared in the same call that would have used
    // it.
    EXPECT_NO_THROW(gui.frame(draw));
    EXPECT_FALSE(state.selectedKeyframe);
    EXPECT_FALSE(state.selectedControlPoint);
    EXPECT_EQ(curve.points().size(), 1u);
}

// Choosing an enum entry is a change only when it is another entry than the one shown.
TEST_F(ComputeGraphWindowTest, AnEnumEntryPickedAgainIsNoChange) {
    const auto definition = emberlume::VariantParameter::EnumParameter("mode", 1, {"first", "second", "third"});
    struct Row {
        const char* name;
        int entry;
        int changes;
        std::int64_t stored;
    };
    const Row rows[] = {
        {"the entry shown", 1, 0, 1},
        {"another entry", 2, 1, 2},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Starts at the default, entry 1, which is "second" because entries count from 0.
        auto value = definition.def();
        int changes = 0;
        const auto draw = [&] {
            ImGui::SetNextWindowPos(ImVec2(0, 0));
            ImGui::SetNextWindowSize(ImVec2(600, 400));
            ImGui::Begin("enum", nullptr, ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove);
            ImGui::SetCursorScreenPos(ImVec2(20, 20));
            ImGui::SetNextItemWidth(200);
            changes += GraphParameterWidgets::scalar(definition, value) ? 1 : 0;
            ImGui::End();
        };
        lumeditor::test::SyntheticPointer pointer(gui, draw);
        pointer.frame();
        // The list opens directly under the combo box, so the cursor's 20, the height of the box
        // and the list's padding add up to the top of entry 0.
        const float row0 = 20 + ImGui::GetFrameHeight() + ImGui::GetStyle().WindowPadding.y;
        pointer.click(ImVec2(100, 20 + 0.5f * ImGui::GetFrameHeight()));
        // The opened list needs a frame before its entries can be clicked.
        pointer.frame();
        const float rowHeight = ImGui::GetTextLineHeightWithSpacing();
        // Half a row is added to hit the middle of an entry: entry 2 is clicked 2.5 rows below the
        // top of the first.
        pointer.click(ImVec2(100, row0 + rowHeight * (static_cast<float>(row.entry) + 0.5f)));
        pointer.frame();
        EXPECT_EQ(changes, row.changes);
        EXPECT_EQ(value.valueEnum(), row.stored);
    }
}

// A gradient parameter is edited in a gradient editor of its own and stored as a gradient value.
TEST_F(ComputeGraphWindowTest, AGradientParameterTakesAMarkAddedOnItsBar) {
    emberlume::Curve<glm::dvec4> ramp;
    ramp.addPoint(0.0, glm::dvec4(0, 0, 0, 1));
    ramp.addPoint(1.0, glm::dvec4(1, 1, 1, 1));
    auto value = emberlume::VariantParameter::Value::GradientValue(ramp);
    ColorGradientEditor editor(scene.previews.cache, "gradient", 0);
    int changes = 0;
    const auto draw = [&] {
        ImGui::SetNextWindowPos(ImVec2(0, 0));
        ImGui::SetNextWindowSize(ImVec2(600, 200));
        ImGui::Begin("gradient", nullptr, ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove);
        ImGui::SetCursorScreenPos(ImVec2(20, 20));
        changes += GraphParameterWidgets::gradient(editor, value, 400) ? 1 : 0;
        ImGui::End();
    };
    lumeditor::test::SyntheticPointer pointer(gui, draw);
    pointer.frame();
    // The bar is 400 wide from x 20, so x 220 is its middle and the new mark falls between the two
    // at the ends.
    pointer.click(ImVec2(220, 20 + 0.5f * ImGui::GetFrameHeight()), ImGuiMouseButton_Right);
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(value.type(), emberlume::VariantParameter::Value::type_gradient);
    EXPECT_EQ(value.valueGradient4().points().size(), 3u);
}


// The first ImGui item under the pointer inside the node: the node's only widget is the swatch
// of its colour parameter.
std::optional<ImVec2> widgetInNode(ComputeGraphWindowScene& scene, lumeditor::test::SyntheticPointer& input, id_t node) {
    const ImVec2 corner = scene.window->nodeEditor().nodeScreenPosition(node.value());
    const ImVec2 size = scene.window->nodeEditor().nodeSize(node.value());
    // Steps of 8 across and 4 down find an item at least that large without trying each pixel.
    // ImGui sets HoveredId while a frame runs, so this relies on moveTo() drawing one before the
    // id is read.
    for (float y = corner.y + 2.0f; y < corner.y + size.y; y += 4.0f) {
        for (float x = corner.x + 2.0f; x < corner.x + size.x; x += 8.0f) {
            input.moveTo(ImVec2(x, y));
            if (GImGui->HoveredId != 0) {
                return ImVec2(x, y);
            }
        }
    }
    return std::nullopt;
}

// Searches ImGui's own windows for the palette. The name is matched in part because ImGui builds a
// child window's name from its parent's name and an id, and Active leaves out windows kept from
// earlier frames.
std::optional<ImVec2> firstPaletteColour() {
    for (ImGuiWindow* window : GImGui->Windows) {
        if (window->Active && std::string(window->Name).find("palette_color_picker_palette") != std::string::npos) {
            // The first button begins where the content does, so half its size leads to its
            // middle: a font size of 13 gives a button of 19.5 and an offset of 9.75.
            const float button = 1.5f * ImGui::GetFontSize();
            return ImVec2(window->DC.CursorStartPos.x + button / 2.0f, window->DC.CursorStartPos.y + button / 2.0f);
        }
    }
    return std::nullopt;
}

// A colour parameter opens the editor's colour popup with the shared palette; a colour picked
// there reaches the project as an undoable change.
TEST_F(ComputeGraphWindowTest, AColourParameterIsPickedWithThePaletteAndUndone) {
    const glm::dvec4 before(0.2, 0.3, 0.4, 1.0);
    const glm::dvec4 green(0.0, 1.0, 0.0, 1.0);
    auto palette = std::make_shared<assets::Palette>();
    *palette += green;
    // The palette holds green alone, so its first button is the colour expected below.
    scene.window->palette(palette);
    // A number feeds the output, so the graph evaluates; the colour constant stands aside.
    ComputeGraph graph = scene.outputOnlyGraph();
    const id_t number = graph.addNode("compute_node_number");
    graph.linkNodes(number, id_t(0), 0, 0);
    const id_t color = graph.addNode("compute_node_color");
    graph.nodePosition(color, glm::dvec2(80, 120));
    graph.nodeParameter(color, 0, emberlume::VariantParameter::Value::ColorValue(before));
    scene.select(graph);
    frame();
    frame();

    const std::optional<ImVec2> swatch = widgetInNode(scene, input, color);
    ASSERT_TRUE(swatch.has_value());
    input.click(*swatch);
    frame();
    ASSERT_TRUE(scene.window->colorPicker().isOpen());
    EXPECT_EQ(scene.window->colorPicker().color(), before);
    const std::optional<ImVec2> paletteColour = firstPaletteColour();
    ASSERT_TRUE(paletteColour.has_value()) << "the popup offers the shared palette";
    ASSERT_TRUE(scene.updates.empty());
    // select() did not write its graph to the project, so this is the state with the property's
    // earlier graph, and the undo at the end has to bring back exactly that.
    const std::string storedBefore = scene.projectJson();
    input.click(*paletteColour);
    frame();

    ASSERT_EQ(scene.updates.size(), 1u) << "one change, one event";
    // The event carries the whole changed graph before the project has it.
    EXPECT_EQ(scene.updates.back().computeGraph.node(color).parameterValues()[0].valueColor(), green);
    scene.deliver();
    ASSERT_TRUE(scene.errors.empty()) << scene.errors.front();
    EXPECT_EQ(scene.emitterPosition().computeGraph().node(color).parameterValues()[0].valueColor(), green);
    ASSERT_EQ(scene.undoCount(), 1u);
    scene.state.project->undo();
    EXPECT_EQ(scene.projectJson(), storedBefore);
}

}
}
