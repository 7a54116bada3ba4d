/*
 * Tests the noise force field: its JSON keys and defaults, its reading errors, and how inputs and
 * clones treat its properties. Noise settings live in an object of their own under "noise", beside
 * the keys of the node and the force field. Curve-like settings are animated properties sampled by
 * life, while octaves and the animation time values are static properties with one number. Most
 * comparisons go through the written JSON, which covers the inherited members as well.
 */
#include "engine/effect/NoiseField.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "tests/engine/effect/SceneGraphTestSupport.h"

namespace emberlume {
namespace {

using test::Json;

class NoiseFieldTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { test::registerSceneNodeTypes(); }

    // Returns the library's message so that a test can compare the full text. The fallback string
    // appears only when reading succeeds, and other exception types escape and fail the test.
    static std::string readError(const Json& j) {
        NoiseField field;
        try {
            from_json(j, field);
        } catch (const nlohmann::ordered_json::exception& error) {
            return error.what();
        }
        return "no error";
    }
};

TEST_F(NoiseFieldTest, WritesTheSevenNoiseKeysWithTheirDefaults) {
    Json j = NoiseField(1, id_t());
    auto keys = test::keysOf(j);
    // Fatal, because the next line reads index 15 and would run past the end of a shorter list.
    ASSERT_EQ(keys.size(), 17u);
    EXPECT_EQ(keys[15], "force_field_type");
    EXPECT_EQ(j["force_field_type"], "noise");
    const Json& noise = j["noise"];
    EXPECT_EQ(test::keysOf(noise), (std::vector<std::string>{"octaves", "frequency", "persistence", "lacunarity",
                                                             "animated", "animation_time_scale",
                                                             "animation_time_base"}));
    // Static properties store their number under "value", animated ones under "curve" as points of
    // position and value. A lone point at 0.5 means a constant.
    EXPECT_EQ(noise["octaves"]["value"], 4);
    EXPECT_EQ(noise["frequency"]["curve"]["points"], Json::parse("[[0.5, 1.0]]"));
    EXPECT_EQ(noise["persistence"]["curve"]["points"], Json::parse("[[0.5, 0.5]]"));
    EXPECT_EQ(noise["lacunarity"]["curve"]["points"], Json::parse("[[0.5, 2.0]]"));
    EXPECT_EQ(noise["animated"], false);
    EXPECT_EQ(noise["animation_time_scale"]["value"], 1.0);
    EXPECT_EQ(noise["animation_time_base"]["value"], 0.0);
}

TEST_F(NoiseFieldTest, TheNoiseObjectIsRequired) {
    // A missing "noise" key behaves like a null value and fails, so the object itself must be
    // present. Every key inside it is optional: an empty object gives the same field as a new one.
    EXPECT_EQ(readError(Json{{"id", 1}}), "[json.exception.type_error.306] cannot use value() with null");
    EXPECT_EQ(readError(Json{{"id", 1}, {"noise", 3}}), "[json.exception.type_error.306] cannot use value() with number");
    EXPECT_EQ(readError(Json{{"id", 1}, {"noise", {{"animated", 1}}}}),
              "[json.exception.type_error.302] type must be boolean, but is number");
    auto field = Json{{"id", 1}, {"noise", Json::object()}}.get<NoiseField>();
    EXPECT_EQ(Json(field), Json(NoiseField(1, id_t())));
}

TEST_F(NoiseFieldTest, ReadsEveryKeyAndKeepsUnusualValues) {
    Json j = NoiseField(1, id_t());
    j["noise"]["animated"] = true;
    // Nothing is clamped on reading, so -3 octaves must survive both reading and writing again;
    // code that uses the number has to cope with it.
    j["noise"]["octaves"]["value"] = -3;
    // A present but empty property differs from an absent one: it gives a curve with no points,
    // not the default point of 1.0.
    j["noise"]["frequency"] = Json::object();
    auto field = j.get<NoiseField>();
    EXPECT_TRUE(field.noiseAnimated());
    EXPECT_EQ(field.noiseOctaves().baseValue(), -3);
    EXPECT_TRUE(field.noiseFrequency().keyframes().points().empty());
    EXPECT_EQ(Json(field)["noise"]["octaves"]["value"], -3);
}

TEST_F(NoiseFieldTest, RoundTripsEveryMember) {
    NoiseField field(5, 2);
    // The values differ from the defaults 4, 1.0, 0.5, false, 1.0 and 0.0, so a member that is
    // lost in either direction is noticed. The lacunarity graph is covered by the final JSON
    // comparison.
    field.noiseOctaves() = StaticProperty<std::int64_t>(6);
    field.noiseFrequency() = AnimatedProperty<double>(0.1, 3.5);
    field.noisePersistence() = AnimatedProperty<double>(0.75);
    field.noiseLacunarity().computeGraph(test::graphReadingSceneInput());
    field.noiseAnimated(true);
    field.noiseAnimationTimeScale() = StaticProperty<double>(0.5);
    field.noiseAnimationTimeBase() = StaticProperty<double>(-2.0);
    Json written = field;
    auto read = written.get<NoiseField>();
    EXPECT_EQ(read.noiseOctaves().baseValue(), 6);
    EXPECT_EQ(read.noiseFrequency().keyframes(), field.noiseFrequency().keyframes());
    EXPECT_TRUE(read.noiseAnimated());
    EXPECT_EQ(read.noiseAnimationTimeBase().baseValue(), -2.0);
    EXPECT_EQ(Json(read), written);
}

TEST_F(NoiseFieldTest, ApplyInputsRefreshesEveryPropertyAndKeepsTheFlag) {
    NoiseField field(1, id_t());
    field.noiseAnimated(true);
    field.noiseOctaves().computeGraph(test::graphReadingSceneInput());
    field.noiseFrequency().computeGraph(test::graphReadingSceneInput());
    field.noiseAnimationTimeBase().computeGraph(test::graphReadingSceneInput());
    // One float feeds properties of different types: octaves turn it into the integer 3, and the
    // animated frequency returns 3.0 at life 0. Persistence has no graph, so it keeps its curve
    // value of 0.5.
    field.applyInputs(test::sceneInputValue(VariantValue::Float(3.0)));
    EXPECT_EQ(field.noiseOctaves().result(), 3);
    EXPECT_EQ(field.noiseFrequency().at(0.0), 3.0);
    EXPECT_EQ(field.noiseAnimationTimeBase().result(), 3.0);
    EXPECT_EQ(field.noisePersistence().at(0.0), 0.5);
    EXPECT_TRUE(field.noiseAnimated());
}

TEST_F(NoiseFieldTest, ACloneHasItsOwnGraphs) {
    NoiseField field(1, id_t());
    auto clone = field.clone();
    // Casting to a reference throws if the clone is not a NoiseField. The graph is then set on the
    // copy, and the source must still have none.
    auto& copy = dynamic_cast<NoiseField&>(*clone);
    copy.noiseFrequency().computeGraph(test::graphReadingSceneInput());
    EXPECT_TRUE(field.noiseFrequency().computeGraph().empty());
    EXPECT_EQ(copy.forceFieldType(), ForceFieldType::noise);
}

}
}
