#pragma once

#include <cstdint>
#include <set>

#include <nlohmann/json_fwd.hpp>

#include "engine/computegraph/AnimatedProperty.h"
#include "engine/computegraph/StaticProperty.h"
#include "engine/effect/Node.h"

namespace emberlume {

enum class ColliderType : std::int32_t {
    line = 0,
    plane = 1,
};

void to_json(nlohmann::ordered_json& j, const ColliderType& type);
void from_json(const nlohmann::ordered_json& j, ColliderType& type);

// What every collider has: the particle types it ignores, whether contact kills a particle,
// and how strongly particles bounce off it and lose speed to friction on it.
class Collider : public Node {
public:
    Collider();
    Collider(id_t id, id_t parentId);

    void applyInputs(const ComputeGraph::InputValues& inputValues) override;
    virtual ColliderType colliderType() const = 0;

    std::set<id_t>& exclusionSet() { return excludedParticleTypes; }
    const std::set<id_t>& exclusionSet() const { return excludedParticleTypes; }
    StaticProperty<bool>& killOnContact() { return killOnContactProperty; }
    const StaticProperty<bool>& killOnContact() const { return killOnContactProperty; }
    AnimatedProperty<double>& bounce() { return bounceProperty; }
    const AnimatedProperty<double>& bounce() const { return bounceProperty; }
    AnimatedProperty<double>& friction() { return frictionProperty; }
    const AnimatedProperty<double>& friction() const { return frictionProperty; }

private:
    std::set<id_t> excludedParticleTypes;
    StaticProperty<bool> killOnContactProperty;
    AnimatedProperty<double> bounceProperty;
    AnimatedProperty<double> frictionProperty;
};

// The Node keys, then "node_type", "exclusion_list", "kill_on_contact", "bounce" and
// "friction" in one flat object; the kinds' writers follow with "collider_type".
void to_json(nlohmann::ordered_json& j, const Collider& collider);
// The Node keys (not "id") and the collider's keys, missing keys giving the defaults.
void from_json(const nlohmann::ordered_json& j, Collider& collider);

// The kinds' first steps: "id" is required; the collider is replaced by a fresh one of its
// kind before the shared reader runs.
template <typename Kind>
void readColliderBase(const nlohmann::ordered_json& j, Kind& collider) {
    id_t id = readRequiredNodeId(j);
    collider = Kind(id, id_t());
    from_json(j, static_cast<Collider&>(collider));
}

}
