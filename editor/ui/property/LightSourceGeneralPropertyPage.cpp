/*
 * Draws a light's general table: the shared node rows first, then the rows that depend on the kind
 * of light. lightRows() edits copies of the light's values and queues an event with its id for
 * each changed one, so the const light stays as it is until the event is handled. If the shown
 * node is no light, no table is drawn.
 */
#include "editor/ui/property/LightSourceGeneralPropertyPage.h"

#include "editor/events/EventChannel.h"
#include "editor/events/LightSourceEvents.h"
#include "engine/effect/LightSource.h"
#include "engine/effect/SpotLightSource.h"

namespace lumeditor::ui {

using property::EffectPropertyId;

LightSourceGeneralPropertyPage::LightSourceGeneralPropertyPage(SelectionState& selection,
                                                               const settings::UserSettings& settings)
    : PropertyPage(selection, settings) {}

void LightSourceGeneralPropertyPage::show(float cellPaddingX, float cellPaddingY, float labelWidth, float) {
    const auto* light = shownNodeAs<emberlume::LightSource>();
    if (light == nullptr) {
        return;
    }
    table("##general", cellPaddingX, cellPaddingY, labelWidth, [&] {
        section.display(*light);
        lightRows(*light);
    });
}

void LightSourceGeneralPropertyPage::lightRows(const emberlume::LightSource& light) {
    const emberlume::id_t id = light.id();
    const emberlume::LightSourceType type = light.lightSourceType();
    // Decided by the type value, as the attenuation is read from the base class. Other types skip
    // this row.
    if (type == emberlume::LightSourceType::point || type == emberlume::LightSourceType::spot) {
        auto attenuation = light.attenuation();
        if (renderer.PropertyTableRow(EffectPropertyId::lightAttenuation, attenuation)) {
            events::EventChannel::queue(LightSourceAttenuationEvent{id, attenuation});
        }
    }
    // The cone angles exist only in the derived class, so the cast serves as both test and access.
    // A point light gives null here and ends with its attenuation row.
    const auto* spot = dynamic_cast<const emberlume::SpotLightSource*>(&light);
    if (spot == nullptr) {
        return;
    }
    auto angle = spot->spotAngle();
    if (renderer.PropertyTableRow(EffectPropertyId::lightSpotAngle, angle)) {
        events::EventChannel::queue(LightSourceSpotAngleEvent{id, angle});
    }
    auto angleAttenuation = spot->spotAngleAttenuation();
    if (renderer.PropertyTableRow(EffectPropertyId::lightSpotAngleAttenuation, angleAttenuation)) {
        events::EventChannel::queue(LightSourceSpotAngleAttenuationEvent{id, angleAttenuation});
    }
}

}
