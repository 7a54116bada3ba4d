#pragma once

#include <nlohmann/json_fwd.hpp>

#include "engine/effect/Collider.h"

namespace emberlume {

// Takes its plane from the node's transform: the unit square of the local x-z plane in 3D,
// the segment from (-0.5, 0, 0) to (0.5, 0, 0) in 2D.
class PlaneCollider final : public Collider {
public:
    PlaneCollider() = default;
    PlaneCollider(id_t id, id_t parentId) : Collider(id, parentId) {}

    ColliderType colliderType() const override { return ColliderType::plane; }

protected:
    Node* cloneImpl() const override { return new PlaneCollider(*this); }
};

// The collider keys, then "collider_type" "plane".
void to_json(nlohmann::ordered_json& j, const PlaneCollider& collider);
void from_json(const nlohmann::ordered_json& j, PlaneCollider& collider);

}
