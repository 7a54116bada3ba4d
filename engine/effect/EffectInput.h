#pragma once

#include <string>

#include "engine/common/VariantValue.h"

namespace emberlume {

// A named value of an effect. Properties follow compute graphs whose inputs are these
// values, addressed by the id under which the effect keeps the input.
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

}
