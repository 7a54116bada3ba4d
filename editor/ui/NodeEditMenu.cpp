/*
 * Draws the entries that act on one scene node and queues an event with the node's id for each
 * choice, so the scene is not changed here. display() looks the node up again on each call: the
 * name field and the conversions need the node itself, duplicate and remove only a valid id. The
 * typed name is kept between frames, tied to the node it came from. In icons-only mode just
 * duplicate and remove remain.
 */
#include "editor/ui/NodeEditMenu.h"

#include <imgui.h>
#include <imgui_internal.h>
#include <imgui_stdlib.h>

#include "editor/events/ColliderEvents.h"
#include "editor/events/EventChannel.h"
#include "editor/events/ForceFieldEvents.h"
#include "editor/events/LightSourceEvents.h"
#include "editor/events/NodeEvents.h"
#include "editor/localization/LocalizedString.h"
#include "editor/ui/EditMenuEntries.h"
#include "editor/ui/Icons.h"
#include "editor/ui/NodeTypeEntries.h"

namespace lumeditor::ui {

namespace {

using localization::LocalizedString;

// The kind's other types, each converting the node to it.
template <typename T, typename E>
void convertItems(const std::vector<NodeTypeEntry<T>>& entries, T current, emberlume::id_t nodeId) {
    // The current type is skipped before its item is submitted. E is built from the node id and
    // the type in that order, so an event used here must take them that way.
    for (const NodeTypeEntry<T>& entry : entries) {
        if (entry.type != current && ImGui::MenuItemEx(LocalizedString(entry.key).c_str(), entry.icon)) {
            events::EventChannel::queue(E{nodeId, entry.type});
        }
    }
}

}

void NodeEditMenu::display() {
    if (effectAssetPointer == nullptr) {
        return;
    }
    const emberlume::Effect& effect = effectAssetPointer->effect();
    const emberlume::SceneGraph& sceneGraph = effect.sceneGraph();
    // Null when the id is invalid or its node is gone, so at() is not called for a missing node.
    const emberlume::Node* node = nodeId.valid() && sceneGraph.contains(nodeId) ? &sceneGraph.at(nodeId) : nullptr;

    if (node != nullptr && nameInput && !iconsOnly) {
        // Filled on first use and when the menu turns to another node. On other frames the typed
        // text is kept, though the node still has its old name.
        if (!name || nameOwner != nodeId) {
            name = node->name();
            nameOwner = nodeId;
        }
        if (displayNameInput(*name)) {
            events::EventChannel::queue(NodeNameEvent{nodeId, *name});
            // Refilled from the node at the next display, so it shows the name the node took.
            name.reset();
            ImGui::CloseCurrentPopup();
        }
    }

    // The menu may outlive its node: the entries stay for any node id, and the controller
    // refuses a node that has gone.
    const bool named = nodeId.valid();
    if (displayDuplicateItem(iconsOnly, named)) {
        events::EventChannel::queue(NodeDuplicateEvent{nodeId});
    }
    if (displayRemoveItem(iconsOnly, named)) {
        events::EventChannel::queue(NodeRemoveEvent{nodeId});
    }

    // Left out of the icons-only form, as the name field is.
    if (node != nullptr && !iconsOnly) {
        displayConvertMenu(*node, effect.is3d());
    }
}

void NodeEditMenu::displayConvertMenu(const emberlume::Node& node, bool is3d) {
    const auto* forceField = dynamic_cast<const emberlume::ForceField*>(&node);
    const auto* collider = dynamic_cast<const emberlume::Collider*>(&node);
    const auto* lightSource = dynamic_cast<const emberlume::LightSource*>(&node);
    // Checked before the submenu is opened, so groups and emitters get no convert entry at all.
    if (forceField == nullptr && collider == nullptr && lightSource == nullptr) {
        return;
    }
    // EndMenu() may only be called after a true result, hence the early return.
    if (!ImGui::BeginMenuEx(LocalizedString("label_convert").c_str(), icons::swapHorizontalBold)) {
        return;
    }
    if (forceField != nullptr) {
        convertItems<emberlume::ForceFieldType, ForceFieldTypeEvent>(forceFieldTypeEntries(),
                                                                     forceField->forceFieldType(), nodeId);
    } else if (collider != nullptr) {
        // The dimension limits the targets: in a 2D effect a plane is offered the line and a line
        // the plane.
        convertItems<emberlume::ColliderType, ColliderTypeEvent>(colliderTypeEntries(is3d), collider->colliderType(),
                                                                 nodeId);
    } else {
        // The check at the top leaves only a light source here, so the pointer is not null.
        convertItems<emberlume::LightSourceType, LightSourceTypeEvent>(lightSourceTypeEntries(),
                                                                       lightSource->lightSourceType(), nodeId);
    }
    ImGui::EndMenu();
}

}
