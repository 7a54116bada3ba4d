/*
 * Checks the JSON form of CameraSettings: the keys and their order, the defaults for missing keys,
 * and that a read which throws changes nothing.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/asset/CameraSettings.h"

using emberlume::CameraSettings;
using Json = nlohmann::ordered_json;

namespace {

// Every member differs from its default, so one that is skipped or wrongly reset shows up.
CameraSettings tilted() {
    CameraSettings camera;
    camera.position = {1.0, -2.0, 3.5};
    camera.zoom = 2.0;
    camera.fieldOfView = 45.0;
    camera.pitch = 10.0;
    camera.yaw = -20.0;
    camera.roll = 5.0;
    return camera;
}

}

TEST(CameraSettingsJson, WritesSixKeysInOrder) {
    Json j = tilted();
    std::vector<std::string> keys;
    for (const auto& item : j.items()) {
        keys.push_back(item.key());
    }
    EXPECT_EQ(keys, (std::vector<std::string>{"position", "zoom", "fov", "pitch", "yaw", "roll"}));
    EXPECT_EQ(j["position"], Json::parse(R"({"x": 1.0, "y": -2.0, "z": 3.5})"));
    EXPECT_EQ(j["fov"], 45.0);
    EXPECT_EQ(j.get<CameraSettings>(), tilted());
}

TEST(CameraSettingsJson, MissingKeysTakeTheDefaultsNotThePreviousValues) {
    auto camera = tilted();
    from_json(Json::object(), camera);
    EXPECT_EQ(camera.position, glm::dvec3(0.0, 0.0, 1.0));
    EXPECT_EQ(camera.zoom, 1.0);
    EXPECT_EQ(camera.fieldOfView, 60.0);
    EXPECT_EQ(camera.pitch, 0.0);
    EXPECT_EQ(camera.yaw, 0.0);
    EXPECT_EQ(camera.roll, 0.0);

    // A lone number sets x and zeroes the rest, so z becomes 0 and not the default 1.
    from_json(Json::parse(R"({"position": 2, "fov": 30})"), camera);
    EXPECT_EQ(camera.position, glm::dvec3(2.0, 0.0, 0.0));
    EXPECT_EQ(camera.fieldOfView, 30.0);
}

TEST(CameraSettingsJson, AFailedReadLeavesTheCameraUnchanged) {
    auto camera = tilted();
    // The zoom of 3 is valid and comes first, so a reader storing members as it went would leave
    // it behind.
    EXPECT_THROW(from_json(Json::parse(R"({"zoom": 3, "fov": "wide"})"), camera), Json::type_error);
    EXPECT_THROW(from_json(Json(5), camera), Json::type_error);
    EXPECT_EQ(camera, tilted());
}
