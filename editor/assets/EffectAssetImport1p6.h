#pragma once

#include <string>

#include <nlohmann/json_fwd.hpp>

#include "engine/asset/EffectAsset.h"

namespace lumeditor::assets {

// Reads an effect file of Emberlume 1.6 (root "resources" and a "project" object with
// "version" 7): the scene as in the files of 1.7, animated values as bare curves, static
// values as bare numbers or vectors, and a particle type's own shader graph, which becomes a
// material resource named after the type. Returns a complete asset of the current model or
// throws: "Unsupported project version " and the number for another version, the JSON
// library's errors for malformed or missing members, DeserializationException for sizes,
// counts, ids and enumeration numbers out of range and for particle types that would become
// their own ancestors.
emberlume::EffectAsset loadEffectAsset1p6(const std::string& text);
emberlume::EffectAsset readEffectAsset1p6(const nlohmann::ordered_json& document);

}
