/*
 * Builds material instances and converts their parameter maps to and from JSON. Writing goes
 * through a sorted list of ids because the unordered map has no dependable order. Reading works
 * inwards: the object, the list and its length, then each pair, whose parsed value is checked
 * against its own JSON because a value may keep less than the file gave. The finished map goes
 * into a new instance that replaces the target last.
 */
#include "engine/effect/MaterialInstance.h"

#include <algorithm>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/common/CurveJson.h"
#include "engine/common/DeserializationException.h"
#include "engine/effect/JsonReading.h"
#include "engine/effect/MaterialResource.h"

namespace emberlume {

namespace {

using Json = nlohmann::ordered_json;
using Value = VariantParameter::Value;
using jsonreading::describeId;
using jsonreading::requireArray;

// The library's own errors, so that a malformed instance reports as any other malformed
// document does.
[[noreturn]] void throwTypeError(int code, const std::string& message, const Json& context) {
    throw Json::type_error::create(code, message, &context);
}

// Raises the error that value() would give, but before the parameter list is looked up.
void requireInstanceObject(const Json& j) {
    if (!j.is_object()) {
        throwTypeError(306, std::string("cannot use value() with ") + j.type_name(), j);
    }
}

// A value keeps at most 64 curve points and ends its point list at the first negative
// position; a curve that does not survive that intact would lose points unnoticed.
template <typename T>
void checkCurveStoredWhole(const Json& curveJson, std::size_t storedPoints, id_t id) {
    // Parses the curve a second time, as a plain Curve, to count what the file holds. If it gives
    // 70 points and the value kept 64, the load fails and the message names both numbers.
    std::size_t filePoints = curveJson.get<Curve<T>>().points().size();
    if (filePoints != storedPoints) {
        throw DeserializationException("Material parameter " + describeId(id) + " has a curve of " +
                                       std::to_string(filePoints) + " points of which only " +
                                       std::to_string(storedPoints) + " can be kept (at most " +
                                       std::to_string(Value::maxCurvePoints) +
                                       " points, none at a negative position)");
    }
}

void checkParameterValue(const Json& valueJson, const Value& value, id_t id) {
    // Only enum options, curves and gradients have a rule to check here; other types pass as
    // parsed.
    switch (value.type()) {
    case Value::type_enum:
        if (value.valueEnum() < 0) {
            throw DeserializationException("Material parameter " + describeId(id) + " has the enum option " +
                                           std::to_string(value.valueEnum()) + ", which is negative");
        }
        break;
    case Value::type_curve:
        checkCurveStoredWhole<double>(valueJson.at("value"), value.valueCurve().points().size(), id);
        break;
    case Value::type_gradient:
        checkCurveStoredWhole<glm::dvec3>(valueJson.at("value"), value.valueGradient().points().size(), id);
        break;
    default:
        break;
    }
}

MaterialInstance::ParameterValues readParameterValues(const Json& pairs) {
    requireArray(pairs);
    // Checked before any value is parsed, so an overlong list is refused before memory is spent on
    // its values: 4096 pairs pass, 4097 throw.
    if (pairs.size() > MaterialInstance::maxParameterCount) {
        throw DeserializationException("Material instance holds " + std::to_string(pairs.size()) +
                                       " parameter values, more than the limit of " +
                                       std::to_string(MaterialInstance::maxParameterCount));
    }
    MaterialInstance::ParameterValues values;
    for (const auto& pair : pairs) {
        requireArray(pair);
        // A pair with fewer than two elements makes at() throw; elements after the second are
        // ignored.
        auto id = pair.at(0).get<id_t>();
        const auto& valueJson = pair.at(1);
        auto value = valueJson.get<Value>();
        checkParameterValue(valueJson, value, id);
        // try_emplace leaves an id that is already present untouched. A repeated pair has still
        // been parsed and checked by then, so a bad repeat fails the whole load.
        values.try_emplace(id, std::move(value));
    }
    return values;
}

}

MaterialInstance::MaterialInstance(const std::string& materialId, bool builtInMaterial)
    : id(materialId), builtIn(builtInMaterial) {}

MaterialInstance::MaterialInstance(const std::string& materialId, bool builtInMaterial,
                                   const ParameterValues& parameters)
    : id(materialId), builtIn(builtInMaterial), parameters(parameters) {}

MaterialInstance::MaterialInstance(const std::string& materialId, const MaterialResource& material)
    : id(materialId), builtIn(false) {
    const auto& graph = material.shaderGraph();
    // The loop takes only the ids from shaderParameters(); the values come from the graph's nodes,
    // entry 0 of each.
    for (const auto& [nodeId, definition] : graph.shaderParameters()) {
        parameters.emplace(nodeId, graph.node(nodeId).parameters().at(0));
    }
}

void to_json(nlohmann::ordered_json& j, const MaterialInstance& instance) {
    std::vector<id_t> ids;
    ids.reserve(instance.materialParameters().size());
    for (const auto& entry : instance.materialParameters()) {
        ids.push_back(entry.first);
    }
    std::sort(ids.begin(), ids.end());
    Json pairs = Json::array();
    for (id_t id : ids) {
        // Json::array fixes the form of the pair, where bare braces would let the library choose
        // between an array and an object.
        pairs.push_back(Json::array({id, instance.materialParameters().at(id)}));
    }
    j = Json::object();
    j["builtin_material"] = instance.builtInMaterial();
    j["material_id"] = instance.materialId();
    j["material_parameters"] = std::move(pairs);
}

void from_json(const nlohmann::ordered_json& j, MaterialInstance& instance) {
    requireInstanceObject(j);
    MaterialInstance::ParameterValues values;
    auto found = j.find("material_parameters");
    if (found != j.end()) {
        values = readParameterValues(*found);
    }
    // A missing key means a built-in material.
    bool builtIn = j.value("builtin_material", true);
    auto materialId = j.at("material_id").get<std::string>();
    instance = MaterialInstance(materialId, builtIn, values);
}

}
