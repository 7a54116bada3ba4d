#include "engine/effect/ParticleRendererSettings.h"

#include "engine/effect/ResourcePayload.h"

namespace emberlume {

namespace {

std::uint32_t readSmoothingSegments(const nlohmann::ordered_json& j, std::uint32_t defaultValue) {
    auto found = j.find("smoothing_segments");
    if (found == j.end()) {
        return defaultValue;
    }
    return static_cast<std::uint32_t>(readBoundedUnsigned(
        *found, ParticleTrailRendererSettings::maxSmoothingSegments, "Trail smoothing segments"));
}

}

void to_json(nlohmann::ordered_json& j, const ParticleSpriteRendererSettings& settings) {
    j = nlohmann::ordered_json::object();
    j["sort_criterion"] = settings.sortCriterion;
}

void from_json(const nlohmann::ordered_json& j, ParticleSpriteRendererSettings& settings) {
    const ParticleSpriteRendererSettings defaults;
    ParticleSpriteRendererSettings result;
    result.sortCriterion = j.value("sort_criterion", defaults.sortCriterion);
    settings = result;
}

void to_json(nlohmann::ordered_json& j, const ParticleTrailRendererSettings& settings) {
    j = nlohmann::ordered_json::object();
    j["smoothing_method"] = settings.smoothingMethod;
    j["smoothing_segments"] = settings.smoothingSegments;
    j["texture_rotation"] = settings.textureRotation;
    j["texture_uv_factor"] = settings.textureUVFactor;
}

void from_json(const nlohmann::ordered_json& j, ParticleTrailRendererSettings& settings) {
    const ParticleTrailRendererSettings defaults;
    ParticleTrailRendererSettings result;
    result.smoothingMethod = j.value("smoothing_method", defaults.smoothingMethod);
    result.smoothingSegments = readSmoothingSegments(j, defaults.smoothingSegments);
    result.textureRotation = j.value("texture_rotation", defaults.textureRotation);
    result.textureUVFactor = j.value("texture_uv_factor", defaults.textureUVFactor);
    settings = result;
}

void to_json(nlohmann::ordered_json& j, const ParticleMeshRendererSettings& settings) {
    j = nlohmann::ordered_json::object();
    j["mesh_resource"] = settings.meshResourceId;
    j["sort_criterion"] = settings.sortCriterion;
}

void from_json(const nlohmann::ordered_json& j, ParticleMeshRendererSettings& settings) {
    const ParticleMeshRendererSettings defaults;
    ParticleMeshRendererSettings result;
    result.meshResourceId = j.value("mesh_resource", defaults.meshResourceId);
    result.sortCriterion = j.value("sort_criterion", defaults.sortCriterion);
    settings = result;
}

}
