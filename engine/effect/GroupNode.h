#pragma once

#include <nlohmann/json_fwd.hpp>

#include "engine/effect/Node.h"

namespace emberlume {

// A node that only groups and moves its children.
class GroupNode final : public Node {
public:
    GroupNode() = default;
    GroupNode(id_t id, id_t parentId) : Node(id, parentId) {}

protected:
    Node* cloneImpl() const override { return new GroupNode(*this); }
};

// The Node keys, then "node_type" "group".
void to_json(nlohmann::ordered_json& j, const GroupNode& node);
// "id" is required; the node is replaced by a fresh group before the Node keys are read.
void from_json(const nlohmann::ordered_json& j, GroupNode& node);

}
