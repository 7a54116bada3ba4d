/*
 * Converts the graph language tables to and from a JSON object with one key per member. Both
 * directions spell the same nine keys, and since a missing key reads as empty, a key renamed on
 * one side alone would lose its table without an error.
 */
#include "engine/shadergraph/ShaderGraphLanguage.h"

#include <nlohmann/json.hpp>

namespace emberlume {

void to_json(nlohmann::ordered_json& j, const ShaderGraphLanguage& language) {
    j = nlohmann::ordered_json::object();
    j["nodes"] = language.nodes;
    j["variable_prefix"] = language.variablePrefix;
    j["type_names"] = language.typeNames;
    j["type_constructors"] = language.typeConstructors;
    j["type_casts"] = language.typeCasts;
    j["parameter_prefix"] = language.parameterPrefix;
    j["parameter_definition"] = language.parameterDefinition;
    j["parameter_type_names"] = language.parameterTypeNames;
    j["texture_samplers"] = language.textureSamplers;
}

void from_json(const nlohmann::ordered_json& j, ShaderGraphLanguage& language) {
    using Strings = std::vector<std::string>;
    // Collects everything in a local value, because `value` throws when a key is present with the
    // wrong type. The caller's object is touched by the final move alone, after the last read has
    // succeeded.
    ShaderGraphLanguage read;
    read.nodes = j.value("nodes", std::vector<ShaderNodeType>());
    read.variablePrefix = j.value("variable_prefix", std::string());
    read.typeNames = j.value("type_names", Strings());
    read.typeConstructors = j.value("type_constructors", Strings());
    read.typeCasts = j.value("type_casts", std::vector<Strings>());
    read.parameterPrefix = j.value("parameter_prefix", std::string());
    read.parameterDefinition = j.value("parameter_definition", std::string());
    read.parameterTypeNames = j.value("parameter_type_names", Strings());
    read.textureSamplers = j.value("texture_samplers", Strings());
    language = std::move(read);
}

}
