/*
 * Shows the two surface values of a collider as table rows, and queues one event per changed value
 * for the collider's id instead of writing to the collider.
 */
#include "editor/ui/property/ColliderPhysicsPropertyPage.h"

#include "editor/events/ColliderEvents.h"
#include "editor/events/EventChannel.h"
#include "engine/effect/Collider.h"

namespace lumeditor::ui {

using emberlume::Collider;
using property::EffectPropertyId;

ColliderPhysicsPropertyPage::ColliderPhysicsPropertyPage(SelectionState& selection,
                                                         const settings::UserSettings& settings)
    : PropertyPage(selection, settings) {}

void ColliderPhysicsPropertyPage::show(float cellPaddingX, float cellPaddingY, float labelWidth, float) {
    const auto* collider = shownNodeAs<Collider>();
    if (collider == nullptr) {
        return;
    }
    table("##physics", cellPaddingX, cellPaddingY, labelWidth, [&] {
        // The row edits this local copy and returns true when it changed. The copy is taken afresh
        // on each call, so the row follows changes made elsewhere, such as an undo.
        auto bounce = collider->bounce();
        if (renderer.PropertyTableRow(EffectPropertyId::colliderBounce, bounce)) {
            events::EventChannel::queue(ColliderBounceEvent{collider->id(), bounce});
        }
        auto friction = collider->friction();
        if (renderer.PropertyTableRow(EffectPropertyId::colliderFriction, friction)) {
            events::EventChannel::queue(ColliderFrictionEvent{collider->id(), friction});
        }
    });
}

}
