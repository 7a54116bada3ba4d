/*
 * Shows a force field's general settings as table rows and queues an event for each edit made in
 * its own rows. The field is only read here, through a const pointer.
 */
#include "editor/ui/property/ForceFieldGeneralPropertyPage.h"

#include <imgui.h>

#include "editor/events/EventChannel.h"
#include "editor/events/ForceFieldEvents.h"
#include "engine/asset/EffectAsset.h"
#include "engine/effect/ForceField.h"

namespace lumeditor::ui {

using property::EffectPropertyId;

ForceFieldGeneralPropertyPage::ForceFieldGeneralPropertyPage(SelectionState& selection,
                                                             const settings::UserSettings& settings)
    : PropertyPage(selection, settings) {}

void ForceFieldGeneralPropertyPage::show(float cellPaddingX, float cellPaddingY, float labelWidth, float) {
    // Null when the shown node is no force field; the page then draws nothing.
    const auto* field = shownNodeAs<emberlume::ForceField>();
    if (field == nullptr) {
        return;
    }
    table("##general", cellPaddingX, cellPaddingY, labelWidth, [&] {
        section.display(*field);
        fieldRows(*field);
    });
}

void ForceFieldGeneralPropertyPage::fieldRows(const emberlume::ForceField& field) {
    ImGui::TableNextColumn();
    renderer.PropertyName(EffectPropertyId::forceInfinite);
    ImGui::TableNextColumn();
    // The checkbox needs a writable bool, so it gets a local copy, refilled from the field every
    // frame.
    bool infinite = field.infinite();
    if (ImGui::Checkbox("##infinite", &infinite)) {
        events::EventChannel::queue(ForceFieldInfiniteEvent{field.id(), infinite});
    }

    ImGui::TableNextColumn();
    renderer.PropertyName(EffectPropertyId::forceExclusionList);
    ImGui::TableNextColumn();
    // The list yields a value only when there is a new set to store, which is then moved into the
    // event.
    if (auto excluded = exclusionList.display(asset->effect(), field.exclusionSet())) {
        events::EventChannel::queue(ForceFieldExclusionListEvent{field.id(), std::move(*excluded)});
    }
}

}
