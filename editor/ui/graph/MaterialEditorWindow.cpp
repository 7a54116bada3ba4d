/*
 * Edits one material as a shader node graph with a live preview, until Apply queues the result as
 * an event. displayContent runs once per frame: tool bar, canvas, link and click results, popups
 * and dialogs, then the preview. An edit that can be undone first puts the whole asset on the
 * command stack, then changes it, then calls markChanged, which can ask updatePreview for a
 * throttled rebuild. Node positions are held by both the node editor and the graph, so layoutGraph
 * must run whenever the graph is replaced. Popups and dialogs answer in later frames, so their
 * targets are remembered in members.
 */
#include "editor/ui/graph/MaterialEditorWindow.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>

#include <spdlog/spdlog.h>

#include "editor/assets/ImageImport.h"
#include "editor/assets/MaterialExport.h"
#include "editor/assets/MaterialImport.h"
#include "editor/assets/PresetRepositories.h"
#include "editor/events/ErrorEvent.h"
#include "editor/events/EventChannel.h"
#include "editor/events/ResourceEvents.h"
#include "editor/graphics/GraphicsDevice.h"
#include "editor/localization/LocalizedString.h"
#include "editor/log/LogWarnings.h"
#include "editor/platform/Glfw.h"
#include "editor/platform/SystemPaths.h"
#include "editor/project/DefaultMaterialGraphs.h"
#include "editor/project/ResourceHash.h"
#include "editor/ui/Icons.h"
#include "editor/ui/ImGuiWidgetUtil.h"
#include "editor/ui/Shortcut.h"
#include "editor/ui/graph/GraphParameterWidgets.h"
#include "editor/ui/graph/GraphWindowParts.h"
#include "editor/util/Constants.h"
#include "engine/common/NodeCountLimit.h"

namespace lumeditor::ui {

namespace {

using emberlume::id_t;
using graphwindow::graphId;
using emberlume::ShaderGraph;
using emberlume::ShaderNode;
using emberlume::VariantParameter;
using localization::LocalizedString;
using Value = VariantParameter::Value;

constexpr graphwindow::ShortcutTypes shaderShortcutTypes = {
    "shader_node_number", "shader_node_vector2", "shader_node_vector3", "shader_node_vector4",
    "shader_node_bool",   "shader_node_integer", "shader_node_color"};

// Names an undo step by its place in the graph: node 12 with parameter 3 gives "[12][3]", node 12
// with noIndex gives "[12][]", and a change of the graph as a whole gives "[][]". Edits of
// different parameters thus have different names.
std::string entryName(id_t node, std::uint32_t index) {
    std::string name = "[";
    if (node.valid()) {
        name += std::to_string(node.value());
    }
    name += "][";
    if (index != MaterialEditorWindow::noIndex) {
        name += std::to_string(index);
    }
    return name + "]";
}

// Whether a parameter of this kind is edited by a drag while the button is held, so that one
// continuous drag is one undo step.
bool mergeableKind(Value::Type type) {
    // Picking an enum entry, a colour or an image is a single choice and stays a step of its own;
    // every other kind, curves and gradients included, may be merged.
    return type != Value::type_enum && type != Value::type_color && type != Value::type_resource_image;
}

}

// Starts with an unlit placeholder material and an empty graph, which set replaces. The clock is
// kept as well as handed to the command stack, because set builds a new stack from it. Taking the
// build time from the clock at once makes the first preview wait out the throttle interval too.
MaterialEditorWindow::MaterialEditorWindow(FilePreviewCache& previewCache, graphics::GraphicsDevice& device,
                                           rendering::GraphicsResourceCollection& resources,
                                           commands::CommandClock commandClock)
    : Window(constants::windowIdMaterialEditorWindow, "title_materialeditor", icons::checkerboard, 0, true),
      previews(previewCache),
      clock(commandClock),
      commandStack(commandClock),
      lastBuildTime(commandClock()),
      presetRepository(assets::makeMaterialRepository()),
      materialRenderer(std::make_unique<rendering::MaterialRenderer>(device, resources, previewSize, previewSize)),
      fileDialog(previewCache),
      imageImportDialog(previewCache),
      colorPopup(previewCache, "material_editor_color_popup", gradientColorEditFlags) {
    materialAsset.material() = emberlume::MaterialResource("unknown", emberlume::BlendMode::normal,
                                                           emberlume::LightingMode::unlit, ShaderGraph());
    commandStack.maxSize(maxUndoSteps);
    commandStack.mergeTime(undoMergeSeconds);
    const std::filesystem::path executable = platform::executablePath();
    if (!executable.empty()) {
        loadPresets(executable.parent_path() / "materials");
    }
}

void MaterialEditorWindow::loadPresets(const std::filesystem::path& folder) {
    presetRepository = assets::makeMaterialRepository();
    presetRepository.load(folder);
    log::logWarnings(presetRepository.warnings());
    auto& entries = presetRepository.assets();
    // Orders the presets by node count, smallest graph first; the stable sort keeps the
    // repository's order among equals. The names must be collected after it, since choosePreset
    // uses an index into presetNames as an index into the assets.
    std::stable_sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) {
        return a.second.material().shaderGraph().nodes().size() < b.second.material().shaderGraph().nodes().size();
    });
    presetNames.clear();
    for (const auto& [path, preset] : entries) {
        presetNames.push_back(path.stem().generic_string());
    }
}

// Replaces the whole asset, images included, by a copy of the preset; the previous one goes on the
// undo stack first. An index past the list is ignored.
void MaterialEditorWindow::choosePreset(std::size_t index) {
    if (index >= presetRepository.assets().size()) {
        return;
    }
    pushToCommandStack(id_t(), noIndex, false);
    materialAsset = presetRepository.assets()[index].second;
    markChanged();
    layoutGraph();
}

MaterialEditorWindow::~MaterialEditorWindow() = default;

// Begins editing another material: the images, the undo steps and the per-parameter widget states
// of the previous one are replaced or dropped, and the preview is marked for a rebuild. This does
// not count as a change, so Apply stays disabled until the first edit.
void MaterialEditorWindow::set(const std::string& id, const emberlume::MaterialResource& material,
                               const std::unordered_map<std::string, emberlume::ImageResource>& images) {
    resourceId = id;
    materialAsset.material() = material;
    materialAsset.images().clear();
    for (const auto& [nodeId, node] : material.shaderGraph().nodes()) {
        for (const Value& value : node.parameters()) {
            if (value.type() != Value::type_resource_image) {
                continue;
            }
            // Only images that an image parameter of the graph names are taken over; an id missing
            // from the map is skipped, and the parameter keeps it.
            const auto image = images.find(value.valueResourceId());
            if (image != images.end()) {
                materialAsset.images().insert_or_assign(image->first, image->second);
            }
        }
    }
    // A new stack, so that undo cannot bring back the previous material; size and merge time have
    // to be set again on it.
    commandStack = commands::CommandStack<emberlume::MaterialAsset>(clock);
    commandStack.maxSize(maxUndoSteps);
    commandStack.mergeTime(undoMergeSeconds);
    modifiedFlag = false;
    nodeTypesByCategory.clear();
    for (const emberlume::ShaderNodeType& type : ShaderGraph::graphLanguage.nodes) {
        nodeTypesByCategory[type.category].push_back(type.name);
    }
    rebuildIsPending = true;
    previewIsValid = false;
    refusalMessage.clear();
    // These are keyed by node id and parameter index, and another material can use the same pairs
    // for different parameters.
    curveStates.clear();
    gradientEditors.clear();
    layoutGraph();
}

void MaterialEditorWindow::reset() {
    resourceId.clear();
    modifiedFlag = false;
}

// Copies the stored positions into the node editor. drawNode copies them back from the editor
// every frame, so a replaced graph that is drawn without this call would take over the positions
// of the old one.
void MaterialEditorWindow::layoutGraph() {
    for (const auto& [id, node] : materialAsset.material().shaderGraph().nodes()) {
        editor.setNodeGridPosition(id.value(), ImVec2(static_cast<float>(node.position().x), static_cast<float>(node.position().y)));
    }
}

void MaterialEditorWindow::pushToCommandStack(id_t node, std::uint32_t index, bool mergeable) {
    pushToCommandStack(entryName(node, index), mergeable);
}

// Has to run before the change: it stores the asset as it is now, and undo returns to that. The
// name and the mergeable flag let a drag that writes many values end up as one step within the
// merge time.
void MaterialEditorWindow::pushToCommandStack(const std::string& name, bool mergeable) {
    commandStack.add(name, materialAsset, mergeable);
}

// Clears a refused link's message and enables Apply. The request is or-ed in, so a change that
// needs no rebuild, such as a new name, cannot cancel one that is still waiting.
void MaterialEditorWindow::markChanged(bool rebuild) {
    refusalMessage.clear();
    modifiedFlag = true;
    rebuildIsPending = rebuildIsPending || rebuild;
}

// The stack is tested here as well, because the shortcut in the tool bar is tried whether or not
// there are steps. The restored asset may hold another graph, so the preview and the node
// positions are both refreshed, and undoing counts as a change to apply.
void MaterialEditorWindow::undo() {
    if (commandStack.undoCommands().empty()) {
        return;
    }
    commandStack.undo(materialAsset, true);
    markChanged();
    layoutGraph();
}

void MaterialEditorWindow::redo() {
    if (commandStack.redoCommands().empty()) {
        return;
    }
    commandStack.redo(materialAsset, true);
    markChanged();
    layoutGraph();
}

// Adds a node and, when contextNodeId is valid, connects it to that node. With useShortcutKeys the
// type depends on the key being held; no type gives an invalid id, which processResults and
// processRightClick take as the signal to open the add menu.
emberlume::id_t MaterialEditorWindow::addNode(const std::string& requestedType, bool useShortcutKeys) {
    const std::string type =
        useShortcutKeys ? graphwindow::typeForHeldKey(requestedType, shaderShortcutTypes) : requestedType;
    if (type.empty()) {
        return id_t();
    }
    ShaderGraph& graph = materialAsset.material().shaderGraph();
    // Checked before the undo step is taken, so that a refused node leaves nothing to undo.
    try {
        emberlume::requireRoomForNode(graph.nodes().size(), ShaderGraph::maxStoredNodeCount);
    } catch (const std::out_of_range& refused) {
        raiseError("Failed to add node", refused.what());
        return id_t();
    }
    pushToCommandStack(id_t(), noIndex, false);
    const id_t id = graph.addNode(type);
    if (!id.valid()) {
        return id;
    }
    // The new node is joined at its slot 0. A link dropped from output 1 of node 5 becomes 5:1 to
    // new:0; one dropped from input 1 becomes new:0 to 5:1.
    if (contextNodeId.valid()) {
        if (pendingFromOutput) {
            graph.linkNodes(contextNodeId, id, pendingSlot, 0);
        } else {
            graph.linkNodes(id, contextNodeId, 0, pendingSlot);
        }
    }
    markChanged();
    editor.setNodeScreenPosition(id.value(), addPosition);
    return id;
}

void MaterialEditorWindow::removeNode() {
    pushToCommandStack(id_t(), noIndex, false);
    materialAsset.material().shaderGraph().removeNode(contextNodeId);
    markChanged();
}

void MaterialEditorWindow::removeLink() {
    pushToCommandStack(id_t(), noIndex, false);
    materialAsset.material().shaderGraph().unlinkNodes(contextLinkId);
    markChanged();
}

// The id is the file name followed by a decimal hash over path and colour space, so that the same
// file imported as sRGB and as linear is kept as two images.
std::string MaterialEditorWindow::imageResourceId(const std::filesystem::path& path, bool srgb) {
    return path.filename().generic_string() + std::to_string(assets::ResourceHash(path, srgb)());
}

void MaterialEditorWindow::loadMaterialFile(const std::filesystem::path& path) {
    pushToCommandStack(id_t(), noIndex, false);
    try {
        assets::MaterialImportWarnings warnings;
        // The asset is assigned only after the file was read, so a failed load raises the error
        // and leaves the current material in place.
        materialAsset = assets::loadMaterial(path, warnings);
        log::logWarnings(warnings);
    } catch (const std::exception& failure) {
        raiseError("Failed to load material", failure.what());
        return;
    }
    markChanged();
    layoutGraph();
}

void MaterialEditorWindow::saveMaterialFile(const std::filesystem::path& path) {
    try {
        assets::writeMaterial(path, materialAsset);
    } catch (const std::exception& failure) {
        raiseError("Failed to save material", failure.what());
    }
}

void MaterialEditorWindow::importImage(id_t node, std::uint32_t index, const std::filesystem::path& path, bool srgb) {
    // The graph may have been replaced (an undo, a preset) while the dialog was open.
    const ShaderGraph& graph = materialAsset.material().shaderGraph();
    if (!graph.containsNode(node) || index >= graph.node(node).parameters().size() ||
        graph.node(node).parameters()[index].type() != Value::type_resource_image) {
        return;
    }
    pushToCommandStack(node, index, false);
    emberlume::ImageResource image;
    try {
        image = assets::loadImage(path, srgb ? emberlume::ColorSpace::srgb : emberlume::ColorSpace::linear, true);
    } catch (const std::exception& failure) {
        raiseError("Failed to load image", failure.what());
        return;
    }
    const std::string id = imageResourceId(path, srgb);
    materialAsset.images().insert_or_assign(id, std::move(image));
    materialAsset.material().shaderGraph().nodeParameter(node, index, Value::ImageResourceValue(id));
    markChanged();
}

// A link lets the target read from the source, so it closes a cycle when the source already reads
// from the target, directly or through other nodes. With 3 linked to 5, a new link from 5 to 3 is
// refused. The callback lists the nodes that a node reads from, leaving out unconnected inputs.
bool MaterialEditorWindow::closesCycle(id_t source, id_t target) const {
    const ShaderGraph& graph = materialAsset.material().shaderGraph();
    return graphwindow::readsFrom(source.value(), target.value(), [&](unsigned int node, std::vector<unsigned int>& sources) {
        if (!graph.containsNode(id_t(node))) {
            return;
        }
        for (const ShaderNode::Link& link : graph.node(id_t(node)).inputs()) {
            if (link.id.valid() && link.nodeId.valid()) {
                sources.push_back(link.nodeId.value());
            }
        }
    });
}

// Node 0 is the output node and is not to be removed: selected alone it disables Remove, but
// together with node 4 or with a link the button works and removeSelection passes over it.
bool MaterialEditorWindow::removeEnabled() const {
    const bool onlyOutputNode = selectedNodes.size() == 1 && selectedNodes.front() == 0;
    return (!selectedNodes.empty() && !onlyOutputNode) || !selectedLinks.empty();
}

// One undo step covers the whole selection. The ids come from the selection that processResults
// read after the last canvas, as the tool bar is drawn first.
void MaterialEditorWindow::removeSelection() {
    pushToCommandStack(id_t(), noIndex, false);
    ShaderGraph& graph = materialAsset.material().shaderGraph();
    for (nodeeditor::LinkId link : selectedLinks) {
        if (const auto id = graphId(link)) {
            graph.unlinkNodes(*id);
        }
    }
    for (nodeeditor::NodeId node : selectedNodes) {
        if (const auto id = graphId(node); id && id->value() != 0) {
            graph.removeNode(*id);
        }
    }
    markChanged();
}

// Runs before the canvas is drawn, so a button that replaces the graph does so while no loop walks
// its nodes, and the new graph shows in the same frame.
void MaterialEditorWindow::drawToolBar() {
    using graphwindow::toolLabel;
    ImGui::BeginDisabled(!modifiedFlag);
    if (ImGui::Button(toolLabel(icons::cogs, "label_apply").c_str())) {
        modifiedFlag = false;
        events::EventChannel::queue(MaterialResourceUpdateEvent{resourceId, materialAsset});
    }
    ImGui::EndDisabled();
    ImGui::SameLine();
    if (ImGui::Button(toolLabel(icons::file, "label_new").c_str())) {
        pushToCommandStack(id_t(), noIndex, false);
        auto& material = materialAsset.material();
        // Only the blend mode, the lighting mode and the graph are reset; the material keeps its
        // name and its images.
        material.blendMode(emberlume::BlendMode::normal);
        material.lightingMode(emberlume::LightingMode::unlit);
        material.shaderGraph() = assets::buildEmptyShaderGraph();
        markChanged();
        layoutGraph();
    }
    // Only the combo's arrow, right beside New; no entry is ever shown as chosen.
    ImGui::SameLine(0.0f, 0.0f);
    if (ImGui::BeginCombo("##material_preset", nullptr, ImGuiComboFlags_NoPreview)) {
        for (std::size_t index = 0; index < presetNames.size(); ++index) {
            ImGui::PushID(static_cast<int>(index));
            const bool chosen = ImGui::Selectable(presetNames[index].c_str(), false);
            ImGui::PopID();
            if (chosen) {
                choosePreset(index);
            }
        }
        ImGui::EndCombo();
    }
    ImGui::SameLine();
    if (ImGui::Button(toolLabel(icons::closeThick, "label_delete").c_str())) {
        modifiedFlag = false;
        close();
        events::EventChannel::queue(MaterialResourceRemoveEvent{resourceId});
    }
    for (const bool saving : {false, true}) {
        ImGui::SameLine();
        if (ImGui::Button(saving ? toolLabel(icons::contentSave, "label_save").c_str()
                                 : toolLabel(icons::folderOpen, "label_load").c_str())) {
            parameterNodeId = id_t();
            parameterIndex = 0;
            fileDialog.title(saving ? "label_savetofile" : "label_loadfromfile", icons::checkerboard);
            if (saving) {
                fileDialog.saveFile(FileUse::materials, lastDirectory);
            } else {
                fileDialog.openFile(FileUse::materials, lastDirectory);
            }
            fileDialog.open();
        }
    }
    ImGui::SameLine();
    if (ImGui::Button(toolLabel(icons::plusThick, "label_add").c_str())) {
        addPosition = ImGui::GetMousePos();
        ImGui::OpenPopup("graph_menu");
    }
    ImGui::SameLine();
    const bool canRemove = removeEnabled();
    ImGui::BeginDisabled(!canRemove);
    if (ImGui::Button(toolLabel(icons::deleteIcon, "label_remove").c_str()) ||
        (canRemove && shortcut(KeyChord{GLFW_KEY_DELETE, modifierNone}, ShortcutRoute::focused))) {
        removeSelection();
    }
    ImGui::EndDisabled();
    ImGui::SameLine();
    ImGui::BeginDisabled(commandStack.undoCommands().empty());
    if (ImGui::Button(toolLabel(icons::undo, "label_undo").c_str()) ||
        shortcut(KeyChord{GLFW_KEY_Z, modifierCtrl}, ShortcutRoute::focused)) {
        undo();
    }
    ImGui::EndDisabled();
    ImGui::SameLine();
    ImGui::BeginDisabled(commandStack.redoCommands().empty());
    if (ImGui::Button(toolLabel(icons::redo, "label_redo").c_str()) ||
        shortcut(KeyChord{GLFW_KEY_Y, modifierCtrl}, ShortcutRoute::focused)) {
        redo();
    }
    ImGui::EndDisabled();
    ImGui::SameLine();
    char nameBuffer[256] = {};
    // At most 255 bytes are copied, so the last byte of the zeroed buffer still ends the string.
    const std::string name = materialAsset.material().name().substr(0, sizeof nameBuffer - 1);
    std::copy(name.begin(), name.end(), nameBuffer);
    ImGui::SetNextItemWidth(8.0f * ImGui::GetFontSize());
    if (ImGui::InputText("##name", nameBuffer, sizeof nameBuffer)) {
        materialAsset.material().name(nameBuffer);
        markChanged(false);
    }
}

std::string MaterialEditorWindow::nodeLabel(const ShaderNode& node) const {
    return node.name().empty() ? LocalizedString(node.type()).value() : node.name();
}

// The body of the output node: the preview texture and the settings that belong to the material,
// not to a node. An empty block of the same size stands in while there is no texture, so the node
// does not change its size.
void MaterialEditorWindow::drawOutputNodeSettings() {
    const float w = 10.0f * ImGui::GetFontSize();
    if (texture != noIndex) {
        ImGui::Image(materialRenderer->graphicsDevice().getInternalTextureId(texture), ImVec2(w, w), ImVec2(0, 1), ImVec2(1, 0));
    } else {
        ImGui::Dummy(ImVec2(w, w));
    }
    // Shared by both settings. apply runs only on a new choice, after the undo step was taken with
    // the old value still in place. The hover test must follow the combo directly, as ImGui
    // answers for the last item.
    auto combo = [&](const char* id, std::initializer_list<const char*> keys, std::vector<std::string> glyphs, int current,
                     const char* entry, auto apply) {
        std::vector<std::string> items;
        for (const char* key : keys) {
            items.push_back(LocalizedString(key).value());
        }
        ImGui::SetNextItemWidth(w);
        int chosen = current;
        if (ImGui::ComboWithIcons(id, &chosen, items, glyphs)) {
            pushToCommandStack(entry, false);
            apply(chosen);
            markChanged();
        }
        widgetHovered = widgetHovered || ImGui::IsItemHovered();
    };
    auto& material = materialAsset.material();
    // The chosen index is cast to the enum, so keys and glyphs have to stay in the order of the
    // enumerators' values: index 2 shows blend_additive and applies the mode with value 2.
    combo("##blend_mode", {"blend_off", "blend_normal", "blend_additive", "blend_subtractive"},
        {icons::waterOff, icons::water, icons::plusBox, icons::minusBox}, static_cast<int>(material.blendMode()), "blend_mode",
        [&](int i) { material.blendMode(static_cast<emberlume::BlendMode>(i)); });
    combo("##lighting_mode", {"lighting_unlit", "lighting_lit"}, {icons::lightbulbOff, icons::lightbulbOn},
        static_cast<int>(material.lightingMode()), "lighting_mode",
        [&](int i) { material.lightingMode(static_cast<emberlume::LightingMode>(i)); });
}

// Draws an editor for each parameter on a copy of its value and writes the copy back after an
// edit, so the undo step still holds the old value. Images and colours leave edited at false:
// their results arrive later from a dialog or popup.
void MaterialEditorWindow::drawParameters(id_t id, const ShaderNode& node, const emberlume::ShaderNodeType& type) {
    const float w = 10.0f * ImGui::GetFontSize();
    // Bounded by both lists, so that a node holding fewer values than its type defines is not read
    // past its end.
    for (std::uint32_t i = 0; i < type.parameters.size() && i < node.parameters().size(); ++i) {
        ImGui::PushID(static_cast<int>(i));
        const VariantParameter& definition = type.parameters[i];
        Value value = node.parameters()[i];
        bool edited = false;
        // Each curve parameter keeps a keyframe selection of its own, checked against its curve
        // before drawing, so no index into another parameter's curve can reach it.
        if (value.type() == Value::type_gradient) {
            edited = GraphParameterWidgets::gradient(gradientEditor(id.value(), i), value, w);
        } else if (value.type() == Value::type_resource_image) {
            drawImageParameter(id, i, definition, value);
        } else if (value.type() == Value::type_color) {
            // The picked colour arrives through the popup (displayColorPopup).
            if (GraphParameterWidgets::colorButton(definition, value, w)) {
                // The popup outlives this frame, so its target is remembered; displayColorPopup
                // checks it again before writing.
                colorNodeId = id;
                colorParameterIndex = i;
                colorPopup.title(definition.name(), "");
                colorPopup.reset(value.valueColor());
                colorPopup.open();
            }
        } else {
            edited = GraphParameterWidgets::edit(definition, value, ImVec2(1.5f * w, w), curveStates[{id.value(), i}]);
        }
        widgetHovered = widgetHovered || graphwindow::widgetUnderPointer();
        if (edited) {
            pushToCommandStack(id, i, mergeableKind(value.type()));
            materialAsset.material().shaderGraph().nodeParameter(id, i, value);
            markChanged();
        }
        ImGui::PopID();
    }
}

void MaterialEditorWindow::drawImageParameter(id_t id, std::uint32_t index, const VariantParameter& definition,
                                              const Value& value) {
    const float side = 4.0f * ImGui::GetFontSize();
    ImGui::TextDisabled("%s", LocalizedString(definition.name()).c_str());
    // The renderer holds the image's texture once a preview was built with it.
    const std::uint32_t handle =
        materialRenderer->graphicsResources().deviceHandle(rendering::MaterialRenderer::texturePrefix + value.valueResourceId());
    const ImTextureID image = materialRenderer->graphicsDevice().getInternalTextureId(handle);
    const ImVec4 border = ImGui::GetStyleColorVec4(ImGuiCol_Border);
    if (image != nullptr) {
        ImGui::ImageOnCheckerboard(image, ImVec2(side, side), ImVec2(0.0f, 1.0f), ImVec2(1.0f, 0.0f), border, 8.0f);
    } else {
        const ImVec2 corner = ImGui::GetCursorScreenPos();
        ImGui::Dummy(ImVec2(side, side));
        ImGui::GetWindowDrawList()->AddRect(corner, ImVec2(corner.x + side, corner.y + side), ImGui::GetColorU32(border));
    }
    widgetHovered = widgetHovered || ImGui::IsItemHovered();
    if (ImGui::Button(LocalizedString("label_loadfromfile").c_str())) {
        // The dialog answers in a later frame; importImage then finds the parameter by these two
        // and makes sure that it still takes an image.
        parameterNodeId = id;
        parameterIndex = index;
        imageImportDialog.reset();
        imageImportDialog.open();
    }
}

// Switches the mesh the preview is rendered on. The mode belongs to the renderer and not to the
// asset, so it takes no undo step, no Apply and no rebuild.
void MaterialEditorWindow::drawMeshModeToggles() {
    using MeshMode = rendering::MaterialRenderer::MeshMode;
    const float side = 1.5f * ImGui::GetFontSize();
    const MeshMode mode = materialRenderer->meshMode();
    // No horizontal spacing, so the two buttons touch; together they are 3 font sizes wide, which
    // drawNode counts on.
    ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(0.0f, ImGui::GetStyle().ItemSpacing.y));
    if (ImGui::ToggleButton(icons::squareRoundedOutline, mode == MeshMode::sprite, mode != MeshMode::sprite, ImVec2(side, side))) {
        materialRenderer->meshMode(MeshMode::sprite);
    }
    widgetHovered = widgetHovered || ImGui::IsItemHovered();
    ImGui::SameLine();
    if (ImGui::ToggleButton(icons::sphere, mode == MeshMode::sphere, mode != MeshMode::sphere, ImVec2(side, side))) {
        materialRenderer->meshMode(MeshMode::sphere);
    }
    widgetHovered = widgetHovered || ImGui::IsItemHovered();
    ImGui::PopStyleVar();
}

// Each gradient parameter gets an editor of its own on first use, kept until the next set. A new
// one takes the current palette and repository here; later changes reach it through the two
// setters below.
ColorGradientEditor& MaterialEditorWindow::gradientEditor(unsigned int node, std::uint32_t parameter) {
    auto& editor = gradientEditors[{node, parameter}];
    if (!editor) {
        editor = std::make_unique<ColorGradientEditor>(previews, "material_editor_gradient_color_popup", gradientColorEditFlags);
        editor->palette(sharedPalette);
        editor->palettePresetRepository(palettePresets);
    }
    return *editor;
}

void MaterialEditorWindow::palettePresetRepository(const PaletteRepository* repository) {
    palettePresets = repository;
    colorPopup.palettePresetRepository(repository);
    for (auto& [parameter, editor] : gradientEditors) {
        editor->palettePresetRepository(repository);
    }
}

void MaterialEditorWindow::palette(std::shared_ptr<assets::Palette> shared) {
    sharedPalette = std::move(shared);
    colorPopup.palette(sharedPalette);
    for (auto& [parameter, editor] : gradientEditors) {
        editor->palette(sharedPalette);
    }
}

// Submits one node to the editor. The type must be known to the graph language: displayContent
// skips nodes whose type is not, before it gets here.
void MaterialEditorWindow::drawNode(id_t id, const ShaderNode& node) {
    const emberlume::ShaderNodeType& type = ShaderGraph::nodeType(node.type());
    const NodeDisplayMetadata display = ShaderNodeAppearance::displayMetadata(node.type());
    // Marks the node that the last failed build blamed; the outline applies to the next node, so
    // it is set before beginNode.
    if (id == errorNodeId) {
        editor.setNextNodeOutline(errorColor, 2.0f);
    }
    editor.beginNode(id.value());
    if (display.displayMethod == NodeDisplayMetadata::DisplayMethod::titled) {
        editor.beginNodeTitleBar();
        const float titleStart = ImGui::GetCursorScreenPos().x;
        const char* icon = node.parameterNode() ? icons::tuneVariant : display.icon;
        if (icon != nullptr) {
            ImGui::TextUnformatted(icon);
            ImGui::SameLine(0.0f, ImGui::GetStyle().ItemInnerSpacing.x);
        }
        ImGui::TextUnformatted(nodeLabel(node).c_str());
        if (id.value() == 0) {
            // The preview's mesh toggles end at the preview's right edge, after a long name.
            ImGui::SameLine(0.0f, 0.0f);
            const float fs = ImGui::GetFontSize();
            const ImVec2 cursor = ImGui::GetCursorScreenPos();
            // The two toggles take 3 of the preview's 10 font sizes: with a 16 pixel font they
            // start 112 pixels after the title's start, or right after the name when that reaches
            // further.
            ImGui::SetCursorScreenPos(ImVec2(std::max(cursor.x, titleStart + 10.0f * fs - 3.0f * fs), cursor.y));
            drawMeshModeToggles();
        }
        editor.endNodeTitleBar();
    }
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(8.0f, 8.0f));
    ImGui::PushStyleVar(ImGuiStyleVar_FramePadding, ImVec2(6.0f, 4.0f));
    ImGui::PushItemWidth(10.0f * ImGui::GetFontSize());
    if (id.value() == 0) {
        drawOutputNodeSettings();
    }
    if (!node.parameterNode()) {
        drawParameters(id, node, type);
    }
    ImGui::PopItemWidth();
    ImGui::PopStyleVar(2);
    const graphwindow::PinSide inputs{static_cast<std::uint32_t>(type.inputs.size()),
        [&](std::uint32_t s) { return type.inputs[s]; }, [&](std::uint32_t s) { return inputPinAppearance(type, s); }};
    const graphwindow::PinSide outputs{static_cast<std::uint32_t>(type.outputs.size()),
        [&](std::uint32_t s) { return type.outputs[s]; }, [&](std::uint32_t s) { return outputPinAppearance(type, s); }};
    graphwindow::drawNodePins(editor, id.value(), display, nodeLabel(node), inputs, outputs);
    editor.endNode();

    // Positions travel with the next Apply or Save; moving is neither undone nor a change.
    const ImVec2 position = editor.nodeGridPosition(id.value());
    materialAsset.material().shaderGraph().nodePosition(id, glm::dvec2(position.x, position.y));
}

// Nodes of unknown type were not submitted to the editor, so a link with such a node at either end
// is left out, as its pin does not exist there.
void MaterialEditorWindow::drawLinks() {
    const ShaderGraph& graph = materialAsset.material().shaderGraph();
    for (const auto& [id, node] : graph.nodes()) {
        if (!ShaderGraph::containsNodeType(node.type())) {
            continue;
        }
        for (std::uint32_t s = 0; s < node.inputs().size() && s < maxNumSlotsPerNode; ++s) {
            const ShaderNode::Link& link = node.inputs()[s];
            if (!link.id.valid() || !graph.containsNode(link.nodeId) ||
                !ShaderGraph::containsNodeType(graph.node(link.nodeId).type())) {
                continue;
            }
            editor.link(link.id.value(), graphwindow::outputPinId(link.nodeId.value(), link.slot),
                graphwindow::inputPinId(id.value(), s));
        }
    }
}

// Applies what the user did with links on the canvas in this frame. openAddMenu is set when a
// dropped link did not lead to a new node at once.
void MaterialEditorWindow::processResults(bool& openAddMenu) {
    ShaderGraph& graph = materialAsset.material().shaderGraph();
    if (const auto created = editor.createdLink()) {
        const graphwindow::GraphPin a = graphwindow::decodePin(created->startPin);
        const graphwindow::GraphPin b = graphwindow::decodePin(created->endPin);
        // A link can be drawn from either end, so the pins are put in order first. Two outputs
        // leave input.output true and two inputs leave output.output false; the test below rejects
        // both.
        const graphwindow::GraphPin& output = a.output ? a : b;
        const graphwindow::GraphPin& input = a.output ? b : a;
        const auto source = graphId(output.node);
        const auto target = graphId(input.node);
        if (output.output && !input.output && source && target) {
            if (closesCycle(*source, *target)) {
                // A cyclic graph never builds; the link is refused and said so under the canvas.
                refusalMessage = "A link from node " + std::to_string(source->value()) + " to node " +
                                 std::to_string(target->value()) + " would make a cycle";
                spdlog::warn("{}", refusalMessage);
            } else {
                pushToCommandStack(id_t(), noIndex, false);
                graph.linkNodes(*source, *target, output.slot, input.slot);
                markChanged();
            }
        }
    }
    if (const auto dropped = editor.droppedLink(false)) {
        const graphwindow::GraphPin start = graphwindow::decodePin(dropped->startPin);
        // Remembers the pin the link came from. If the add menu opens, these members wait for the
        // addNode call that follows the user's choice.
        contextNodeId = graphId(start.node).value_or(id_t());
        contextLinkId = id_t();
        pendingSlot = start.slot;
        pendingFromOutput = start.output;
        addPosition = ImGui::GetMousePos();
        openAddMenu = !addNode("", true).valid();
    }
    if (const auto destroyed = editor.destroyedLink()) {
        if (const auto id = graphId(*destroyed)) {
            pushToCommandStack(id_t(), noIndex, false);
            graph.unlinkNodes(*id);
            markChanged();
        }
    }
    // Read last, for removeEnabled and removeSelection in the next frame's tool bar.
    selectedNodes = editor.selectedNodes();
    selectedLinks = editor.selectedLinks();
}

// Finds what lies under the pointer in the order node, link, pin, empty canvas, and asks for the
// matching menu. widgetHovered has to be complete by now, so this comes after the drawing of the
// nodes.
void MaterialEditorWindow::processRightClick(graphwindow::MenuRequests& menus) {
    // On the release, as ImGui opens context popups: a popup opened on the press would be
    // closed again by the same click.
    if (!editor.canvasHovered() || widgetHovered || !ImGui::IsMouseReleased(ImGuiMouseButton_Right)) {
        return;
    }
    const ShaderGraph& graph = materialAsset.material().shaderGraph();
    if (const auto node = editor.hoveredNode()) {
        const auto id = graphId(*node);
        // Node 0, the output node, gets no menu, so Remove is not offered for it here.
        if (id && id->value() != 0 && graph.containsNode(*id)) {
            contextNodeId = *id;
            contextLinkId = id_t();
            pendingSlot = noIndex;
            pendingFromOutput = false;
            renameText = graph.node(*id).name();
            menus.node = true;
        }
        return;
    }
    // Forgets an earlier node or dropped link; otherwise a node added from here would be linked to
    // it.
    contextNodeId = id_t();
    pendingSlot = noIndex;
    pendingFromOutput = false;
    renameText.clear();
    if (const auto link = editor.hoveredLink()) {
        contextLinkId = graphId(*link).value_or(id_t());
        menus.link = true;
        return;
    }
    if (editor.hoveredPin()) {
        return;
    }
    contextLinkId = id_t();
    addPosition = ImGui::GetMousePos();
    menus.addNode = !addNode("", true).valid();
}

void MaterialEditorWindow::drawNodeMenu() {
    if (!ImGui::BeginPopup("node_menu")) {
        return;
    }
    ShaderGraph& graph = materialAsset.material().shaderGraph();
    // An undo may have replaced the graph while the menu stayed open.
    if (!graph.containsNode(contextNodeId) || !ShaderGraph::containsNodeType(graph.node(contextNodeId).type())) {
        ImGui::CloseCurrentPopup();
        ImGui::EndPopup();
        return;
    }
    const ShaderNode& node = graph.node(contextNodeId);
    const emberlume::ShaderNodeType& type = ShaderGraph::nodeType(node.type());
    char nameBuffer[256] = {};
    // renameText carries the typed name from frame to frame; the graph gets it only on Apply, so
    // closing the menu drops it.
    const std::string current = renameText.substr(0, sizeof nameBuffer - 1);
    std::copy(current.begin(), current.end(), nameBuffer);
    ImGui::SetNextItemWidth(10.0f * ImGui::GetFontSize());
    if (ImGui::InputTextWithHint("##name", LocalizedString(node.type()).c_str(), nameBuffer, sizeof nameBuffer)) {
        renameText = nameBuffer;
    }
    ImGui::SameLine();
    if (ImGui::Button(LocalizedString("label_apply").c_str())) {
        pushToCommandStack(contextNodeId, noIndex, false);
        graph.nodeName(contextNodeId, renameText);
        markChanged(false);
        ImGui::CloseCurrentPopup();
    }
    ImGui::Spacing();
    ImGui::Separator();
    ImGui::Spacing();
    // Only a node with exactly one parameter can be exposed, and not when that one is a curve or a
    // gradient.
    const bool canBeParameter = type.parameters.size() == 1 && type.parameters.front().def().type() != Value::type_curve &&
                                type.parameters.front().def().type() != Value::type_gradient;
    if (ImGui::MenuItem(graphwindow::toolLabel(icons::tuneVariant, "label_parameter").c_str(), nullptr, node.parameterNode(),
            canBeParameter)) {
        pushToCommandStack(contextNodeId, noIndex, false);
        graph.nodeParameterNode(contextNodeId, !node.parameterNode());
        markChanged();
    }
    if (ImGui::MenuItem(graphwindow::toolLabel(icons::deleteIcon, "label_remove").c_str(), "Del")) {
        // node refers into the graph and is gone after this call, so nothing below may read it.
        removeNode();
    }
    ImGui::EndPopup();
}

void MaterialEditorWindow::drawLinkMenu() {
    if (!ImGui::BeginPopup("link_menu")) {
        return;
    }
    if (ImGui::MenuItem(graphwindow::toolLabel(icons::deleteIcon, "label_remove").c_str(), "Del")) {
        removeLink();
    }
    ImGui::EndPopup();
}

double MaterialEditorWindow::secondsSinceLastBuild() const {
    const auto elapsed = std::chrono::duration_cast<std::chrono::microseconds>(clock() - lastBuildTime);
    return static_cast<double>(elapsed.count()) / 1e6;
}

// Builds the shader code from node 0 and hands it to the renderer. A failure in either becomes a
// message and leaves the window usable; builds counts the attempts, failed ones included.
void MaterialEditorWindow::buildPreview() {
    spdlog::debug("Compiling shader \"{0}\" for material preview...", resourceId);
    ++builds;
    buildResult = ShaderGraph::BuildResult();
    const ShaderGraph& graph = materialAsset.material().shaderGraph();
    try {
        graph.build(buildResult, id_t(0));
        materialRenderer->set(materialAsset, buildResult);
        previewIsValid = true;
        errorMessage.clear();
        errorNodeId = id_t();
    } catch (const ShaderGraph::BuildException& failure) {
        // A BuildException names the node and the slot it arose at, so the node can be outlined
        // and its type and input added to the message, in the form "... (type [input])".
        previewIsValid = false;
        errorNodeId = failure.node();
        errorMessage = failure.what();
        if (graph.containsNode(errorNodeId)) {
            const std::string& typeName = graph.node(errorNodeId).type();
            errorMessage += " (" + LocalizedString(typeName).value();
            if (ShaderGraph::containsNodeType(typeName)) {
                const auto& inputs = ShaderGraph::nodeType(typeName).inputs;
                if (failure.slot() < inputs.size()) {
                    errorMessage += " [" + LocalizedString(inputs[failure.slot()]).value() + "]";
                }
            }
            errorMessage += ")";
        }
        spdlog::error("Could not build shader:\n{0}", errorMessage);
    } catch (const std::exception& failure) {
        // No node is to blame here, so the outline of an earlier failure is removed. The generated
        // code goes to the log only.
        previewIsValid = false;
        errorNodeId = id_t();
        errorMessage = failure.what();
        spdlog::error("Could not compile shader:\n{0}\n\nShader code:\n{1}", errorMessage, buildResult.mainCode);
    }
    // Cleared after a failure too: the same graph would fail again, so the next try waits for a
    // change.
    rebuildIsPending = false;
    lastBuildTime = clock();
}

// Runs a waiting rebuild once the throttle interval since the last one has passed, so a drag that
// changes a value in every frame does not compile in every frame. Until then the texture is
// noIndex and the output node shows an empty block.
void MaterialEditorWindow::updatePreview() {
    if (rebuildIsPending) {
        previewIsValid = false;
        if (secondsSinceLastBuild() > buildThrottleSeconds) {
            buildPreview();
        }
    }
    texture = previewIsValid ? materialRenderer->render() : noIndex;
}

// Draws one frame of the window. Changes that add or remove nodes happen in the tool bar, in
// processResults and later, not while the nodes are being walked. The texture made at the end is
// shown in the next frame.
void MaterialEditorWindow::displayContent() {
    const float fs = ImGui::GetFontSize();
    // The graph fills what the tool bar leaves.
    openingSize(openingWidth, openingHeight);
    widgetHovered = false;
    drawToolBar();
    // A refused link is the latest news; a build failure shows again once the next change
    // has replaced the refusal.
    const std::string& shownError = refusalMessage.empty() ? errorMessage : refusalMessage;
    const float errorHeight = shownError.empty() ? 0.0f : 4.0f * fs;
    graphwindow::MenuRequests menus;

    // A negative height leaves that much room at the bottom for the message; 0 takes all that is
    // left.
    ImGui::BeginChild("shader_graph_panel", ImVec2(0.0f, -errorHeight));
    editor.enableLinkDetachWithDragClick(true);
    editor.begin("shader_graph_canvas");
    for (const auto& [id, node] : materialAsset.material().shaderGraph().nodes()) {
        if (!ShaderGraph::containsNodeType(node.type())) {
            continue;
        }
        ImGui::PushID(static_cast<int>(id.value()));
        drawNode(id, node);
        ImGui::PopID();
    }
    drawLinks();
    editor.miniMap(0.2f);
    editor.end();
    processResults(menus.addNode);
    processRightClick(menus);
    ImGui::EndChild();
    if (!shownError.empty()) {
        ImGui::BeginChild("shader_graph_output", ImVec2(0.0f, 0.0f), true);
        ImGui::PushStyleColor(ImGuiCol_Text, ImVec4(1.0f, 0.4f, 0.4f, 1.0f));
        ImGui::TextWrapped("%s", shownError.c_str());
        ImGui::PopStyleColor();
        ImGui::EndChild();
    }

    // Opened outside the child window, because ImGui finds a popup by the id stack of the window
    // that opens it, and the menus below are drawn at this level.
    menus.open();
    if (const auto type = graphwindow::drawAddNodeMenu(nodeFilter, nodeTypesByCategory, &ShaderNodeAppearance::displayMetadata)) {
        addNode(*type, false);
    }
    drawNodeMenu();
    drawLinkMenu();
    displayFileDialog();
    displayImageImportDialog();
    displayColorPopup();
    updatePreview();
}

// Every frame in which the picked colour changed is a step of its own. A colour for a node or
// parameter that went away meanwhile (an undo, a load) closes the popup and changes nothing.
void MaterialEditorWindow::displayColorPopup() {
    colorPopup.display();
    if (!colorPopup.modified()) {
        return;
    }
    const ShaderGraph& graph = materialAsset.material().shaderGraph();
    if (!graph.containsNode(colorNodeId) || colorParameterIndex >= graph.node(colorNodeId).parameters().size() ||
        graph.node(colorNodeId).parameters()[colorParameterIndex].type() != Value::type_color) {
        colorPopup.close();
        return;
    }
    pushToCommandStack(colorNodeId, colorParameterIndex, false);
    materialAsset.material().shaderGraph().nodeParameter(colorNodeId, colorParameterIndex, Value::ColorValue(colorPopup.color()));
    markChanged();
}

void MaterialEditorWindow::displayFileDialog() {
    fileDialog.display();
    if (!fileDialog.hasResult()) {
        return;
    }
    // Only result 1 is acted on; any other is just cleared.
    if (fileDialog.result() == 1) {
        // An empty path (nothing usable chosen) empties the folder, and the read or write
        // below then fails with its message.
        const std::filesystem::path path = fileDialog.filepath();
        lastDirectory = path.parent_path();
        if (fileDialog.type() == FilePanel::Type::fileSave) {
            saveMaterialFile(path);
        } else {
            loadMaterialFile(path);
        }
    }
    // Without this the same result would be handled again in the next frame.
    fileDialog.resetResult();
}

void MaterialEditorWindow::displayImageImportDialog() {
    imageImportDialog.display();
    if (!imageImportDialog.hasResult()) {
        return;
    }
    if (imageImportDialog.result() == 1) {
        importImage(parameterNodeId, parameterIndex, imageImportDialog.filepath(), imageImportDialog.srgb());
    }
    imageImportDialog.resetResult();
}

}
