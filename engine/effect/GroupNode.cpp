/*
 * Stores a group as its Node part plus a type tag; the id is read here because the Node reader
 * leaves it out.
 */
#include "engine/effect/GroupNode.h"

#include <nlohmann/json.hpp>

namespace emberlume {

void to_json(nlohmann::ordered_json& j, const GroupNode& node) {
    to_json(j, static_cast<const Node&>(node));
    j.update(nlohmann::ordered_json{{"node_type", NodeType::group}});
}

void from_json(const nlohmann::ordered_json& j, GroupNode& node) {
    id_t id = j.at("id").get<id_t>();
    node = GroupNode(id, id_t());
    from_json(j, static_cast<Node&>(node));
}

}
