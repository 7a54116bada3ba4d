#pragma once

#include <set>
#include <vector>

#include <glm/vec3.hpp>

#include "engine/common/Id.h"
#include "engine/computegraph/AnimatedProperty.h"
#include "engine/computegraph/StaticProperty.h"
#include "engine/effect/Collider.h"

// Requests to change colliders. All are queued with `EventChannel::queue` and applied by the
// collider controller's next dispatch.
namespace lumeditor::ui {

// Adds a collider of `type`; `points` are a line collider's vertices. A parent that is not in
// the scene gives a top-level collider.
struct ColliderAddEvent {
    emberlume::ColliderType type = emberlume::ColliderType::line;
    std::vector<glm::dvec3> points;
    emberlume::id_t parentId;
};

// Replaces the node by a collider of another type.
struct ColliderTypeEvent {
    emberlume::id_t colliderId;
    emberlume::ColliderType type = emberlume::ColliderType::line;
};

// The particle types the collider ignores, replacing the whole set.
struct ColliderExclusionListEvent {
    emberlume::id_t colliderId;
    std::set<emberlume::id_t> exclusionSet;
};

// The line collider's whole vertex list.
struct ColliderVerticesEvent {
    emberlume::id_t colliderId;
    std::vector<glm::dvec3> points;
};

// Typed property events: the complete new property replaces the collider's one as a whole.

struct ColliderKillOnContactEvent {
    emberlume::id_t objectId;
    emberlume::StaticProperty<bool> property;
};

struct ColliderBounceEvent {
    emberlume::id_t objectId;
    emberlume::AnimatedProperty<double> property;
};

struct ColliderFrictionEvent {
    emberlume::id_t objectId;
    emberlume::AnimatedProperty<double> property;
};

}
