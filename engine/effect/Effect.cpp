/*
 * Implements the operations that span a whole effect: passing input values to nodes and particle
 * types, listing which emitter uses which particle type, and storing the effect as JSON. The
 * scene, particle types and resources have their own readers and writers, while the input and
 * trigger maps go through the pair helpers here. Reading builds a separate effect and moves it
 * into the target as the last step.
 */
#include "engine/effect/Effect.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>

#include <nlohmann/json.hpp>

#include "engine/common/DeserializationException.h"
#include "engine/computegraph/PropertyEvaluation.h"
#include "engine/effect/JsonReading.h"
#include "engine/effect/ParticleEmitter.h"
#include "engine/effect/SceneGraphJson.h"

namespace emberlume {

namespace {

using Json = nlohmann::ordered_json;
using jsonreading::requireArray;

void appendRuntimeIds(const ParticleEmitter& emitter, std::vector<ParticleRuntimeId>& runtimeIds) {
    for (id_t typeId : emitter.particleTypes()) {
        runtimeIds.emplace_back(emitter.id(), typeId);
    }
}

// Hash maps iterate in no stable order; sorting the keys makes equal effects equal text.
template <typename Map>
Json writeIdPairs(const Map& map) {
    // The keys are collected first because an unordered map cannot be sorted in place; `map.at`
    // below then finds each of them.
    std::vector<id_t> ids;
    ids.reserve(map.size());
    for (const auto& entry : map) {
        ids.push_back(entry.first);
    }
    std::sort(ids.begin(), ids.end());
    Json pairs = Json::array();
    for (id_t id : ids) {
        pairs.push_back(Json::array({id, map.at(id)}));
    }
    return pairs;
}

// The id reader keeps only the low 32 bits, so a wider number would silently land on
// another entry's id.
id_t readPairId(const Json& j, const char* what) {
    // Without this check 4294967296 would become id 0, since only its low 32 bits are kept. Values
    // that are not unsigned numbers skip the check and go to the id reader.
    if (j.is_number_unsigned() && j.get<std::uint64_t>() > 0xFFFFFFFFu) {
        throw DeserializationException(std::string("Effect ") + what + " id " + j.dump() +
                                       " exceeds the largest id 4294967295");
    }
    return j.get<id_t>();
}

// Reads an array of [id, object] pairs. An absent key gives an empty map, but a key that is
// present must hold an array. A pair with fewer than two elements throws from `at`; elements after
// the second are ignored.
template <typename Map>
Map readIdPairs(const Json& j, const char* key, const char* what, std::size_t maxCount) {
    Map map;
    auto found = j.find(key);
    if (found == j.end()) {
        return map;
    }
    requireArray(*found);
    // The count includes repeated ids and is checked before an entry is parsed: 4096 inputs pass,
    // 4097 are refused.
    if (found->size() > maxCount) {
        throw DeserializationException(std::string("Effect ") + what + " count " + std::to_string(found->size()) +
                                       " exceeds the limit " + std::to_string(maxCount));
    }
    for (const auto& pair : *found) {
        requireArray(pair);
        id_t id = readPairId(pair.at(0), what);
        auto value = pair.at(1).template get<typename Map::mapped_type>();
        // `try_emplace` leaves an existing entry alone, so for [7, a] followed by [7, b] the map
        // keeps a. The second value is still parsed and can still fail the read.
        map.try_emplace(id, std::move(value));
    }
    return map;
}

// Only an absent key gives the default value; a key holding null still goes to the reader of
// `Value`.
template <typename Value>
Value readMember(const Json& j, const char* key) {
    auto found = j.find(key);
    return found == j.end() ? Value() : found->template get<Value>();
}

}

void Effect::applyInputs() {
    // Computed once before the loops, so that nodes and particle types all see the same set of
    // input values.
    const ComputeGraph::InputValues inputValues = effectInputValues(inputMap);
    for (auto& node : scene) {
        node->applyInputs(inputValues);
    }
    for (auto& type : types) {
        type.applyInputs(inputValues);
    }
}

std::vector<ParticleRuntimeId> Effect::particleRuntimeIds() const {
    std::vector<ParticleRuntimeId> runtimeIds;
    for (const auto& node : scene) {
        // The cast picks the emitters out of the mixed node types; other nodes add no entry.
        if (const auto* emitter = dynamic_cast<const ParticleEmitter*>(node.get())) {
            appendRuntimeIds(*emitter, runtimeIds);
        }
    }
    return runtimeIds;
}

std::vector<ParticleRuntimeId> Effect::particleRuntimeIds(id_t nodeId) const {
    std::vector<ParticleRuntimeId> runtimeIds;
    // The id comes from the caller and may be stale, so it is tested before `at` looks it up.
    if (!scene.contains(nodeId)) {
        return runtimeIds;
    }
    if (const auto* emitter = dynamic_cast<const ParticleEmitter*>(&scene.at(nodeId))) {
        appendRuntimeIds(*emitter, runtimeIds);
    }
    return runtimeIds;
}

void to_json(nlohmann::ordered_json& j, const Effect& effect) {
    // Members are written in place: a JSON value built from a member whose writer throws
    // would leak what it had allocated.
    j = Json::object();
    j["3d"] = effect.is3d();
    to_json(j["scene"], effect.sceneGraph());
    to_json(j["particles"], effect.particleTypes());
    j["inputs"] = writeIdPairs(effect.inputs());
    j["triggers"] = writeIdPairs(effect.triggers());
    to_json(j["resources"], effect.resources());
}

void from_json(const nlohmann::ordered_json& j, Effect& effect) {
    Effect result(j.value("3d", false));
    // References between the members, such as an emitter's particle type ids, are not compared
    // with one another here.
    result.sceneGraph() = readMember<SceneGraph>(j, "scene");
    result.particleTypes() = readMember<ParticleTypeCollection>(j, "particles");
    result.inputs() = readIdPairs<Effect::InputMap>(j, "inputs", "input", Effect::maxFileInputCount);
    result.triggers() = readIdPairs<Effect::TriggerMap>(j, "triggers", "trigger", Effect::maxFileTriggerCount);
    result.resources() = readMember<ResourceCollection>(j, "resources");
    effect = std::move(result);
}

}
