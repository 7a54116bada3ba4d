#pragma once

#include <cstdint>

#include <glm/vec3.hpp>
#include <glm/vec4.hpp>
#include <nlohmann/json_fwd.hpp>

namespace emberlume {

// How a frame sequence of an effect is simulated, captured and composed; an effect asset
// holds one for rendering and export and one for the live preview. The 1 x 1 default frame
// is a placeholder that project creation replaces.
struct RenderSettings {
    // Values read from a file are brought into these ranges, so that no later step sizes a
    // frame of zero pixels, divides by a capture rate of zero or steps time by nothing.
    static constexpr std::uint32_t minFrameSize = 1;
    static constexpr std::uint32_t maxFrameSize = 16384;
    static constexpr double minCaptureRate = 1.0;
    static constexpr double maxCaptureRate = 1000.0;
    static constexpr double minPlaybackSpeed = 0.01;
    static constexpr double maxPlaybackSpeed = 100.0;

    std::uint32_t simulationSeed = 0;
    std::uint32_t frameWidth = 1;
    std::uint32_t frameHeight = 1;
    double captureRate = 30.0;
    double duration = 1.0;
    double delay = 0.0;
    double playbackSpeed = 1.0;
    bool loop = false;
    bool backgroundEnabled = false;
    bool postProcessingEnabled = true;
    bool seamlessRenderingEnabled = false;
    glm::dvec4 backgroundColor = glm::dvec4(0.0, 0.0, 0.0, 1.0);
    glm::dvec3 ambientLighting = glm::dvec3(0.1, 0.1, 0.1);
    bool hdrEnabled = true;
    double hdrBloomIntensity = 0.1;
    double hdrExposure = 1.0;

    bool operator==(const RenderSettings& other) const = default;
};

// Sixteen keys from "simulation_seed" to "hdr_exposure". Reading starts from the defaults,
// clamps frame size, capture rate and playback speed into the ranges above, and leaves the
// record as it was when it fails.
void to_json(nlohmann::ordered_json& j, const RenderSettings& settings);
void from_json(const nlohmann::ordered_json& j, RenderSettings& settings);

}
