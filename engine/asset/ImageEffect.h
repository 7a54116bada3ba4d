#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "engine/asset/ImageEffectType.h"
#include "engine/common/VariantParameter.h"

namespace emberlume {

// One entry of an effect's image effect stack: the name of its type and one value per
// parameter of the type, matched by position. Nothing is checked against the catalogue, so
// effects of unknown types, or with more or fewer values (a palette holds one colour value
// per palette colour), are kept and written back as they are.
class ImageEffect {
public:
    // Most parameter values a stored image effect may hold; the catalogue's types have at most
    // a handful, and each value costs kilobytes.
    static constexpr std::size_t maxStoredParameterCount = 64;

    ImageEffect() = default;
    ImageEffect(const std::string& type, const std::vector<VariantParameter::Value>& parameters, bool visible);
    // The type's name and a copy of each parameter's default; visible.
    explicit ImageEffect(const ImageEffectType& type);

    const std::string& type() const { return typeName; }
    std::vector<VariantParameter::Value>& parameters() { return values; }
    const std::vector<VariantParameter::Value>& parameters() const { return values; }
    bool visible() const { return isVisible; }
    void visible(bool visible) { isVisible = visible; }

    bool operator==(const ImageEffect& other) const = default;

private:
    std::string typeName;
    std::vector<VariantParameter::Value> values;
    bool isVisible = true;
};

// {"type", "parameters", "visible"}. "type" is required; missing "parameters" reads as no
// values and missing "visible" as true. A failed read leaves the effect as it was.
void to_json(nlohmann::ordered_json& j, const ImageEffect& effect);
void from_json(const nlohmann::ordered_json& j, ImageEffect& effect);

}
