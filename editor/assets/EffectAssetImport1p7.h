#pragma once

#include <string>

#include <nlohmann/json_fwd.hpp>

#include "engine/asset/EffectAsset.h"

namespace lumeditor::assets {

// Reads an effect file of Emberlume 1.7 (root "version" 8): separate arrays of emitters,
// force fields, colliders and light sources below one root group, particle types attached to
// emitters by file id, and a few values under earlier names that are converted. Returns a
// complete asset of the current model or throws: "Unsupported effect asset version " and
// the number for another version, the JSON library's errors for malformed or missing
// members, DeserializationException for sizes, counts, ids and enumeration numbers out of
// range and for particle types that would become their own ancestors.
emberlume::EffectAsset loadEffectAsset1p7(const std::string& text);
emberlume::EffectAsset readEffectAsset1p7(const nlohmann::ordered_json& document);

}
