#pragma once

#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "engine/common/VariantParameter.h"

namespace emberlume {

// One kind of post-processing pass of the catalogue. Name, category and parameter names are
// localisation keys; `code` is the body of the pass's main function.
struct ImageEffectType {
    std::string name;
    std::string category;
    std::string code;
    std::vector<VariantParameter> parameters;

    bool operator==(const ImageEffectType& other) const = default;
};

// {"name", "category", "code", "parameters"}. "name" is required; the others default to
// empty. A failed read leaves the type as it was.
void to_json(nlohmann::ordered_json& j, const ImageEffectType& type);
void from_json(const nlohmann::ordered_json& j, ImageEffectType& type);

}
