/*
 * Checks the defaults of the render settings and how they are read from JSON and written to it.
 * customised() provides settings that differ from the defaults throughout, which makes a forgotten
 * key or a leftover old value visible. The reading tests cover absent keys, out-of-range numbers
 * that are brought into range, and wrong types that throw and leave the target as it was.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/asset/RenderSettings.h"

using emberlume::RenderSettings;
using Json = nlohmann::ordered_json;

namespace {

// Every member set here differs from its default. Keep that true when adding one: a missing key
// reads as the default, so a member left at its default would pass the round trip even if it were
// not written.
RenderSettings customised() {
    RenderSettings settings;
    // Above 2,147,483,647, the largest signed 32-bit value, so a seed passed through a signed int
    // would not come back intact.
    settings.simulationSeed = 4000000000u;
    settings.frameWidth = 1920;
    settings.frameHeight = 1080;
    settings.captureRate = 24.0;
    settings.duration = 3.5;
    settings.delay = 0.25;
    settings.playbackSpeed = 0.5;
    settings.loop = true;
    settings.backgroundEnabled = true;
    settings.postProcessingEnabled = false;
    settings.seamlessRenderingEnabled = true;
    settings.backgroundColor = {0.2, 0.3, 0.4, 0.5};
    settings.ambientLighting = {0.3, 0.2, 0.1};
    settings.hdrEnabled = false;
    settings.hdrBloomIntensity = 0.6;
    settings.hdrExposure = 2.0;
    return settings;
}

}

TEST(RenderSettings, DefaultsAreAOneByOneFrameWithPostProcessingAndHdr) {
    RenderSettings settings;
    EXPECT_EQ(settings.simulationSeed, 0u);
    EXPECT_EQ(settings.frameWidth, 1u);
    EXPECT_EQ(settings.frameHeight, 1u);
    EXPECT_EQ(settings.captureRate, 30.0);
    EXPECT_EQ(settings.duration, 1.0);
    EXPECT_EQ(settings.delay, 0.0);
    EXPECT_EQ(settings.playbackSpeed, 1.0);
    EXPECT_FALSE(settings.loop);
    EXPECT_FALSE(settings.backgroundEnabled);
    EXPECT_TRUE(settings.postProcessingEnabled);
    EXPECT_FALSE(settings.seamlessRenderingEnabled);
    EXPECT_EQ(settings.backgroundColor, glm::dvec4(0.0, 0.0, 0.0, 1.0));
    EXPECT_EQ(settings.ambientLighting, glm::dvec3(0.1, 0.1, 0.1));
    EXPECT_TRUE(settings.hdrEnabled);
    EXPECT_EQ(settings.hdrBloomIntensity, 0.1);
    EXPECT_EQ(settings.hdrExposure, 1.0);
}

TEST(RenderSettingsJson, WritesSixteenKeysInOrderAndReadsThemBack) {
    Json j = RenderSettings();
    std::vector<std::string> keys;
    for (const auto& item : j.items()) {
        keys.push_back(item.key());
    }
    // The order is part of the expectation, and ordered_json preserves it as written.
    EXPECT_EQ(keys, (std::vector<std::string>{"simulation_seed", "frame_width", "frame_height", "capture_rate",
                                              "duration", "delay", "playback_speed", "loop", "background_enabled",
                                              "postprocessing_enabled", "seamlessrendering_enabled",
                                              "background_color", "ambient_lighting", "hdr_enabled",
                                              "hdr_bloom_intensity", "hdr_exposure"}));
    EXPECT_EQ(j.get<RenderSettings>(), RenderSettings());
    // This is the stronger of the two round trips: defaults come back correctly even from an empty
    // object, customised values only if each key is both written and read.
    EXPECT_EQ(Json(customised()).get<RenderSettings>(), customised());
}

TEST(RenderSettingsJson, MissingKeysTakeTheDefaultsNotThePreviousValues) {
    auto settings = customised();
    // Reading replaces the whole object and does not merge: members without a key fall back to the
    // defaults and lose their customised values.
    from_json(Json::object(), settings);
    EXPECT_EQ(settings, RenderSettings());

    settings = customised();
    // The unknown key is ignored without an error. The height returns to 1 although it was 1080
    // before the read.
    from_json(Json::parse(R"({"frame_width": 640, "unknown_key": true})"), settings);
    EXPECT_EQ(settings.frameWidth, 640u);
    EXPECT_EQ(settings.frameHeight, 1u);
    EXPECT_TRUE(settings.postProcessingEnabled);
}

TEST(RenderSettingsJson, UnusableValuesFromFilesAreClamped) {
    struct Row {
        const char* name;
        Json settings;
        std::uint32_t frameWidth;
        std::uint32_t frameHeight;
        double captureRate;
        double playbackSpeed;
    };
    // Frame sizes end up between 1 and 16384, capture rates between 1 and 1000, playback speeds
    // between 0.01 and 100. The limits must apply before the number is narrowed: 4294967296 is
    // 2^32 and would wrap to 0 in 32 bits, but 16384 is expected. Fractions are cut off, so 640.9
    // gives 640. Columns for keys that a row leaves out hold the defaults.
    const std::vector<Row> rows = {
        {"zero frame size", {{"frame_width", 0}, {"frame_height", 0}}, 1, 1, 30.0, 1.0},
        {"negative frame size", {{"frame_width", -640}, {"frame_height", -1}}, 1, 1, 30.0, 1.0},
        {"frame size beyond 32 bits", {{"frame_width", 1e12}, {"frame_height", 4294967296.0}}, 16384, 16384, 30.0, 1.0},
        {"fractional frame size", {{"frame_width", 640.9}}, 640, 1, 30.0, 1.0},
        {"zero capture rate and speed", {{"capture_rate", 0}, {"playback_speed", 0}}, 1, 1, 1.0, 0.01},
        {"negative capture rate and speed", {{"capture_rate", -30}, {"playback_speed", -2}}, 1, 1, 1.0, 0.01},
        {"huge capture rate and speed", {{"capture_rate", 1e300}, {"playback_speed", 1e300}}, 1, 1, 1000.0, 100.0},
        {"usable values stay", {{"frame_width", 800}, {"capture_rate", 12.5}, {"playback_speed", 2}}, 800, 1, 12.5, 2.0},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        auto settings = row.settings.get<RenderSettings>();
        EXPECT_EQ(settings.frameWidth, row.frameWidth);
        EXPECT_EQ(settings.frameHeight, row.frameHeight);
        // Exact comparison of doubles works because a value is either kept as it was or replaced
        // by the limit itself.
        EXPECT_EQ(settings.captureRate, row.captureRate);
        EXPECT_EQ(settings.playbackSpeed, row.playbackSpeed);
    }
}

TEST(RenderSettingsJson, SeedKeepsItsLowBitsAndVectorsAreLenient) {
    // Unlike frame sizes, the seed is not clamped but reduced to 32 bits: 4294967297 is 2^32 + 1
    // and leaves 1.
    auto settings = Json::parse(R"({"simulation_seed": 4294967297, "background_color": 0.5,
                                    "ambient_lighting": {"y": 0.7}})")
                        .get<RenderSettings>();
    EXPECT_EQ(settings.simulationSeed, 1u);
    // A plain number sets the first component and the others become 0, alpha included, although
    // the default alpha is 1. Likewise an object with only "y" leaves x and z at 0, not at the
    // default of 0.1.
    EXPECT_EQ(settings.backgroundColor, glm::dvec4(0.5, 0.0, 0.0, 0.0));
    EXPECT_EQ(settings.ambientLighting, glm::dvec3(0.0, 0.7, 0.0));
}

TEST(RenderSettingsJson, AFailedReadLeavesTheSettingsUnchanged) {
    auto settings = customised();
    // The width of 64 is valid and the failure comes from loop, where a number is not accepted as
    // a boolean. A reader that wrote into the target directly would leave 64 behind.
    EXPECT_THROW(from_json(Json::parse(R"({"frame_width": 64, "loop": 1})"), settings), Json::type_error);
    EXPECT_THROW(from_json(Json::parse(R"({"frame_width": "wide"})"), settings), Json::type_error);
    // A try block is used here because the message matters: it has to say that the root is an
    // array, on which value() cannot be used.
    try {
        from_json(Json::array(), settings);
        ADD_FAILURE() << "no exception";
    } catch (const Json::type_error& error) {
        EXPECT_NE(std::string(error.what()).find("cannot use value() with array"), std::string::npos) << error.what();
    }
    EXPECT_EQ(settings, customised());
}

TEST(RenderSettingsJson, ReadsAsAnOptionalMemberWithADefault) {
    Json asset = {{"render", customised()}};
    EXPECT_EQ(asset.value("render", RenderSettings()), customised());
    // With the key absent, value() returns the fallback it was given.
    EXPECT_EQ(asset.value("preview", customised()), customised());
    // With the key present but empty, the object is read instead: its missing keys take the
    // defaults of RenderSettings, and the fallback passed to value() plays no part.
    EXPECT_EQ(Json::parse(R"({"preview": {}})").value("preview", customised()), RenderSettings());
}
