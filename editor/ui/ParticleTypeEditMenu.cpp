/*
 * Draws a rename field and the visibility, duplicate and remove entries for one particle type,
 * each queuing an event with the type's id. The type is looked up anew on every display, so no
 * pointer to it outlives a frame.
 */
#include "editor/ui/ParticleTypeEditMenu.h"

#include <imgui.h>
#include <imgui_internal.h>

#include "editor/events/EventChannel.h"
#include "editor/events/ParticleTypeEvents.h"
#include "editor/localization/LocalizedString.h"
#include "editor/ui/EditMenuEntries.h"
#include "editor/ui/Icons.h"

namespace lumeditor::ui {

void ParticleTypeEditMenu::display() {
    if (effectAssetPointer == nullptr) {
        return;
    }
    const emberlume::ParticleTypeCollection& types = effectAssetPointer->effect().particleTypes();
    const emberlume::ParticleType* type =
        particleTypeId.valid() && types.contains(particleTypeId) ? &types.at(particleTypeId) : nullptr;

    if (type != nullptr && nameInput && !iconsOnly) {
        // The text being typed has to survive from frame to frame, so the type's name is copied in
        // only when there is no text yet or the id has changed.
        if (!name || nameOwner != particleTypeId) {
            name = type->name();
            nameOwner = particleTypeId;
        }
        if (displayNameInput(*name)) {
            events::EventChannel::queue(ParticleTypeNameEvent{particleTypeId, *name});
            ImGui::CloseCurrentPopup();
        }
    }

    // The menu may outlive its type: the entries stay for any type id, and the controller
    // refuses a type that has gone.
    const bool exists = type != nullptr;
    const bool named = particleTypeId.valid();
    const bool visible = exists && type->visible();
    // A type that has gone counts as not visible but still gets the open eye; toggling it queues a
    // request for visible = true.
    const char* eye = visible || !exists ? icons::eye : icons::eyeOff;
    bool toggled = iconsOnly ? ImGui::MenuItem(eye, nullptr, false, named)
                             : ImGui::MenuItemEx(localization::LocalizedString("label_visible").c_str(), eye,
                                                 "Ctrl+I", visible, named);
    if (toggled) {
        events::EventChannel::queue(ParticleTypeVisibilityEvent{particleTypeId, !visible});
    }
    if (displayDuplicateItem(iconsOnly, named)) {
        events::EventChannel::queue(ParticleTypeDuplicateEvent{particleTypeId});
    }
    if (displayRemoveItem(iconsOnly, named)) {
        events::EventChannel::queue(ParticleTypeRemoveEvent{particleTypeId});
    }
}

}
