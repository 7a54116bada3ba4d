/*
 * Builds a small node graph for tests to drive through the editor, and supplies the function that
 * draws it each frame. The constructor places the nodes once; after that the editor holds their
 * live positions and draw() only submits nodes and links, so a drag lasts from frame to frame.
 * When the canvas has ended, the link events the editor reports are turned into text lines that
 * tests compare with an expected log. Names such as "A.out0" are translated to ids and screen
 * points, and a pin's point can be asked for only after a frame has drawn it.
 */
#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include <imgui.h>

#include "editor/nodeeditor/NodeEditor.h"
#include "tests/support/HeadlessImGui.h"
#include "tests/support/NodeEditorTestStyle.h"

namespace lumeditor::nodeeditor::test {

// Node ids from 107,374,182 on: their pin ids (node × 20 + slot) no longer fit in 32 bits.
inline constexpr NodeId firstNodeId = 107374182;

// A node owns twenty consecutive pin ids, inputs from 0 and outputs from 10, so a slot has to stay
// within 0 to 9 or it runs into another pin's id. Output 0 of the first node is 107374182 × 20 +
// 10 = 2147483650, three above the largest signed 32-bit value.
inline PinId inputPin(NodeId node, int slot) {
    return node * 20 + slot;
}
inline PinId outputPin(NodeId node, int slot) {
    return node * 20 + 10 + slot;
}

// Brace lists here and in the tests fill these fields by position, so a new field belongs at the
// end.
struct SceneNode {
    std::string name;
    NodeId id = 0;
    // The starting place in grid space. Drawing neither reads nor updates it, so it no longer
    // matches once the node is dragged.
    ImVec2 position;
    int inputs = 0;
    int outputs = 0;
    bool draggable = true;
    bool failing = false;
    bool button = false;
};

struct SceneLink {
    LinkId id = 0;
    PinId start = 0;
    PinId end = 0;
};

// A canvas filling a window at the screen's top-left corner, with nodes and links the test
// changes the way a graph window would: what the editor reports is written down as text.
class NodeEditorScene {
public:
    NodeEditorScene() {
        const NodeId a = firstNodeId;
        nodes = {
            {"A", a, ImVec2(100, 100), 0, 1},
            {"B", a + 1, ImVec2(400, 100), 2, 1},
            {"C", a + 2, ImVec2(400, 350), 1, 1},
            {"D", a + 3, ImVec2(750, 100), 1, 0, false},
            {"E", a + 4, ImVec2(750, 350), 0, 0, true, false, true},
        };
        links = {{1, outputPin(a, 0), inputPin(a + 1, 0)}};
        for (const SceneNode& node : nodes) {
            editor.setNodeGridPosition(node.id, node.position);
        }
    }

    // Gives -1 for a name not in the list, which includes a node the test has taken out.
    NodeId id(const std::string& name) const {
        for (const SceneNode& node : nodes) {
            if (node.name == name) {
                return node.id;
            }
        }
        return -1;
    }

    // "A.out0", "B.in1": the pin named by node and slot.
    std::string pinName(PinId pin) const {
        for (const SceneNode& node : nodes) {
            for (int s = 0; s < node.inputs; ++s) {
                if (inputPin(node.id, s) == pin) {
                    return node.name + ".in" + std::to_string(s);
                }
            }
            for (int s = 0; s < node.outputs; ++s) {
                if (outputPin(node.id, s) == pin) {
                    return node.name + ".out" + std::to_string(s);
                }
            }
        }
        return "?" + std::to_string(pin);
    }

    // The pin must have been drawn already, because the editor's answer is dereferenced here; an
    // unknown name gives (-1, -1).
    ImVec2 pin(const std::string& name) const {
        for (const SceneNode& node : nodes) {
            for (int s = 0; s < node.inputs; ++s) {
                if (name == node.name + ".in" + std::to_string(s)) {
                    return *editor.pinScreenPosition(inputPin(node.id, s));
                }
            }
            for (int s = 0; s < node.outputs; ++s) {
                if (name == node.name + ".out" + std::to_string(s)) {
                    return *editor.pinScreenPosition(outputPin(node.id, s));
                }
            }
        }
        return ImVec2(-1, -1);
    }

    // A point on the node's title bar.
    ImVec2 title(const std::string& name) const {
        const ImVec2 corner = editor.nodeScreenPosition(id(name));
        return ImVec2(corner.x + 12, corner.y + 12);
    }

    // The nodes' bounds in grid space, as last drawn: what the minimap shows.
    std::pair<ImVec2, ImVec2> gridBounds() const {
        // Starting from inverted extremes lets the first node set both corners. Without nodes they
        // are returned as they are, low above high.
        ImVec2 low(1e9f, 1e9f);
        ImVec2 high(-1e9f, -1e9f);
        for (const SceneNode& node : nodes) {
            const ImVec2 p = editor.nodeGridPosition(node.id);
            const ImVec2 s = editor.nodeSize(node.id);
            low = ImVec2(std::min(low.x, p.x), std::min(low.y, p.y));
            high = ImVec2(std::max(high.x, p.x + s.x), std::max(high.y, p.y + s.y));
        }
        return {low, high};
    }

    void draw() {
        ImGui::SetNextWindowPos(ImVec2(0, 0));
        ImGui::SetNextWindowSize(ImGui::GetIO().DisplaySize);
        // Without padding the canvas starts at (0, 0), so grid and screen coordinates agree until
        // the view is panned. Begin() reads the padding, so it can be popped right after.
        ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0, 0));
        ImGui::Begin("host", nullptr,
            ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoResize |
                ImGuiWindowFlags_NoSavedSettings);
        ImGui::PopStyleVar();
        editor.begin("canvas", ImVec2(0, 0), style);
        for (const SceneNode& node : nodes) {
            drawNode(node);
        }
        for (const SceneLink& link : links) {
            editor.link(link.id, link.start, link.end);
        }
        editor.miniMap(0.2f);
        editor.end();
        record();
        ImGui::End();
    }

    std::function<void()> body() {
        // The closure keeps this scene's address: the scene must outlive it and must not be moved.
        return [this] { draw(); };
    }

    NodeEditorStyle style = lumeditor::test::nodeEditorTestStyle();
    NodeEditor editor;
    std::vector<SceneNode> nodes;
    std::vector<SceneLink> links;
    std::vector<std::string> log;
    int buttonPresses = 0;

private:
    void drawNode(const SceneNode& node) {
        editor.setNodeDraggable(node.id, node.draggable);
        if (node.failing) {
            // Covers just the node begun next, so it is set again in each frame in which the node
            // is failing.
            editor.setNextNodeOutline(IM_COL32(255, 0, 0, 255), 2.0f);
        }
        editor.beginNode(node.id);
        editor.beginNodeTitleBar();
        ImGui::TextUnformatted(("Node " + node.name).c_str());
        editor.endNodeTitleBar();
        if (node.button && ImGui::Button("press")) {
            ++buttonPresses;
        }
        for (int s = 0; s < node.inputs; ++s) {
            editor.beginInputPin(inputPin(node.id, s), PinShape::circleFilled, IM_COL32(229, 229, 76, 255));
            ImGui::TextUnformatted("input");
            editor.endInputPin();
        }
        for (int s = 0; s < node.outputs; ++s) {
            editor.beginOutputPin(outputPin(node.id, s), PinShape::quadFilled, IM_COL32(76, 229, 76, 255));
            ImGui::TextUnformatted("output");
            editor.endOutputPin();
        }
        editor.endNode();
    }

    // Runs once per frame. A destroyed link is written before a created or dropped one, so a frame
    // reporting both logs them in that order.
    void record() {
        if (const auto link = editor.destroyedLink()) {
            log.push_back("destroyed " + std::to_string(*link));
        }
        if (const auto link = editor.createdLink()) {
            log.push_back("created " + pinName(link->startPin) + "->" + pinName(link->endPin) +
                          (link->fromDetachedLink ? " detached" : ""));
        }
        if (const auto link = editor.droppedLink()) {
            log.push_back("dropped " + pinName(link->startPin) + (link->fromDetachedLink ? " detached" : ""));
        }
        // Passing false asks for dropped links other than detached ones. If a detached one comes
        // back anyway, this line enters the log and breaks the comparison with the expected
        // entries.
        if (editor.droppedLink(false) && editor.droppedLink()->fromDetachedLink) {
            log.push_back("a detached link was reported dropped without being asked for");
        }
    }
};

}
