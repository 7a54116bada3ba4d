#pragma once

#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "engine/shadergraph/ShaderNodeType.h"

namespace emberlume {

// The vocabulary of material graphs: the node types in catalogue order and the tables with
// which the code generation writes GLSL. The process-wide instance is
// `ShaderGraph::graphLanguage`, filled once by the application from the compiled-in
// catalogue.
struct ShaderGraphLanguage {
    std::vector<ShaderNodeType> nodes;
    std::string variablePrefix;
    // Indexed by slot type (bool 0 to float4 5).
    std::vector<std::string> typeNames;
    // Templates with the components "{0}" to "{3}".
    std::vector<std::string> typeConstructors;
    // [target slot type][source slot type]; "{0}" is the source expression.
    std::vector<std::vector<std::string>> typeCasts;
    std::string parameterPrefix;
    // Declaration of one material parameter with "{type}" and "{name}".
    std::string parameterDefinition;
    // Indexed by `VariantParameter::Value::Type`.
    std::vector<std::string> parameterTypeNames;
    // Sampler uniforms in the order image parameters take them.
    std::vector<std::string> textureSamplers;
};

// Every key is optional and defaults to empty. A failed read leaves the target as it was.
void to_json(nlohmann::ordered_json& j, const ShaderGraphLanguage& language);
void from_json(const nlohmann::ordered_json& j, ShaderGraphLanguage& language);

}
