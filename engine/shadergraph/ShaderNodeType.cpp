/*
 * Reads and writes node types and their signatures as JSON, with slot types stored by name. The
 * signature converters go through the slot type helpers, and the node type converters reach the
 * signature ones through the JSON library when they handle the list of signatures. Both readers
 * fill a local value and move it out last.
 */
#include "engine/shadergraph/ShaderNodeType.h"

#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace emberlume {

namespace {

nlohmann::ordered_json slotTypeToJson(VariantValue::Type type) {
    const std::string_view name = variantTypeName(type);
    // A type without a name is written as null, which `slotTypeFromJson` turns back into none, so
    // none survives a round trip.
    if (name.empty()) {
        return nullptr;
    }
    return std::string(name);
}

VariantValue::Type slotTypeFromJson(const nlohmann::ordered_json& j) {
    // The string test has to come first, since `get_ref` throws on a value of another kind.
    return j.is_string() ? variantTypeFromName(j.get_ref<const std::string&>()) : VariantValue::type_none;
}

nlohmann::ordered_json slotTypesToJson(const std::vector<VariantValue::Type>& types) {
    nlohmann::ordered_json array = nlohmann::ordered_json::array();
    for (auto type : types) {
        array.push_back(slotTypeToJson(type));
    }
    return array;
}

std::vector<VariantValue::Type> slotTypesFromJson(const nlohmann::ordered_json& j, const char* key) {
    std::vector<VariantValue::Type> types;
    // Entries are kept as raw JSON so that one that is not a string becomes none in its own place
    // instead of failing the read. ["float", null, "float3"] gives three types with none in the
    // middle, and the third slot keeps its index. A value that is not an array still throws.
    const auto entries = j.value(key, nlohmann::ordered_json::array()).get<std::vector<nlohmann::ordered_json>>();
    for (const auto& entry : entries) {
        types.push_back(slotTypeFromJson(entry));
    }
    return types;
}

}

void to_json(nlohmann::ordered_json& j, const ShaderNodeType::Signature& signature) {
    j = nlohmann::ordered_json::object();
    j["input_types"] = slotTypesToJson(signature.inputTypes);
    j["output_types"] = slotTypesToJson(signature.outputTypes);
}

void from_json(const nlohmann::ordered_json& j, ShaderNodeType::Signature& signature) {
    ShaderNodeType::Signature read;
    read.inputTypes = slotTypesFromJson(j, "input_types");
    read.outputTypes = slotTypesFromJson(j, "output_types");
    signature = std::move(read);
}

void to_json(nlohmann::ordered_json& j, const ShaderNodeType& type) {
    j = nlohmann::ordered_json::object();
    j["name"] = type.name;
    j["category"] = type.category;
    j["code"] = type.code;
    j["inputs"] = type.inputs;
    j["outputs"] = type.outputs;
    j["signatures"] = type.signatures;
    j["default_inputs"] = type.defaultInputs;
    j["parameters"] = type.parameters;
}

void from_json(const nlohmann::ordered_json& j, ShaderNodeType& type) {
    ShaderNodeType read;
    read.name = j.at("name").get<std::string>();
    read.category = j.value("category", std::string());
    read.code = j.value("code", std::string());
    read.inputs = j.value("inputs", std::vector<std::string>());
    read.outputs = j.value("outputs", std::vector<std::string>());
    read.signatures = j.value("signatures", std::vector<ShaderNodeType::Signature>());
    read.defaultInputs = j.value("default_inputs", std::vector<VariantValue>());
    // Runs after both lists are read, because the input count decides the length. With three
    // inputs and one default, two none values are added; with three inputs and five defaults, the
    // last two are dropped.
    read.defaultInputs.resize(read.inputs.size(), VariantValue());
    read.parameters = j.value("parameters", std::vector<VariantParameter>());
    type = std::move(read);
}

}
