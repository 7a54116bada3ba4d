/*
 * Converts the three renderer settings records and their enumerations to and from JSON.
 * Enumerations go through name tables in a nested namespace, which the functions declared in the
 * header call for the ordered JSON type. Each record writer starts a new object; each record
 * reader fills a local record, using defaults for missing keys, and assigns it to the target as
 * its last step.
 */
#include "engine/effect/ParticleRendererSettings.h"

#include <nlohmann/json.hpp>

#include "engine/effect/ResourcePayload.h"

namespace emberlume {

// The names as the JSON library's enumeration table maps them, for JSON values of any kind;
// the functions below give them to the effect file's JSON type.
namespace enumerationnames {

// The first pair of each table is the fallback in both directions, so moving "none" from the front
// changes what unmatched input reads as. The number 2 gives none, not distance, because only the
// names are compared.
NLOHMANN_JSON_SERIALIZE_ENUM(ParticleSortCriterion, {
                                                        {ParticleSortCriterion::none, "none"},
                                                        {ParticleSortCriterion::age, "age"},
                                                        {ParticleSortCriterion::distance, "distance"},
                                                    })

NLOHMANN_JSON_SERIALIZE_ENUM(ParticleTrailRendererSettings::SmoothingMethod,
                             {
                                 {ParticleTrailRendererSettings::SmoothingMethod::none, "none"},
                                 {ParticleTrailRendererSettings::SmoothingMethod::spline, "spline"},
                             })

NLOHMANN_JSON_SERIALIZE_ENUM(ParticleTrailRendererSettings::TextureRotation,
                             {
                                 {ParticleTrailRendererSettings::TextureRotation::up, "up"},
                                 {ParticleTrailRendererSettings::TextureRotation::left, "left"},
                                 {ParticleTrailRendererSettings::TextureRotation::down, "down"},
                                 {ParticleTrailRendererSettings::TextureRotation::right, "right"},
                             })

}

// The qualified call reaches the generated template. An unqualified one would find this function
// again and recurse.
void to_json(nlohmann::ordered_json& j, const ParticleSortCriterion& value) { enumerationnames::to_json(j, value); }
void from_json(const nlohmann::ordered_json& j, ParticleSortCriterion& value) { enumerationnames::from_json(j, value); }
void to_json(nlohmann::ordered_json& j, const ParticleTrailRendererSettings::SmoothingMethod& value) { enumerationnames::to_json(j, value); }
void from_json(const nlohmann::ordered_json& j, ParticleTrailRendererSettings::SmoothingMethod& value) { enumerationnames::from_json(j, value); }
void to_json(nlohmann::ordered_json& j, const ParticleTrailRendererSettings::TextureRotation& value) { enumerationnames::to_json(j, value); }
void from_json(const nlohmann::ordered_json& j, ParticleTrailRendererSettings::TextureRotation& value) { enumerationnames::from_json(j, value); }

namespace {

// The library's own conversion would turn -1 into 4294967295 without an error, so the number goes
// through a bounds check first. The limit of 10000 also makes the narrowing cast lossless.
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
    // value() falls back for a missing key but throws if j is not an object, so a null or an array
    // is an error and does not read as the defaults.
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
    // Nothing above touches the target. With "smoothing_method": "spline" and
    // "smoothing_segments": 20000, the method is already in result when the segment check throws,
    // and settings still holds its old method.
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
    // A value of the wrong kind is treated differently by the two keys: a number here throws,
    // while a number as "sort_criterion" matches no name and reads as none.
    result.meshResourceId = j.value("mesh_resource", defaults.meshResourceId);
    result.sortCriterion = j.value("sort_criterion", defaults.sortCriterion);
    settings = result;
}

}
