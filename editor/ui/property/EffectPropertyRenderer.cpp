/*
 * Draws the name and input cells of effect properties and writes accepted edits into the caller's
 * property. The input methods look up the metadata row and open an ImGui id scope; the static and
 * animated ones then pass a copy of the value to valueInput, which picks the widget by type. Only
 * a reported change goes back into the property, followed by a recalculation. Names of selectable
 * properties go through selectableName, which turns a click into a selection change. The effect
 * asset is context alone: it decides between 2D and 3D components and supplies the triggers to
 * list.
 */
#include "editor/ui/property/EffectPropertyRenderer.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include <glm/gtc/type_ptr.hpp>
#include <imgui.h>
#include <imgui_internal.h>

#include "editor/events/EventHandlerQueue.h"
#include "editor/events/PropertySelectionEvents.h"
#include "editor/localization/LocalizedString.h"
#include "editor/property/EffectPropertyMetadata.h"
#include "editor/property/KeyframeValueRange.h"
#include "editor/settings/UserSettings.h"
#include "editor/ui/Icons.h"
#include "editor/ui/ImGuiWidgetUtil.h"
#include "editor/ui/SelectionState.h"
#include "engine/asset/EffectAsset.h"

namespace lumeditor::ui {

using property::EffectPropertyDisplayType;
using property::EffectPropertyId;
using property::EffectPropertyMetadata;

namespace {

// ImGui drags clamp only the dragging by default; with this flag a number typed into the field is
// clamped as well.
constexpr ImGuiSliderFlags clampFlags = ImGuiSliderFlags_AlwaysClamp;

const EffectPropertyMetadata& metadataOf(EffectPropertyId id) { return EffectPropertyMetadata::properties.at(id); }

// The two limits of one numeric field. The minimum need not lie below the maximum, so code that
// clamps has to order them first, as between() does.
struct Bounds {
    double minimum = 0.0;
    double maximum = 0.0;
};

Bounds staticBounds(const EffectPropertyMetadata& metadata) { return {metadata.minValue, metadata.maxValue}; }

// Keyframe values take their limits from KeyframeValueRange, which may differ from the plain
// metadata limits that static properties use.
Bounds animatedBounds(EffectPropertyId id, const EffectPropertyMetadata& metadata) {
    const auto range = property::KeyframeValueRange::of(id, metadata);
    return {range.minimum, range.maximum};
}

// The step is 0.0002 of the metadata range, so a range of 0 to 100 moves by 0.02 and 5000 steps
// cross it. Animated fields use this too, although their bounds come from elsewhere. Equal limits
// give a speed of 0.
double propertyDragSpeed(const EffectPropertyMetadata& metadata) {
    return static_cast<double>(static_cast<float>(metadata.maxValue - metadata.minValue) * 0.0002f);
}

// ImGui clamps only where the minimum lies below the maximum; elsewhere the field would let
// any value through, so it is kept between the two bounds here.
double between(double value, const Bounds& bounds) {
    // std::clamp requires its low limit not to exceed the high one, hence the min and max. Limits
    // of 10 and 2 turn 12 into 10 and 1 into 2; equal limits leave just that one value.
    return std::clamp(value, std::min(bounds.minimum, bounds.maximum), std::max(bounds.minimum, bounds.maximum));
}

// The input widgets share labels such as "##value_input", so each property needs an id scope of
// its own to keep ImGui from mixing up their state. The destructor pops the id on every early
// return, and copying is ruled out because a second destructor would pop an id too many.
class ScopedId {
public:
    explicit ScopedId(const std::string& id) { ImGui::PushID(id.c_str()); }
    ~ScopedId() { ImGui::PopID(); }
    ScopedId(const ScopedId&) = delete;
    ScopedId& operator=(const ScopedId&) = delete;
};

// A negative number of the size kind, -1 for example, is shown as a word instead. That format
// holds no conversion, so the number itself does not appear.
std::string valueFormat(const EffectPropertyMetadata& metadata, double shown) {
    if (metadata.displayType == EffectPropertyDisplayType::size && shown < 0.0) {
        return EffectPropertyRenderer::infiniteFormat();
    }
    return metadata.format;
}

// Works on a copy and touches the caller's value only for a real change, so true means that the
// value now differs from before.
bool doubleInput(const EffectPropertyMetadata& metadata, double& value, const Bounds& bounds) {
    const char* label = "##value_input";
    const double speed = propertyDragSpeed(metadata);
    const std::string format = valueFormat(metadata, value);
    double edited = value;
    bool changed = false;
    switch (metadata.displayType) {
    case EffectPropertyDisplayType::angle:
        changed = ImGui::DragAngle(label, edited, speed, bounds.minimum, bounds.maximum, format.c_str(), clampFlags);
        break;
    case EffectPropertyDisplayType::angleRange:
        changed = ImGui::DragRange(label, edited, speed, bounds.minimum, bounds.maximum, format.c_str(), clampFlags);
        break;
    default:
        changed = ImGui::DragDouble(label, edited, speed, bounds.minimum, bounds.maximum, format.c_str(), clampFlags);
        break;
    }
    if (!changed) {
        return false;
    }
    // Clamping comes before the comparison. With bounds of 0 to 10 and a value of 10, an edit to
    // 50 returns to 10 and counts as no edit.
    edited = between(edited, bounds);
    if (edited == value) {
        return false;
    }
    value = edited;
    return true;
}

// The vector counterpart of doubleInput: one field per shown component, all with the same bounds,
// speed and format.
template <glm::length_t L>
bool vectorInput(const EffectPropertyMetadata& metadata, glm::vec<L, double>& value, const Bounds& bounds,
                 bool is3d) {
    const char* label = "##value_input";
    const auto shownCount = is3d ? metadata.componentCount3d : metadata.componentCount2d;
    // The count is held between 1 and L because the widgets write through a raw pointer to L
    // doubles. For a dvec3, a metadata count of 4 becomes 3 and a count of 0 becomes 1.
    const int components = static_cast<int>(std::clamp<std::uint64_t>(shownCount, 1, L));
    const double speed = propertyDragSpeed(metadata);
    // The first component chooses the format for all of them: a size of (-1, 5) shows the infinite
    // word in both fields.
    const std::string format = valueFormat(metadata, value[0]);
    glm::vec<L, double> edited = value;
    // Points into the copy, so whatever the widgets write stays away from the caller's vector
    // until the end.
    double* data = glm::value_ptr(edited);
    bool changed = false;
    switch (metadata.displayType) {
    case EffectPropertyDisplayType::angle:
        changed = ImGui::DragAngleN(label, data, components, speed, bounds.minimum, bounds.maximum, format.c_str(),
                                    clampFlags);
        break;
    case EffectPropertyDisplayType::angleRange:
        changed = ImGui::DragRangeN(label, data, components, speed, bounds.minimum, bounds.maximum, format.c_str(),
                                    clampFlags);
        break;
    default:
        changed = ImGui::DragDoubleN(label, data, components, speed, bounds.minimum, bounds.maximum, format.c_str(),
                                     clampFlags);
        break;
    }
    if (!changed) {
        return false;
    }
    // Hidden components are left as they are, even outside the bounds, so editing a vector in a 2D
    // effect keeps the parts that only 3D shows.
    for (int component = 0; component < components; ++component) {
        data[component] = between(data[component], bounds);
    }
    if (edited == value) {
        return false;
    }
    value = edited;
    return true;
}

// Takes its limits straight from the metadata, since the widget needs them as 64-bit integers. The
// limits must fit std::int64_t for the casts to be defined.
bool integerInput(const EffectPropertyMetadata& metadata, std::int64_t& value) {
    // Truncation goes towards zero: limits of -2.7 and 9.9 become -2 and 9.
    const auto minimum = static_cast<std::int64_t>(std::trunc(metadata.minValue));
    const auto maximum = static_cast<std::int64_t>(std::trunc(metadata.maxValue));
    // The value is passed to ImGui as a 64-bit integer, so the fallback format needs the long long
    // conversion.
    std::string format = metadata.format.empty() ? std::string("%lld") : metadata.format;
    if (metadata.displayType == EffectPropertyDisplayType::size && value < 0) {
        format = EffectPropertyRenderer::infiniteFormat();
    }
    std::int64_t edited = value;
    if (!ImGui::DragInteger("##value_input", ImGuiDataType_S64, &edited, 0.1f, &minimum, &maximum, format.c_str(),
                           clampFlags)) {
        return false;
    }
    edited = std::clamp(edited, std::min(minimum, maximum), std::max(minimum, maximum));
    if (edited == value) {
        return false;
    }
    value = edited;
    return true;
}

// The branch is chosen at compile time, so each T compiles only the call that accepts it. Bounds
// matter to doubles and vectors alone, and is3d to vectors alone; any type not named here must be
// a glm vector of doubles.
template <typename T>
bool valueInput(const EffectPropertyMetadata& metadata, T& value, const Bounds& bounds, bool is3d) {
    if constexpr (std::is_same_v<T, bool>) {
        // The checkbox writes straight into value and reports a click, which always flips it, so
        // no comparison is needed.
        return ImGui::Checkbox("##value_input", &value);
    } else if constexpr (std::is_same_v<T, std::int64_t>) {
        return integerInput(metadata, value);
    } else if constexpr (std::is_same_v<T, double>) {
        return doubleInput(metadata, value, bounds);
    } else {
        return vectorInput(metadata, value, bounds, is3d);
    }
}

template <typename T>
property::AnimatedPropertyVariant animatedVariant(const emberlume::AnimatedProperty<T>& property) {
    return property::AnimatedPropertyVariant(property);
}

}

EffectPropertyRenderer::EffectPropertyRenderer(SelectionState& selection, const settings::UserSettings& settings)
    : selection(selection), settings(settings) {}

std::string EffectPropertyRenderer::infiniteFormat() {
    std::string word = localization::LocalizedString("label_infinite");
    std::string escaped;
    // Going byte by byte is enough for UTF-8 text, where the byte for "%" never occurs inside a
    // longer character.
    for (char c : word) {
        escaped += c;
        if (c == '%') {
            escaped += '%';
        }
    }
    return escaped;
}

void EffectPropertyRenderer::nextColumn() { ImGui::TableNextColumn(); }

// Without an asset the answer is false, so vectors then show their 2D component count.
bool EffectPropertyRenderer::is3d() const {
    return effectAssetPointer != nullptr && effectAssetPointer->effect().is3d();
}

template <typename T>
bool EffectPropertyRenderer::PropertyInput(EffectPropertyId id, emberlume::StaticProperty<T>& property) const {
    const EffectPropertyMetadata& metadata = metadataOf(id);
    ScopedId scope(metadata.name);
    T value = property.baseValue();
    if (!valueInput(metadata, value, staticBounds(metadata), is3d())) {
        return false;
    }
    // The base value is stored before the recalculation, which would otherwise still work from the
    // old one.
    property.baseValue(value);
    property.recalculateResult();
    return true;
}

template <typename T>
bool EffectPropertyRenderer::PropertyInput(EffectPropertyId id, emberlume::AnimatedProperty<T>& property) const {
    const EffectPropertyMetadata& metadata = metadataOf(id);
    ScopedId scope(metadata.name);
    const Bounds bounds = animatedBounds(id, metadata);
    // front() on an empty point list is undefined, so this case has to leave early. It still draws
    // a greyed field showing a throwaway zero, which keeps the table cell filled.
    if (property.keyframes().points().empty()) {
        double zero = 0.0;
        ImGui::BeginDisabled();
        ImGui::DragDouble("##value_input", zero, 1.0, bounds.minimum, bounds.maximum, metadata.format.c_str());
        ImGui::EndDisabled();
        return false;
    }
    T value = property.keyframes().points().front().value;
    if (!valueInput(metadata, value, bounds, is3d())) {
        return false;
    }
    // The edit is made on a copy of the curve. Its cache is updated before the copy goes back, so
    // the property does not receive a new point value with a cache built for the old one.
    emberlume::Curve<T> keyframes = property.keyframes();
    // Index 0 is the point read through front() above; the other keyframes keep their values.
    keyframes.setPointValue(0, value);
    keyframes.updateCache();
    property.keyframes(keyframes);
    property.recalculateResult();
    // Sent last, so that the event is built from the property with its new keyframes and
    // recalculated result.
    if (selection.selectedProperty() == id) {
        events::EventHandlerQueue<AnimatedPropertyUpdateEvent>::instance().broadcast(
            AnimatedPropertyUpdateEvent{animatedVariant(property)});
    }
    return true;
}

// Start and duration are plain doubles shown side by side. Both are held to the same metadata
// bounds, but each is edited by itself, and neither limits the other.
bool EffectPropertyRenderer::TimePropertyInput(EffectPropertyId id, double& start, double& duration) const {
    const EffectPropertyMetadata& metadata = metadataOf(id);
    ScopedId scope(metadata.name);
    const Bounds bounds = staticBounds(metadata);
    const std::string startFormat = std::string(icons::timer) + " " + metadata.format;
    const std::string durationFormat = std::string(icons::clock) + " " + metadata.format;
    // Draws one of the two fields with a fixed drag speed of 0.01. As in doubleInput, the value is
    // clamped first and then compared.
    auto field = [&](const char* label, double& value, const std::string& format) {
        double edited = value;
        if (!ImGui::DragDouble(label, edited, 0.01, bounds.minimum, bounds.maximum, format.c_str(), clampFlags)) {
            return false;
        }
        edited = between(edited, bounds);
        if (edited == value) {
            return false;
        }
        value = edited;
        return true;
    };
    ImGui::BeginGroup();
    // This pushes two widths, and each field is followed by one pop. Another field here would need
    // a higher count and a pop of its own.
    ImGui::PushMultiItemsWidths(2, ImGui::CalcItemWidth());
    // The results are kept in variables so that both fields are drawn every frame; joining the two
    // calls with || would skip the second in a frame where the first was edited.
    const bool startEdited = field("##input_start", start, startFormat);
    ImGui::PopItemWidth();
    // PushMultiItemsWidths allows for ItemInnerSpacing between the fields, so using the same gap
    // makes the pair fill the item width exactly.
    ImGui::SameLine(0.0f, ImGui::GetStyle().ItemInnerSpacing.x);
    const bool durationEdited = field("##input_duration", duration, durationFormat);
    ImGui::PopItemWidth();
    ImGui::EndGroup();
    return startEdited || durationEdited;
}

bool EffectPropertyRenderer::TriggerPropertyInput(EffectPropertyId id, emberlume::id_t& triggerId) const {
    const EffectPropertyMetadata& metadata = metadataOf(id);
    std::vector<std::pair<emberlume::id_t, std::string>> triggers;
    if (effectAssetPointer != nullptr) {
        for (const auto& [triggerKey, trigger] : effectAssetPointer->effect().triggers()) {
            triggers.emplace_back(triggerKey, trigger.name());
        }
    }
    // Ordering by id makes the list independent of the order in which the effect hands out its
    // triggers, and renaming a trigger does not move it.
    std::sort(triggers.begin(), triggers.end(),
              [](const auto& a, const auto& b) { return a.first.value() < b.first.value(); });
    // Item 0 stands for no trigger, which shifts the triggers by one: triggers[i] is item i + 1.
    std::vector<std::string> items{icons::minus};
    // Stays 0 when the id is invalid or matches no listed trigger. Such an id is shown as no
    // trigger but is not overwritten until the user picks an item.
    int current = 0;
    for (std::size_t index = 0; index < triggers.size(); ++index) {
        items.push_back(triggers[index].second);
        if (triggerId.valid() && triggers[index].first == triggerId) {
            current = static_cast<int>(index) + 1;
        }
    }
    ScopedId scope(metadata.name);
    if (!ImGui::Combo("##trigger", &current, items)) {
        return false;
    }
    // Undoes the shift: with trigger ids 3, 7 and 9, item 2 gives triggers[1], which is id 7, and
    // item 0 gives a default id.
    triggerId = current == 0 ? emberlume::id_t() : triggers[static_cast<std::size_t>(current) - 1].first;
    return true;
}

bool EffectPropertyRenderer::PropertyName(EffectPropertyId id) const {
    const EffectPropertyMetadata& metadata = metadataOf(id);
    // An empty item indents the name by 1.5 font sizes, cut to whole pixels: a font size of 13
    // gives 19. The zero spacing after it keeps the style's item gap from being added.
    ImGui::Dummy(ImVec2(std::trunc(1.5f * ImGui::GetFontSize()), 0.0f));
    ImGui::SameLine(0.0f, 0.0f);
    ImGui::AlignTextToFramePadding();
    ImGui::TextUnformatted(localization::LocalizedString(metadata.name).c_str());
    PropertyTooltip(id);
    return false;
}

namespace {

// The name as a selectable with its two markers; true when clicked.
bool nameSelectable(const EffectPropertyMetadata& metadata, bool selected, const char* keyframesIcon,
                    bool keyframesActive, bool graphActive) {
    const ImGuiStyle& style = ImGui::GetStyle();
    // ImGui's selectables extend their box by half the vertical item spacing on each side, so
    // twice the cell padding lets the highlight reach across the padding above and below the name.
    ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(style.ItemSpacing.x, 2.0f * style.CellPadding.y));
    ImGui::AlignTextToFramePadding();
    const bool clicked = ImGui::SelectableWithDoubleIcon(localization::LocalizedString(metadata.name).c_str(),
                                                         keyframesIcon, icons::powerPlug, selected, keyframesActive,
                                                         graphActive);
    ImGui::PopStyleVar();
    return clicked;
}

}

template <typename T>
bool EffectPropertyRenderer::PropertyName(EffectPropertyId id, const emberlume::StaticProperty<T>& property) const {
    return selectableName(id, property);
}

template <typename T>
bool EffectPropertyRenderer::PropertyName(EffectPropertyId id, const emberlume::AnimatedProperty<T>& property) const {
    return selectableName(id, property);
}

// Static properties carry no keyframes marker, and are selected only while an object is.
template <typename P>
bool EffectPropertyRenderer::selectableName(EffectPropertyId id, const P& property) const {
    // Whether P counts as animated depends on the variant accepting it. The constexpr branches
    // below rely on this, since they call functions meant for one kind of property only.
    constexpr bool animated = std::is_constructible_v<property::AnimatedPropertyVariant, P>;
    const bool selected = selection.selectedProperty() == id;
    bool keyframed = false;
    if constexpr (animated) {
        // A single keyframe is a constant value, so the marker lights up from the second one on.
        keyframed = property.keyframes().points().size() > 1;
    }
    bool result = false;
    if (nameSelectable(metadataOf(id), selected, animated ? icons::key : nullptr, keyframed,
                       !property.computeGraph().empty())) {
        // A click on the selected name toggles it off. For a static property clicked while no
        // object is selected, no branch applies and the result stays false.
        if (selected) {
            selection.deselectProperty();
            result = true;
        } else if constexpr (animated) {
            selection.selectAnimatedProperty(id, property);
            result = true;
        } else if (selection.selectedObject()) {
            selection.selectStaticProperty(id, property);
            result = true;
        }
    }
    PropertyTooltip(id);
    return result;
}

void EffectPropertyRenderer::PropertyTooltip(EffectPropertyId id) const {
    // Checked first, so that no tooltip text is looked up while tooltips are turned off.
    if (!settings.userInterfaceSettings.tooltips) {
        return;
    }
    const EffectPropertyMetadata& metadata = metadataOf(id);
    ImGui::ItemTooltip(icons::lightbulb, localization::LocalizedString("tooltip_" + metadata.name).c_str());
}

bool EffectPropertyRenderer::TimePropertyTableRow(EffectPropertyId id, double& start, double& duration) const {
    ImGui::TableNextColumn();
    // The plain name overload always returns false, so only the input decides the result of the
    // row.
    PropertyName(id);
    ImGui::TableNextColumn();
    return TimePropertyInput(id, start, duration);
}

bool EffectPropertyRenderer::TriggerPropertyTableRow(EffectPropertyId id, emberlume::id_t& triggerId) const {
    ImGui::TableNextColumn();
    PropertyName(id);
    ImGui::TableNextColumn();
    return TriggerPropertyInput(id, triggerId);
}

// The member templates are defined in this file, so other files can link only to the types listed
// here. A new value type needs a line for PropertyInput and one for PropertyName; selectableName
// needs none, as it is used only from here.
template bool EffectPropertyRenderer::PropertyInput(EffectPropertyId, emberlume::StaticProperty<bool>&) const;
template bool EffectPropertyRenderer::PropertyInput(EffectPropertyId, emberlume::StaticProperty<std::int64_t>&) const;
template bool EffectPropertyRenderer::PropertyInput(EffectPropertyId, emberlume::StaticProperty<double>&) const;
template bool EffectPropertyRenderer::PropertyInput(EffectPropertyId, emberlume::StaticProperty<glm::dvec2>&) const;
template bool EffectPropertyRenderer::PropertyInput(EffectPropertyId, emberlume::StaticProperty<glm::dvec3>&) const;
template bool EffectPropertyRenderer::PropertyInput(EffectPropertyId, emberlume::StaticProperty<glm::dvec4>&) const;
template bool EffectPropertyRenderer::PropertyInput(EffectPropertyId, emberlume::AnimatedProperty<double>&) const;
template bool EffectPropertyRenderer::PropertyInput(EffectPropertyId, emberlume::AnimatedProperty<glm::dvec2>&) const;
template bool EffectPropertyRenderer::PropertyInput(EffectPropertyId, emberlume::AnimatedProperty<glm::dvec3>&) const;
template bool EffectPropertyRenderer::PropertyInput(EffectPropertyId, emberlume::AnimatedProperty<glm::dvec4>&) const;
template bool EffectPropertyRenderer::PropertyName(EffectPropertyId, const emberlume::StaticProperty<bool>&) const;
template bool EffectPropertyRenderer::PropertyName(EffectPropertyId,
                                                   const emberlume::StaticProperty<std::int64_t>&) const;
template bool EffectPropertyRenderer::PropertyName(EffectPropertyId, const emberlume::StaticProperty<double>&) const;
template bool EffectPropertyRenderer::PropertyName(EffectPropertyId,
                                                   const emberlume::StaticProperty<glm::dvec2>&) const;
template bool EffectPropertyRenderer::PropertyName(EffectPropertyId,
                                                   const emberlume::StaticProperty<glm::dvec3>&) const;
template bool EffectPropertyRenderer::PropertyName(EffectPropertyId,
                                                   const emberlume::StaticProperty<glm::dvec4>&) const;
template bool EffectPropertyRenderer::PropertyName(EffectPropertyId, const emberlume::AnimatedProperty<double>&) const;
template bool EffectPropertyRenderer::PropertyName(EffectPropertyId,
                                                   const emberlume::AnimatedProperty<glm::dvec2>&) const;
template bool EffectPropertyRenderer::PropertyName(EffectPropertyId,
                                                   const emberlume::AnimatedProperty<glm::dvec3>&) const;
template bool EffectPropertyRenderer::PropertyName(EffectPropertyId,
                                                   const emberlume::AnimatedProperty<glm::dvec4>&) const;

}
