// GLEW before any other OpenGL header.
#include "support/PreviewCacheOnGl.h"

#include <gtest/gtest.h>

#include <GLFW/glfw3.h>

#include <memory>
#include <string>
#include <vector>

#include "ComputeGraphWindowScene.h"
#include "editor/ui/graph/GraphParameterWidgets.h"
#include "editor/ui/property/ColorGradientEditor.h"
#include "support/SyntheticPointer.h"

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

    lumeditor::test::HeadlessImGui gui;
    ComputeGraphWindowScene scene;
    lumeditor::test::SyntheticPointer input{gui, scene.body()};
};

TEST_F(ComputeGraphWindowTest, ANodeAddedWithAHeldKeyAndLinkedReachesTheProjectAsOneUndoStep) {
    scene.select(scene.outputOnlyGraph());
    frame();
    frame();
    EXPECT_TRUE(scene.updates.empty());

    // Right-click on empty canvas while holding 1: a number constant at the mouse, not sent yet.
    ImGui::GetIO().KeysDown[GLFW_KEY_1] = true;
    moveTo(ImVec2(700, 500));
    press(ImGuiMouseButton_Right);
    release(ImGuiMouseButton_Right);
    ImGui::GetIO().KeysDown[GLFW_KEY_1] = false;
    ASSERT_TRUE(scene.window->graph().containsNode(id_t(1)));
    EXPECT_EQ(scene.window->graph().node(id_t(1)).type(), "compute_node_number");
    EXPECT_TRUE(scene.updates.empty()) << "a node added with a key is sent with the next change";
    frame();

    drag(pin(ComputeGraphWindow::toOutputAttributeId(1, 0)), pin(ComputeGraphWindow::toInputAttributeId(0, 0)));
    ASSERT_EQ(scene.updates.size(), 1u);
    scene.deliver();
    ASSERT_TRUE(scene.errors.empty()) << scene.errors.front();
    EXPECT_EQ(scene.undoCount(), 1u);
    const ComputeGraph& stored = scene.emitterPosition().computeGraph();
    ASSERT_TRUE(stored.containsNode(id_t(1)));
    EXPECT_EQ(stored.node(id_t(0)).inputLinks().at(0).node, id_t(1));
}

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
        scene.reopen();
        scene.select(scene.chainGraph());
        frame();
        frame();
        const std::string before = scene.projectJson();
        const ComputeGraph graphBefore = scene.window->graph();

        drag(pin(row.from), pin(row.to));
        EXPECT_EQ(scene.updates.size(), row.sent ? 1u : 0u);
        EXPECT_EQ(scene.window->refusal().empty(), !row.refused) << scene.window->refusal();
        scene.deliver();
        ASSERT_TRUE(scene.errors.empty()) << scene.errors.front();
        if (row.sent) {
            EXPECT_EQ(scene.undoCount(), 1u);
        } else {
            EXPECT_EQ(scene.projectJson(), before);
            EXPECT_EQ(scene.undoCount(), 0u);
            EXPECT_EQ(nlohmann::ordered_json(scene.window->graph()), nlohmann::ordered_json(graphBefore));
        }
    }
}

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
    EXPECT_FALSE(scene.window->nodeEditor().pinScreenPosition(ComputeGraphWindow::toOutputAttributeId(1, 0)));
    ImGui::GetIO().KeysDown[GLFW_KEY_1] = true;
    moveTo(ImVec2(700, 500));
    press(ImGuiMouseButton_Right);
    release(ImGuiMouseButton_Right);
    ImGui::GetIO().KeysDown[GLFW_KEY_1] = false;
    EXPECT_FALSE(scene.window->graph().containsNode(id_t(3)));
    EXPECT_TRUE(scene.updates.empty());
}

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
        EXPECT_EQ(input / 20, row.node);
        EXPECT_EQ(input % 20, row.slot);
        EXPECT_EQ(output / 20, row.node);
        EXPECT_EQ(output % 20, row.slot + 10);
        EXPECT_GT(input, 0);
    }
    // Graph inputs stay negative and apart from every node's pins.
    EXPECT_EQ(ComputeGraphWindow::toInputPinId(id_t(0)), -10);
    EXPECT_EQ(ComputeGraphWindow::toInputPinId(id_t(0xFFFFFFFD)), -20 * std::int64_t{0xFFFFFFFD} - 10);
}

// A curve parameter offers at most the 64 points that a stored parameter value keeps.
TEST_F(ComputeGraphWindowTest, ACurveTakesNoMorePointsThanAStoredValueKeeps) {
    // 63 keyframes along the bottom of the plot; right clicks near its top add keyframes.
    emberlume::Curve<double> curve(emberlume::CurveInterpolation::linear);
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
    pointer.click(ImVec2(300, 60), ImGuiMouseButton_Right);
    EXPECT_EQ(curve.points().size(), 64u);
    pointer.click(ImVec2(700, 60), ImGuiMouseButton_Right);
    EXPECT_EQ(curve.points().size(), 64u) << "a 65th keyframe would be lost when the value is stored";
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
    state.selectedKeyframe = 5;
    state.selectedControlPoint = 9;
    const auto draw = [&] {
        ImGui::Begin("curve", nullptr, ImGuiWindowFlags_NoDecoration);
        GraphParameterWidgets::curve("##curve", curve, 300, 200, state);
        ImGui::End();
    };
    EXPECT_NO_THROW(gui.frame(draw));
    EXPECT_FALSE(state.selectedKeyframe);
    EXPECT_FALSE(state.selectedControlPoint);
    EXPECT_EQ(curve.points().size(), 1u);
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
    pointer.click(ImVec2(220, 20 + 0.5f * ImGui::GetFrameHeight()), ImGuiMouseButton_Right);
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(value.type(), emberlume::VariantParameter::Value::type_gradient);
    EXPECT_EQ(value.valueGradient4().points().size(), 3u);
}

}
}
