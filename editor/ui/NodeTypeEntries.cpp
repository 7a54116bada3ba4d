/*
 * Supplies the type choices that the add and convert menus draw, and picks the icon for a node of
 * any kind. The menus walk these lists in order and translate each key as they draw, so a type
 * added to a list shows up in both.
 */
#include "editor/ui/NodeTypeEntries.h"

#include "editor/ui/Icons.h"
#include "engine/effect/ParticleEmitter.h"

namespace lumeditor::ui {

const std::vector<NodeTypeEntry<emberlume::ForceFieldType>>& forceFieldTypeEntries() {
    using emberlume::ForceFieldType;
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid.
    static const std::vector<NodeTypeEntry<ForceFieldType>> entries = {
        {ForceFieldType::attraction, "forcefield_attraction", icons::radiusOutline},
        {ForceFieldType::acceleration, "forcefield_acceleration", icons::windPowerOutline},
        {ForceFieldType::vector, "forcefield_vector", icons::swapHorizontal},
        {ForceFieldType::noise, "forcefield_noise", icons::blur},
        {ForceFieldType::drag, "forcefield_drag", icons::arrowLeftCircleOutline},
    };
    return entries;
}

// Returned by value because the content depends on the argument: a 2D effect gets line and then
// plane, a 3D effect only plane.
std::vector<NodeTypeEntry<emberlume::ColliderType>> colliderTypeEntries(bool is3d) {
    using emberlume::ColliderType;
    std::vector<NodeTypeEntry<ColliderType>> entries;
    if (!is3d) {
        entries.push_back({ColliderType::line, "collider_line", icons::vectorPolyline});
    }
    entries.push_back({ColliderType::plane, "collider_plane", icons::vectorLine});
    return entries;
}

const std::vector<NodeTypeEntry<emberlume::LightSourceType>>& lightSourceTypeEntries() {
    using emberlume::LightSourceType;
    // The list does not depend on the dimension; NodeAddMenu itself leaves the light source
    // submenu out in 2D.
    static const std::vector<NodeTypeEntry<LightSourceType>> entries = {
        {LightSourceType::directional, "light_directional", icons::sunWireless},
        {LightSourceType::point, "light_point", icons::alarmLight},
        {LightSourceType::spot, "light_spot", icons::trackLight},
    };
    return entries;
}

// Tries the kinds one after another by dynamic_cast, which also matches classes derived from them.
// A node that is none of the four gets the group icon.
const char* nodeKindIcon(const emberlume::Node& node) {
    if (dynamic_cast<const emberlume::ParticleEmitter*>(&node) != nullptr) {
        return icons::accessPoint;
    }
    if (dynamic_cast<const emberlume::ForceField*>(&node) != nullptr) {
        return icons::windPower;
    }
    if (dynamic_cast<const emberlume::Collider*>(&node) != nullptr) {
        return icons::vectorPolygonVariant;
    }
    if (dynamic_cast<const emberlume::LightSource*>(&node) != nullptr) {
        return icons::lightbulbOn;
    }
    return icons::group;
}

}
