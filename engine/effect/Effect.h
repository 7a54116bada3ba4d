#pragma once

#include <cstddef>
#include <unordered_map>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "engine/common/Id.h"
#include "engine/effect/EffectInput.h"
#include "engine/effect/ParticleRuntimeId.h"
#include "engine/effect/ParticleTypeCollection.h"
#include "engine/effect/ResourceCollection.h"
#include "engine/effect/SceneGraph.h"
#include "engine/effect/Trigger.h"

namespace emberlume {

// Everything an effect consists of: the scene of nodes, the particle types, the named inputs
// and triggers and the resources. Parts refer to one another by id (nodes, particle types,
// inputs, triggers) or by resource id, never by pointer, so an effect is a plain value whose
// copies share nothing.
//
// Input and trigger ids are the keys of their maps; the effect hands none out and checks
// none, and whoever adds an entry picks an id that is not yet a key.
class Effect {
public:
    using InputMap = std::unordered_map<id_t, EffectInput>;
    using TriggerMap = std::unordered_map<id_t, Trigger>;

    // Real effects have a handful of inputs and triggers; a file listing more than this is
    // refused before its entries are stored.
    static constexpr std::size_t maxFileInputCount = 4096;
    static constexpr std::size_t maxFileTriggerCount = 4096;

    explicit Effect(bool is3d = false) : threeDimensional(is3d) {}

    bool is3d() const { return threeDimensional; }
    // Only the flag changes: nodes, properties and particle types are not converted.
    void enable3d(bool enable) { threeDimensional = enable; }

    SceneGraph& sceneGraph() { return scene; }
    const SceneGraph& sceneGraph() const { return scene; }
    ParticleTypeCollection& particleTypes() { return types; }
    const ParticleTypeCollection& particleTypes() const { return types; }
    InputMap& inputs() { return inputMap; }
    const InputMap& inputs() const { return inputMap; }
    TriggerMap& triggers() { return triggerMap; }
    const TriggerMap& triggers() const { return triggerMap; }
    ResourceCollection& resources() { return resourceCollection; }
    const ResourceCollection& resources() const { return resourceCollection; }

    // Hands the current input values to every node, then to every particle type, in storage
    // order. Nothing is caught: the objects refreshed before a failure keep their new state.
    void applyInputs();

    // One entry per emitter and particle type id that the emitter lists, grouped by emitter
    // in scene order. Ids are not looked up, so repeated or unknown type ids give entries too.
    std::vector<ParticleRuntimeId> particleRuntimeIds() const;
    // The entries of one emitter; empty when the id names no node or no emitter.
    std::vector<ParticleRuntimeId> particleRuntimeIds(id_t nodeId) const;

private:
    bool threeDimensional;
    SceneGraph scene;
    ParticleTypeCollection types;
    InputMap inputMap;
    TriggerMap triggerMap;
    ResourceCollection resourceCollection;
};

// {"3d", "scene", "particles", "inputs", "triggers", "resources"}. Inputs and triggers are
// arrays of [id, object] pairs sorted by id (the null id last), so that saving the same
// effect always gives the same text.
void to_json(nlohmann::ordered_json& j, const Effect& effect);

// Builds a new effect from the document, a missing key giving an empty member, and replaces
// the target only once everything was read. Input and trigger pairs keep the first entry of a
// repeated id; an id that is no unsigned number reads as the null id. Beyond the JSON
// library's errors and those of the nested readers, DeserializationException refuses more
// entries than the file limits and ids wider than 32 bits.
void from_json(const nlohmann::ordered_json& j, Effect& effect);

}
