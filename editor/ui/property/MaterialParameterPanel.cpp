/*
 * Edits a private copy of a particle type's material parameters and reports changes through a
 * flag. reset() takes the copy; each display then looks up the material again, takes over outside
 * changes, draws one row per definition and finally runs the image dialog and the colour popup.
 * Scalars and gradients change within their row. A colour or image row only notes its id in
 * editedParameterId and opens its popup, whose result enters the map afterwards. storedValues
 * holds what the instance is expected to contain, which is how an outside change is told from the
 * panel's own edit.
 */
#include "editor/ui/property/MaterialParameterPanel.h"

#include <imgui.h>

#include "editor/events/EventChannel.h"
#include "editor/graphics/Texture.h"
#include "editor/localization/LocalizedString.h"
#include "editor/rendering/BuiltInMaterialRepository.h"
#include "editor/rendering/GraphicsResourceCollection.h"
#include "editor/ui/graph/GraphParameterWidgets.h"
#include "engine/shadergraph/ShaderGraph.h"

namespace lumeditor::ui {

namespace {

using Value = emberlume::VariantParameter::Value;

constexpr int parameterColorFlags = ImGuiColorEditFlags_AlphaBar | ImGuiColorEditFlags_NoDragDrop |
                                    ImGuiColorEditFlags_NoSidePreview | ImGuiColorEditFlags_NoTooltip |
                                    ImGuiColorEditFlags_NoSmallPreview;

// The label of a colour, gradient or image row, after its input on the same line.
void labelAfterInput(const std::string& label) {
    ImGui::SameLine(0.0f, ImGui::GetStyle().ItemInnerSpacing.x);
    ImGui::AlignTextToFramePadding();
    ImGui::TextUnformatted(label.c_str());
}

// Textures are looked up under a prefixed name: resource "abc" is found as "texture-abc". The type
// check comes first because the static cast below relies on it. Without graphics resources or a
// matching texture the result is null.
ImTextureID thumbnail(const rendering::GraphicsResourceCollection* graphics, const std::string& resourceId) {
    const std::string name = "texture-" + resourceId;
    if (graphics == nullptr || !graphics->containsWithType<graphics::Texture>(name)) {
        return nullptr;
    }
    return static_cast<const graphics::Texture*>(graphics->deviceObject(name))->internalId();
}

}

MaterialParameterPanel::MaterialParameterPanel(FilePreviewCache& previewCache)
    : Panel("materialParameterPanel"),
      previews(previewCache),
      imageImportDialog(previewCache),
      colorPopup(previewCache, "material_parameters_color_dialog", parameterColorFlags) {}

void MaterialParameterPanel::reset(const emberlume::EffectAsset* asset, emberlume::id_t particleTypeId,
                                   const rendering::GraphicsResourceCollection* graphics) {
    effectAsset = asset;
    typeId = particleTypeId;
    graphicsResources = graphics;
    wasModified = false;
    // Assumes the material is missing until the type has been found, so a null asset or an unknown
    // type leaves a panel that draws nothing and reports its material as gone.
    gone = true;
    values.clear();
    storedValues.clear();
    // The editors are keyed by parameter id alone, and the next material may use the same id for a
    // different gradient.
    gradientEditors.clear();
    if (asset == nullptr || !asset->effect().particleTypes().contains(particleTypeId)) {
        return;
    }
    const emberlume::MaterialInstance& instance = asset->effect().particleTypes().at(particleTypeId).materialInstance();
    materialId = instance.materialId();
    builtInMaterial = instance.builtInMaterial();
    values = instance.materialParameters();
    // Both maps start equal, so the first display sees a change only if the instance has really
    // changed since.
    storedValues = values;
    gone = false;
}

// Reaches the editors that exist already; the kept copy serves those that gradientEditor() creates
// later.
void MaterialParameterPanel::palette(std::shared_ptr<assets::Palette> shared) {
    sharedPalette = shared;
    for (auto& [id, editor] : gradientEditors) {
        editor->palette(shared);
    }
    // The move comes last, since it empties the pointer that the loop above still copies from.
    colorPopup.palette(std::move(shared));
}

void MaterialParameterPanel::palettePresetRepository(const PaletteRepository* repository) {
    palettePresets = repository;
    for (auto& [id, editor] : gradientEditors) {
        editor->palettePresetRepository(repository);
    }
    colorPopup.palettePresetRepository(repository);
}

ColorGradientEditor& MaterialParameterPanel::gradientEditor(emberlume::id_t id) {
    // For a new id the lookup inserts an empty pointer, which is filled below. Editors are thus
    // made when a gradient is first drawn, and later frames get the same one back with its state.
    std::unique_ptr<ColorGradientEditor>& editor = gradientEditors[id];
    if (!editor) {
        editor = std::make_unique<ColorGradientEditor>(previews, "material_parameters_color_gradient_editor",
                                                       parameterColorFlags);
        editor->palette(sharedPalette);
        editor->palettePresetRepository(palettePresets);
    }
    return *editor;
}

std::string MaterialParameterPanel::beautify(const std::string& name) {
    std::string label;
    label.reserve(name.size() + name.size() / 2);
    for (std::size_t i = 0; i < name.size(); ++i) {
        // Each capital is treated singly, so a run of them is spread out: "HDRMap" becomes "H D R
        // Map". Digits and bytes outside ASCII are copied unchanged.
        if (i > 0 && name[i] >= 'A' && name[i] <= 'Z') {
            label += ' ';
        }
        label += name[i];
    }
    return label;
}

// On success the instance points into the effect and is meant for the current frame only. Once
// `gone` is set it stays set, and each later call fails at once, until reset() finds a type again.
bool MaterialParameterPanel::resolveDefinitions(const emberlume::MaterialInstance*& instance, Definitions& definitions) {
    if (gone || effectAsset == nullptr) {
        return false;
    }
    const emberlume::Effect& effect = effectAsset->effect();
    if (!effect.particleTypes().contains(typeId)) {
        gone = true;
        return false;
    }
    instance = &effect.particleTypes().at(typeId).materialInstance();
    // The flag is compared along with the id because it decides where the id is looked up: among
    // the built-in materials or in the effect's resources.
    if (instance->materialId() != materialId || instance->builtInMaterial() != builtInMaterial) {
        gone = true;
        return false;
    }
    if (!builtInMaterial) {
        const auto found = effect.resources().materials().find(materialId);
        if (found == effect.resources().materials().end()) {
            gone = true;
            return false;
        }
        const emberlume::ShaderGraph& graph = found->second.shaderGraph();
        for (auto& [id, definition] : graph.shaderParameters()) {
            const std::string& nodeName = graph.node(id).name();
            // The parameter takes the name of its graph node, or that of the node's type if the
            // node has none, so a row has a label in either case.
            definition.name(nodeName.empty() ? graph.nodeType(id).name : nodeName);
            definitions.emplace(id, std::move(definition));
        }
        return true;
    }
    const rendering::BuiltInMaterialRepository* repository = rendering::BuiltInMaterialRepository::instance;
    const rendering::BuiltInMaterial* material = repository != nullptr ? repository->find(materialId) : nullptr;
    // Unlike the failures above, this leaves `gone` alone: nothing is drawn in this frame, and the
    // next one looks again.
    if (material == nullptr) {
        return false;
    }
    definitions.insert(material->parameters().begin(), material->parameters().end());
    return true;
}

void MaterialParameterPanel::followStoredValues(const emberlume::MaterialInstance& instance) {
    // The stored values changed without this panel (an undo, another window): edit those.
    if (instance.materialParameters() != storedValues) {
        storedValues = instance.materialParameters();
        values = storedValues;
    }
}

void MaterialParameterPanel::displayContent() {
    wasModified = false;
    const float rowWidth = 10.0f * ImGui::GetFontSize();
    const emberlume::MaterialInstance* instance = nullptr;
    Definitions definitions;
    if (!resolveDefinitions(instance, definitions)) {
        return;
    }
    followStoredValues(*instance);

    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(8.0f, 8.0f));
    ImGui::PushStyleVar(ImGuiStyleVar_FramePadding, ImVec2(6.0f, 4.0f));
    ImGui::PushItemWidth(rowWidth);
    if (definitions.empty()) {
        ImGui::TextUnformatted(localization::LocalizedString("text_nomaterialproperties").c_str());
    }
    for (const auto& [id, definition] : definitions) {
        auto found = values.find(id);
        if (found == values.end()) {
            // A value the instance lacks takes its default, and the owner stores the whole map.
            found = values.emplace(id, definition.def()).first;
            wasModified = true;
        }
        // Parameters may share a name, and the widgets take their identity from labels. The id
        // keeps equal rows apart.
        ImGui::PushID(static_cast<int>(static_cast<unsigned int>(id)));
        if (displayRow(id, definition, found->second, rowWidth)) {
            wasModified = true;
        }
        ImGui::PopID();
    }
    // Row width and padding are taken off before the dialog and the popup are drawn, so those do
    // not inherit them.
    ImGui::PopItemWidth();
    ImGui::PopStyleVar(2);

    // Both run after the rows, so a click is acted on in the same frame, and before the check
    // below, so that their changes count as sent too.
    displayImageImport();
    displayColorPicker();
    // The owner sends the map now: the instance is expected to hold it from the next frame on,
    // and anything else it holds then (an undo, a refused edit) is taken over.
    if (wasModified) {
        storedValues = values;
    }
}

bool MaterialParameterPanel::displayRow(emberlume::id_t id, const emberlume::VariantParameter& definition, Value& value,
                                        float rowWidth) {
    const std::string label = beautify(definition.name());
    // The value's own type selects the input, not the definition's. The result tells whether the
    // row itself changed the value in this frame.
    switch (value.type()) {
    case Value::type_color:
        // A picked colour arrives through the picker popup.
        displayColor(id, definition, value, rowWidth);
        return false;
    // A curve gets no input here; its value stays in the map untouched.
    case Value::type_curve:
        return false;
    case Value::type_gradient: {
        const bool changed = GraphParameterWidgets::gradient(gradientEditor(id), value, rowWidth);
        labelAfterInput(label);
        return changed;
    }
    case Value::type_resource_image: {
        // A new image arrives through the import dialog, not in this frame.
        displayImage(id, value);
        labelAfterInput(label);
        return false;
    }
    default: {
        // The shared widgets label a row with the definition's name: give them the beautified one.
        emberlume::VariantParameter labelled = definition;
        labelled.name(label);
        return GraphParameterWidgets::scalar(labelled, value);
    }
    }
}

void MaterialParameterPanel::displayColor(emberlume::id_t id, const emberlume::VariantParameter& definition,
                                          const Value& value, float rowWidth) {
    const std::string label = beautify(definition.name());
    const glm::dvec4 color = value.valueColor();
    // Narrowed to float for the swatch alone. The popup receives the colour in double precision,
    // so opening it does not round the value.
    const ImVec4 shown(static_cast<float>(color.r), static_cast<float>(color.g), static_cast<float>(color.b),
                       static_cast<float>(color.a));
    if (ImGui::ColorButton(label.c_str(), shown,
                           ImGuiColorEditFlags_AlphaPreview | ImGuiColorEditFlags_NoDragDrop | ImGuiColorEditFlags_NoTooltip,
                           ImVec2(rowWidth, ImGui::GetFrameHeight()))) {
        editedParameterId = id;
        colorPopup.title(definition.name(), "");
        colorPopup.reset(color);
        colorPopup.open();
    }
    labelAfterInput(label);
}

void MaterialParameterPanel::displayImage(emberlume::id_t id, const Value& value) {
    const float side = ImGui::GetFrameHeight();
    ImGui::PushID("##image");
    // The texture coordinates run from (0, 1) to (1, 0), which flips the image vertically. The
    // padding of -1 selects the current style's frame padding.
    const bool clicked = ImGui::ImageButton(thumbnail(graphicsResources, value.valueResourceId()), ImVec2(side, side),
                                            ImVec2(0.0f, 1.0f), ImVec2(1.0f, 0.0f), -1, ImVec4(0.0f, 0.0f, 0.0f, 0.0f),
                                            ImVec4(1.0f, 1.0f, 1.0f, 1.0f));
    ImGui::PopID();
    if (clicked) {
        editedParameterId = id;
        imageImportDialog.reset();
        imageImportDialog.open();
    }
}

// The load queued in one frame has been handled by the next one.
void MaterialParameterPanel::displayImageImport() {
    // Checked before the dialog's result, so an image picked below waits for the next display. The
    // request is dropped after this one look, whether or not the image has arrived.
    if (pendingImage && effectAsset != nullptr) {
        if (effectAsset->effect().resources().images().contains(pendingImage->resourceId)) {
            values[pendingImage->parameterId] = Value::ImageResourceValue(pendingImage->resourceId);
            wasModified = true;
        }
        pendingImage.reset();
    }
    imageImportDialog.display();
    if (!imageImportDialog.hasResult()) {
        return;
    }
    if (imageImportDialog.result() == 1 && editedParameterId.valid() && !imageImportDialog.filepath().empty()) {
        // The event is built once, and its resource id is both remembered and sent, so the later
        // check looks for exactly the image that was requested. The parameter's id is stored with
        // it because editedParameterId is cleared below.
        const ImageResourceLoadEvent load = imageImportDialog.loadEvent();
        pendingImage = PendingImage{editedParameterId, load.resourceId};
        events::EventChannel::queue(load);
    }
    editedParameterId = emberlume::id_t();
    imageImportDialog.resetResult();
}

void MaterialParameterPanel::displayColorPicker() {
    colorPopup.display();
    // Applied in every display in which the popup reports a change. Without a valid parameter id
    // the colour is ignored, as it would otherwise add an entry to the map that belongs to no
    // parameter.
    if (colorPopup.modified() && editedParameterId.valid()) {
        values[editedParameterId] = Value::ColorValue(colorPopup.color());
        wasModified = true;
    }
}

}
