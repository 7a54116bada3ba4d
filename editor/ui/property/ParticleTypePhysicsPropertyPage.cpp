/*
 * Draws the rows for a particle type's physical size, weight, bounce and friction. Each row edits
 * a copy, and a change is queued as an event with the type's id, so this page does not write to
 * the type itself.
 */
#include "editor/ui/property/ParticleTypePhysicsPropertyPage.h"

#include "editor/events/EventChannel.h"
#include "editor/events/ParticleTypePropertyEvents.h"
#include "engine/effect/ParticleType.h"

namespace lumeditor::ui {

using property::EffectPropertyId;

ParticleTypePhysicsPropertyPage::ParticleTypePhysicsPropertyPage(SelectionState& selection,
                                                                 const settings::UserSettings& settings)
    : PropertyPage(selection, settings) {}

void ParticleTypePhysicsPropertyPage::show(float cellPaddingX, float cellPaddingY, float labelWidth, float) {
    const emberlume::ParticleType* type = shownParticleType();
    if (type == nullptr) {
        return;
    }
    // The events name the type by id and hold no pointer to it, so they do not depend on this
    // object staying alive until they are handled.
    const emberlume::id_t id = type->id();
    // The label and value cells of each row come from PropertyTableRow; the lambda only copies,
    // draws and queues.
    table("##physics", cellPaddingX, cellPaddingY, labelWidth, [&] {
        auto physicalSize = type->physicalSize();
        auto weight = type->weight();
        auto bounce = type->bounce();
        auto friction = type->friction();
        if (renderer.PropertyTableRow(EffectPropertyId::particlePhysicalSize, physicalSize)) {
            events::EventChannel::queue(ParticleTypePhysicalSizeEvent{id, physicalSize});
        }
        if (renderer.PropertyTableRow(EffectPropertyId::particleWeight, weight)) {
            events::EventChannel::queue(ParticleTypeWeightEvent{id, weight});
        }
        if (renderer.PropertyTableRow(EffectPropertyId::particleBounce, bounce)) {
            events::EventChannel::queue(ParticleTypeBounceEvent{id, bounce});
        }
        if (renderer.PropertyTableRow(EffectPropertyId::particleFriction, friction)) {
            events::EventChannel::queue(ParticleTypeFrictionEvent{id, friction});
        }
    });
}

}
