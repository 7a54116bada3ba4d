// GLEW before any other OpenGL header.
#include "tests/support/PreviewCacheOnGl.h"

#include <gtest/gtest.h>

#include "editor/platform/Glfw.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "editor/ui/SelectionState.h"
#include "engine/computegraph/ConstantComputeNodes.h"
#include "tests/editor/ui/graph/ComputeGraphWindowScene.h"
#include "tests/support/GlfwKeyMap.h"
#include "tests/support/SyntheticPointer.h"

namespace lumeditor::ui::test {
namespace {

using emberlume::id_t;
using W = ComputeGraphWindow;

class ComputeGraphWindowEditingTest : public ::testing::Test {
public:
    ComputeGraphWindowEditingTest() {
        scene.select(ComputeGraphWindowScene::chainGraph());
        input.frame();
        input.frame();
    }

    // The first tool bar button (New) sits at the start of the window's content.
    ImVec2 newButton() const {
        ImGuiWindow* host = ImGui::FindWindowByName(scene.window->name().c_str());
        return ImVec2(host->DC.CursorStartPos.x + 10, host->DC.CursorStartPos.y + 8);
    }
    // The second tool bar button (Add): the first other item met right of New.
    ImVec2 addButton() {
        const ImVec2 start = newButton();
        input.moveTo(start);
        const ImGuiID newId = GImGui->HoveredId;
        for (float x = start.x; x < start.x + 400.0f; x += 4.0f) {
            input.moveTo(ImVec2(x, start.y));
            if (GImGui->HoveredId != 0 && GImGui->HoveredId != newId) {
                return ImVec2(x + 4.0f, start.y);
            }
        }
        ADD_FAILURE() << "no Add button right of New";
        return start;
    }
    // The screen rectangle of a drawn node.
    ImRect nodeRect(nodeeditor::NodeId id) const {
        const ImVec2 corner = scene.window->nodeEditor().nodeScreenPosition(id);
        const ImVec2 size = scene.window->nodeEditor().nodeSize(id);
        return ImRect(corner, ImVec2(corner.x + size.x, corner.y + size.y));
    }
    const emberlume::ComputeGraph& graph() const { return scene.window->graph(); }
    id_t sourceOf(id_t node, std::uint32_t slot) const { return graph().node(node).inputLinks().at(slot).node; }

    static inline const ImVec2 emptyCanvas{700.0f, 450.0f};

    lumeditor::test::HeadlessImGui gui;
    ComputeGraphWindowScene scene;
    lumeditor::test::SyntheticPointer input{gui, scene.body()};
};

TEST_F(ComputeGraphWindowEditingTest, NewSendsAnEmptyGraphAndTheNextNodeIsNodeZero) {
    input.click(newButton());
    ASSERT_EQ(scene.updates.size(), 1u);
    EXPECT_TRUE(scene.updates.back().computeGraph.nodes().empty());
    input.withKey(GLFW_KEY_1, [&] { input.click(emptyCanvas, ImGuiMouseButton_Right); });
    ASSERT_TRUE(graph().containsNode(id_t(0)));
    EXPECT_EQ(graph().node(id_t(0)).type(), "compute_node_number");
}

TEST_F(ComputeGraphWindowEditingTest, DeleteRemovesSelectedNodesButNeverNodeZero) {
    input.click(scene.nodeTitle(0));
    ASSERT_EQ(scene.window->nodeEditor().selectedNodes(), (std::vector<nodeeditor::NodeId>{0}));
    input.pressKey(GLFW_KEY_DELETE);
    EXPECT_TRUE(scene.updates.empty()) << "Remove with only node 0 selected is disabled";

    ImGui::GetIO().KeyCtrl = true;
    input.click(scene.nodeMiddle(2));
    ImGui::GetIO().KeyCtrl = false;
    input.pressKey(GLFW_KEY_DELETE);
    ASSERT_EQ(scene.updates.size(), 1u);
    EXPECT_TRUE(graph().containsNode(id_t(0)));
    EXPECT_TRUE(graph().containsNode(id_t(1)));
    EXPECT_FALSE(graph().containsNode(id_t(2)));
    scene.deliver();
    EXPECT_EQ(scene.undoCount(), 1u);
    EXPECT_FALSE(scene.emitterPosition().computeGraph().containsNode(id_t(2)));
}

TEST_F(ComputeGraphWindowEditingTest, ALinkDroppedOnTheCanvasIsFedIntoTheConstantOfTheHeldKeyOrOpensTheMenu) {
    struct Case {
        const char* name;
        nodeeditor::PinId from;
        int key;  // 0: none
        std::string addedType;
        bool menuOpen;
        bool feedsTheDroppedInput;
    };
    const Case cases[] = {
        {"from an output with 2 held", W::toOutputAttributeId(2, 0), GLFW_KEY_2, "compute_node_vector2", false, false},
        {"from an input with C held", W::toInputAttributeId(1, 1), GLFW_KEY_C, "compute_node_color", false, true},
        {"from a graph input with B held", W::toInputPinId(id_t(5)), GLFW_KEY_B, "compute_node_boolean", false, false},
        {"without a key", W::toOutputAttributeId(2, 0), 0, "", true, false},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        scene.reopen();
        scene.select(ComputeGraphWindowScene::chainGraph());
        input.frame();
        input.frame();
        const auto drop = [&] { input.drag(scene.pin(row.from), emptyCanvas); };
        if (row.key != 0) {
            input.withKey(row.key, drop);
        } else {
            drop();
        }
        EXPECT_EQ(scene.popupOpen("graph_menu"), row.menuOpen);
        EXPECT_TRUE(scene.updates.empty()) << "a node added on a drop is sent with the next change";
        if (row.addedType.empty()) {
            EXPECT_FALSE(graph().containsNode(id_t(3)));
            input.pressKey(GLFW_KEY_ESCAPE);
            continue;
        }
        ASSERT_TRUE(graph().containsNode(id_t(3)));
        EXPECT_EQ(graph().node(id_t(3)).type(), row.addedType);
        // Constants have no inputs, so a link from an output has nowhere to go; a dropped
        // input is fed by the new constant.
        EXPECT_TRUE(graph().node(id_t(3)).inputSlots().empty());
        EXPECT_EQ(sourceOf(id_t(1), 1), row.feedsTheDroppedInput ? id_t(3) : id_t());
    }
}

TEST_F(ComputeGraphWindowEditingTest, RightClicksOpenTheMenuOfWhatIsUnderThePointer) {
    struct Case {
        const char* name;
        std::function<ImVec2(const ComputeGraphWindowScene&)> where;
        int key;
        const char* popup;  // null: none
        bool colorAdded;
    };
    const Case cases[] = {
        {"canvas with C held", [](const auto&) { return emptyCanvas; }, GLFW_KEY_C, nullptr, true},
        {"canvas", [](const auto&) { return emptyCanvas; }, 0, "graph_menu", false},
        {"node 1", [](const auto& s) { return s.nodeMiddle(1); }, 0, "node_menu", false},
        {"node 0", [](const auto& s) { return s.nodeTitle(0); }, 0, nullptr, false},
        {"a graph input", [](const auto& s) { return s.nodeTitle(W::toInputNodeId(id_t(5))); }, 0, nullptr, false},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        scene.reopen();
        scene.select(ComputeGraphWindowScene::chainGraph());
        input.pressKey(GLFW_KEY_ESCAPE);
        const auto click = [&] { input.click(row.where(scene), ImGuiMouseButton_Right); };
        if (row.key != 0) {
            input.withKey(row.key, click);
        } else {
            click();
        }
        const auto hovered = scene.window->nodeEditor().hoveredNode();
        SCOPED_TRACE("hovered node " + (hovered ? std::to_string(*hovered) : std::string("none")));
        for (const char* popup : {"graph_menu", "node_menu", "link_menu"}) {
            EXPECT_EQ(scene.popupOpen(popup), row.popup != nullptr && std::string(popup) == row.popup) << popup;
        }
        EXPECT_EQ(graph().containsNode(id_t(3)), row.colorAdded);
        if (row.colorAdded) {
            EXPECT_EQ(graph().node(id_t(3)).type(), "compute_node_color");
        }
    }
}

// A right-click on a curve parameter's plot adds a keyframe there; it is the curve's, so no
// node menu opens over it.
TEST_F(ComputeGraphWindowEditingTest, ARightClickOnACurveAddsAKeyframeAndOpensNoMenu) {
    emberlume::ComputeGraph graph = ComputeGraphWindowScene::outputOnlyGraph();
    const id_t curve = graph.addNode("compute_node_curve");
    graph.nodePosition(curve, glm::dvec2(0, 0));
    scene.select(graph);
    input.frame();
    input.frame();
    const auto points = [&] { return this->graph().node(curve).parameterValues().at(0).valueCurve().points().size(); };
    const std::size_t before = points();
    // The plot, 15 by 10 font sizes, is the first item under the title bar; low in its middle
    // lies away from any keyframe of a curve between 0 and 1.
    const float fs = ImGui::GetFontSize();
    const ImVec2 corner = scene.window->nodeEditor().nodeScreenPosition(curve.value());
    input.click(ImVec2(corner.x + 8 + 8 * fs, corner.y + 8 + fs + 16 + 9.5f * fs), ImGuiMouseButton_Right);
    EXPECT_EQ(points(), before + 1);
    ASSERT_FALSE(scene.updates.empty());
    EXPECT_EQ(scene.updates.back().computeGraph.node(curve).parameterValues().at(0).valueCurve().points().size(), before + 1);
    for (const char* popup : {"graph_menu", "node_menu", "link_menu"}) {
        EXPECT_FALSE(scene.popupOpen(popup)) << popup;
    }
}

TEST_F(ComputeGraphWindowEditingTest, EffectInputsOfTheSameNameAreBothShown) {
    scene.reopen("speed");
    scene.select(ComputeGraphWindowScene::chainGraph());
    input.frame();
    input.frame();
    EXPECT_TRUE(scene.window->nodeEditor().pinScreenPosition(W::toInputPinId(id_t(2))));
    EXPECT_TRUE(scene.window->nodeEditor().pinScreenPosition(W::toInputPinId(id_t(5))));
}

TEST_F(ComputeGraphWindowEditingTest, WithoutAProjectTheWindowIsEmpty) {
    scene.window->effectAsset(nullptr);
    input.withKey(GLFW_KEY_1, [&] { input.click(emptyCanvas, ImGuiMouseButton_Right); });
    input.click(newButton());
    EXPECT_FALSE(graph().containsNode(id_t(3)));
    EXPECT_TRUE(scene.updates.empty());
}

TEST_F(ComputeGraphWindowEditingTest, NodesAddedFromTheToolBarLandBesideTheOthersNeverOnOne) {
    struct Row {
        const char* name;
        ImVec2 display;
    };
    const Row rows[] = {{"1280 x 720", ImVec2(1280.0f, 720.0f)}, {"960 x 540", ImVec2(960.0f, 540.0f)}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ImGui::GetIO().DisplaySize = row.display;
        // A new graph: the output node alone, at the origin.
        emberlume::ComputeGraph fresh;
        fresh.addNode(W::outputNodeType);
        scene.select(fresh);
        input.frame();
        input.frame();
        std::vector<nodeeditor::NodeId> drawn{0, W::toInputNodeId(id_t(2)), W::toInputNodeId(id_t(5))};
        for (int added = 0; added < 3; ++added) {
            SCOPED_TRACE("node " + std::to_string(added + 1));
            input.click(addButton());
            ASSERT_TRUE(scene.popupOpen("graph_menu"));
            // What choosing a type in the menu does.
            const id_t id = scene.window->addNode("compute_node_add", false);
            ASSERT_TRUE(id.valid());
            // A click outside closes the menu, as after a choice.
            input.click(ImVec2(5.0f, row.display.y - 5.0f));
            ASSERT_FALSE(scene.popupOpen("graph_menu"));
            drawn.push_back(id.value());
            for (std::size_t a = 0; a < drawn.size(); ++a) {
                ASSERT_GT(nodeRect(drawn[a]).GetWidth(), 0.0f) << "node " << drawn[a] << " is not drawn";
                for (std::size_t b = a + 1; b < drawn.size(); ++b) {
                    EXPECT_FALSE(nodeRect(drawn[a]).Overlaps(nodeRect(drawn[b])))
                        << "nodes " << drawn[a] << " and " << drawn[b] << " overlap";
                }
            }
        }
    }
    ImGui::GetIO().DisplaySize = ImVec2(1280.0f, 720.0f);
}

// A graph can grow to what the effect reader takes back and no further: the refused node
// shows an error and sends no update.
TEST_F(ComputeGraphWindowEditingTest, AFullGraphRefusesANodeAndSaysWhy) {
    emberlume::ComputeGraph full;
    full.addNode(W::outputNodeType);
    while (full.nodes().size() < emberlume::ComputeGraph::maxStoredNodeCount) {
        full.addNode("compute_node_add");
    }
    scene.select(full);
    input.frame();
    scene.updates.clear();

    EXPECT_FALSE(scene.window->addNode("compute_node_add", false).valid());
    input.frame();
    EXPECT_EQ(scene.errors,
              (std::vector<std::string>{"Failed to add node: The graph would hold 4097 nodes, more than the limit of 4096"}));
    EXPECT_EQ(graph().nodes().size(), emberlume::ComputeGraph::maxStoredNodeCount);
    EXPECT_TRUE(scene.updates.empty());
}

TEST_F(ComputeGraphWindowEditingTest, AnUpdateOfTheShownGraphKeepsTheViewAndANewSelectionResetsIt) {
    const ImVec2 laidOut = scene.window->nodeEditor().panning();
    // Pan the canvas with the middle button, as a user does.
    input.moveTo(emptyCanvas);
    input.press(ImGuiMouseButton_Middle);
    input.moveTo(ImVec2(emptyCanvas.x - 60.0f, emptyCanvas.y - 40.0f));
    input.release(ImGuiMouseButton_Middle);
    const ImVec2 panned = scene.window->nodeEditor().panning();
    ASSERT_NE(panned.x, laidOut.x);

    // What the controller broadcasts after an undo of an edit of the shown graph.
    emberlume::ComputeGraph undone = ComputeGraphWindowScene::chainGraph();
    undone.nodePosition(id_t(1), glm::dvec2(300, 60));
    const emberlume::AnimatedProperty<glm::dvec3> property(scene.emitterPosition().keyframes(), undone,
        emberlume::ComputeOutputOperation::set, emberlume::ComputeOutputTarget());
    events::EventHandlerQueue<AnimatedPropertyUpdateEvent>::instance().broadcast(AnimatedPropertyUpdateEvent{property});
    input.frame();
    EXPECT_EQ(scene.window->nodeEditor().panning().x, panned.x);
    EXPECT_EQ(scene.window->nodeEditor().panning().y, panned.y);
    EXPECT_EQ(scene.window->nodeEditor().nodeGridPosition(1).x, 300.0f);

    scene.select(ComputeGraphWindowScene::chainGraph());
    input.frame();
    EXPECT_EQ(scene.window->nodeEditor().panning().x, laidOut.x);
    EXPECT_EQ(scene.window->nodeEditor().panning().y, laidOut.y);
}

TEST_F(ComputeGraphWindowEditingTest, AMovedNodeIsStoredWhereItWasLetGo) {
    const ImVec2 start = scene.nodeTitle(0);
    const glm::dvec2 before = graph().node(id_t(0)).position();
    input.moveTo(start);
    input.press();
    input.moveTo(ImVec2(start.x + 10, start.y + 5));
    // The last movement comes in the frame of the release.
    ImGui::GetIO().MousePos = ImVec2(start.x + 30, start.y + 20);
    input.release();
    ASSERT_EQ(scene.updates.size(), 1u);
    const glm::dvec2 stored = scene.updates.back().computeGraph.node(id_t(0)).position();
    EXPECT_DOUBLE_EQ(stored.x, before.x + 30);
    EXPECT_DOUBLE_EQ(stored.y, before.y + 20);
}

TEST_F(ComputeGraphWindowEditingTest, TheNodeMenuRenamesTheNode) {
    input.click(scene.nodeMiddle(1), ImGuiMouseButton_Right);
    ASSERT_TRUE(scene.popupOpen("node_menu"));
    ImGuiWindow* menu = GImGui->OpenPopupStack.back().Window;
    ASSERT_NE(menu, nullptr);
    const ImVec2 field(menu->Pos.x + 20, menu->Pos.y + 17);
    input.click(field);
    ImGui::GetIO().AddInputCharactersUTF8("Scale");
    input.frame();
    // The Apply button follows the field, which is ten font sizes wide.
    input.click(ImVec2(menu->Pos.x + 8 + 10 * ImGui::GetFontSize() + 8 + 12, field.y));
    EXPECT_EQ(graph().node(id_t(1)).name(), "Scale");
    EXPECT_FALSE(scene.popupOpen("node_menu"));
    ASSERT_EQ(scene.updates.size(), 1u);
    EXPECT_EQ(scene.updates.back().computeGraph.node(id_t(1)).name(), "Scale");
}


// The compute graph window beside a stand-in for the object browser, drawn before or after it,
// whose button selects another object on the press as the browser's rows do, through the
// editor-wide selection. The emitter's position and the root group's position each show a graph
// with an integer constant as node 1, so the field of one is drawn under the same id as the
// other's.
class ComputeGraphTypedNumberTest {
public:
    explicit ComputeGraphTypedNumberTest(bool browserFirst)
        : input(gui, [this, browserFirst] {
              if (browserFirst) {
                  browser();
              }
              ImGui::SetNextWindowPos(ImVec2(0.0f, 0.0f));
              ImGui::SetNextWindowSize(ImVec2(1000.0f, 720.0f));
              scene.window->display();
              if (!browserFirst) {
                  browser();
              }
          }) {
        lumeditor::test::mapGlfwKeys();
        selection.selectNode(id_t(controller::test::emitter));
        selection.selectAnimatedProperty(property::EffectPropertyId::nodePosition, propertyWith(integerGraph()));
        input.frame();
        input.frame();
        field = findIntegerField();
        scene.updates.clear();
    }

    static emberlume::ComputeGraph integerGraph() {
        emberlume::ComputeGraph graph = ComputeGraphWindowScene::outputOnlyGraph();
        graph.addNode(emberlume::IntegerConstantComputeNode::typeName);
        graph.nodePosition(id_t(1), glm::dvec2(100, 40));
        return graph;
    }
    static emberlume::AnimatedProperty<glm::dvec3> propertyWith(const emberlume::ComputeGraph& graph) {
        return emberlume::AnimatedProperty<glm::dvec3>(emberlume::Curve<glm::dvec3>(), graph,
                                                       emberlume::ComputeOutputOperation::set,
                                                       emberlume::ComputeOutputTarget());
    }

    // What a click on the browser's row does: the root group and its position are selected.
    void browser() {
        ImGui::SetNextWindowPos(ImVec2(1100.0f, 600.0f));
        ImGui::SetNextWindowSize(ImVec2(160.0f, 100.0f));
        ImGui::Begin("browser", nullptr, ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove);
        ImGui::Button("Root");
        rootRow = ImVec2((ImGui::GetItemRectMin().x + ImGui::GetItemRectMax().x) * 0.5f,
                         (ImGui::GetItemRectMin().y + ImGui::GetItemRectMax().y) * 0.5f);
        if (ImGui::IsItemClicked(ImGuiMouseButton_Left)) {
            selection.selectNode(id_t(controller::test::rootGroup));
            selection.selectAnimatedProperty(property::EffectPropertyId::nodePosition, propertyWith(integerGraph()));
        }
        ImGui::End();
    }

    // The integer constant's field: the point of node 1 where a Ctrl+click opens a field for typing.
    ImVec2 findIntegerField() {
        const ImVec2 corner = scene.window->nodeEditor().nodeScreenPosition(1);
        const ImVec2 size = scene.window->nodeEditor().nodeSize(1);
        for (float y = corner.y + 4.0f; y < corner.y + size.y; y += 3.0f) {
            const ImVec2 at(corner.x + 24.0f, y);
            input.moveTo(at);
            if (GImGui->HoveredId == 0) {
                continue;
            }
            ctrlClick(at);
            const bool typing = GImGui->ActiveId != 0 && GImGui->TempInputId == GImGui->ActiveId;
            input.pressKey(GLFW_KEY_ESCAPE);
            if (typing) {
                return at;
            }
        }
        ADD_FAILURE() << "no field to type into in node 1";
        return corner;
    }

    void ctrlClick(ImVec2 at) {
        ImGui::GetIO().KeyCtrl = true;
        input.click(at);
        ImGui::GetIO().KeyCtrl = false;
    }
    void type(const char* text) {
        ImGui::GetIO().AddInputCharactersUTF8(text);
        input.frame();
    }
    // The frames after a gesture, and the controller applying what the window sent.
    void settle() {
        for (int step = 0; step < 4; ++step) {
            input.frame();
        }
        scene.propertyUpdates->dispatch();
        scene.deliver();
    }

    std::int64_t storedInteger(controller::test::SampleNode node) const {
        const auto& graph = controller::test::nodeAs<emberlume::Node>(scene.state.project->effectAsset(), id_t(node))
                                .position()
                                .computeGraph();
        return graph.containsNode(id_t(1)) ? graph.node(id_t(1)).parameterValue(0).valueInt() : -1;
    }

    lumeditor::test::HeadlessImGui gui;
    ComputeGraphWindowScene scene;
    SelectionState selection;
    lumeditor::test::SyntheticPointer input;
    ImVec2 field;
    ImVec2 rootRow;
};

// A number typed into the graph is applied to the property it was typed for when a click on
// another object changes the selection (on its press, before or after the window is drawn),
// and never to the graph of the object selected then.
TEST(ComputeGraphWindowTypedNumberTest, ANumberTypedIntoTheGraphReachesItsPropertyWhenTheSelectionChanges) {
    struct Row {
        const char* name;
        bool browserFirst;
        bool escape;
        // The emitter's integer afterwards; the root group's graph is never sent.
        std::int64_t emitterInteger;
    };
    const Row rows[] = {
        {"the root selected in a window drawn before", true, false, 5},
        {"the root selected in a window drawn after", false, false, 5},
        {"Escape, then the root selected", true, true, -1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ComputeGraphTypedNumberTest t(row.browserFirst);
        t.ctrlClick(t.field);
        t.type("5");
        if (row.escape) {
            t.input.pressKey(GLFW_KEY_ESCAPE);
        }
        t.input.click(t.rootRow);
        t.settle();
        ASSERT_TRUE(t.scene.errors.empty()) << t.scene.errors.front();
        EXPECT_EQ(t.storedInteger(controller::test::emitter), row.emitterInteger);
        EXPECT_EQ(t.storedInteger(controller::test::rootGroup), -1);
        for (const ComputeGraphUpdatedEvent& update : t.scene.updates) {
            EXPECT_EQ(update.objectId.id, id_t(controller::test::emitter));
        }
        EXPECT_EQ(t.scene.undoCount(), row.escape ? 0u : 1u);
        // The window has gone on to the root's property.
        EXPECT_EQ(t.scene.window->graph().node(id_t(1)).parameterValue(0).valueInt(), 0);
        t.ctrlClick(t.field);
        t.type("7");
        t.input.pressKey(GLFW_KEY_ENTER);
        t.settle();
        EXPECT_EQ(t.storedInteger(controller::test::rootGroup), 7);
        EXPECT_EQ(t.storedInteger(controller::test::emitter), row.emitterInteger);
    }
}

}
}
