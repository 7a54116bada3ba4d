#pragma once

#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "engine/asset/ImageEffect.h"
#include "engine/asset/ImageEffectCollection.h"

namespace emberlume {

// The image effect stack of an effect asset, in order of application, and the process-wide
// catalogue of image effect types.
struct ImageEffectSettings {
    // Most image effects a stored stack may hold: a stack holds a handful, and each costs
    // kilobytes of parameter values.
    static constexpr std::size_t maxStoredEffectCount = 256;

    std::vector<ImageEffect> effects;

    // Filled once at start-up by loadEffectCollection and read-only afterwards.
    static ImageEffectCollection effectCollection;

    // Reads the catalogue compiled into the program into a fresh collection and moves it into
    // effectCollection only when reading succeeded; errors propagate.
    static void loadEffectCollection();

    bool operator==(const ImageEffectSettings& other) const = default;
};

// {"effects": [effect, ...]}; a missing "effects" reads as an empty stack. A failed read
// leaves the stack as it was.
void to_json(nlohmann::ordered_json& j, const ImageEffectSettings& settings);
void from_json(const nlohmann::ordered_json& j, ImageEffectSettings& settings);

}
