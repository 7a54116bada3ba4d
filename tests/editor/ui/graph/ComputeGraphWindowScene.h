/*
 * Runs the compute graph window against a project and its controllers, with no application around
 * it. select() broadcasts a graph as the selected property, a frame drawn through body() shows it,
 * and input during frames makes the window send ComputeGraphUpdatedEvent. The scene records that
 * event at once, while the project changes when deliver() dispatches the node controller;
 * undoCount(), projectJson() and emitterPosition() then show the outcome. The event queues are
 * shared by the process, so the constructor and the destructor reset them, and two scenes must not
 * live at the same time.
 */
#pragma once

// GLEW before any other OpenGL header.
#include "tests/support/PreviewCacheOnGl.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include "tests/support/ControllerTestSupport.h"
#include "editor/controller/NodeController.h"
#include "editor/controller/PropertyUpdateController.h"
#include "editor/events/ErrorEvent.h"
#include "editor/events/EventChannel.h"
#include "editor/events/EventHandlerQueue.h"
#include "editor/events/EventQueueRegistry.h"
#include "editor/events/PropertyNotificationEvents.h"
#include "editor/events/PropertySelectionEvents.h"
#include "editor/ui/graph/ComputeGraphWindow.h"
#include "engine/effect/EffectInput.h"
#include "tests/support/HeadlessImGui.h"
#include "tests/support/ManualClock.h"

namespace lumeditor::ui::test {

// The compute graph window over a real project of the controllers' sample effect (with two
// effect inputs), with the property update controller and the node controller underneath: what
// the window sends becomes an undoable change of the project when the controller dispatches.
class ComputeGraphWindowScene {
public:
    // The comma expression resets the event queues while the first member is initialised, before a
    // controller or the window exists to use them.
    ComputeGraphWindowScene() : bus((events::EventQueueRegistry::resetAll(), 0)) {
        // Graphs name their node types as strings such as compute_node_add, so the static factory
        // has to know them before the graph helpers below are called.
        emberlume::ComputeGraph::nodeFactory.registerBuiltInNodes();
        propertyUpdates = std::make_unique<controller::PropertyUpdateController>(state);
        nodes = std::make_unique<controller::NodeController>(state);
        window = std::make_unique<ComputeGraphWindow>(previews.cache);
        events::EventChannel::subscribe<ComputeGraphUpdatedEvent>(this);
        events::EventChannel::subscribe<ErrorEvent>(this);
        window->open();
        reopen();
    }
    ~ComputeGraphWindowScene() {
        // The subscriptions end first, so nothing sent during teardown is recorded. The window and
        // the controllers are destroyed by hand because as plain members they would outlive the
        // reset of the queues below.
        events::EventChannel::withdraw<ComputeGraphUpdatedEvent>(this);
        events::EventChannel::withdraw<ErrorEvent>(this);
        window.reset();
        nodes.reset();
        propertyUpdates.reset();
        events::EventQueueRegistry::resetAll();
    }
    ComputeGraphWindowScene(const ComputeGraphWindowScene&) = delete;
    ComputeGraphWindowScene& operator=(const ComputeGraphWindowScene&) = delete;

    void onEvent(const ComputeGraphUpdatedEvent& event) { updates.push_back(event); }
    void onEvent(const ErrorEvent& event) { errors.push_back(event.title + ": " + event.message); }

    // Replaces the project, and with it the undo steps made so far. References taken from
    // emitterPosition() point into the old project and end here.
    void reopen(const std::string& secondInputName = "boost") {
        emberlume::EffectAsset asset = controller::test::sampleAsset();
        asset.effect().inputs().emplace(emberlume::id_t(5), emberlume::EffectInput("speed", emberlume::VariantValue::Float(1.0)));
        asset.effect().inputs().emplace(emberlume::id_t(2), emberlume::EffectInput(secondInputName, emberlume::VariantValue::Bool(true)));
        state.project = std::make_unique<project::EffectProject>(asset);
        state.project->commandClock(clock);
        window->effectAsset(&state.project->effectAsset());
        // Cleared last, so that anything the switch itself sent is not counted as a change made by
        // a test.
        updates.clear();
        errors.clear();
    }

    // Selects the emitter's position with the given graph, as the property panels do.
    void select(const emberlume::ComputeGraph& graph) {
        // The keyframes come from the project, only the graph is the caller's. The property is
        // broadcast and not written to the project, so emitterPosition() keeps its earlier graph
        // until an update is delivered.
        const emberlume::AnimatedProperty<glm::dvec3> property(emitterPosition().keyframes(), graph,
            emberlume::ComputeOutputOperation::set, emberlume::ComputeOutputTarget());
        events::EventHandlerQueue<AnimatedPropertySelectionEvent>::instance().broadcast(AnimatedPropertySelectionEvent{
            property::EffectObjectId(emberlume::id_t(controller::test::emitter), property::EffectObjectType::node),
            property::EffectPropertyId::nodePosition, property});
    }

    static emberlume::ComputeGraph outputOnlyGraph() {
        emberlume::ComputeGraph graph;
        graph.addNode(ComputeGraphWindow::outputNodeType);
        graph.nodePosition(emberlume::id_t(0), glm::dvec2(400, 0));
        return graph;
    }

    // Node 2 feeds input 0 of node 1, which feeds the output node 0.
    static emberlume::ComputeGraph chainGraph() {
        // Ids follow the order of adding: 0 for the output, then 1 and 2.
        emberlume::ComputeGraph graph = outputOnlyGraph();
        graph.addNode("compute_node_add");
        graph.addNode("compute_node_add");
        graph.nodePosition(emberlume::id_t(1), glm::dvec2(250, 40));
        graph.nodePosition(emberlume::id_t(2), glm::dvec2(80, 120));
        graph.linkNodes(emberlume::id_t(1), emberlume::id_t(0), 0, 0);
        graph.linkNodes(emberlume::id_t(2), emberlume::id_t(1), 0, 0);
        return graph;
    }

    ImVec2 pin(nodeeditor::PinId id) const {
        const auto position = window->nodeEditor().pinScreenPosition(id);
        // A missing pin fails the test without ending it; the fallback (-1, -1) lies outside the
        // window, which draw() places at (0, 0).
        EXPECT_TRUE(position) << "pin " << id << " is not drawn";
        return position.value_or(ImVec2(-1, -1));
    }
    // A point inside the node, away from its pins.
    ImVec2 nodeMiddle(nodeeditor::NodeId id) const {
        const ImVec2 corner = window->nodeEditor().nodeScreenPosition(id);
        const ImVec2 size = window->nodeEditor().nodeSize(id);
        return ImVec2(corner.x + 0.5f * size.x, corner.y + 0.5f * size.y);
    }
    ImVec2 nodeTitle(nodeeditor::NodeId id) const {
        const ImVec2 corner = window->nodeEditor().nodeScreenPosition(id);
        return ImVec2(corner.x + 12, corner.y + 12);
    }
    // Whether the window's popup of that name is open.
    bool popupOpen(const char* name) const {
        ImGuiWindow* host = ImGui::FindWindowByName(window->name().c_str());
        if (host == nullptr) {
            return false;
        }
        // ImGui hashes a popup's name with the id stack of the window that opens it. This id
        // matches a popup opened at the root of the host window, not one opened under a pushed id.
        const ImGuiID id = host->GetID(name);
        for (const ImGuiPopupData& popup : GImGui->OpenPopupStack) {
            if (popup.PopupId == id) {
                return true;
            }
        }
        return false;
    }

    // Lets the controllers apply what the window sent.
    void deliver() { nodes->dispatch(); }

    std::size_t undoCount() const { return state.project->effectCommandStack().undoCommands().size(); }
    std::string projectJson() const { return controller::test::json(state.project->effectAsset()); }
    const emberlume::AnimatedProperty<glm::dvec3>& emitterPosition() const {
        return controller::test::nodeAs<emberlume::ParticleEmitter>(state.project->effectAsset(), controller::test::emitter)
            .position();
    }

    // Filling the display from (0, 0) keeps screen positions steady between frames, so tests can
    // click fixed points such as (700, 500).
    void draw() {
        ImGui::SetNextWindowPos(ImVec2(0, 0));
        ImGui::SetNextWindowSize(ImGui::GetIO().DisplaySize);
        window->display();
    }
    std::function<void()> body() {
        // The function holds the scene by pointer and must not outlive it.
        return [this] { draw(); };
    }

    int bus;
    lumeditor::test::PreviewCacheOnGl previews;
    project::EffectProjectState state;
    emberlume::test::ManualClock clock;
    std::unique_ptr<controller::PropertyUpdateController> propertyUpdates;
    std::unique_ptr<controller::NodeController> nodes;
    std::unique_ptr<ComputeGraphWindow> window;
    std::vector<ComputeGraphUpdatedEvent> updates;
    std::vector<std::string> errors;
};

}
