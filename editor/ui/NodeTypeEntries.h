#pragma once

#include <vector>

#include "engine/effect/Collider.h"
#include "engine/effect/ForceField.h"
#include "engine/effect/LightSource.h"
#include "engine/effect/Node.h"

namespace lumeditor::ui {

// One type of a kind of node as the add and convert menus offer it: its localisation key and
// its icon, in type order.
template <typename T>
struct NodeTypeEntry {
    T type;
    const char* key;
    const char* icon;
};

const std::vector<NodeTypeEntry<emberlume::ForceFieldType>>& forceFieldTypeEntries();
// The line collider exists only in a 2D effect.
std::vector<NodeTypeEntry<emberlume::ColliderType>> colliderTypeEntries(bool is3d);
const std::vector<NodeTypeEntry<emberlume::LightSourceType>>& lightSourceTypeEntries();

// The icon of the node's kind: emitter, force field, collider, light source or group.
const char* nodeKindIcon(const emberlume::Node& node);

}
