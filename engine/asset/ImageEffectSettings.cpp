/*
 * Reads and writes an effect's image effect stack, and fills the shared catalogue of effect types
 * from JSON embedded in the program.
 */
#include "engine/asset/ImageEffectSettings.h"

#include <cstddef>

#include <nlohmann/json.hpp>

#include "engine/common/BoundedJsonArray.h"

namespace emberlume {

namespace resources {
extern const char PostProcessingEffects_json[];
extern const std::size_t PostProcessingEffects_jsonSize;
}

// Empty until loadEffectCollection has run, so a lookup before that finds no type.
ImageEffectCollection ImageEffectSettings::effectCollection;

void ImageEffectSettings::loadEffectCollection() {
    auto document = nlohmann::ordered_json::parse(resources::PostProcessingEffects_json,
                                                  resources::PostProcessingEffects_json +
                                                      resources::PostProcessingEffects_jsonSize);
    // Parsing and conversion both finish before the shared catalogue is touched.
    auto collection = document.get<ImageEffectCollection>();
    effectCollection = std::move(collection);
}

void to_json(nlohmann::ordered_json& j, const ImageEffectSettings& settings) {
    j = nlohmann::ordered_json::object();
    // The catalogue is static and is not written with the stack.
    j["effects"] = settings.effects;
}

void from_json(const nlohmann::ordered_json& j, ImageEffectSettings& settings) {
    // find() on a non-object reports a missing key, which would quietly read as an empty stack;
    // value() throws instead.
    if (!j.is_object()) {
        // The library's own error for a keyed read of something that is no object.
        (void)j.value("effects", 0);
    }
    auto found = j.find("effects");
    // The new vector is complete before it is assigned, so an error in any entry keeps the old
    // stack.
    settings.effects = found == j.end() ? std::vector<ImageEffect>()
                                        : requireBoundedArray(*found, "effects", ImageEffectSettings::maxStoredEffectCount)
                                              .get<std::vector<ImageEffect>>();
}

}
