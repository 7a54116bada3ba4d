/*
 * Draws a submenu with one entry per particle renderer and queues the picked one as an event
 * carrying the parent type's id. The effect is only read, to tell 2D from 3D, and without one
 * nothing is drawn.
 */
#include "editor/ui/ParticleTypeAddMenu.h"

#include <imgui.h>
#include <imgui_internal.h>

#include "editor/events/EventChannel.h"
#include "editor/events/ParticleTypeEvents.h"
#include "editor/localization/LocalizedString.h"
#include "editor/ui/Icons.h"

namespace lumeditor::ui {

void ParticleTypeAddMenu::display() {
    if (effectAssetPointer == nullptr) {
        return;
    }
    using emberlume::ParticleRendererType;
    using localization::LocalizedString;
    struct Entry {
        ParticleRendererType type;
        const char* key;
        const char* icon;
    };
    static constexpr Entry entries[] = {
        {ParticleRendererType::sprite, "renderer_sprite", icons::imageMultiple},
        {ParticleRendererType::trail, "renderer_trail", icons::waves},
        {ParticleRendererType::mesh, "renderer_mesh", icons::cubeOutline},
    };
    // EndMenu may only follow a BeginMenuEx that returned true, so a closed submenu leaves here.
    if (!ImGui::BeginMenuEx(LocalizedString("label_addparticletype").c_str(), icons::plusThick)) {
        return;
    }
    const bool is3d = effectAssetPointer->effect().is3d();
    for (const Entry& entry : entries) {
        // A 2D effect gets no mesh entry, leaving sprite and trail.
        if (entry.type == ParticleRendererType::mesh && !is3d) {
            continue;
        }
        if (ImGui::MenuItemEx(LocalizedString(entry.key).c_str(), entry.icon)) {
            events::EventChannel::queue(ParticleTypeAddEvent{entry.type, parentTypeId});
        }
    }
    ImGui::EndMenu();
}

}
