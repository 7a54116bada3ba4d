// GLEW before any other OpenGL header.
#include "tests/support/PreviewCacheOnGl.h"

#include <benchmark/benchmark.h>

#include <functional>
#include <memory>
#include <string>

#include <imgui.h>

#include "editor/controller/NodeController.h"
#include "editor/controller/PropertyUpdateController.h"
#include "editor/events/EventHandlerQueue.h"
#include "editor/events/EventQueueRegistry.h"
#include "editor/events/PropertySelectionEvents.h"
#include "editor/nodeeditor/NodeEditor.h"
#include "editor/project/EffectProject.h"
#include "editor/project/EffectProjectState.h"
#include "editor/ui/graph/ComputeGraphWindow.h"
#include "engine/asset/EffectAsset.h"
#include "engine/effect/GroupNode.h"
#include "engine/effect/ParticleEmitter.h"
#include "tests/support/HeadlessImGui.h"

namespace {

using lumeditor::nodeeditor::NodeEditor;
using lumeditor::nodeeditor::PinShape;

// The CPU side of a frame, up to the draw lists, in a window filling the display.
class ImGuiFrames {
public:
    void frame(const std::function<void()>& body) {
        gui.frame([&] {
            ImGui::SetNextWindowPos(ImVec2(0, 0));
            ImGui::SetNextWindowSize(ImGui::GetIO().DisplaySize);
            body();
        });
    }

private:
    lumeditor::test::HeadlessImGui gui;
};

// 500 nodes with a title, two inputs and an output each, in a grid of 25 columns, each fed by
// the node before it, with the minimap: the CPU time of one frame of the canvas.
void BM_NodeEditorFrameOf500Nodes(benchmark::State& state) {
    ImGuiFrames frames;
    NodeEditor editor;
    constexpr int count = 500;
    for (int n = 0; n < count; ++n) {
        editor.setNodeGridPosition(n, ImVec2(static_cast<float>(n % 25) * 160.0f, static_cast<float>(n / 25) * 120.0f));
    }
    const auto body = [&] {
        ImGui::Begin("graph", nullptr, ImGuiWindowFlags_NoDecoration);
        editor.begin("canvas");
        for (int n = 0; n < count; ++n) {
            editor.beginNode(n);
            editor.beginNodeTitleBar();
            ImGui::Text("Node %d", n);
            editor.endNodeTitleBar();
            for (int s = 0; s < 2; ++s) {
                editor.beginInputPin(n * 20 + s, PinShape::circleFilled, IM_COL32(76, 229, 229, 255));
                ImGui::TextUnformatted("input");
                editor.endInputPin();
            }
            editor.beginOutputPin(n * 20 + 10, PinShape::circleFilled, IM_COL32(76, 229, 229, 255));
            ImGui::TextUnformatted("output");
            editor.endOutputPin();
            editor.endNode();
        }
        for (int n = 1; n < count; ++n) {
            editor.link(n, (n - 1) * 20 + 10, n * 20);
        }
        editor.miniMap(0.2f);
        editor.end();
        ImGui::End();
    };
    frames.frame(body);
    for (auto _ : state) {
        frames.frame(body);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_NodeEditorFrameOf500Nodes)->Unit(benchmark::kMillisecond);

// A compute graph of 100 nodes (a binary tree of additions under the output node) on an
// emitter's position. Each iteration is two frames of dragging the output node: the press,
// then a move and the release, which stores the position, evaluates the graph, sends it and
// lets the node controller apply it to the project as an undoable change.
void BM_ComputeGraphNodeDragOf100Nodes(benchmark::State& state) {
    lumeditor::events::EventQueueRegistry::resetAll();
    emberlume::ComputeGraph::nodeFactory.registerBuiltInNodes();
    emberlume::EffectAsset asset;
    auto& scene = asset.effect().sceneGraph();
    auto& root = scene.add<emberlume::GroupNode>(emberlume::id_t());
    const emberlume::id_t emitter = scene.add<emberlume::ParticleEmitter>(root.id()).id();
    lumeditor::project::EffectProjectState projectState;
    projectState.project = std::make_unique<lumeditor::project::EffectProject>(asset);
    auto updates = std::make_unique<lumeditor::controller::PropertyUpdateController>(projectState);
    auto nodes = std::make_unique<lumeditor::controller::NodeController>(projectState);

    ImGuiFrames frames;
    lumeditor::test::PreviewCacheOnGl previews;
    auto window = std::make_unique<lumeditor::ui::ComputeGraphWindow>(previews.cache);
    window->open();
    window->effectAsset(&projectState.project->effectAsset());

    emberlume::ComputeGraph graph;
    graph.addNode("compute_node_output");
    for (unsigned n = 1; n < 100; ++n) {
        graph.addNode("compute_node_add");
        graph.nodePosition(emberlume::id_t(n), glm::dvec2(-100.0 * (n % 10), 80.0 * (n / 10)));
        graph.linkNodes(emberlume::id_t(n), emberlume::id_t(n / 2), 0, n == 1 ? 0 : n % 2);
    }
    graph.nodePosition(emberlume::id_t(0), glm::dvec2(300, 0));
    const emberlume::AnimatedProperty<glm::dvec3> property(
        glm::dvec3(0.0));
    const emberlume::AnimatedProperty<glm::dvec3> selected(property.keyframes(), graph,
        emberlume::ComputeOutputOperation::set, emberlume::ComputeOutputTarget());
    const auto body = [&] { window->display(); };
    frames.frame(body);
    lumeditor::events::EventHandlerQueue<lumeditor::ui::AnimatedPropertySelectionEvent>::instance().broadcast(
        lumeditor::ui::AnimatedPropertySelectionEvent{
            lumeditor::property::EffectObjectId(emitter, lumeditor::property::EffectObjectType::node),
            lumeditor::property::EffectPropertyId::nodePosition, selected});
    frames.frame(body);
    frames.frame(body);

    ImGuiIO& io = ImGui::GetIO();
    float offset = 0.0f;
    for (auto _ : state) {
        const ImVec2 corner = window->nodeEditor().nodeScreenPosition(0);
        io.MousePos = ImVec2(corner.x + 12.0f, corner.y + 12.0f);
        io.MouseDown[0] = true;
        frames.frame(body);
        offset = offset > 0.0f ? -1.0f : 1.0f;
        io.MousePos = ImVec2(corner.x + 12.0f + offset, corner.y + 12.0f);
        io.MouseDown[0] = false;
        frames.frame(body);
        nodes->dispatch();
    }
    state.SetItemsProcessed(2 * state.iterations());
    state.counters["commands"] = static_cast<double>(projectState.project->effectCommandStack().undoCommands().size());
    window.reset();
    nodes.reset();
    updates.reset();
    lumeditor::events::EventQueueRegistry::resetAll();
}
BENCHMARK(BM_ComputeGraphNodeDragOf100Nodes)->Unit(benchmark::kMillisecond);

}
