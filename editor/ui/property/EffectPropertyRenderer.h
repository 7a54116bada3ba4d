#pragma once

#include <cstdint>
#include <string>

#include "editor/property/EffectPropertyId.h"
#include "engine/common/Id.h"
#include "engine/computegraph/AnimatedProperty.h"
#include "engine/computegraph/StaticProperty.h"

namespace emberlume {
class EffectAsset;
}

namespace lumeditor::settings {
struct UserSettings;
}

namespace lumeditor::ui {

class SelectionState;

// Draws the name and the input of one editable property, as the property's metadata row
// says: range, format, display kind and the components shown in 2D and 3D. It edits the
// caller's copy in place and reports an edit; the page then queues its object's event with
// that copy. It never changes the effect. What it sends itself concerns the selection only: a
// click on a name selects or deselects the property, and an edit of the selected animated
// property is broadcast at once so the curve and graph editors follow a drag.
//
// Every numeric field refuses a value that is not finite and keeps typed values inside the
// field's bounds, also where the metadata gives no range to clamp to (a minimum that is not
// below the maximum, which ImGui itself leaves unclamped).
class EffectPropertyRenderer {
public:
    EffectPropertyRenderer(SelectionState& selection, const settings::UserSettings& settings);

    void effectAsset(const emberlume::EffectAsset* asset) { effectAssetPointer = asset; }
    const emberlume::EffectAsset* effectAsset() const { return effectAssetPointer; }

    // T = bool, std::int64_t, double, dvec2, dvec3, dvec4. Shows and edits the base value.
    template <typename T>
    bool PropertyInput(property::EffectPropertyId id, emberlume::StaticProperty<T>& property) const;
    // T = double, dvec2, dvec3, dvec4. Shows and edits the first keyframe; disabled without one.
    template <typename T>
    bool PropertyInput(property::EffectPropertyId id, emberlume::AnimatedProperty<T>& property) const;
    bool TimePropertyInput(property::EffectPropertyId id, double& start, double& duration) const;
    bool TriggerPropertyInput(property::EffectPropertyId id, emberlume::id_t& triggerId) const;

    // A plain name for rows whose value is no selectable property; always false.
    bool PropertyName(property::EffectPropertyId id) const;
    // A selectable name; true after a click that selected or deselected the property.
    template <typename T>
    bool PropertyName(property::EffectPropertyId id, const emberlume::StaticProperty<T>& property) const;
    template <typename T>
    bool PropertyName(property::EffectPropertyId id, const emberlume::AnimatedProperty<T>& property) const;
    void PropertyTooltip(property::EffectPropertyId id) const;

    // A whole row of the page's two-column table: the name, then the input.
    template <typename P>
    bool PropertyTableRow(property::EffectPropertyId id, P& property) const {
        nextColumn();
        PropertyName(id, property);
        nextColumn();
        return PropertyInput(id, property);
    }
    bool TimePropertyTableRow(property::EffectPropertyId id, double& start, double& duration) const;
    bool TriggerPropertyTableRow(property::EffectPropertyId id, emberlume::id_t& triggerId) const;

    // The format that shows a negative value of the "infinite" display kind: the localised
    // word with every "%" doubled, so a translation can hold no conversion.
    static std::string infiniteFormat();

private:
    // Kept out of line so that this header needs no ImGui.
    static void nextColumn();
    bool is3d() const;
    template <typename P>
    bool selectableName(property::EffectPropertyId id, const P& property) const;

    SelectionState& selection;
    const settings::UserSettings& settings;
    const emberlume::EffectAsset* effectAssetPointer = nullptr;
};

}
