#pragma once

#include <cstddef>
#include <vector>

#include <glm/vec3.hpp>
#include <nlohmann/json_fwd.hpp>

#include "engine/effect/Collider.h"

namespace emberlume {

// A polyline in the node's local space; consecutive points form its segments.
class LineCollider final : public Collider {
public:
    LineCollider();
    LineCollider(id_t id, id_t parentId);

    ColliderType colliderType() const override { return ColliderType::line; }

    std::vector<glm::dvec3>& points() { return linePoints; }
    const std::vector<glm::dvec3>& points() const { return linePoints; }
    // std::out_of_range for an index at or past the end.
    glm::dvec3& point(std::size_t index) { return linePoints.at(index); }
    const glm::dvec3& point(std::size_t index) const { return linePoints.at(index); }

protected:
    Node* cloneImpl() const override { return new LineCollider(*this); }

private:
    std::vector<glm::dvec3> linePoints;
};

// The collider keys, then "collider_type" "line" and "points".
void to_json(nlohmann::ordered_json& j, const LineCollider& collider);
// "id" is required; a missing "points" gives the default two-point line, [] no point.
void from_json(const nlohmann::ordered_json& j, LineCollider& collider);

}
