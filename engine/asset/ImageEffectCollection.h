#pragma once

#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "engine/asset/ImageEffectType.h"

namespace emberlume {

// The image effect types in catalogue order, looked up by name. Built whole; single types
// are never added or removed.
class ImageEffectCollection {
public:
    ImageEffectCollection() = default;
    explicit ImageEffectCollection(const std::vector<ImageEffectType>& types);

    // The first type of exactly this name (case-sensitive), or null.
    const ImageEffectType* effectType(const std::string& name) const;
    const std::vector<ImageEffectType>& effectTypes() const { return types; }

    bool operator==(const ImageEffectCollection& other) const = default;

private:
    std::vector<ImageEffectType> types;
};

// {"effects": [type, ...]}; a missing "effects" reads as no types. A failed read leaves the
// collection as it was.
void to_json(nlohmann::ordered_json& j, const ImageEffectCollection& collection);
void from_json(const nlohmann::ordered_json& j, ImageEffectCollection& collection);

}
