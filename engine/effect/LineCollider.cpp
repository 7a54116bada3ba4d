/*
 * Adds a list of points to what Collider stores. The default is a segment of length 1 along x,
 * centred on the local origin, and serves both new colliders and files without "points".
 */
#include "engine/effect/LineCollider.h"

#include <nlohmann/json.hpp>

#include "engine/common/VectorJson.h"

namespace emberlume {

namespace {

std::vector<glm::dvec3> defaultPoints() { return {glm::dvec3(-0.5, 0.0, 0.0), glm::dvec3(0.5, 0.0, 0.0)}; }

}

LineCollider::LineCollider() : LineCollider(id_t(), id_t()) {}

LineCollider::LineCollider(id_t id, id_t parentId) : Collider(id, parentId), linePoints(defaultPoints()) {}

void to_json(nlohmann::ordered_json& j, const LineCollider& collider) {
    to_json(j, static_cast<const Collider&>(collider));
    nlohmann::ordered_json own = nlohmann::ordered_json::object();
    own["collider_type"] = ColliderType::line;
    own["points"] = collider.points();
    // Merged, not assigned, so that the collider keys written above stay.
    j.update(own);
}

void from_json(const nlohmann::ordered_json& j, LineCollider& collider) {
    readColliderBase(j, collider);
    collider.points() = j.value("points", defaultPoints());
}

}
