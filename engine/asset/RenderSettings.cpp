/*
 * Converts render settings to and from a flat JSON object. Writing copies the fields as they are;
 * range limits apply on reading, through helpers that fetch a value or its default and then clamp
 * it. Each missing key falls back to a default-constructed record, so the defaults live in the
 * struct alone. The finished result is assigned to the target in one last step.
 */
#include "engine/asset/RenderSettings.h"

#include <algorithm>
#include <cmath>

#include <nlohmann/json.hpp>

#include "engine/common/NumberConversion.h"
#include "engine/common/VectorJson.h"

namespace emberlume {

namespace {

// Any JSON number; fractions truncate and values beyond the range saturate, so no
// conversion of the JSON library can overflow.
std::int64_t readInteger(const nlohmann::ordered_json& j, const char* key, std::int64_t defaultValue) {
    auto found = j.find(key);
    return found == j.end() ? defaultValue : readTruncatedInt(*found);
}

// Clamps in 64 bits before narrowing, because the cast alone would wrap: 4294967297 would become
// 1, whereas here it gives 16384. A stored -5 gives 1.
std::uint32_t readFrameSize(const nlohmann::ordered_json& j, const char* key, std::uint32_t defaultValue) {
    auto size = std::clamp<std::int64_t>(readInteger(j, key, defaultValue), RenderSettings::minFrameSize,
                                         RenderSettings::maxFrameSize);
    return static_cast<std::uint32_t>(size);
}

// NaN is no usable value: it takes the default.
double readClamped(const nlohmann::ordered_json& j, const char* key, double defaultValue, double min, double max) {
    // A missing key gives the default, which then passes through the same clamp. A playback speed
    // stored as 0 comes out as 0.01.
    double value = j.value(key, defaultValue);
    // NaN needs its own test because std::clamp compares with less-than, which is false for NaN,
    // and so would hand it back unchanged.
    return std::isnan(value) ? defaultValue : std::clamp(value, min, max);
}

}

// The ordered object keeps the keys in the order of these assignments, so reordering the lines
// changes the saved text.
void to_json(nlohmann::ordered_json& j, const RenderSettings& settings) {
    j = nlohmann::ordered_json::object();
    j["simulation_seed"] = settings.simulationSeed;
    j["frame_width"] = settings.frameWidth;
    j["frame_height"] = settings.frameHeight;
    j["capture_rate"] = settings.captureRate;
    j["duration"] = settings.duration;
    j["delay"] = settings.delay;
    j["playback_speed"] = settings.playbackSpeed;
    j["loop"] = settings.loop;
    j["background_enabled"] = settings.backgroundEnabled;
    j["postprocessing_enabled"] = settings.postProcessingEnabled;
    j["seamlessrendering_enabled"] = settings.seamlessRenderingEnabled;
    j["background_color"] = settings.backgroundColor;
    j["ambient_lighting"] = settings.ambientLighting;
    j["hdr_enabled"] = settings.hdrEnabled;
    j["hdr_bloom_intensity"] = settings.hdrBloomIntensity;
    j["hdr_exposure"] = settings.hdrExposure;
}

void from_json(const nlohmann::ordered_json& j, RenderSettings& settings) {
    const RenderSettings defaults;
    RenderSettings result;
    // The seed is any 32-bit pattern; larger numbers keep their low bits.
    result.simulationSeed = static_cast<std::uint32_t>(readInteger(j, "simulation_seed", defaults.simulationSeed));
    result.frameWidth = readFrameSize(j, "frame_width", defaults.frameWidth);
    result.frameHeight = readFrameSize(j, "frame_height", defaults.frameHeight);
    result.captureRate = readClamped(j, "capture_rate", defaults.captureRate, RenderSettings::minCaptureRate,
                                     RenderSettings::maxCaptureRate);
    // Duration and delay have no range here and are taken as stored, as are the colours and the
    // HDR values below.
    result.duration = j.value("duration", defaults.duration);
    result.delay = j.value("delay", defaults.delay);
    result.playbackSpeed = readClamped(j, "playback_speed", defaults.playbackSpeed, RenderSettings::minPlaybackSpeed,
                                       RenderSettings::maxPlaybackSpeed);
    result.loop = j.value("loop", defaults.loop);
    result.backgroundEnabled = j.value("background_enabled", defaults.backgroundEnabled);
    result.postProcessingEnabled = j.value("postprocessing_enabled", defaults.postProcessingEnabled);
    result.seamlessRenderingEnabled = j.value("seamlessrendering_enabled", defaults.seamlessRenderingEnabled);
    result.backgroundColor = j.value("background_color", defaults.backgroundColor);
    result.ambientLighting = j.value("ambient_lighting", defaults.ambientLighting);
    result.hdrEnabled = j.value("hdr_enabled", defaults.hdrEnabled);
    result.hdrBloomIntensity = j.value("hdr_bloom_intensity", defaults.hdrBloomIntensity);
    result.hdrExposure = j.value("hdr_exposure", defaults.hdrExposure);
    // Any read above may throw on a value of the wrong JSON kind; the target is first touched
    // here.
    settings = result;
}

}
