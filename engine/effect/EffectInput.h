#pragma once

#include <string>

#include <nlohmann/json_fwd.hpp>

#include "engine/common/VariantValue.h"

namespace emberlume {

// A named value of an effect. Properties follow compute graphs whose inputs are these
// values, addressed by the id under which the effect keeps the input; the input itself
// knows no id.
class EffectInput {
public:
    EffectInput() = default;
    EffectInput(const std::string& name, const VariantValue& value) : inputName(name), inputValue(value) {}

    const std::string& name() const { return inputName; }
    void name(const std::string& name) { inputName = name; }
    const VariantValue& value() const { return inputValue; }
    void value(const VariantValue& value) { inputValue = value; }

private:
    std::string inputName;
    VariantValue inputValue;
};

// {"name", "value"}.
void to_json(nlohmann::ordered_json& j, const EffectInput& input);

// Replaces the whole input: a missing "name" gives the empty name and a missing "value" a
// value of type none. A failed read leaves the input as it was.
void from_json(const nlohmann::ordered_json& j, EffectInput& input);

}
