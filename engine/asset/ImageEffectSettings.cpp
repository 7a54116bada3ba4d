#include "engine/asset/ImageEffectSettings.h"

#include <cstddef>

namespace emberlume {

namespace resources {
extern const char PostProcessingEffects_json[];
extern const std::size_t PostProcessingEffects_jsonSize;
}

ImageEffectCollection ImageEffectSettings::effectCollection;

void ImageEffectSettings::loadEffectCollection() {
    auto document = nlohmann::ordered_json::parse(resources::PostProcessingEffects_json,
                                                  resources::PostProcessingEffects_json +
                                                      resources::PostProcessingEffects_jsonSize);
    auto collection = document.get<ImageEffectCollection>();
    effectCollection = std::move(collection);
}

void to_json(nlohmann::ordered_json& j, const ImageEffectSettings& settings) {
    j = nlohmann::ordered_json::object();
    j["effects"] = settings.effects;
}

void from_json(const nlohmann::ordered_json& j, ImageEffectSettings& settings) {
    settings.effects = j.value("effects", std::vector<ImageEffect>());
}

}
