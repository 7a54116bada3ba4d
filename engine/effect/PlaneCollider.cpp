/*
 * Converts plane colliders to and from JSON, leaving the shared keys to the base collider code.
 */
#include "engine/effect/PlaneCollider.h"

#include <nlohmann/json.hpp>

namespace emberlume {

void to_json(nlohmann::ordered_json& j, const PlaneCollider& collider) {
    // Without the cast this function would call itself.
    to_json(j, static_cast<const Collider&>(collider));
    j.update(nlohmann::ordered_json{{"collider_type", ColliderType::plane}});
}

void from_json(const nlohmann::ordered_json& j, PlaneCollider& collider) { readColliderBase(j, collider); }

}
