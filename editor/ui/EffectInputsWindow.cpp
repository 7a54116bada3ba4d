/*
 * Lists an effect's inputs in a one-column table and turns each user action into a queued event,
 * reading the asset without changing it. Each frame draws the add button, the table and then
 * whichever popup is open. The table reports a right click and stores the clicked input's id and
 * name, which the context menu uses in later frames. Value editing picks a widget by the value's
 * type and writes its output when the user changed something.
 */
#include "editor/ui/EffectInputsWindow.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include <imgui.h>
#include <imgui_internal.h>

#include "editor/events/EffectInputEvents.h"
#include "editor/events/EventChannel.h"
#include "editor/localization/LocalizedString.h"
#include "editor/ui/EditMenuEntries.h"
#include "editor/ui/Icons.h"
#include "editor/ui/ImGuiWidgetUtil.h"

namespace lumeditor::ui {

namespace {

using emberlume::VariantValue;

constexpr const char* addMenu = "add_menu";
constexpr const char* inputContextMenu = "input_menu";

// Up to four double components, clamped; a typed "nan" or "1e999" changes nothing.
bool dragComponents(double* components, int count) {
    // All four slots are read whatever the count, so callers pad shorter vectors with zeros. The
    // widget works on this copy, so a rejected edit leaves the caller's components as they were.
    double edited[4] = {components[0], components[1], components[2], components[3]};
    const double low = -EffectInputsWindow::numberLimit;
    const double high = EffectInputsWindow::numberLimit;
    if (!ImGui::DragScalarN("##value", ImGuiDataType_Double, edited, count, 0.001f, &low, &high, "%.2f",
                            ImGuiSliderFlags_AlwaysClamp)) {
        return false;
    }
    // Clamping can not be relied on to catch a NaN, since every ordered comparison with it is
    // false. One bad component rejects the whole edit.
    if (!std::all_of(edited, edited + count, [](double component) { return std::isfinite(component); })) {
        return false;
    }
    std::copy(edited, edited + count, components);
    return true;
}

}

EffectInputsWindow::EffectInputsWindow()
    : Window("effect_inputs_window", "title_effectinputs", icons::powerPlug, 0, false) {}

// Every type uses the same "##value" id, so the caller must push an id of its own for each value
// drawn. When the result is false, the output is left unwritten.
bool EffectInputsWindow::editValue(const VariantValue& value, VariantValue& edited) {
    switch (value.type()) {
    case VariantValue::type_bool: {
        bool checked = value.valueBool();
        if (!ImGui::Checkbox("##value", &checked)) {
            return false;
        }
        edited = VariantValue::Bool(checked);
        return true;
    }
    case VariantValue::type_int: {
        // The clamp affects what the widget shows, not the stored input: 5000000000 appears as
        // 2147483647, and the stored number stays until the user edits it.
        std::int64_t number = std::clamp(value.valueInt(), -integerLimit, integerLimit);
        const std::int64_t low = -integerLimit;
        const std::int64_t high = integerLimit;
        if (!ImGui::DragInteger("##value", ImGuiDataType_S64, &number, 0.1f, &low, &high, "%lld",
                               ImGuiSliderFlags_AlwaysClamp)) {
            return false;
        }
        edited = VariantValue::Int(std::clamp(number, low, high));
        return true;
    }
    case VariantValue::type_float: {
        double number = value.valueFloat();
        if (!ImGui::DragDouble("##value", number, 0.001, -numberLimit, numberLimit, "%.2f",
                               ImGuiSliderFlags_AlwaysClamp)) {
            return false;
        }
        edited = VariantValue::Float(number);
        return true;
    }
    case VariantValue::type_float2: {
        glm::dvec2 vector = value.valueFloat2();
        double components[4] = {vector.x, vector.y, 0.0, 0.0};
        if (!dragComponents(components, 2)) {
            return false;
        }
        edited = VariantValue::Float2(glm::dvec2(components[0], components[1]));
        return true;
    }
    case VariantValue::type_float3: {
        glm::dvec3 vector = value.valueFloat3();
        double components[4] = {vector.x, vector.y, vector.z, 0.0};
        if (!dragComponents(components, 3)) {
            return false;
        }
        edited = VariantValue::Float3(glm::dvec3(components[0], components[1], components[2]));
        return true;
    }
    case VariantValue::type_float4: {
        glm::dvec4 vector = value.valueFloat4();
        double components[4] = {vector.x, vector.y, vector.z, vector.w};
        if (!dragComponents(components, 4)) {
            return false;
        }
        edited = VariantValue::Float4(glm::dvec4(components[0], components[1], components[2], components[3]));
        return true;
    }
    // Values of other types get no widget and can not be edited here.
    default:
        return false;
    }
}

void EffectInputsWindow::displayContent() {
    const std::string addLabel = localization::LSPrefix(icons::plusThick, "label_addattribute", " ");
    bool addClicked = ImGui::Button(addLabel.c_str(), effectAssetPointer != nullptr);
    const ImGuiStyle& style = ImGui::GetStyle();
    // The style variable is pushed and popped outside the condition, so the style stack stays
    // balanced when there is no asset or no input to list.
    ImGui::PushStyleVar(ImGuiStyleVar_CellPadding, ImVec2(style.CellPadding.x, 6.0f));
    bool rightClicked = false;
    if (effectAssetPointer != nullptr && !effectAssetPointer->effect().inputs().empty()) {
        rightClicked = displayTable();
    }
    ImGui::PopStyleVar();
    // ImGui derives a popup's id from the id stack at the call. Both popups are therefore opened
    // here, at the level where they are begun; opening one inside a table row would yield an id
    // that the later BeginPopup does not match.
    if (addClicked) {
        ImGui::OpenPopup(addMenu);
    }
    if (rightClicked) {
        ImGui::OpenPopup(inputContextMenu);
    }
    displayAddMenu();
    displayContextMenu();
}

bool EffectInputsWindow::displayTable() {
    if (!ImGui::BeginTable("effect_inputs_table", 1, ImGuiTableFlags_Borders)) {
        return false;
    }
    ImGui::TableSetupColumn("##input_column", ImGuiTableColumnFlags_WidthStretch);
    const emberlume::Effect::InputMap& inputs = effectAssetPointer->effect().inputs();
    // Sorting a list of ids gives name order without touching the asset's map, and each row looks
    // its input up again by id.
    std::vector<emberlume::id_t> ids;
    ids.reserve(inputs.size());
    for (const auto& [id, input] : inputs) {
        ids.push_back(id);
    }
    // Byte order, so "speed10" comes before "speed2" whatever the locale.
    std::sort(ids.begin(), ids.end(), [&inputs](emberlume::id_t a, emberlume::id_t b) {
        return inputs.at(a).name() < inputs.at(b).name();
    });

    const ImGuiStyle& style = ImGui::GetStyle();
    // The remove button is as wide as its glyph plus the frame padding on both sides. It is
    // measured up front because the value widget before it has to leave that room.
    const float removeWidth = 2.0f * style.FramePadding.x + ImGui::CalcTextSize(icons::close).x;
    bool rightClicked = false;
    for (emberlume::id_t id : ids) {
        const emberlume::EffectInput& input = inputs.at(id);
        // Names may repeat, be empty or hold "##": the id keeps every row apart.
        ImGui::PushID(static_cast<int>(id.value() + 1u));
        ImGui::TableNextRow();
        ImGui::TableNextColumn();
        ImGui::AlignTextToFramePadding();
        // The widget edits a copy, so the asset keeps its name until the queued event is handled.
        std::string name = input.name();
        if (ImGui::TextInput(name)) {
            events::EventChannel::queue(EffectInputNameEvent{id, name});
        }
        // This asks about the item drawn last, so it has to stay directly behind the name field.
        // Id and name are kept in members because the menu outlives this frame.
        if (ImGui::IsItemClicked(ImGuiMouseButton_Right)) {
            contextInputId = id;
            contextInputName = input.name();
            rightClicked = true;
        }
        // A negative width ends the widget that far from the right edge. With padding 4, a glyph
        // 14 wide and inner spacing 4, the button takes 22 and the value field stops 26 pixels
        // short.
        ImGui::SetNextItemWidth(-(removeWidth + style.ItemInnerSpacing.x));
        emberlume::VariantValue edited;
        if (editValue(input.value(), edited)) {
            events::EventChannel::queue(EffectInputSetValueEvent{id, edited});
        }
        ImGui::SameLine(0.0f, style.ItemInnerSpacing.x);
        if (ImGui::Button(icons::close)) {
            events::EventChannel::queue(EffectInputRemoveEvent{id});
        }
        ImGui::PopID();
    }
    ImGui::EndTable();
    return rightClicked;
}

void EffectInputsWindow::displayAddMenu() {
    if (!ImGui::BeginPopup(addMenu)) {
        return;
    }
    // The asset may be cleared while the menu is open. EndPopup is still required on this path
    // because BeginPopup returned true.
    if (effectAssetPointer == nullptr) {
        ImGui::CloseCurrentPopup();
        ImGui::EndPopup();
        return;
    }
    struct Entry {
        const char* key;
        const char* icon;
        VariantValue::Type type;
    };
    static constexpr Entry entries[] = {
        {"type_bool", icons::check, VariantValue::type_bool},
        {"type_integer", icons::numeric, VariantValue::type_int},
        {"type_number", icons::decimal, VariantValue::type_float},
        {"type_float2", icons::decimal, VariantValue::type_float2},
        {"type_float3", icons::decimal, VariantValue::type_float3},
        {"type_float4", icons::decimal, VariantValue::type_float4},
    };
    for (const Entry& entry : entries) {
        if (ImGui::MenuItemEx(localization::LocalizedString(entry.key).c_str(), entry.icon)) {
            // The event carries just the chosen type; name and starting value are not decided
            // here. Choosing a menu item also closes the popup.
            events::EventChannel::queue(EffectInputAddEvent{entry.type});
        }
    }
    ImGui::EndPopup();
}

void EffectInputsWindow::displayContextMenu() {
    if (!ImGui::BeginPopup(inputContextMenu)) {
        return;
    }
    // The input may have gone since the menu opened (an undo, its remove button): the menu
    // goes with it rather than rename or remove what is no longer there.
    if (effectAssetPointer == nullptr || !effectAssetPointer->effect().inputs().contains(contextInputId)) {
        ImGui::CloseCurrentPopup();
        ImGui::EndPopup();
        return;
    }
    // The stored name doubles as the text field's buffer across frames. It was filled on the right
    // click, so typing survives from frame to frame and reaches the input only through apply;
    // closing the menu otherwise drops it.
    switch (displayNamedEntryMenu(contextInputName)) {
    case NamedEntryChoice::apply:
        events::EventChannel::queue(EffectInputNameEvent{contextInputId, contextInputName});
        break;
    case NamedEntryChoice::remove:
        events::EventChannel::queue(EffectInputRemoveEvent{contextInputId});
        break;
    case NamedEntryChoice::none:
        break;
    }
    ImGui::EndPopup();
}

}
