#pragma once

#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "engine/common/VariantParameter.h"
#include "engine/common/VariantValue.h"

namespace emberlume {

// One kind of node that a material graph can hold: its slots, the typings it accepts, what
// an unlinked input is worth, its parameters and the GLSL statements it contributes.
struct ShaderNodeType {
    // One typing of the node; the code generation picks the one that fits the linked
    // outputs best. Slot types are `VariantValue::Type` values (none never matches).
    struct Signature {
        std::vector<VariantValue::Type> inputTypes;
        std::vector<VariantValue::Type> outputTypes;

        bool operator==(const Signature& other) const = default;
    };

    std::string name;
    std::string category;
    std::string code;
    std::vector<std::string> inputs;
    std::vector<std::string> outputs;
    std::vector<Signature> signatures;
    // One per input; a value of type none means the input has to be linked.
    std::vector<VariantValue> defaultInputs;
    std::vector<VariantParameter> parameters;
};

// Slot types by name: "bool", "int", "float", "float2", "float3", "float4"; none is null.
// Any other JSON value reads as none.
void to_json(nlohmann::ordered_json& j, const ShaderNodeType::Signature& signature);
void from_json(const nlohmann::ordered_json& j, ShaderNodeType::Signature& signature);

// "name" is required; every other key defaults to empty. The default inputs are cut or
// padded with none values to the number of inputs. A failed read leaves the target as it was.
void to_json(nlohmann::ordered_json& j, const ShaderNodeType& type);
void from_json(const nlohmann::ordered_json& j, ShaderNodeType& type);

}
