#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include <imgui.h>

#include "editor/assets/AssetRepository.h"
#include "editor/commands/CommandClock.h"
#include "editor/commands/CommandStack.h"
#include "editor/filebrowser/FileDialog.h"
#include "editor/nodeeditor/NodeEditor.h"
#include "editor/rendering/MaterialRenderer.h"
#include "editor/ui/Window.h"
#include "editor/ui/files/ImageImportDialog.h"
#include "editor/ui/graph/GraphParameterWidgets.h"
#include "editor/ui/property/ColorGradientEditor.h"
#include "editor/ui/property/ColorPickerPopup.h"
#include "editor/ui/graph/GraphWindowParts.h"
#include "editor/ui/graph/NodeDisplayRows.h"
#include "editor/ui/graph/ShaderNodeAppearance.h"
#include "engine/asset/MaterialAsset.h"
#include "engine/shadergraph/ShaderGraph.h"

namespace lumeditor::graphics {
class GraphicsDevice;
}

namespace lumeditor::rendering {
class GraphicsResourceCollection;
}

namespace lumeditor::ui {

// The dockable editor of one material resource of the open effect: its shader graph as nodes
// and links, its blend and lighting modes, its name and the images its texture nodes use, with a
// live preview of the material inside the output node, rendered by the material preview
// renderer. It edits a copy with an undo history of its own; Apply queues the whole copy for
// the resource controller, Delete queues the resource's removal.
//
// Preview builds (graph to shader code, compilation) run at most once per throttle period,
// however many edits arrive; an edit in between keeps the rebuild pending.
class MaterialEditorWindow final : public Window {
public:
    static constexpr std::uint32_t maxNumSlotsPerNode = 10;
    // The size, in font sizes, that the window opens with when no size of it was saved: room
    // for the default graph's nodes beside each other.
    static constexpr float openingWidth = 52.0f;
    static constexpr float openingHeight = 34.0f;
    static constexpr int gradientColorEditFlags = ImGuiColorEditFlags_AlphaBar | ImGuiColorEditFlags_NoDragDrop |
                                                  ImGuiColorEditFlags_NoSidePreview | ImGuiColorEditFlags_NoTooltip |
                                                  ImGuiColorEditFlags_NoSmallPreview;
    static constexpr ImU32 errorColor = 0xff0000ff;
    static constexpr double buildThrottleSeconds = 2.0;
    static constexpr std::uint64_t maxUndoSteps = 100;
    static constexpr double undoMergeSeconds = 1.0;
    static constexpr std::uint32_t previewSize = 256;
    static constexpr std::uint32_t noIndex = 0xFFFFFFFFu;

    MaterialEditorWindow(FilePreviewCache& previewCache, graphics::GraphicsDevice& device,
                         rendering::GraphicsResourceCollection& resources,
                         commands::CommandClock clock = commands::systemCommandClock());
    ~MaterialEditorWindow() override;
    MaterialEditorWindow(const MaterialEditorWindow&) = delete;
    MaterialEditorWindow& operator=(const MaterialEditorWindow&) = delete;

    static const NodeDisplayTable& nodeDisplayMetadata() { return ShaderNodeAppearance::nodeDisplayMetadata(); }
    static PinAppearance pinAppearance(const SlotTypeSet& types) { return ui::pinAppearance(types); }
    static PinAppearance inputPinAppearance(const emberlume::ShaderNodeType& type, std::uint32_t slot) {
        return ShaderNodeAppearance::inputPinAppearance(type, slot);
    }
    static PinAppearance outputPinAppearance(const emberlume::ShaderNodeType& type, std::uint32_t slot) {
        return ShaderNodeAppearance::outputPinAppearance(type, slot);
    }

    // Loads the material with the effect's images that its graph names, and starts a fresh undo
    // history; the preview is rebuilt at the next chance.
    void set(const std::string& resourceId, const emberlume::MaterialResource& material,
             const std::unordered_map<std::string, emberlume::ImageResource>& images);
    void reset();
    void layoutGraph();
    // The palette presets and the current palette, handed on to the colour popup and the
    // gradient parameters' colour pickers.
    void palettePresetRepository(const PaletteRepository* repository);
    void palette(std::shared_ptr<assets::Palette> shared);

    // The material presets offered by the preset combo: the material files directly in the
    // folder, fewest nodes first, replacing those loaded before. The constructor loads the
    // "materials" folder beside the executable; a file that fails to load is skipped with a
    // warning, a missing folder gives no presets.
    void loadPresets(const std::filesystem::path& folder);
    const std::vector<std::string>& presets() const { return presetNames; }
    // The preset combo's choice: the preset's material (its name included) and images replace
    // the edited ones as one undo step.
    void choosePreset(std::size_t index);

    // The file dialogs' confirmations. A failed read keeps the material as it was (the undo
    // entry recorded before the attempt stays) and reports "Failed to load material"; a failed
    // write reports "Failed to save material".
    void loadMaterialFile(const std::filesystem::path& path);
    void saveMaterialFile(const std::filesystem::path& path);
    // The image import dialog's confirmation for parameter `index` of `node`: the image is
    // stored under `imageResourceId` and the parameter names it. Failures report "Failed to
    // load image" and change nothing.
    void importImage(emberlume::id_t node, std::uint32_t index, const std::filesystem::path& path, bool srgb);
    // The file name followed by the decimal hash of the path and the colour space option, so
    // the same file imported the same way replaces its image.
    static std::string imageResourceId(const std::filesystem::path& path, bool srgb);

    // "[node][index]", each part empty when not given, and mergeable changes of one name within
    // the merge window become one undo step.
    void pushToCommandStack(emberlume::id_t node, std::uint32_t index, bool mergeable);
    void pushToCommandStack(const std::string& name, bool mergeable);

    emberlume::id_t addNode(const std::string& type, bool useShortcutKeys);
    void removeNode();
    void removeLink();

    const emberlume::MaterialAsset& material() const { return materialAsset; }
    const std::string& resource() const { return resourceId; }
    bool modified() const { return modifiedFlag; }
    const commands::CommandStack<emberlume::MaterialAsset>& history() const { return commandStack; }
    bool previewValid() const { return previewIsValid; }
    bool rebuildPending() const { return rebuildIsPending; }
    std::uint32_t previewTexture() const { return texture; }
    std::uint64_t buildCount() const { return builds; }
    const std::string& errorText() const { return errorMessage; }
    // Why the last link was refused (it would have closed a cycle); empty after the next change.
    const std::string& refusal() const { return refusalMessage; }
    emberlume::id_t errorNode() const { return errorNodeId; }
    const nodeeditor::NodeEditor& nodeEditor() const { return editor; }
    rendering::MaterialRenderer& previewRenderer() { return *materialRenderer; }
    // The dialogs the tool bar and the image parameters open, for the owner's tests to answer.
    FileDialog& materialFileDialog() { return fileDialog; }
    ImageImportDialog& imageDialog() { return imageImportDialog; }
    const ColorPickerPopup& colorPicker() const { return colorPopup; }
    const std::filesystem::path& materialFileFolder() const { return lastDirectory; }

    // Undo and redo of the window's own history, as the tool bar and Ctrl+Z, Ctrl+Y do them.
    void undo();
    void redo();

protected:
    void displayContent() override;

private:
    // The colour popups of gradient parameters load palettes through it.
    FilePreviewCache& previews;

    void markChanged(bool rebuild = true);
    void drawToolBar();
    void drawNode(emberlume::id_t id, const emberlume::ShaderNode& node);
    void drawOutputNodeSettings();
    void drawMeshModeToggles();
    void drawImageParameter(emberlume::id_t id, std::uint32_t index, const emberlume::VariantParameter& definition,
                            const emberlume::VariantParameter::Value& value);
    void displayFileDialog();
    void displayImageImportDialog();
    void displayColorPopup();
    void drawParameters(emberlume::id_t id, const emberlume::ShaderNode& node, const emberlume::ShaderNodeType& type);
    void drawLinks();
    void processResults(bool& openAddMenu);
    void processRightClick(graphwindow::MenuRequests& menus);
    void drawNodeMenu();
    void drawLinkMenu();
    void removeSelection();
    bool removeEnabled() const;
    // Whether a link from the source's output into the target would close a cycle.
    bool closesCycle(emberlume::id_t source, emberlume::id_t target) const;
    void updatePreview();
    void buildPreview();
    double secondsSinceLastBuild() const;
    ColorGradientEditor& gradientEditor(unsigned int node, std::uint32_t parameter);
    std::string nodeLabel(const emberlume::ShaderNode& node) const;

    commands::CommandClock clock;
    std::string resourceId;
    emberlume::MaterialAsset materialAsset;
    commands::CommandStack<emberlume::MaterialAsset> commandStack;
    bool modifiedFlag = false;
    emberlume::ShaderGraph::BuildResult buildResult;
    std::map<std::string, std::vector<std::string>> nodeTypesByCategory;
    std::chrono::system_clock::time_point lastBuildTime;
    std::string errorMessage;
    std::string refusalMessage;
    bool rebuildIsPending = false;
    bool previewIsValid = false;
    emberlume::id_t errorNodeId;
    assets::AssetRepository<emberlume::MaterialAsset> presetRepository;
    std::vector<std::string> presetNames;
    std::unique_ptr<rendering::MaterialRenderer> materialRenderer;
    std::uint32_t texture = noIndex;
    std::uint64_t builds = 0;
    nodeeditor::NodeEditor editor;
    ImGuiTextFilter nodeFilter;
    FileDialog fileDialog;
    ImageImportDialog imageImportDialog;
    // The parameter the image import dialog was opened for.
    emberlume::id_t parameterNodeId;
    std::uint32_t parameterIndex = 0;
    std::filesystem::path lastDirectory;
    std::vector<nodeeditor::NodeId> selectedNodes;
    std::vector<nodeeditor::LinkId> selectedLinks;
    emberlume::id_t contextNodeId;
    emberlume::id_t contextLinkId;
    std::uint32_t pendingSlot = noIndex;
    std::string renameText;
    bool pendingFromOutput = false;
    bool widgetHovered = false;
    ImVec2 addPosition;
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
};

}
