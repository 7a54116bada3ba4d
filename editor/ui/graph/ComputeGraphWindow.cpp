/*
 * Shows the node graph that computes one selected effect property, lets the user edit it and sends
 * the result to the project. Selection and update events replace the window's own copy of the
 * graph, and drawing and editing work on that copy. In a frame displayGraph draws the toolbar,
 * nodes and links, reads link and click results once the canvas has ended, then runs the popups; a
 * reported change leads to evaluateAndBroadcast. The context, pending slot and add position carry
 * a dropped link or click over to addNode, which may run frames later from the add menu.
 */
#include "editor/ui/graph/ComputeGraphWindow.h"

#include <algorithm>
#include <cmath>

#include <spdlog/spdlog.h>

#include "editor/events/ErrorEvent.h"
#include "editor/events/EventChannel.h"
#include "editor/events/EventHandlerQueue.h"
#include "editor/events/PropertyNotificationEvents.h"
#include "editor/localization/LocalizedString.h"
#include "editor/platform/Glfw.h"
#include "editor/property/EffectPropertyMetadata.h"
#include "editor/ui/Icons.h"
#include "editor/ui/ImGuiWidgetUtil.h"
#include "editor/ui/Shortcut.h"
#include "editor/ui/graph/GraphParameterWidgets.h"
#include "editor/ui/graph/GraphWindowParts.h"
#include "editor/util/Constants.h"
#include "engine/asset/EffectAsset.h"
#include "engine/common/NodeCountLimit.h"

namespace lumeditor::ui {

namespace {

using emberlume::ComputeGraph;
using emberlume::ComputeNode;
using emberlume::id_t;
using graphwindow::graphId;
using nodeeditor::LinkId;
using nodeeditor::NodeId;
using nodeeditor::PinId;
using localization::LocalizedString;

// A pin id taken apart: a graph node's input or output slot, or a graph input's output.
struct Attribute {
    bool graphInput = false;
    std::int64_t node = 0;  // graph node id, or the effect input id of a graph input
    // Stays 0 for a graph input, which has a single pin.
    std::uint32_t slot = 0;
    // True for a graph input as well, since its value can only be read.
    bool output = false;
};

// Negative pins belong to graph inputs and are unpacked here; the others go to
// graphwindow::decodePin. Pin -30, for example, gives (-30 - 10) / -20 - 1 = 1, so effect input 1.
// The arithmetic has to stay the inverse of toInputPinId, or links would attach to the wrong
// input.
Attribute decode(PinId pin) {
    if (pin < 0) {
        return {true, (pin - 10) / -20 - 1, 0, true};
    }
    const graphwindow::GraphPin graphPin = graphwindow::decodePin(pin);
    return {false, graphPin.node, graphPin.slot, graphPin.output};
}

std::string label(const char* icon, const char* key) {
    return graphwindow::toolLabel(icon, key);
}

// Whether the source node already reads, through its own inputs, from the target: a link from
// the source into the target would then close a cycle.
bool reachesThroughInputs(const ComputeGraph& graph, id_t from, id_t target) {
    // The walk itself is readsFrom's; the callback only lists the nodes that one node reads from.
    // An id the graph does not hold adds no sources, so a dangling link ends that branch.
    return graphwindow::readsFrom(from.value(), target.value(), [&](unsigned int node, std::vector<unsigned int>& sources) {
        if (!graph.containsNode(id_t(node))) {
            return;
        }
        for (const ComputeNode::Link& link : graph.node(id_t(node)).inputLinks()) {
            // A link without a valid node comes from an effect input, which reads nothing and so
            // can not be part of a cycle.
            if (link.id.valid() && link.node.valid()) {
                sources.push_back(link.node.value());
            }
        }
    });
}

// A graph read from an older file may already hold a cycle, which the editor never makes.
bool hasCycle(const ComputeGraph& graph) {
    // A link closes a cycle when its source already reads from the node that holds the link, so
    // every link is tested against its own node. With 1 feeding 2 and 2 feeding 1, the link into 2
    // is found because node 1 reads from 2.
    for (const auto& [id, node] : graph.nodes()) {
        for (const ComputeNode::Link& link : node->inputLinks()) {
            if (link.id.valid() && link.node.valid() && reachesThroughInputs(graph, link.node, id)) {
                return true;
            }
        }
    }
    return false;
}

// The types typeForHeldKey can choose from when addNode is called with shortcut keys.
constexpr graphwindow::ShortcutTypes computeShortcutTypes = {
    "compute_node_number",  "compute_node_vector2", "compute_node_vector3", "compute_node_vector4",
    "compute_node_boolean", "compute_node_integer", "compute_node_color"};

}

// Creates one throwaway node of each registered type just to read its category, which sorts the
// types for the add menu. The output type is left out, so the menu never offers a second output
// node. The event channel is given this object's address, so each subscription needs its
// withdrawal in the destructor.
ComputeGraphWindow::ComputeGraphWindow(FilePreviewCache& previewCache)
    : Window(constants::windowIdComputeGraphWindowWindow, "title_computegraph", icons::connection, 0, false),
      previews(previewCache),
      colorPopup(previewCache, "compute_graph_color_popup", gradientColorEditFlags) {
    for (const std::string& type : ComputeGraph::nodeFactory.registeredTypes()) {
        if (type == outputNodeType) {
            continue;
        }
        if (const auto node = ComputeGraph::nodeFactory.create(type)) {
            nodeTypesByCategory[node->category()].push_back(type);
        }
    }
    events::EventChannel::subscribe<StaticPropertySelectionEvent>(this);
    events::EventChannel::subscribe<StaticPropertyUpdateEvent>(this);
    events::EventChannel::subscribe<AnimatedPropertySelectionEvent>(this);
    events::EventChannel::subscribe<AnimatedPropertyUpdateEvent>(this);
    events::EventChannel::subscribe<PropertyDeselectionEvent>(this);
}

// Mirrors the constructor's subscriptions one for one; an event type left out here would leave the
// channel with a pointer to a destroyed window.
ComputeGraphWindow::~ComputeGraphWindow() {
    events::EventChannel::withdraw<StaticPropertySelectionEvent>(this);
    events::EventChannel::withdraw<StaticPropertyUpdateEvent>(this);
    events::EventChannel::withdraw<AnimatedPropertySelectionEvent>(this);
    events::EventChannel::withdraw<AnimatedPropertyUpdateEvent>(this);
    events::EventChannel::withdraw<PropertyDeselectionEvent>(this);
}

// The variant's index picks the number that drawPins later casts to VariantValue::Type: a dvec3 is
// alternative 2 and gives types[2] = 4, a bool is alternative 5 and gives 0. The table must have
// an entry for each alternative in the variant's order, otherwise the lookup is wrong or runs past
// its end. A valueless variant gives -1.
int ComputeGraphWindow::toPropertyType(const property::StaticPropertyVariant& property) {
    // Alternatives: double, dvec2, dvec3, dvec4, int64, bool.
    static constexpr int types[] = {2, 3, 4, 5, 1, 0};
    return property.valueless_by_exception() ? -1 : types[property.index()];
}

// The first alternative gives 2, the number the static overload gives a double, and the following
// ones count up from there. This holds only while the variant keeps the same order as those
// numbers.
int ComputeGraphWindow::toPropertyType(const property::AnimatedPropertyVariant& property) {
    return property.valueless_by_exception() ? -1 : static_cast<int>(property.index()) + 2;
}

// Copies graph and output settings out of whichever alternative the property holds. With keepView,
// as for updates, the nodes only move to their stored places and the user's panning stays; without
// it, as for a new selection, the view is also panned back to the graph's corner.
template <typename Property>
void ComputeGraphWindow::takeGraphOf(const Property& property, bool animated, bool keepView) {
    std::visit(
        [&](const auto& p) {
            computeGraph = p.computeGraph();
            computeOutputOperation = p.computeOutputOperation();
            // Compiled only for alternatives that offer an output target, so one visitor serves
            // static and animated properties.
            if constexpr (requires { p.computeOutputTarget(); }) {
                computeOutputTarget = p.computeOutputTarget();
            }
        },
        property);
    if (!animated) {
        computeOutputTarget.reset();
    }
    // The refusal spoke of the graph that has just been replaced.
    refusalMessage.clear();
    if (keepView) {
        placeNodes();
    } else {
        layoutGraph();
    }
}

// Gradient editors and curve states are keyed by node id and parameter index, which mean something
// else in another property's graph, so they are dropped here. Updates of the same property do not
// come through this method, and their editors therefore survive. The pending link context is
// dropped for the same reason.
void ComputeGraphWindow::select(const property::EffectObjectId& object, property::EffectPropertyId property, int type) {
    objectId = object;
    propertyId = property;
    selectedPropertyType = type;
    curveStates.clear();
    gradientEditors.clear();
    clearPending();
    typedNumbers.renewOwner();
}

// The event is captured by value, so the change does not depend on the event still existing when
// it runs. The other selection and update handlers do the same.
void ComputeGraphWindow::onEvent(const StaticPropertySelectionEvent& event) {
    typedNumbers.change([this, event] {
        select(event.objectId, event.propertyId, toPropertyType(event.property));
        takeGraphOf(event.property, false, false);
    });
}

void ComputeGraphWindow::onEvent(const AnimatedPropertySelectionEvent& event) {
    typedNumbers.change([this, event] {
        select(event.objectId, event.propertyId, toPropertyType(event.property));
        takeGraphOf(event.property, true, false);
    });
}

void ComputeGraphWindow::onEvent(const StaticPropertyUpdateEvent& event) {
    typedNumbers.change([this, event] { takeGraphOf(event.property, false, true); });
}

void ComputeGraphWindow::onEvent(const AnimatedPropertyUpdateEvent& event) {
    typedNumbers.change([this, event] { takeGraphOf(event.property, true, true); });
}

// The graph copy stays in place, but without an object displayGraph draws no nodes, and without a
// property it broadcasts nothing.
void ComputeGraphWindow::onEvent(const PropertyDeselectionEvent&) {
    typedNumbers.change([this] {
        objectId = property::EffectObjectId();
        propertyId.reset();
        selectedPropertyType = -1;
        clearPending();
        typedNumbers.renewOwner();
    });
}

// Forgets the pin or link that the menus would act on. Without this, the next node added could be
// linked to a node of an earlier gesture. The add position is not touched; callers set or reset it
// themselves.
void ComputeGraphWindow::clearPending() {
    contextNodeId.reset();
    contextLinkId.reset();
    pendingSlot = id_t::nullValue;
    pendingFromOutput = false;
}

// Hands the stored positions to the editor and returns the top left corner of everything drawn.
// The corner starts at -10 font sizes and 0 because drawGraphInputNodes puts its column there, so
// the inputs count even when all nodes lie further right or down.
ImVec2 ComputeGraphWindow::placeNodes() {
    const float fs = ImGui::GetFontSize();
    float minX = -10.0f * fs;
    float minY = 0.0f;
    for (const auto& [id, node] : computeGraph.nodes()) {
        const auto position = node->position();
        editor.setNodeGridPosition(id.value(), ImVec2(static_cast<float>(position.x), static_cast<float>(position.y)));
        minX = std::min(minX, static_cast<float>(position.x));
        minY = std::min(minY, static_cast<float>(position.y));
    }
    return ImVec2(minX, minY);
}

// Pans so that the corner lies two font sizes inside the canvas. With a font size of 16 and a
// corner at (-160, 0) the panning becomes (192, 32), which brings x = -160 to 32.
void ComputeGraphWindow::layoutGraph() {
    const float fs = ImGui::GetFontSize();
    const ImVec2 corner = placeNodes();
    editor.resetPanning(ImVec2(2.0f * fs - corner.x, 2.0f * fs - corner.y));
}

// Starts to the right of the node with the highest id other than the added one, then moves down
// past whatever is in the way. The added node is already in the graph and has to be skipped, or it
// would collide with itself. With no other node the result is the origin.
ImVec2 ComputeGraphWindow::freeGridPosition(id_t added) const {
    const float fs = ImGui::GetFontSize();
    const float gap = 2.0f * fs;
    std::optional<id_t> newest;
    for (const auto& [id, node] : computeGraph.nodes()) {
        if (id != added && (!newest || id.value() > newest->value())) {
            newest = id;
        }
    }
    ImVec2 position(0.0f, 0.0f);
    if (newest) {
        const ImVec2 corner = editor.nodeGridPosition(newest->value());
        position = ImVec2(corner.x + editor.nodeSize(newest->value()).x + gap, corner.y);
    }
    // The new node's size is only known once drawn: a typical node's is assumed.
    const ImVec2 size(12.0f * fs, 5.0f * fs);
    // Each pass moves the node below one node it covers; a node is never passed twice, as the
    // node only moves down.
    for (std::size_t pass = 0; pass <= computeGraph.nodes().size(); ++pass) {
        bool moved = false;
        for (const auto& [id, node] : computeGraph.nodes()) {
            if (id == added) {
                continue;
            }
            const ImVec2 corner = editor.nodeGridPosition(id.value());
            const ImVec2 extent = editor.nodeSize(id.value());
            // Two rectangles overlap when each one starts before the other ends, on both axes; the
            // gap is added so that nodes also keep their distance.
            const bool covers = position.x < corner.x + extent.x + gap && corner.x < position.x + size.x + gap &&
                                position.y < corner.y + extent.y + gap && corner.y < position.y + size.y + gap;
            if (covers) {
                // With a font size of 16 the gap is 32, so a covered node at y = 100 with a height
                // of 80 moves the new one to y = 212.
                position.y = corner.y + extent.y + gap;
                moved = true;
            }
        }
        if (!moved) {
            break;
        }
    }
    return position;
}

// Adds a node, links it to the pending context if there is one and places it. The returned id is
// invalid when no node was added; callers that pass an empty type with shortcut keys take that as
// the sign to open the add menu instead.
emberlume::id_t ComputeGraphWindow::addNode(const std::string& requestedType, bool useShortcutKeys) {
    const std::string type =
        useShortcutKeys ? graphwindow::typeForHeldKey(requestedType, computeShortcutTypes) : requestedType;
    if (type.empty()) {
        return id_t();
    }
    // A full graph is reported by an exception; it is caught here so that the user gets an error
    // message and the frame goes on.
    try {
        emberlume::requireRoomForNode(computeGraph.nodes().size(), ComputeGraph::maxStoredNodeCount);
    } catch (const std::out_of_range& refused) {
        raiseError("Failed to add node", refused.what());
        return id_t();
    }
    const id_t id = computeGraph.addNode(type);
    if (!id.valid()) {
        return id;
    }
    if (contextNodeId) {
        // Negative context ids stand for effect inputs: -4 gives input 3, the reverse of
        // toInputNodeId. The sign is tested first because pendingFromOutput is false for these
        // although they are outputs.
        if (*contextNodeId < 0) {
            const std::int64_t inputId = -*contextNodeId - 1;
            if (const auto input = graphId(inputId)) {
                computeGraph.linkNodeToInput(id, pendingSlot, *input);
            }
        } else if (const auto context = graphId(*contextNodeId)) {
            // The dragged pin decides the direction: from an output the new node reads through its
            // slot 0, from an input the new node's output slot 0 feeds the pending slot.
            if (pendingFromOutput) {
                computeGraph.linkNodes(*context, id, pendingSlot, 0);
            } else {
                computeGraph.linkNodes(id, *context, 0, pendingSlot);
            }
        }
    }
    // The mouse position is in screen coordinates, a computed free place in grid coordinates.
    // Either one goes to the editor only; drawGraphNode copies it into the graph at a later
    // release of the left button.
    if (addPosition) {
        editor.setNodeScreenPosition(id.value(), *addPosition);
    } else {
        editor.setNodeGridPosition(id.value(), freeGridPosition(id));
    }
    return id;
}

std::string ComputeGraphWindow::nodeLabel(const ComputeNode& node) const {
    return node.name().empty() ? LocalizedString(node.type()).value() : node.name();
}

// Ids of 0 and below belong to the output node and the effect inputs, which can not be removed, so
// one of them selected alone does not enable the button. A selected link does.
bool ComputeGraphWindow::removeEnabled() const {
    const bool onlyFixedNode = selectedNodes.size() == 1 && selectedNodes.front() <= 0;
    return (!selectedNodes.empty() && !onlyFixedNode) || !selectedLinks.empty();
}

// Links go first, while the nodes at their ends still exist. The output node and the effect inputs
// are passed over, as their ids are not positive.
bool ComputeGraphWindow::removeSelection() {
    for (LinkId link : selectedLinks) {
        if (const auto id = graphId(link)) {
            computeGraph.unlinkNodes(*id);
        }
    }
    for (NodeId node : selectedNodes) {
        if (node > 0) {
            if (const auto id = graphId(node)) {
                computeGraph.removeNode(*id);
            }
        }
    }
    return true;
}

bool ComputeGraphWindow::drawToolBar(bool objectValid) {
    bool changed = false;
    ImGui::BeginDisabled(!objectValid);
    if (ImGui::Button(label(icons::file, "label_new").c_str())) {
        computeGraph = ComputeGraph();
        layoutGraph();
        changed = true;
    }
    ImGui::SameLine();
    if (ImGui::Button(label(icons::plusThick, "label_add").c_str())) {
        // No mouse position applies to the toolbar button, so addNode looks for a free place by
        // itself.
        addPosition.reset();
        ImGui::OpenPopup("graph_menu");
    }
    ImGui::SameLine();
    const bool canRemove = objectValid && removeEnabled();
    ImGui::BeginDisabled(!canRemove);
    // The Delete key is tied to canRemove by hand because it is not a widget that BeginDisabled
    // would block.
    if (ImGui::Button(label(icons::deleteIcon, "label_remove").c_str()) ||
        (canRemove && shortcut(KeyChord{GLFW_KEY_DELETE, modifierNone}, ShortcutRoute::focused))) {
        changed = removeSelection() || changed;
    }
    ImGui::EndDisabled();
    ImGui::EndDisabled();
    return changed;
}

// Effect inputs are no nodes of the graph, so their places are not stored: they are sorted by name
// and stacked anew each frame, six font sizes apart, the third one at y = 12 font sizes. Dragging
// is off because the next frame would undo it. The result is false as nothing here edits the
// graph. The asset pointer must not be null; displayContent checks it.
bool ComputeGraphWindow::drawGraphInputNodes() {
    const float fs = ImGui::GetFontSize();
    std::vector<std::pair<const std::string*, id_t>> inputs;
    for (const auto& [id, input] : effectAssetPointer->effect().inputs()) {
        inputs.emplace_back(&input.name(), id);
    }
    std::sort(inputs.begin(), inputs.end(), [](const auto& a, const auto& b) { return *a.first < *b.first; });
    for (std::size_t n = 0; n < inputs.size(); ++n) {
        const id_t id = inputs[n].second;
        const NodeId node = toInputNodeId(id);
        editor.setNodeDraggable(node, false);
        editor.setNodeGridPosition(node, ImVec2(-10.0f * fs, 6.0f * fs * static_cast<float>(n)));
        editor.beginNode(node);
        editor.beginNodeTitleBar();
        ImGui::Text("%s %s", icons::powerPlug, inputs[n].first->c_str());
        editor.endNodeTitleBar();
        const auto type = effectAssetPointer->effect().inputs().at(id).value().type();
        const PinAppearance appearance = pinAppearance({type});
        editor.beginOutputPin(toInputPinId(id), appearance.shape, appearance.color);
        ImGui::TextUnformatted(LocalizedString("label_value").c_str());
        editor.endOutputPin();
        editor.endNode();
    }
    return false;
}

bool ComputeGraphWindow::drawParameters(id_t id, const ComputeNode& node) {
    const float fs = ImGui::GetFontSize();
    bool changed = false;
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(8.0f, 8.0f));
    ImGui::PushStyleVar(ImGuiStyleVar_FramePadding, ImVec2(6.0f, 4.0f));
    ImGui::PushItemWidth(10.0f * fs);
    // Bounded by both lists, so a node with fewer stored values than parameter definitions is not
    // read past its end.
    for (std::uint32_t i = 0; i < node.parameters().size() && i < node.parameterValues().size(); ++i) {
        ImGui::PushID(static_cast<int>(i));
        const auto& definition = node.parameters()[i];
        // A copy: the widgets edit this value, and the graph only learns of it through
        // nodeParameter once a widget reports an edit.
        auto value = node.parameterValues()[i];
        bool edited = false;
        using Value = emberlume::VariantParameter::Value;
        switch (value.type()) {
        case Value::type_gradient:
            edited = GraphParameterWidgets::gradient(gradientEditor(id.value(), i), value, 10.0f * fs);
            break;
        case Value::type_color:
            // The picked colour arrives through the popup (drawColorPopup).
            if (GraphParameterWidgets::colorButton(definition, value, 10.0f * fs)) {
                // The popup outlives this frame, so the parameter is remembered by node id and
                // index rather than by a reference; drawColorPopup looks it up again.
                colorNodeId = id;
                colorParameterIndex = i;
                colorPopup.title(definition.name(), "");
                colorPopup.reset(value.valueColor());
                colorPopup.open();
            }
            break;
        default:
            edited = GraphParameterWidgets::edit(definition, value, ImVec2(15.0f * fs, 10.0f * fs), curveStates[{id.value(), i}]);
            break;
        }
        // Collected over all nodes of the frame. processRightClick and the error tooltip hold back
        // while the pointer is over a widget, so that the widget's own clicks and hints come
        // first.
        widgetHovered = widgetHovered || graphwindow::widgetUnderPointer();
        if (edited) {
            computeGraph.nodeParameter(id, i, value);
            changed = true;
        }
        ImGui::PopID();
    }
    ImGui::PopItemWidth();
    ImGui::PopStyleVar(2);
    return changed;
}

// Editors are made on first use and kept, as they hold state between frames. A new one receives
// the palette and presets stored so far, since it missed the setters' loops. The reference is good
// until select clears the map.
ColorGradientEditor& ComputeGraphWindow::gradientEditor(unsigned int node, std::uint32_t parameter) {
    auto& editor = gradientEditors[{node, parameter}];
    if (!editor) {
        editor = std::make_unique<ColorGradientEditor>(previews, "compute_graph_color_gradient_editor", gradientColorEditFlags);
        editor->palette(sharedPalette);
        editor->palettePresetRepository(palettePresets);
    }
    return *editor;
}

// Kept as well as passed on, because gradient editors made later take it from here. The pointer is
// not owned.
void ComputeGraphWindow::palettePresetRepository(const PaletteRepository* repository) {
    palettePresets = repository;
    colorPopup.palettePresetRepository(repository);
    for (auto& [parameter, editor] : gradientEditors) {
        editor->palettePresetRepository(repository);
    }
}

void ComputeGraphWindow::palette(std::shared_ptr<assets::Palette> shared) {
    sharedPalette = std::move(shared);
    colorPopup.palette(sharedPalette);
    for (auto& [parameter, editor] : gradientEditors) {
        editor->palette(sharedPalette);
    }
}

// The popup outlives a replaced graph (an undo, another selection): a colour for a node or a
// parameter that is gone, or that is no colour any more, closes it and changes nothing.
bool ComputeGraphWindow::drawColorPopup() {
    colorPopup.display();
    if (!colorPopup.modified()) {
        return false;
    }
    // The order matters: the node must exist before its values are counted, and the index must be
    // in range before the type is read.
    if (!computeGraph.containsNode(colorNodeId) ||
        colorParameterIndex >= computeGraph.node(colorNodeId).parameterValues().size() ||
        computeGraph.node(colorNodeId).parameterValues()[colorParameterIndex].type() !=
            emberlume::VariantParameter::Value::type_color) {
        colorPopup.close();
        return false;
    }
    computeGraph.nodeParameter(colorNodeId, colorParameterIndex,
                               emberlume::VariantParameter::Value::ColorValue(colorPopup.color()));
    return true;
}

// Shown inside the output node. Either part is missing when its optional is empty, as the target
// is for a static property. The entries of each combo are cast straight to the enum, so the keys
// must stay in the order of the enum's values.
bool ComputeGraphWindow::drawOutputSettings() {
    const float fs = ImGui::GetFontSize();
    bool changed = false;
    ImGui::PushItemWidth(6.0f * fs);
    if (computeOutputOperation) {
        static constexpr const char* keys[] = {"label_set", "label_add", "label_multiply"};
        int current = static_cast<int>(*computeOutputOperation);
        const std::string preview = current >= 0 && current < 3 ? LocalizedString(keys[current]).value() : "";
        if (ImGui::BeginCombo("##output_operation", preview.c_str())) {
            for (int i = 0; i < 3; ++i) {
                if (ImGui::Selectable(LocalizedString(keys[i]).c_str(), i == current)) {
                    computeOutputOperation = static_cast<emberlume::ComputeOutputOperation>(i);
                    changed = true;
                }
            }
            ImGui::EndCombo();
        }
        widgetHovered = widgetHovered || ImGui::IsItemHovered();
    }
    if (computeOutputTarget) {
        if (computeOutputOperation) {
            ImGui::SameLine();
            ImGui::TextUnformatted(icons::arrowRightBold);
            ImGui::SameLine();
        }
        static constexpr const char* keys[] = {"label_result", "label_keyframe"};
        const int current = computeOutputTarget->type == emberlume::ComputeOutputTarget::keyframe ? 1 : 0;
        if (ImGui::BeginCombo("##output_target_type", LocalizedString(keys[current]).c_str())) {
            for (int i = 0; i < 2; ++i) {
                if (ImGui::Selectable(LocalizedString(keys[i]).c_str(), i == current)) {
                    computeOutputTarget->type = static_cast<emberlume::ComputeOutputTarget::Type>(i);
                }
            }
            ImGui::EndCombo();
        }
        widgetHovered = widgetHovered || ImGui::IsItemHovered();
        // Only a keyframe target has an index; it is clamped to 0 to 1000 even when typed in.
        if (computeOutputTarget->type == emberlume::ComputeOutputTarget::keyframe) {
            ImGui::SameLine();
            std::uint32_t index = computeOutputTarget->index;
            const std::uint32_t low = 0;
            const std::uint32_t high = 1000;
            if (ImGui::DragInteger("##output_target_keyframe", ImGuiDataType_U32, &index, 0.01f, &low, &high, "%u",
                    ImGuiSliderFlags_AlwaysClamp)) {
                computeOutputTarget->index = index;
                changed = true;
            }
            widgetHovered = widgetHovered || ImGui::IsItemHovered();
        }
    }
    ImGui::PopItemWidth();
    return changed;
}

// The input pins of node 0 take the look of the selected property's type, since that is what the
// graph has to deliver; other pins follow the node's own slots.
void ComputeGraphWindow::drawPins(id_t id, const ComputeNode& node, const NodeDisplayMetadata& display) {
    const auto propertyPin = pinAppearance({static_cast<emberlume::VariantValue::Type>(selectedPropertyType)});
    const graphwindow::PinSide inputs{static_cast<std::uint32_t>(node.inputSlots().size()),
        [&](std::uint32_t s) { return node.inputSlots()[s]; },
        [&](std::uint32_t s) { return id.value() == 0 ? propertyPin : inputPinAppearance(node, s); }};
    const graphwindow::PinSide outputs{static_cast<std::uint32_t>(node.outputSlots().size()),
        [&](std::uint32_t s) { return node.outputSlots()[s]; }, [&](std::uint32_t s) { return outputPinAppearance(node, s); }};
    graphwindow::drawNodePins(editor, id.value(), display, nodeLabel(node), inputs, outputs);
}

bool ComputeGraphWindow::drawGraphNode(id_t id, const ComputeNode& node) {
    const NodeDisplayMetadata display = ComputeNodeAppearance::displayMetadata(node.type());
    // The outline applies to the next node begun, so it has to be set before beginNode.
    if (id == errorNodeId) {
        editor.setNextNodeOutline(errorColor, errorOutlineThickness);
    }
    editor.beginNode(id.value());
    if (display.displayMethod == NodeDisplayMetadata::DisplayMethod::titled) {
        editor.beginNodeTitleBar();
        if (display.icon != nullptr) {
            ImGui::TextUnformatted(display.icon);
            ImGui::SameLine(0.0f, ImGui::GetStyle().ItemInnerSpacing.x);
        }
        std::string title = nodeLabel(node);
        if (id.value() == 0 && propertyId) {
            const auto metadata = property::EffectPropertyMetadata::properties.find(*propertyId);
            if (metadata != property::EffectPropertyMetadata::properties.end()) {
                title += localization::LSPrefix(" -", metadata->second.name, " ");
            }
        }
        ImGui::TextUnformatted(title.c_str());
        editor.endNodeTitleBar();
    }
    bool changed = drawParameters(id, node);
    if (id.value() == 0) {
        changed = drawOutputSettings() || changed;
    }
    drawPins(id, node, display);
    editor.endNode();

    // The editor moves nodes by itself while dragging. Taking the position over on release makes
    // one change of a whole drag instead of one per frame. The tolerance absorbs the rounding
    // between the editor's floats and the stored doubles.
    if (ImGui::IsMouseReleased(ImGuiMouseButton_Left)) {
        const ImVec2 position = editor.nodeGridPosition(id.value());
        const auto stored = node.position();
        if (std::abs(position.x - stored.x) > 0.001 || std::abs(position.y - stored.y) > 0.001) {
            computeGraph.nodePosition(id, glm::dvec2(position.x, position.y));
            changed = true;
        }
    }
    return changed;
}

// Links are stored at the reading end, so walking each node's input slots finds them all. A valid
// source node makes an ordinary link; without one the slot field holds the id of an effect input,
// unless it is noIndex. Slots from maxNumSlotsPerNode on are not drawn.
void ComputeGraphWindow::drawLinks() {
    for (const auto& [id, node] : computeGraph.nodes()) {
        const auto& links = node->inputLinks();
        for (std::uint32_t s = 0; s < links.size() && s < maxNumSlotsPerNode; ++s) {
            const ComputeNode::Link& link = links[s];
            if (!link.id.valid()) {
                continue;
            }
            if (link.node.valid()) {
                editor.link(link.id.value(), toOutputAttributeId(link.node.value(), link.slot), toInputAttributeId(id.value(), s));
            } else if (link.slot != ComputeNode::noIndex) {
                editor.link(link.id.value(), toInputPinId(id_t(link.slot)), toInputAttributeId(id.value(), s));
            }
        }
    }
}

// The pins arrive in the order they were dragged, so either may be the output. False is returned
// only for a link refused as a cycle: displayGraph clears refusalMessage on a change, so reporting
// one would wipe the message before it was seen.
bool ComputeGraphWindow::createLink(PinId start, PinId end) {
    const Attribute a = decode(start);
    const Attribute b = decode(end);
    if (a.graphInput != b.graphInput) {
        const Attribute& input = a.graphInput ? a : b;
        const Attribute& target = a.graphInput ? b : a;
        const auto node = graphId(target.node);
        const auto inputId = graphId(input.node);
        if (!target.output && node && inputId) {
            spdlog::debug("Add link: in {0} -> {1}:{2}", inputId->value(), node->value(), target.slot);
            computeGraph.linkNodeToInput(*node, target.slot, *inputId);
        }
        return true;
    }
    // Two effect inputs, two outputs or two input slots can not be joined.
    if (a.graphInput || a.output == b.output) {
        return true;
    }
    const Attribute& output = a.output ? a : b;
    const Attribute& input = a.output ? b : a;
    const auto source = graphId(output.node);
    const auto target = graphId(input.node);
    if (!source || !target) {
        return true;
    }
    // If node 1 feeds node 2, a link from 2 to 1 has source 2 and target 1; node 2 already reads
    // from 1, so it is refused.
    if (reachesThroughInputs(computeGraph, *source, *target)) {
        refusalMessage = "A link from node " + std::to_string(source->value()) + " to node " + std::to_string(target->value()) +
                         " would make a cycle";
        spdlog::warn("{}", refusalMessage);
        return false;
    }
    spdlog::debug("Add link: {0}:{1} -> {2}:{3}", source->value(), output.slot, target->value(), input.slot);
    computeGraph.linkNodes(*source, *target, output.slot, input.slot);
    return true;
}

// Must run after the editor has ended its canvas. A link dropped on empty space stores its pin as
// context before addNode is called, because addNode reads it from there. If no shortcut key picks
// a type, the same context waits for the add menu.
bool ComputeGraphWindow::processLinkResults(bool& openAddMenu) {
    bool changed = false;
    if (const auto created = editor.createdLink()) {
        changed = createLink(created->startPin, created->endPin) || changed;
    }
    if (const auto dropped = editor.droppedLink(false)) {
        const Attribute start = decode(dropped->startPin);
        contextNodeId = start.graphInput ? toInputNodeId(id_t(static_cast<unsigned int>(start.node))) : start.node;
        pendingSlot = start.slot;
        pendingFromOutput = start.output && !start.graphInput;
        contextLinkId.reset();
        addPosition = ImGui::GetMousePos();
        openAddMenu = !addNode("", true).valid();
    }
    if (const auto destroyed = editor.destroyedLink()) {
        if (const auto id = graphId(*destroyed)) {
            spdlog::debug("Remove link: {0}", id->value());
            computeGraph.unlinkNodes(*id);
            changed = true;
        }
    }
    // Read after the edits above; the toolbar uses these lists in the next frame.
    selectedNodes = editor.selectedNodes();
    selectedLinks = editor.selectedLinks();
    return changed;
}

void ComputeGraphWindow::processRightClick(graphwindow::MenuRequests& menus) {
    // On the release, as ImGui opens context popups: a popup opened on the press would be
    // closed again by the same click.
    if (!editor.canvasHovered() || widgetHovered || !ImGui::IsMouseReleased(ImGuiMouseButton_Right)) {
        return;
    }
    const auto node = editor.hoveredNode();
    if (node) {
        // The output node and the effect inputs have no menu, as they can be neither renamed nor
        // removed here.
        if (*node > 0 && graphId(*node) && computeGraph.containsNode(*graphId(*node))) {
            contextNodeId = *node;
            contextLinkId.reset();
            pendingSlot = id_t::nullValue;
            pendingFromOutput = false;
            renameText = computeGraph.node(*graphId(*node)).name();
            menus.node = true;
        }
        return;
    }
    if (const auto link = editor.hoveredLink()) {
        contextLinkId = *link;
        contextNodeId.reset();
        pendingSlot = id_t::nullValue;
        pendingFromOutput = false;
        menus.link = true;
        return;
    }
    if (editor.hoveredPin()) {
        return;
    }
    // A click on empty canvas starts a node without links, so an earlier drag's context must go
    // first.
    clearPending();
    addPosition = ImGui::GetMousePos();
    menus.addNode = !addNode("", true).valid();
}

bool ComputeGraphWindow::drawAddMenu() {
    const auto type = graphwindow::drawAddNodeMenu(nodeFilter, nodeTypesByCategory, &ComputeNodeAppearance::displayMetadata);
    if (!type) {
        return false;
    }
    // Held keys are ignored here, since the menu has already settled the type. The link context
    // and position are those stored when the menu was requested.
    addNode(*type, false);
    return true;
}

bool ComputeGraphWindow::drawNodeMenu() {
    if (!ImGui::BeginPopup("node_menu")) {
        return false;
    }
    const auto node = contextNodeId ? graphId(*contextNodeId) : std::nullopt;
    // The graph may have been replaced by an update while the menu stayed open.
    if (!node || !computeGraph.containsNode(*node)) {
        ImGui::CloseCurrentPopup();
        ImGui::EndPopup();
        return false;
    }
    bool changed = false;
    const float fs = ImGui::GetFontSize();
    // The buffer is rebuilt from renameText in each frame, and renameText changes only when the
    // field is edited. A name of 300 bytes is shown cut to 255, yet applying it unedited writes
    // all 300.
    char nameBuffer[256] = {};
    const std::string current = renameText.substr(0, sizeof nameBuffer - 1);
    std::copy(current.begin(), current.end(), nameBuffer);
    ImGui::SetNextItemWidth(10.0f * fs);
    if (ImGui::InputTextWithHint("##name", LocalizedString(computeGraph.node(*node).type()).c_str(), nameBuffer, sizeof nameBuffer)) {
        renameText = nameBuffer;
    }
    ImGui::SameLine();
    if (ImGui::Button(LocalizedString("label_apply").c_str())) {
        computeGraph.nodeName(*node, renameText);
        changed = true;
        ImGui::CloseCurrentPopup();
    }
    ImGui::Spacing();
    ImGui::Separator();
    ImGui::Spacing();
    if (ImGui::MenuItem(label(icons::deleteIcon, "label_remove").c_str(), "Del")) {
        computeGraph.removeNode(*node);
        changed = true;
    }
    ImGui::EndPopup();
    return changed;
}

bool ComputeGraphWindow::drawLinkMenu() {
    if (!ImGui::BeginPopup("link_menu")) {
        return false;
    }
    bool changed = false;
    // The context can be cleared by a selection event while the popup is open, so the link id is
    // tested at the moment of the click.
    if (ImGui::MenuItem(label(icons::deleteIcon, "label_remove").c_str(), "Del") && contextLinkId) {
        if (const auto id = graphId(*contextLinkId)) {
            computeGraph.unlinkNodes(*id);
            changed = true;
        }
    }
    ImGui::EndPopup();
    return changed;
}

// Number edits and event changes held by typedNumbers are settled before drawing, so that the
// frame starts from the current graph. The inner block ends the owner scope before the second
// call.
void ComputeGraphWindow::displayContent() {
    if (effectAssetPointer == nullptr) {
        return;
    }
    typedNumbers.settle();
    {
        TypedNumberOwnerScope owner(typedNumbers.owner());
        displayGraph();
    }
    // A selection changed by the click that ended an edit here shows once the number is applied.
    typedNumbers.settle();
}

void ComputeGraphWindow::displayGraph() {
    const bool objectValid = static_cast<bool>(objectId);
    widgetHovered = false;
    bool changed = drawToolBar(objectValid);
    graphwindow::MenuRequests menus;

    ImGui::BeginChild("compute_graph_panel");
    editor.enableLinkDetachWithDragClick(true);
    editor.begin("compute_graph_canvas");
    if (objectValid) {
        drawGraphInputNodes();
        // The node map must not gain or lose entries inside this loop. The drawing calls only
        // alter parameters, names of settings and positions; adding and removing happens in the
        // toolbar before it or in the link results and menus after it.
        for (const auto& [id, node] : computeGraph.nodes()) {
            ImGui::PushID(static_cast<int>(id.value()));
            // The call stands left of the || so that the node is drawn even when an earlier one
            // has already reported a change. The calls below follow the same pattern.
            changed = drawGraphNode(id, *node) || changed;
            ImGui::PopID();
        }
        drawLinks();
        editor.miniMap(0.2f);
    }
    editor.end();
    if (objectValid) {
        changed = processLinkResults(menus.addNode) || changed;
        processRightClick(menus);
        const bool overErrorNode = editor.hoveredNode() && errorNodeId.valid() && *editor.hoveredNode() == errorNodeId.value();
        if (editor.canvasHovered() && !widgetHovered && !errorMessage.empty() && overErrorNode) {
            ImGui::SetTooltip("%s", errorMessage.c_str());
        }
    }
    if (!refusalMessage.empty()) {
        ImGui::TextColored(ImVec4(1.0f, 0.3f, 0.3f, 1.0f), "%s", refusalMessage.c_str());
    }
    ImGui::EndChild();

    // Opened outside the child window because ImGui derives popup ids from the current window, and
    // the menus are drawn at this level.
    menus.open();
    changed = drawAddMenu() || changed;
    changed = drawNodeMenu() || changed;
    changed = drawLinkMenu() || changed;
    changed = drawColorPopup() || changed;

    // A change left over from a popup that stayed open across a deselection goes nowhere.
    if (changed && objectValid && propertyId) {
        refusalMessage.clear();
        evaluateAndBroadcast();
    }
}

// Evaluates only to find errors; the computed values are not used. A failing graph is still
// broadcast, so unfinished work reaches the project, except when it holds a cycle. An empty graph
// skips the evaluation but is sent too. The caller must have checked that propertyId is set.
void ComputeGraphWindow::evaluateAndBroadcast() {
    errorNodeId = id_t();
    errorMessage.clear();
    if (!computeGraph.empty()) {
        spdlog::debug("Evaluating compute graph...");
        ComputeGraph::InputValues values;
        for (const auto& [id, input] : effectAssetPointer->effect().inputs()) {
            values.emplace(id, input.value());
        }
        try {
            computeGraph.evaluate(values);
        } catch (const ComputeGraph::EvaluationException& failure) {
            errorNodeId = failure.nodeId();
            errorMessage = failure.what();
            if (computeGraph.containsNode(errorNodeId)) {
                const ComputeNode& node = computeGraph.node(errorNodeId);
                errorMessage += " (" + nodeLabel(node);
                // The failure may carry an index that names no input slot; the slot's name is then
                // left out of the message.
                if (failure.slotIndex() < node.inputSlots().size()) {
                    errorMessage += " [" + LocalizedString(node.inputSlots()[failure.slotIndex()]).value() + "]";
                }
                errorMessage += ")";
            }
            spdlog::warn("Could not evaluate compute graph: {0}", errorMessage);
        } catch (const std::exception& failure) {
            // Other exceptions name no node, so only the text is kept and no node gets an outline.
            errorNodeId = id_t();
            errorMessage = failure.what();
            spdlog::error("Could not evaluate compute graph for unknown reason: {0}", errorMessage);
        }
    }
    if (hasCycle(computeGraph)) {
        // The failing node is shown; the project gets the graph once the cycle is broken.
        spdlog::warn("Compute graph with a cycle not sent to the project");
        return;
    }
    events::EventHandlerQueue<ComputeGraphUpdatedEvent>::instance().broadcast(
        ComputeGraphUpdatedEvent{objectId, *propertyId, computeGraph, computeOutputOperation, computeOutputTarget});
}

}
