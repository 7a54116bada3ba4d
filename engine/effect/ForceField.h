#pragma once

#include <cstdint>
#include <set>

#include <nlohmann/json_fwd.hpp>

#include "engine/computegraph/AnimatedProperty.h"
#include "engine/effect/Node.h"

namespace emberlume {

enum class ForceFieldType : std::int32_t {
    attraction = 0,
    acceleration = 1,
    vector = 2,
    noise = 3,
    drag = 4,
};

void to_json(nlohmann::ordered_json& j, const ForceFieldType& type);
void from_json(const nlohmann::ordered_json& j, ForceFieldType& type);

// What every kind of force field shares: whether it acts without bound, the particle types
// it leaves alone and its strength over its life. The simulation copies fields at the start
// of each step, so copies share nothing with the node they were taken from.
class ForceField : public Node {
public:
    ForceField();
    ForceField(id_t id, id_t parentId);

    void applyInputs(const ComputeGraph::InputValues& inputValues) override;
    virtual ForceFieldType forceFieldType() const = 0;

    bool infinite() const { return infiniteExtent; }
    void infinite(bool infinite) { infiniteExtent = infinite; }
    std::set<id_t>& exclusionSet() { return excludedParticleTypes; }
    const std::set<id_t>& exclusionSet() const { return excludedParticleTypes; }
    AnimatedProperty<double>& strength() { return strengthProperty; }
    const AnimatedProperty<double>& strength() const { return strengthProperty; }

private:
    bool infiniteExtent = false;
    std::set<id_t> excludedParticleTypes;
    AnimatedProperty<double> strengthProperty;
};

// The Node keys, then "node_type", "infinite", "exclusion_list" and "strength". The kinds'
// writers follow with "force_field_type" and one object named after the kind.
void to_json(nlohmann::ordered_json& j, const ForceField& field);
// The Node keys (not "id") and the three shared keys, missing keys giving the defaults.
void from_json(const nlohmann::ordered_json& j, ForceField& field);

// The kinds' step after the base writer: "force_field_type" and, when given, the kind's own
// object, merged into `j`.
void mergeForceFieldKind(nlohmann::ordered_json& j, ForceFieldType type, const char* kindKey,
                         nlohmann::ordered_json kindObject);

// The kinds' first steps: "id" is required; the field is replaced by a fresh one of its kind
// before the base reader runs.
template <typename Field>
void readForceFieldBase(const nlohmann::ordered_json& j, Field& field) {
    id_t id = readRequiredNodeId(j);
    field = Field(id, id_t());
    from_json(j, static_cast<ForceField&>(field));
}

}
