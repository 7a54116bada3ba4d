#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <imgui.h>

#include "editor/events/PropertySelectionEvents.h"
#include "editor/nodeeditor/NodeEditor.h"
#include "editor/property/EffectObjectId.h"
#include "editor/property/EffectPropertyId.h"
#include "editor/property/PropertyVariants.h"
#include "editor/ui/TypedNumberGuard.h"
#include "editor/ui/Window.h"
#include "editor/ui/graph/GraphParameterWidgets.h"
#include "editor/ui/property/ColorGradientEditor.h"
#include "editor/ui/property/ColorPickerPopup.h"
#include "editor/ui/graph/GraphWindowParts.h"
#include "editor/ui/graph/ComputeNodeAppearance.h"
#include "editor/ui/graph/NodeDisplayRows.h"
#include "engine/computegraph/ComputeGraph.h"
#include "engine/computegraph/ComputeOutputOperation.h"
#include "engine/computegraph/ComputeOutputTarget.h"

namespace emberlume {
class EffectAsset;
}

namespace lumeditor::ui {

// The dockable editor of the compute graph that drives the selected property. It edits its own
// copy of the graph and, in every frame in which the user changed it, evaluates it once with the
// effect's current input values (the failing node is outlined in red and explains the error in a
// tooltip) and broadcasts the whole graph; the property update controller makes that an undoable
// change of the project. A link that would close a cycle is refused before anything is sent.
//
// Pin ids are 64 bits wide: node n has the input pins n × 20 + s and the output pins
// n × 20 + 10 + s; the graph input node of effect input k is the node ~k with the output pin
// −20 × k − 10. Graph node ids reach 0xFFFFFFFD, which 32 bits could not hold this way.
class ComputeGraphWindow final : public Window {
public:
    static constexpr ImU32 errorColor = 0xff0000ff;
    static constexpr std::uint32_t maxNumSlotsPerNode = 10;
    static constexpr int gradientColorEditFlags = ImGuiColorEditFlags_AlphaBar | ImGuiColorEditFlags_NoDragDrop |
                                                  ImGuiColorEditFlags_NoSidePreview | ImGuiColorEditFlags_NoTooltip |
                                                  ImGuiColorEditFlags_NoSmallPreview;
    static constexpr float errorOutlineThickness = 2.0f;
    static constexpr const char* outputNodeType = "compute_node_output";

    explicit ComputeGraphWindow(FilePreviewCache& previewCache);
    ~ComputeGraphWindow() override;
    ComputeGraphWindow(const ComputeGraphWindow&) = delete;
    ComputeGraphWindow& operator=(const ComputeGraphWindow&) = delete;

    static const NodeDisplayTable& nodeDisplayMetadata() { return ComputeNodeAppearance::nodeDisplayMetadata(); }
    static PinAppearance pinAppearance(const SlotTypeSet& types) { return ui::pinAppearance(types); }
    static PinAppearance inputPinAppearance(const emberlume::ComputeNode& node, std::uint32_t slot) {
        return ComputeNodeAppearance::inputPinAppearance(node, slot);
    }
    static PinAppearance outputPinAppearance(const emberlume::ComputeNode& node, std::uint32_t slot) {
        return ComputeNodeAppearance::outputPinAppearance(node, slot);
    }

    // The open project's asset, or null; only its effect's inputs are read.
    void effectAsset(const emberlume::EffectAsset* asset) { effectAssetPointer = asset; }

    // The palette presets and the palette shared by every colour picker, handed on to the colour
    // popup and to the gradient parameters' editors.
    void palettePresetRepository(const PaletteRepository* repository);
    void palette(std::shared_ptr<assets::Palette> shared);
    const ColorPickerPopup& colorPicker() const { return colorPopup; }

    // Places the editor's nodes at their stored positions and pans so that the top-left-most
    // item (at least the column of graph inputs) lies two font sizes from the corner.
    void layoutGraph();

    void onEvent(const StaticPropertySelectionEvent& event);
    void onEvent(const AnimatedPropertySelectionEvent& event);
    void onEvent(const StaticPropertyUpdateEvent& event);
    void onEvent(const AnimatedPropertyUpdateEvent& event);
    void onEvent(const PropertyDeselectionEvent& event);

    // Value type of the property: 0 bool, 1 int, 2 float to 5 float4; −1 without a value.
    static int toPropertyType(const property::StaticPropertyVariant& property);
    static int toPropertyType(const property::AnimatedPropertyVariant& property);

    static nodeeditor::PinId toInputAttributeId(std::int64_t nodeId, std::uint32_t slot) { return nodeId * 20 + slot; }
    static nodeeditor::PinId toOutputAttributeId(std::int64_t nodeId, std::uint32_t slot) {
        return nodeId * 20 + 10 + slot;
    }
    static nodeeditor::NodeId toInputNodeId(emberlume::id_t inputId) { return -static_cast<std::int64_t>(inputId.value()) - 1; }
    static nodeeditor::PinId toInputPinId(emberlume::id_t inputId) { return -20 * static_cast<std::int64_t>(inputId.value()) - 10; }

    // Adds a node of the type (or, with `useShortcutKeys`, of the constant type whose key is
    // held) at the pointer of the context menu or dropped link that asked for it (beside the
    // other nodes when the tool bar did), connected to a pending dropped link. Returns the null
    // id when nothing was added.
    emberlume::id_t addNode(const std::string& type, bool useShortcutKeys);

    const emberlume::ComputeGraph& graph() const { return computeGraph; }
    const std::optional<property::EffectPropertyId>& selectedProperty() const { return propertyId; }
    int propertyType() const { return selectedPropertyType; }
    emberlume::id_t errorNode() const { return errorNodeId; }
    const std::string& errorText() const { return errorMessage; }
    // Why the last link was refused; empty when the last change went through.
    const std::string& refusal() const { return refusalMessage; }
    const nodeeditor::NodeEditor& nodeEditor() const { return editor; }
    const std::map<std::string, std::vector<std::string>>& nodeTypes() const { return nodeTypesByCategory; }

protected:
    void displayContent() override;

private:
    // The colour popups of gradient parameters load palettes through it.
    FilePreviewCache& previews;

    void displayGraph();
    void select(const property::EffectObjectId& object, property::EffectPropertyId property, int type);
    // Shows the property's graph; a newly selected property is laid out afresh, while an
    // update of the shown one (an edit, an undo) keeps the view where the user left it.
    template <typename Property>
    void takeGraphOf(const Property& property, bool animated, bool keepView);
    // Places the editor's nodes at their stored positions; returns the top-left-most corner.
    ImVec2 placeNodes();
    // Grid position for a node added from the tool bar: right of the newest other node, and
    // below every node it would otherwise cover.
    ImVec2 freeGridPosition(emberlume::id_t added) const;

    bool drawToolBar(bool objectValid);
    bool drawGraphInputNodes();
    bool drawGraphNode(emberlume::id_t id, const emberlume::ComputeNode& node);
    bool drawParameters(emberlume::id_t id, const emberlume::ComputeNode& node);
    bool drawOutputSettings();
    void drawPins(emberlume::id_t id, const emberlume::ComputeNode& node, const NodeDisplayMetadata& display);
    void drawLinks();
    bool processLinkResults(bool& openAddMenu);
    bool createLink(nodeeditor::PinId start, nodeeditor::PinId end);
    void processRightClick(graphwindow::MenuRequests& menus);
    bool drawAddMenu();
    bool drawNodeMenu();
    bool drawLinkMenu();
    bool drawColorPopup();
    bool removeSelection();
    bool removeEnabled() const;
    void clearPending();
    void evaluateAndBroadcast();
    ColorGradientEditor& gradientEditor(unsigned int node, std::uint32_t parameter);
    std::string nodeLabel(const emberlume::ComputeNode& node) const;

    const emberlume::EffectAsset* effectAssetPointer = nullptr;
    property::EffectObjectId objectId;
    std::optional<property::EffectPropertyId> propertyId;
    int selectedPropertyType = -1;
    emberlume::ComputeGraph computeGraph;
    std::optional<emberlume::ComputeOutputOperation> computeOutputOperation;
    std::optional<emberlume::ComputeOutputTarget> computeOutputTarget;
    std::map<std::string, std::vector<std::string>> nodeTypesByCategory;
    emberlume::id_t errorNodeId;
    std::string errorMessage;
    std::string refusalMessage;
    nodeeditor::NodeEditor editor;
    ImGuiTextFilter nodeFilter;
    std::vector<nodeeditor::NodeId> selectedNodes;
    std::vector<nodeeditor::LinkId> selectedLinks;
    std::optional<nodeeditor::NodeId> contextNodeId;
    std::optional<nodeeditor::LinkId> contextLinkId;
    std::uint32_t pendingSlot = emberlume::id_t::nullValue;
    bool pendingFromOutput = false;
    std::string renameText;
    bool widgetHovered = false;
    // Where the next added node goes, on the screen: at the pointer of a context menu or a
    // dropped link; none when added from the tool bar, whose button lies over the canvas.
    std::optional<ImVec2> addPosition;
    // The keyframe graph state of each curve parameter, by node and parameter index.
    std::map<std::pair<unsigned int, std::uint32_t>, GraphParameterWidgets::CurveEditState> curveStates;
    // One gradient editor per gradient parameter, so a dragged or edited mark stays with it.
    std::map<std::pair<unsigned int, std::uint32_t>, std::unique_ptr<ColorGradientEditor>> gradientEditors;
    const PaletteRepository* palettePresets = nullptr;
    std::shared_ptr<assets::Palette> sharedPalette;
    // One popup for every colour parameter, and the parameter it edits.
    ColorPickerPopup colorPopup;
    emberlume::id_t colorNodeId;
    std::uint32_t colorParameterIndex = 0;
    // Holds a change of the selected property back until a number typed into the shown graph's
    // fields is applied to the property it was typed for.
    TypedNumberGuard typedNumbers;
};

}
