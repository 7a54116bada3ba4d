/*
 * Draws the window in which image effects are added, removed, reordered, hidden and have their
 * parameters edited. Each frame displayContent reads the effect list through effectSettings and
 * runs the tool bar, list, context menu, settings area and dialogs in that order. The list itself
 * is not written here: an edit is made on a copy of one effect and leaves as an event queued on
 * EventChannel, so its result is read back from effectSettings later. The parts share
 * selectedEffectIndex, which is an index and can outlive the effect it pointed to, so
 * selectionIsValid has to pass before it is used to read the list. Dialogs return their result in
 * a later frame and are matched to the selection again at that point. Selection changes pass
 * through typedNumbers, so that a number still being typed reaches the effect it was typed for.
 */
#include "editor/ui/graph/ImageEffectWindow.h"

#include <imgui.h>

#include <algorithm>
#include <array>
#include <cfloat>
#include <cmath>
#include <stdexcept>
#include <string>

#include "editor/assets/PaletteImport.h"
#include "editor/events/ErrorEvent.h"
#include "editor/events/EventChannel.h"
#include "editor/events/ImageEffectEvents.h"
#include "editor/localization/LocalizedString.h"
#include "editor/log/LogWarnings.h"
#include "editor/platform/Glfw.h"
#include "editor/ui/Icons.h"
#include "editor/ui/ImGuiWidgetUtil.h"
#include "editor/ui/Shortcut.h"
#include "editor/ui/graph/KeyframeGraph.h"
#include "editor/util/Constants.h"

namespace lumeditor::ui {
namespace {

using emberlume::ImageEffect;
using emberlume::VariantParameter;
using Value = emberlume::VariantParameter::Value;
using events::EventChannel;

// Effects of this type get displaySettingsPalette instead of the generic parameter table, because
// their number of values varies with the number of colours.
const char* const paletteEffectType = "effect_palette";

// Returns a string by value, so a c_str() taken from it in a call is valid only until that full
// expression ends.
std::string translated(const std::string& key) { return localization::LocalizedString(key).value(); }

std::string withIcon(const char* icon, const std::string& key) { return localization::LSPrefix(icon, key, " "); }

// Gives nullptr for a type without an entry in effectIcons. Callers then show the translated name
// alone, so a new effect type works before it has an icon.
const char* iconOf(const std::string& type) {
    const auto found = ImageEffectWindow::effectIcons.find(type);
    return found == ImageEffectWindow::effectIcons.end() ? nullptr : found->second;
}

// The palette an effect holds: its size parameter, limited to the colour values present.
assets::Palette paletteOf(const ImageEffect& effect) {
    assets::Palette palette;
    const auto& values = effect.parameters();
    // The first two values are size and dithering. With fewer than two, the subtraction of 2 below
    // would wrap around in the unsigned type, so such an effect counts as having an empty palette.
    if (values.size() < 2) {
        return palette;
    }
    const std::int64_t stored = values[0].valueInt();
    // The stored size is not relied on. With 6 values there is room for 4 colours, so a stored
    // size of 10 becomes 4 and a stored size of -1 becomes 0, which keeps the index 2 + index
    // inside the vector.
    const auto count = static_cast<std::size_t>(std::clamp<std::int64_t>(stored, 0, static_cast<std::int64_t>(values.size() - 2)));
    for (std::size_t index = 0; index < count; ++index) {
        palette.colors().push_back(values[2 + index].valueColor());
    }
    return palette;
}

// Size, dithering, then one colour value per colour. A stored image effect holds at most 64
// values, so a palette keeps at most Palette::maxColors colours: more would make the effect
// file unreadable.
void storePalette(ImageEffect& effect, const assets::Palette& palette) {
    // Colours past the limit are dropped from the end, and the size written below is the reduced
    // count, so size and colour values agree.
    const std::size_t count = std::min(palette.colors().size(), assets::Palette::maxColors);
    auto& values = effect.parameters();
    // Resizing keeps the leading values, so the dithering in values[1] survives although it is not
    // written here. Colour slots left over from a longer palette are cut off.
    values.resize(2 + count);
    values[0] = Value::IntValue(static_cast<std::int64_t>(count));
    for (std::size_t index = 0; index < count; ++index) {
        values[2 + index] = Value::ColorValue(palette.colors()[index]);
    }
}

// One thousandth of the range per pixel, but at most 0.1. A range of 0 to 1 gives 0.001, 0 to 50
// gives 0.05, and 0 to 1000 would give 1 and is cut to 0.1. An empty, reversed or infinite range
// also falls back to 0.1, so the control can still be dragged.
float rangeDragSpeed(double minimum, double maximum) {
    const auto speed = static_cast<float>((maximum - minimum) * 0.001);
    return std::isfinite(speed) && speed > 0.0f ? std::min(speed, 0.1f) : 0.1f;
}

// A drag of 1 to 4 doubles that refuses a typed NaN or infinity: the value stays as it was.
bool dragParameterDoubles(double* values, int count, const VariantParameter& parameter) {
    // The widget works on this copy, so a refused input leaves the caller's values untouched. The
    // array has four places, which is why count must not exceed 4.
    std::array<double, 4> edited{};
    std::copy_n(values, count, edited.begin());
    const double minimum = parameter.min().valueFloat();
    const double maximum = parameter.max().valueFloat();
    const float speed = rangeDragSpeed(minimum, maximum);
    // The AlwaysClamp flag applies the range to numbers typed with the keyboard too; without it
    // ImGui limits only dragging.
    const bool dragged = count == 1 ? ImGui::DragScalar("##value", ImGuiDataType_Double, edited.data(), speed, &minimum,
                                                        &maximum, "%.2f", ImGuiSliderFlags_AlwaysClamp)
                                    : ImGui::DragScalarN("##value", ImGuiDataType_Double, edited.data(), count, speed,
                                                         &minimum, &maximum, "%.2f", ImGuiSliderFlags_AlwaysClamp);
    if (!dragged) {
        return false;
    }
    // Clamping does not stop a NaN, since each comparison with it is false. One bad component
    // refuses the whole edit, including the components that are fine.
    if (!std::all_of(edited.begin(), edited.begin() + count, [](double v) { return std::isfinite(v); })) {
        return false;
    }
    std::copy_n(edited.begin(), count, values);
    return true;
}

// Edits a glm vector as a plain array: the address of x stands for V::length() consecutive
// doubles. The vector comes in by value, and the parameter value is replaced through the given
// factory function only when the drag was accepted.
template <typename V>
bool editVector(const VariantParameter& parameter, Value& value, V edited, Value (*make)(const V&)) {
    if (!dragParameterDoubles(&edited.x, V::length(), parameter)) {
        return false;
    }
    value = make(edited);
    return true;
}

bool editInterpolation(Value& value) {
    // The position in this array is cast to CurveInterpolation and back, so the order of the names
    // has to follow the numeric values of that enum.
    static const std::array<const char*, 3> interpolations = {"interpolation_none", "interpolation_linear",
                                                              "interpolation_spline"};
    emberlume::Curve<double> curve = value.valueCurve();
    const auto current = static_cast<std::size_t>(curve.interpolation());
    // An interpolation outside the three names shows an empty preview instead of reading past the
    // array.
    const std::string preview = current < interpolations.size() ? translated(interpolations[current]) : std::string();
    bool changed = false;
    ImGui::SetNextItemWidth(8.0f * ImGui::GetFontSize());
    if (ImGui::BeginCombo("##interpolation", preview.c_str())) {
        for (std::size_t index = 0; index < interpolations.size(); ++index) {
            // Choosing the entry that is already active does not count as a change, so no
            // parameter event is sent for it.
            if (ImGui::Selectable(translated(interpolations[index]).c_str(), index == current) && index != current) {
                curve.interpolation(static_cast<emberlume::CurveInterpolation>(index));
                // The cache is updated after the new interpolation is set and before the curve
                // goes back into the value, so the value does not receive a curve whose cache
                // belongs to the old setting.
                curve.updateCache();
                value = Value::CurveValue(curve);
                changed = true;
            }
        }
        ImGui::EndCombo();
    }
    return changed;
}

// The control for one parameter value; true when the value was replaced. A colour is edited
// in the window's colour dialog: a click on its swatch sets `colorClicked`.
bool editValue(const VariantParameter& parameter, Value& value, bool& colorClicked) {
    // A tiny negative width makes ImGui stretch the next control to the right edge of the cell.
    // The controls below use the same hidden id, so the caller must push an id for each parameter.
    ImGui::SetNextItemWidth(-FLT_MIN);
    switch (value.type()) {
    case Value::type_int: {
        std::int64_t edited = value.valueInt();
        const std::int64_t minimum = parameter.min().valueInt();
        const std::int64_t maximum = parameter.max().valueInt();
        if (ImGui::DragInteger("##value", ImGuiDataType_S64, &edited,
                              rangeDragSpeed(static_cast<double>(minimum), static_cast<double>(maximum)), &minimum,
                              &maximum, "%lld", ImGuiSliderFlags_AlwaysClamp)) {
            value = Value::IntValue(edited);
            return true;
        }
        return false;
    }
    case Value::type_float: {
        double edited = value.valueFloat();
        if (dragParameterDoubles(&edited, 1, parameter)) {
            value = Value::FloatValue(edited);
            return true;
        }
        return false;
    }
    case Value::type_float2:
        return editVector(parameter, value, value.valueFloat2(), &Value::Float2Value);
    case Value::type_float3:
        return editVector(parameter, value, value.valueFloat3(), &Value::Float3Value);
    case Value::type_float4:
        return editVector(parameter, value, value.valueFloat4(), &Value::Float4Value);
    case Value::type_bool: {
        bool edited = value.valueBool();
        if (ImGui::Checkbox("##value", &edited)) {
            value = Value::BoolValue(edited);
            return true;
        }
        return false;
    }
    case Value::type_enum: {
        const auto& options = parameter.options();
        const std::int64_t current = value.valueEnum();
        // The stored number is checked against the options before it is used as an index. A
        // negative or too large one gives an empty preview, and the user can still pick a proper
        // option from the list.
        const bool inRange = current >= 0 && current < static_cast<std::int64_t>(options.size());
        bool changed = false;
        if (ImGui::BeginCombo("##value", inRange ? translated(options[static_cast<std::size_t>(current)]).c_str() : "")) {
            for (std::size_t index = 0; index < options.size(); ++index) {
                // The row number is part of the id, so two options with the same translated text
                // remain separate entries.
                ImGui::PushID(static_cast<int>(index));
                if (ImGui::Selectable(translated(options[index]).c_str(), static_cast<std::int64_t>(index) == current)) {
                    value = Value::EnumValue(static_cast<std::int64_t>(index));
                    changed = true;
                }
                ImGui::PopID();
            }
            ImGui::EndCombo();
        }
        return changed;
    }
    case Value::type_color: {
        const glm::dvec4 color = value.valueColor();
        // The swatch is drawn fully opaque whatever the colour's alpha is. A click only reports
        // itself through colorClicked, and the function returns false because the value changes
        // later, when the dialog closes with OK.
        colorClicked = ImGui::ColorButton(
            "##value", ImVec4(static_cast<float>(color.r), static_cast<float>(color.g), static_cast<float>(color.b), 1.0f),
            ImGuiColorEditFlags_NoAlpha | ImGuiColorEditFlags_NoTooltip | ImGuiColorEditFlags_NoDragDrop,
            ImVec2(ImGui::GetContentRegionAvail().x, ImGui::GetFrameHeight()));
        return false;
    }
    case Value::type_curve:
        // Drawn by the window, which keeps the graph's state.
        return false;
    // These types have no control here, so their row shows the label alone.
    case Value::type_gradient:
    case Value::type_resource_image:
        return false;
    }
    // Reached when the type matches none of the cases; the value is then left alone.
    return false;
}

// Starts a row, writes the translated label and leaves the cursor in the second column, so the
// control drawn next lands beside its label. It needs an open table from beginPropertyTable.
void parameterLabelCell(const std::string& key) {
    ImGui::TableNextRow();
    ImGui::TableSetColumnIndex(0);
    ImGui::AlignTextToFramePadding();
    ImGui::TextUnformatted(translated(key).c_str());
    ImGui::TableSetColumnIndex(1);
}

// After true the caller must call ImGui::EndTable; after false it must not, and must draw no rows.
// The label column has a fixed width and the control column takes the rest.
bool beginPropertyTable(float labelWidth) {
    if (!ImGui::BeginTable("##properties", 2, ImGuiTableFlags_SizingFixedFit)) {
        return false;
    }
    ImGui::TableSetupColumn("label", ImGuiTableColumnFlags_WidthFixed, labelWidth);
    ImGui::TableSetupColumn("property", ImGuiTableColumnFlags_WidthStretch);
    return true;
}

constexpr int pickerFlags = ImGuiColorEditFlags_AlphaBar | ImGuiColorEditFlags_NoLabel |
                            ImGuiColorEditFlags_NoSmallPreview | ImGuiColorEditFlags_NoSidePreview;

}

const std::unordered_map<std::string, const char*> ImageEffectWindow::effectIcons = {
    {"effect_palette", icons::palette},
    {"effect_posterize", icons::paletteSwatch},
    {"effect_pixelate", icons::cubeUnfolded},
    {"effect_hblur", icons::blurLinear},
    {"effect_vblur", icons::blurLinear},
    {"effect_bilateral", icons::blurRadial},
    {"effect_kuwahara", icons::blurRadial},
    {"effect_motionblur", icons::motion},
    {"effect_sharpen", icons::blurOff},
    {"effect_alphathreshold", icons::opacity},
    {"effect_outline", icons::starOutline},
    {"effect_invert", icons::invertColors},
    {"effect_grayscale", icons::waterOpacity},
    {"effect_contrastbrightness", icons::contrast},
    {"effect_huesaturation", icons::tuneVariant},
    {"effect_gammacorrection", icons::gamma},
    {"effect_colorize", icons::brush},
    {"effect_colorcurves", icons::chartBellCurveCumulative},
    {"effect_filmgrain", icons::grain},
};

// The colour dialogs live as long as the window, while the palette file dialog is created on
// demand. The effect type names are grouped by category here, and displayAddMenuItems turns each
// group into a submenu.
ImageEffectWindow::ImageEffectWindow(FilePreviewCache& previewCache)
    : Window(constants::windowIdImageEffectWindow, "title_imageeffects", icons::autoFix, 0, false),
      previews(previewCache),
      addColorDialog(previewCache, "##palette_add_color", "", pickerFlags),
      parameterColorDialog(previewCache, "color", "", pickerFlags) {
    palettePanel.enableAdd(true);
    palettePanel.enableRemove(true);
    for (const auto& type : emberlume::ImageEffectSettings::effectCollection.effectTypes()) {
        effectTypesByCategory[type.category].push_back(type.name);
    }
}

// The pointer is not owned and may be null: the preset list is then empty and the file dialog gets
// an empty start directory. A repository that is set must stay alive while the window uses it.
void ImageEffectWindow::palettePresetRepository(const assets::AssetRepository<assets::Palette>* repository) {
    presetRepository = repository;
    parameterColorDialog.palettePresetRepository(repository);
}

void ImageEffectWindow::palette(std::shared_ptr<assets::Palette> palette) {
    // The window takes its share before the pointer is moved into the dialog. In the reverse order
    // it would be left with an empty pointer and the paste button would stay disabled.
    currentPalette = palette;
    parameterColorDialog.palette(std::move(palette));
}

// The null check comes first because the later conditions concern the list behind effectSettings.
// The comparison with effectCount catches an index left over after the list became shorter.
bool ImageEffectWindow::selectionIsValid() const {
    return effectSettings != nullptr && selectedEffectIndex.valid() && selectedEffectIndex.value() < effectCount();
}

void ImageEffectWindow::selectEffect(emberlume::id_t index) {
    // The change is handed over as a callback because it may have to wait until a typed number is
    // applied; index is captured by value for that reason. Choosing the selected effect again
    // keeps the owner, so an edit in progress is not cut off. An invalid index clears the
    // selection.
    typedNumbers.change([this, index] {
        if (!(selectedEffectIndex == index)) {
            selectedEffectIndex = index;
            typedNumbers.renewOwner();
        }
    });
}

// Needs a valid selection, which callers check. The event takes the index before the selection is
// cleared.
void ImageEffectWindow::remove() {
    EventChannel::queue(ImageEffectRemoveEvent{selectedEffectIndex.value()});
    // At once: a number still held for the removed effect would reach the one after it.
    selectedEffectIndex = emberlume::id_t();
    typedNumbers.renewOwner();
}

void ImageEffectWindow::move(std::uint32_t to) {
    EventChannel::queue(ImageEffectMoveEvent{selectedEffectIndex.value(), to});
    // The list keeps its old order until the queued event is handled, so selecting the target at
    // once would show the neighbour's settings. Moving effect 2 to 1 keeps 2 selected for the rest
    // of this frame, and the next displayContent selects 1. Callers make sure that the target
    // exists.
    pendingSelectionIndex = to;
}

void ImageEffectWindow::toggleVisibility() {
    const std::uint32_t index = selectedEffectIndex.value();
    // Sends the wanted state, not a request to flip it. The index must be valid here.
    EventChannel::queue(ImageEffectVisibilityEvent{index, !effectSettings->effects[index].visible()});
}

std::filesystem::path ImageEffectWindow::paletteStartDirectory() const {
    // The empty check protects front(), which has no defined result on an empty container.
    // Otherwise the folder of the first preset is used.
    if (presetRepository == nullptr || presetRepository->assets().empty()) {
        return {};
    }
    return presetRepository->assets().front().first.parent_path();
}

// Reads the file before touching the effect, so a file that fails to load raises an error event
// and leaves the parameters as they were.
void ImageEffectWindow::loadPaletteFile(const std::filesystem::path& path) {
    assets::Palette loaded;
    try {
        std::vector<std::string> warnings;
        loaded = assets::loadPalette(path, warnings);
        log::logWarnings(warnings);
    } catch (const std::runtime_error& error) {
        raiseError("Failed to load palette", error.what());
        return;
    }
    // storePalette overwrites the values of whatever effect it is given, so the selection must
    // still exist and be a palette effect.
    if (!selectionIsValid() || effectSettings->effects[selectedEffectIndex.value()].type() != paletteEffectType) {
        return;
    }
    ImageEffect edited = effectSettings->effects[selectedEffectIndex.value()];
    storePalette(edited, loaded);
    EventChannel::queue(ImageEffectParameterEvent{selectedEffectIndex.value(), edited.parameters()});
}

void ImageEffectWindow::displayContent() {
    if (effectSettings == nullptr) {
        return;
    }
    // Runs before the pending selection is taken up, so that a finished number is handled while
    // the old selection is still in place.
    typedNumbers.settle();
    if (pendingSelectionIndex.valid()) {
        // The exchange clears the pending index as it is read, so a move changes the selection
        // once and later clicks in the list are not overridden.
        selectEffect(std::exchange(pendingSelectionIndex, emberlume::id_t()));
    }
    displayToolBar();
    displayList();
    displayContextMenu();
    ImGui::Spacing();
    ImGui::Separator();
    ImGui::Spacing();
    const float settingsTop = ImGui::GetCursorPosY();
    {
        // The owner applies to the number fields of the settings area alone; the braces end the
        // scope before the dialogs are drawn.
        TypedNumberOwnerScope owner(typedNumbers.owner());
        displaySettings();
    }
    const float minimumHeight = 14.0f * ImGui::GetFontSize();
    const float used = ImGui::GetCursorPosY() - settingsTop;
    // Fills the settings area up to a minimum height, so the window's content does not shrink when
    // nothing is selected or an effect has few parameters. With a font size of 13 the minimum is
    // 182, so settings that used 100 are followed by 82 of empty space.
    if (used < minimumHeight) {
        ImGui::Dummy(ImVec2(0.0f, minimumHeight - used));
    }
    displayColorDialogs();
    displayPaletteFileDialog();
    // Another effect selected by the click that ended an edit here shows once the number is applied.
    typedNumbers.settle();
}

// Shown every frame, outside the settings area, so that a dialog left open while the
// selection changes closes cleanly; a result applies only to the effect it was opened for.
void ImageEffectWindow::displayColorDialogs() {
    parameterColorDialog.display();
    if (parameterColorDialog.hasResult()) {
        if (parameterColorDialog.result() == ColorPickerDialog::resultOk && selectionIsValid() &&
            selectedEffectIndex == colorDialogEffect) {
            ImageEffect edited = effectSettings->effects[selectedEffectIndex.value()];
            // The effect may have fewer values than when the dialog was opened, so the remembered
            // parameter index is checked before it is used.
            if (colorDialogParameter < edited.parameters().size()) {
                edited.parameters()[colorDialogParameter] = Value::ColorValue(parameterColorDialog.color());
                EventChannel::queue(ImageEffectParameterEvent{selectedEffectIndex.value(), edited.parameters()});
            }
        }
        // Done after a cancel or a mismatch as well, so that an old result is not looked at again
        // in the next frame.
        parameterColorDialog.resetResult();
    }
    addColorDialog.display();
    if (addColorDialog.hasResult()) {
        if (addColorDialog.result() == ColorPickerDialog::resultOk && selectionIsValid() &&
            effectSettings->effects[selectedEffectIndex.value()].type() == paletteEffectType) {
            ImageEffect edited = effectSettings->effects[selectedEffectIndex.value()];
            // The palette is rebuilt from the effect as it is now, not as it was when the dialog
            // opened, so colours changed in between are kept.
            assets::Palette palette = paletteOf(edited);
            palette.addColor(addColorDialog.color());
            storePalette(edited, palette);
            EventChannel::queue(ImageEffectParameterEvent{selectedEffectIndex.value(), edited.parameters()});
        }
        addColorDialog.resetResult();
    }
}

void ImageEffectWindow::displayPaletteFileDialog() {
    // The dialog exists only between a press of the folder button in displaySettingsPalette and
    // its result.
    if (!paletteDialog) {
        return;
    }
    paletteDialog->display();
    if (!paletteDialog->hasResult()) {
        return;
    }
    if (paletteDialog->result() == 1 && !paletteDialog->filepath().empty() && selectedEffectIndex == paletteDialogEffect) {
        loadPaletteFile(paletteDialog->filepath());
    }
    // Freed with its listing thread until the button is pressed again.
    paletteDialog.reset();
}

void ImageEffectWindow::displayToolBar() {
    const float innerSpacing = ImGui::GetStyle().ItemInnerSpacing.x;
    if (ImGui::Button(withIcon(icons::plusThick, "label_add").c_str())) {
        ImGui::OpenPopup("effect_selection");
    }
    ImGui::SameLine(0.0f, innerSpacing);
    // Key chords act only while this window has focus, and each checks its own condition
    // again: they fire even while their button is drawn disabled.
    ImGui::BeginDisabled(!selectionIsValid());
    const bool removePressed = ImGui::Button(withIcon(icons::deleteIcon, "label_remove").c_str());
    ImGui::EndDisabled();
    if ((removePressed || shortcut({GLFW_KEY_DELETE, modifierNone}, ShortcutRoute::focused)) && selectionIsValid()) {
        remove();
    }
    ImGui::SameLine(0.0f, innerSpacing);
    // Worked out after the remove step, which may just have cleared the selection; the index is
    // read only if it is still valid. The first effect cannot move up, and this also keeps the
    // unsigned subtraction below from wrapping.
    const bool canMoveUp = selectionIsValid() && selectedEffectIndex.value() != 0;
    ImGui::BeginDisabled(!canMoveUp);
    const bool upPressed = ImGui::Button(withIcon(icons::arrowUpThick, "label_moveup").c_str());
    ImGui::EndDisabled();
    if ((upPressed || shortcut({GLFW_KEY_UP, modifierShift}, ShortcutRoute::focused)) && canMoveUp) {
        move(selectedEffectIndex.value() - 1);
    }
    ImGui::SameLine(0.0f, innerSpacing);
    // With three effects the last index is 2, and 2 + 1 is not below 3, so it cannot move down.
    const bool canMoveDown = selectionIsValid() && selectedEffectIndex.value() + 1 < effectCount();
    ImGui::BeginDisabled(!canMoveDown);
    const bool downPressed = ImGui::Button(withIcon(icons::arrowDownThick, "label_movedown").c_str());
    ImGui::EndDisabled();
    if ((downPressed || shortcut({GLFW_KEY_DOWN, modifierShift}, ShortcutRoute::focused)) && canMoveDown) {
        move(selectedEffectIndex.value() + 1);
    }
    if (shortcut({GLFW_KEY_I, modifierCtrl}, ShortcutRoute::focused) && selectionIsValid()) {
        toggleVisibility();
    }
    // Must stay at the same id level as the OpenPopup call above, because ImGui derives the
    // popup's id from the id stack.
    if (ImGui::BeginPopup("effect_selection")) {
        displayAddMenuItems();
        ImGui::EndPopup();
    }
}

// Shared by the tool bar popup and the context menu, so the caller must have a popup or menu open.
// The event carries only the type name.
void ImageEffectWindow::displayAddMenuItems() {
    for (const auto& [category, types] : effectTypesByCategory) {
        if (!ImGui::BeginMenu(translated(category).c_str())) {
            continue;
        }
        for (const std::string& type : types) {
            const char* icon = iconOf(type);
            const std::string label = icon != nullptr ? withIcon(icon, type) : translated(type);
            if (ImGui::MenuItem(label.c_str())) {
                EventChannel::queue(ImageEffectAddEvent{type});
                ImGui::CloseCurrentPopup();
            }
        }
        ImGui::EndMenu();
    }
}

void ImageEffectWindow::displayList() {
    const float lineHeight = ImGui::GetTextLineHeightWithSpacing();
    const float fontSize = ImGui::GetFontSize();
    if (!ImGui::BeginListBox("##effect_list", ImVec2(-FLT_MIN, 8.0f * lineHeight))) {
        return;
    }
    // A right click anywhere in the list first clears the selection, and the row under the mouse
    // then selects itself in the loop. The order matters: afterwards, this would undo the row's
    // choice. Over empty space the selection stays cleared and the menu offers only adding.
    if (ImGui::IsMouseReleased(ImGuiMouseButton_Right) && ImGui::IsWindowHovered(ImGuiHoveredFlags_AllowWhenBlockedByPopup)) {
        selectEffect(emberlume::id_t());
        contextMenuRequested = true;
    }
    ImGuiListClipper clipper;
    // Only the rows in view are built. The clipper computes positions from one fixed height, so
    // each row must be one text line high.
    clipper.Begin(static_cast<int>(effectCount()), lineHeight);
    while (clipper.Step()) {
        for (int row = clipper.DisplayStart; row < clipper.DisplayEnd; ++row) {
            const auto index = static_cast<std::uint32_t>(row);
            const ImageEffect& effect = effectSettings->effects[index];
            ImGui::PushID(row);
            const char* icon = iconOf(effect.type());
            const std::string label = icon != nullptr ? withIcon(icon, effect.type()) : translated(effect.type());
            const bool selected = selectedEffectIndex.valid() && selectedEffectIndex.value() == index;
            // The entry spans the whole row, and the overlap flag lets the eye button drawn on top
            // of it receive its own clicks.
            if (ImGui::Selectable(label.c_str(), selected, ImGuiSelectableFlags_AllowItemOverlap)) {
                selectEffect(index);
            }
            if (ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenBlockedByPopup) && ImGui::IsMouseReleased(ImGuiMouseButton_Right)) {
                selectEffect(index);
                contextMenuRequested = true;
            }
            if (selected) {
                ImGui::SetItemDefaultFocus();
            }
            ImGui::SameLine(ImGui::GetCursorPosX() + ImGui::GetContentRegionAvail().x - 2.0f * fontSize);
            // Fully transparent colours leave just the eye icon visible, in the disabled text
            // colour. The five pushes here must match the count given to PopStyleColor.
            ImGui::PushStyleColor(ImGuiCol_Button, 0);
            ImGui::PushStyleColor(ImGuiCol_ButtonHovered, 0);
            ImGui::PushStyleColor(ImGuiCol_ButtonActive, 0);
            ImGui::PushStyleColor(ImGuiCol_Border, 0);
            ImGui::PushStyleColor(ImGuiCol_Text, ImGui::GetStyleColorVec4(ImGuiCol_TextDisabled));
            if (ImGui::SmallButton(effect.visible() ? icons::eye : icons::eyeOff)) {
                EventChannel::queue(ImageEffectVisibilityEvent{index, !effect.visible()});
            }
            ImGui::PopStyleColor(5);
            ImGui::PopID();
        }
    }
    ImGui::EndListBox();
}

void ImageEffectWindow::displayContextMenu() {
    // The list only sets a flag, because it is drawn in a child window with row ids pushed, where
    // OpenPopup would produce a different id than the BeginPopup below. Reading the flag clears
    // it, so the menu opens once per click.
    if (std::exchange(contextMenuRequested, false)) {
        ImGui::OpenPopup("effect_menu");
    }
    if (!ImGui::BeginPopup("effect_menu")) {
        return;
    }
    if (selectionIsValid()) {
        // Kept as a copy because remove() clears the selection while the entries below still need
        // the index.
        const std::uint32_t index = selectedEffectIndex.value();
        const bool visible = effectSettings->effects[index].visible();
        // The key names are display text only; the chords themselves are handled in
        // displayToolBar.
        if (ImGui::MenuItem(withIcon(visible ? icons::eye : icons::eyeOff, "label_visible").c_str(), "Ctrl+I", visible)) {
            toggleVisibility();
        }
        if (ImGui::MenuItem(withIcon(icons::trashCan, "label_remove").c_str(), "Del")) {
            remove();
        }
        if (ImGui::MenuItem(withIcon(icons::arrowUpThick, "label_moveup").c_str(), "Shift+Up", false, index != 0)) {
            move(index - 1);
        }
        if (ImGui::MenuItem(withIcon(icons::arrowDownThick, "label_movedown").c_str(), "Shift+Down", false,
                            index + 1 < effectCount())) {
            move(index + 1);
        }
        ImGui::Separator();
    }
    if (ImGui::BeginMenu(withIcon(icons::plusThick, "label_add").c_str())) {
        displayAddMenuItems();
        ImGui::EndMenu();
    }
    ImGui::EndPopup();
}

void ImageEffectWindow::displaySettings() {
    if (!selectionIsValid()) {
        return;
    }
    const std::uint32_t index = selectedEffectIndex.value();
    // The controls change this copy. When one reports a change, the full parameter list goes out
    // in a single event, so several changes in one frame are sent together.
    ImageEffect edited = effectSettings->effects[index];
    ImGui::PushID("effect_settings");
    ImGui::BeginGroup();
    const float labelWidth = 8.0f * ImGui::GetFontSize();
    const bool changed = edited.type() == paletteEffectType ? displaySettingsPalette(edited, labelWidth)
                                                            : displayParameterTable(edited);
    ImGui::EndGroup();
    ImGui::PopID();
    if (changed) {
        EventChannel::queue(ImageEffectParameterEvent{index, edited.parameters()});
    }
}

bool ImageEffectWindow::displayParameterTable(ImageEffect& effect) {
    const emberlume::ImageEffectType* type = emberlume::ImageEffectSettings::effectCollection.effectType(effect.type());
    // The type is tested first so that no table is opened for an effect type missing from the
    // collection; returning with an open table would break ImGui's begin and end pairing.
    if (type == nullptr || !beginPropertyTable(8.0f * ImGui::GetFontSize())) {
        return false;
    }
    bool changed = false;
    // Values beyond the type's parameters (or missing ones) have no row: there is no range or
    // name to show them with.
    const std::size_t rows = std::min(effect.parameters().size(), type->parameters.size());
    for (std::size_t index = 0; index < rows; ++index) {
        const VariantParameter& parameter = type->parameters[index];
        parameterLabelCell(parameter.name());
        ImGui::PushID(static_cast<int>(index));
        bool colorClicked = false;
        Value& value = effect.parameters()[index];
        if (value.type() == Value::type_curve) {
            // The drawing call stands before the || on purpose. With changed first, the first
            // edited parameter would make the remaining controls vanish for that frame, because ||
            // skips its right side.
            changed = displayCurve(index, value) || changed;
        } else {
            changed = editValue(parameter, value, colorClicked) || changed;
        }
        if (colorClicked) {
            parameterColorDialog.title(parameter.name(), "");
            parameterColorDialog.reset(effect.parameters()[index].valueColor());
            parameterColorDialog.open();
            // Effect and parameter are remembered because the dialog answers in a later frame;
            // displayColorDialogs compares the effect with the selection of that time.
            colorDialogEffect = selectedEffectIndex;
            colorDialogParameter = index;
        }
        ImGui::PopID();
    }
    ImGui::EndTable();
    return changed;
}

bool ImageEffectWindow::displayCurve(std::size_t parameterIndex, Value& value) {
    // Runs before the curve is read for the graph, so an interpolation chosen in this frame is
    // already part of the curve that is drawn and written back.
    bool changed = editInterpolation(value);
    const float fontSize = ImGui::GetFontSize();
    const ImGuiStyle& style = ImGui::GetStyle();
    KeyframeGraphConfiguration configuration;
    configuration.maxNumPoints = Value::maxCurvePoints;
    configuration.minValue = 0.0;
    configuration.maxValue = 1.0;
    configuration.positionGrid = 0.25;
    configuration.valueGrid = 0.25;
    configuration.positionScale = 256.0;
    configuration.valueScale = 256.0;
    configuration.positionFormat = "%.0f";
    configuration.valueFormat = "%.0f";
    configuration.backgroundColor = ImGui::GetColorU32(style.Colors[ImGuiCol_FrameBg]);
    configuration.positionColor = ImGui::GetColorU32(style.Colors[ImGuiCol_Text]);
    ImVec4 grid = style.Colors[ImGuiCol_TextDisabled];
    grid.w *= 0.5f;
    configuration.gridColor = ImGui::GetColorU32(grid);
    // One curve is passed to the graph, so only the first colour is filled in.
    configuration.graphColors = {ImGui::GetColorU32(style.Colors[ImGuiCol_Text]), 0, 0, 0};
    configuration.pointSize = 4.0f;
    configuration.lineWidth = 2.0f;
    configuration.allowNegative = false;
    configuration.snapToGrid = false;

    emberlume::Curve<double> curve = value.valueCurve();
    // Parameters beyond the last slot share it. With four slots, parameter 6 would use slot 3.
    CurveGraphState& state = curveGraphState[std::min(parameterIndex, curveGraphState.size() - 1)];
    // The slot may come from another effect's curve, or from before an undo shortened this one:
    // the widget needs its selections to exist in the curve it draws.
    if (state.selectedKeyframe && *state.selectedKeyframe >= curve.points().size()) {
        state.selectedKeyframe.reset();
    }
    // Each keyframe has two control points, so a curve of 3 keyframes has control points 0 to 5,
    // and a selection of 6 is dropped.
    if (state.selectedControlPoint && *state.selectedControlPoint >= 2 * curve.points().size()) {
        state.selectedControlPoint.reset();
    }
    if (displayKeyframeGraph<double>(&curve, 1, "##curve", ImVec2(ImGui::GetContentRegionAvail().x, 8.0f * fontSize),
                                     configuration, state.positionCursor, std::size_t{0}, state.selectedKeyframe,
                                     state.selectedControlPoint)) {
        value = Value::CurveValue(curve);
        changed = true;
    }
    return changed;
}

bool ImageEffectWindow::displaySettingsPalette(ImageEffect& effect, float labelWidth) {
    // The panel and the buttons below change this local palette, which is written back once at the
    // end. Dithering goes straight into the effect, and storePalette leaves it in place.
    assets::Palette palette = paletteOf(effect);
    bool changed = false;
    if (!beginPropertyTable(labelWidth)) {
        return false;
    }
    parameterLabelCell("effect_param_dithering");
    if (effect.parameters().size() >= 2) {
        std::int64_t dithering = effect.parameters()[1].valueInt();
        const std::int64_t minimum = 0;
        const std::int64_t maximum = 100;
        ImGui::SetNextItemWidth(-FLT_MIN);
        if (ImGui::DragInteger("##dithering", ImGuiDataType_S64, &dithering, 0.1f, &minimum, &maximum, "%lld%%",
                              ImGuiSliderFlags_AlwaysClamp)) {
            effect.parameters()[1] = Value::IntValue(dithering);
            changed = true;
        }
    }

    parameterLabelCell("label_palette");
    ImGui::BeginGroup();
    const ImGuiStyle& style = ImGui::GetStyle();
    const float buttonSize = 1.5f * ImGui::GetFontSize();
    const float spacing = style.ItemInnerSpacing.x;
    // Space for a scrollbar and for the padding on both sides is taken off, so a full row of
    // colours is not covered.
    const float rowWidth = ImGui::GetContentRegionAvail().x - style.ScrollbarSize - 2.0f * style.FramePadding.x;
    palettePanel.buttonSize(buttonSize);
    // Bounded before the conversion: a zero-sized font would divide by zero.
    const float fitting = std::floor(rowWidth / (buttonSize + spacing));
    // With a font size of 16 a button is 24 wide; with a spacing of 4 and a row width of 200 that
    // gives floor(200 / 28) = 7 colours. A very narrow window still gets one per row.
    palettePanel.colorsPerRow(static_cast<std::size_t>(std::isfinite(fitting) ? std::clamp(fitting, 1.0f, 256.0f) : 1.0f));
    // Room for four rows of buttons; the zero width leaves the horizontal size to the panel.
    palettePanel.size(ImVec2(0.0f, (buttonSize + style.ItemInnerSpacing.y) * 4.0f + 2.0f * style.FramePadding.y));
    // The effect holds at most Palette::maxColors colours (see storePalette).
    palettePanel.enableAdd(palette.colors().size() < assets::Palette::maxColors);
    // The panel is refilled from the effect each frame, so it follows undo and selection changes.
    // Its own edits have to be picked up right after display() or the next reset discards them.
    palettePanel.reset(palette);
    palettePanel.display();
    // Adding only opens the dialog, starting from opaque white. The effect is not changed here;
    // the chosen colour is appended in displayColorDialogs after OK.
    if (palettePanel.colorAdded()) {
        addColorDialog.reset(glm::dvec4(1.0));
        addColorDialog.open();
    } else if (palettePanel.modified()) {
        palette = palettePanel.palette();
        changed = true;
    }

    if (ImGui::Button(icons::folderOpen)) {
        // Created on first use and freed once it has a result, so a dialog that is still open is
        // reused.
        if (!paletteDialog) {
            paletteDialog = std::make_unique<FileDialog>(previews, "label_loadfromfile", icons::folderOpen);
        }
        paletteDialog->openFile(FileUse::palettes, paletteStartDirectory());
        paletteDialog->open();
        // Remembered so that a file chosen after the selection has moved to another effect is
        // ignored.
        paletteDialogEffect = selectedEffectIndex;
    }
    ImGui::SameLine(0.0f, spacing);
    ImGui::BeginDisabled(palette.colors().empty());
    if (ImGui::Button(icons::eraser)) {
        palette.colors().clear();
        changed = true;
    }
    ImGui::EndDisabled();
    ImGui::SameLine(0.0f, spacing);
    // The null test must come first. It also protects the dereference below, since a disabled
    // button cannot be pressed.
    ImGui::BeginDisabled(currentPalette == nullptr || currentPalette->colors().empty());
    if (ImGui::Button(icons::contentPaste)) {
        // Takes a copy of the colours, so later changes to the current palette do not reach the
        // effect. A palette longer than the limit is shortened by storePalette.
        palette = *currentPalette;
        changed = true;
    }
    ImGui::EndDisabled();
    ImGui::SameLine(0.0f, spacing);
    ImGui::SetNextItemWidth(-FLT_MIN);
    if (ImGui::BeginCombo("##palette_presets", translated("label_preset").c_str())) {
        if (presetRepository != nullptr) {
            int row = 0;
            for (const auto& [path, preset] : presetRepository->assets()) {
                // Presets may share a name, so the row number keeps their ids apart. A preset
                // without a name is listed under its file name.
                ImGui::PushID(row++);
                const std::string name = preset.name().empty() ? path.filename().string() : preset.name();
                if (ImGui::Selectable(name.c_str())) {
                    palette = preset;
                    changed = true;
                }
                ImGui::PopID();
            }
        }
        ImGui::EndCombo();
    }
    ImGui::EndGroup();
    ImGui::EndTable();

    // The single place where the palette goes back into the effect, whichever control changed it.
    // It also runs after a pure dithering change, which brings the stored size in line with the
    // colours present.
    if (changed) {
        storePalette(effect, palette);
    }
    return changed;
}

}
