#pragma once

#include <cstdint>
#include <string>

#include <nlohmann/json_fwd.hpp>

namespace emberlume {

// The three records that tune the sprite, trail and mesh renderers. A particle type holds
// all three whatever renderer it uses, so switching renderers keeps the settings of the
// others.

enum class ParticleSortCriterion : std::int32_t {
    none = 0,
    age = 1,
    distance = 2,
};

// Unknown values write the first name, and any JSON value matching no name (another case,
// a number) reads as the first value.
void to_json(nlohmann::ordered_json& j, const ParticleSortCriterion& value);
void from_json(const nlohmann::ordered_json& j, ParticleSortCriterion& value);

struct ParticleSpriteRendererSettings {
    ParticleSortCriterion sortCriterion = ParticleSortCriterion::none;

    bool operator==(const ParticleSpriteRendererSettings& other) const = default;
};

struct ParticleTrailRendererSettings {
    enum class SmoothingMethod : std::int32_t {
        none = 0,
        spline = 1,
    };

    // Quarter turns of the texture along the trail.
    enum class TextureRotation : std::int32_t {
        up = 0,
        left = 1,
        down = 2,
        right = 3,
    };

    // The trail renderer allocates this many samples per smoothed trail, so a file may not
    // ask for more than the editor lets the artist choose.
    static constexpr std::uint32_t maxSmoothingSegments = 10000;

    SmoothingMethod smoothingMethod = SmoothingMethod::none;
    std::uint32_t smoothingSegments = 100;
    TextureRotation textureRotation = TextureRotation::up;
    double textureUVFactor = 1.0;

    bool operator==(const ParticleTrailRendererSettings& other) const = default;
};

void to_json(nlohmann::ordered_json& j, const ParticleTrailRendererSettings::SmoothingMethod& value);
void from_json(const nlohmann::ordered_json& j, ParticleTrailRendererSettings::SmoothingMethod& value);

void to_json(nlohmann::ordered_json& j, const ParticleTrailRendererSettings::TextureRotation& value);
void from_json(const nlohmann::ordered_json& j, ParticleTrailRendererSettings::TextureRotation& value);

struct ParticleMeshRendererSettings {
    // Id of the mesh resource drawn for every particle; the particle type counts as using it
    // whichever renderer it has.
    std::string meshResourceId;
    ParticleSortCriterion sortCriterion = ParticleSortCriterion::none;

    bool operator==(const ParticleMeshRendererSettings& other) const = default;
};

// Every record writes all its keys in a fixed order. Reading starts from the defaults, so an
// empty object gives the defaults, and replaces the target only once every key was read.
void to_json(nlohmann::ordered_json& j, const ParticleSpriteRendererSettings& settings);
void from_json(const nlohmann::ordered_json& j, ParticleSpriteRendererSettings& settings);

// "smoothing_segments" above maxSmoothingSegments or negative raises DeserializationException.
void to_json(nlohmann::ordered_json& j, const ParticleTrailRendererSettings& settings);
void from_json(const nlohmann::ordered_json& j, ParticleTrailRendererSettings& settings);

void to_json(nlohmann::ordered_json& j, const ParticleMeshRendererSettings& settings);
void from_json(const nlohmann::ordered_json& j, ParticleMeshRendererSettings& settings);

}
