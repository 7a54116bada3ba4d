/*
 * Checks the three kinds of light source through their sampled values, their JSON form, graph
 * inputs, cloning and concurrent reading. Most tests build a light with an id and a parent id,
 * change some animated properties, and then either sample them at a life between 0 and 1 or send
 * the light through JSON and compare. Reading is held to two rules: an absent key gives the
 * default value, and a read that throws leaves the target unchanged. The suite registers the scene
 * node types once before its first test.
 */
#include "engine/effect/LightSource.h"

#include <thread>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "tests/engine/effect/SceneGraphTestSupport.h"
#include "engine/effect/DirectionalLightSource.h"
#include "engine/effect/PointLightSource.h"
#include "engine/effect/SpotLightSource.h"

namespace emberlume {
namespace {

using test::Json;

class LightSourceTest : public ::testing::Test {
protected:
    // Runs once for the suite rather than once per test, so what it registers is shared and a test
    // must not undo it.
    static void SetUpTestSuite() { test::registerSceneNodeTypes(); }
};

TEST_F(LightSourceTest, NewLightsSampleTheirDefaultsAtEveryLife) {
    DirectionalLightSource directional(1, id_t());
    PointLightSource point(2, id_t());
    SpotLightSource spot(3, id_t());
    // The list type is spelled out because the three pointers have different types, from which a
    // braced list cannot deduce a common base pointer.
    for (const LightSource* light : std::initializer_list<const LightSource*>{&directional, &point, &spot}) {
        for (double life : {0.0, 0.3, 1.0}) {
            EXPECT_EQ(light->attenuation().at(life), 1.0);
            EXPECT_EQ(light->color().at(life), glm::dvec4(1.0));
            EXPECT_EQ(light->intensity().at(life), 1.0);
        }
    }
    EXPECT_EQ(spot.spotAngle().at(0.7), 45.0);
    EXPECT_EQ(spot.spotAngleAttenuation().at(0.7), 1.0);
    EXPECT_EQ(static_cast<int>(directional.lightSourceType()), 0);
    EXPECT_EQ(static_cast<int>(point.lightSourceType()), 1);
    EXPECT_EQ(static_cast<int>(spot.lightSourceType()), 2);
}

// The key order is part of the written form. The first ten of the 18 spot keys are skipped,
// leaving the last two node keys, four keys common to the lights and two for the spot. A point
// light lacks those last two, hence 18 - 2 = 16.
TEST_F(LightSourceTest, WritesTheLightKeysAfterTheNodeKeys) {
    Json spot = SpotLightSource(1, id_t());
    Json point = PointLightSource(2, id_t());
    auto spotKeys = test::keysOf(spot);
    ASSERT_EQ(spotKeys.size(), 18u);
    EXPECT_EQ(std::vector<std::string>(spotKeys.begin() + 10, spotKeys.end()),
              (std::vector<std::string>{"scale", "node_type", "attenuation", "color", "intensity", "light_source_type",
                                        "spot_angle", "spot_angle_attenuation"}));
    EXPECT_EQ(spot["node_type"], "light_source");
    EXPECT_EQ(spot["light_source_type"], "spot");
    auto pointKeys = test::keysOf(point);
    ASSERT_EQ(pointKeys.size(), 16u);
    EXPECT_EQ(pointKeys.back(), "light_source_type");
    EXPECT_EQ(point["light_source_type"], "point");
    EXPECT_EQ(Json(DirectionalLightSource(3, id_t()))["light_source_type"], "directional");
    // A constant property is written as a curve with a single point at position 0.5, here holding
    // the default white.
    EXPECT_EQ(point["color"]["curve"]["points"],
              Json::parse("[[0.5, {\"x\": 1.0, \"y\": 1.0, \"z\": 1.0, \"w\": 1.0}]]"));
}

TEST_F(LightSourceTest, MissingKeysGiveTheDefaultsWhateverTheLightHeld) {
    SpotLightSource light(4, 1);
    light.intensity() = AnimatedProperty<double>(8.0);
    light.spotAngle() = AnimatedProperty<double>(10.0);
    // The document holds only an id, so the read must also clear parent 1 and replace intensity 8
    // and angle 10. Comparing the JSON of both lights covers the remaining properties in one step.
    from_json(Json{{"id", 4}}, light);
    EXPECT_EQ(Json(light), Json(SpotLightSource(4, id_t())));
}

TEST_F(LightSourceTest, AColorWithoutCurveHasNoKeyframesAndSamplesZero) {
    // A present but empty color object is not the same as a missing key: it yields a property
    // without keyframes, which samples to zero instead of the default one.
    auto light = Json{{"id", 1}, {"color", Json::object()}}.get<PointLightSource>();
    EXPECT_TRUE(light.color().keyframes().points().empty());
    EXPECT_EQ(light.color().at(0.5), glm::dvec4(0.0));
}

TEST_F(LightSourceTest, IdsOfOtherFormsReadAsNullAndAMissingIdLeavesTheTarget) {
    // A negative number, a fraction and a numeric string are each read without an exception and
    // give an id that is not valid.
    for (const Json& id : {Json(-1), Json(2.5), Json("7")}) {
        SCOPED_TRACE(id.dump());
        EXPECT_FALSE((Json{{"id", id}}.get<DirectionalLightSource>().id().valid()));
    }
    PointLightSource target(6, 2);
    target.intensity() = AnimatedProperty<double>(3.0);
    // The document has an intensity but no id, so the read throws. The target must still hold id 6
    // and intensity 3 afterwards, which means nothing may be stored before the whole read has
    // succeeded.
    EXPECT_THROW(from_json(Json{{"intensity", Json::object()}}, target), nlohmann::ordered_json::out_of_range);
    EXPECT_THROW(from_json(Json::array(), target), nlohmann::ordered_json::type_error);
    EXPECT_EQ(target.id(), id_t(6));
    EXPECT_EQ(target.intensity().at(0.5), 3.0);
}

TEST_F(LightSourceTest, ASpotObjectReadAsAPointLightIgnoresTheSpotKeys) {
    SpotLightSource spot(2, id_t());
    spot.color() = AnimatedProperty<glm::dvec4>(glm::dvec4(1.0, 0.5, 0.25, 1.0));
    // The spot object carries 18 keys. Its two spot keys and its differing type name do not stop
    // the read, and writing the point light again gives 16 keys.
    auto point = Json(spot).get<PointLightSource>();
    EXPECT_EQ(point.color().keyframes(), spot.color().keyframes());
    EXPECT_EQ(test::keysOf(Json(point)).size(), 16u);
}

TEST_F(LightSourceTest, RoundTripsEveryProperty) {
    SpotLightSource light(3, 1);
    light.attenuation() = AnimatedProperty<double>(2.0);
    // This overload places its keyframe at position 0.0, so the round trip also has to keep a
    // position other than the one a constant uses.
    light.color() = AnimatedProperty<glm::dvec4>(0.0, glm::dvec4(0.2, 0.4, 0.6, 0.8));
    light.intensity().computeGraph(test::graphReadingSceneInput());
    light.spotAngle() = AnimatedProperty<double>(30.0);
    light.spotAngleAttenuation() = AnimatedProperty<double>(4.0);
    Json written = light;
    auto read = written.get<SpotLightSource>();
    EXPECT_EQ(read.color().keyframes(), light.color().keyframes());
    EXPECT_EQ(read.spotAngle().at(0.5), 30.0);
    EXPECT_FALSE(read.intensity().computeGraph().empty());
    // Comparing the whole documents catches losses in properties that have no check of their own
    // above, such as the attenuation.
    EXPECT_EQ(Json(read), written);
}

TEST_F(LightSourceTest, ApplyInputsRefreshesEveryLightProperty) {
    SpotLightSource light(1, id_t());
    light.applyInputs({});
    // Without a compute graph the result is simply the keyframes, even when no inputs are passed.
    EXPECT_EQ(light.color().result(), light.color().keyframes());
    light.color().computeGraph(test::graphReadingSceneInput());
    light.spotAngle().computeGraph(test::graphReadingSceneInput());
    light.spotAngleAttenuation().computeGraph(test::graphReadingSceneInput());
    // The single float 2.0 reaches all three graphs and fills the four color components. Intensity
    // has no graph and therefore keeps its default of 1.
    light.applyInputs(test::sceneInputValue(VariantValue::Float(2.0)));
    EXPECT_EQ(light.color().at(0.1), glm::dvec4(2.0));
    EXPECT_EQ(light.spotAngle().at(0.1), 2.0);
    EXPECT_EQ(light.spotAngleAttenuation().at(0.1), 2.0);
    EXPECT_EQ(light.intensity().at(0.1), 1.0);
}

TEST_F(LightSourceTest, CloneKeepsTheIdsAndSharesNothing) {
    SpotLightSource light(5, 2);
    auto clone = light.clone();
    // The cast to a reference throws if the clone is not a spot light, so a clone that lost its
    // concrete type fails here.
    auto& copy = dynamic_cast<SpotLightSource&>(*clone);
    EXPECT_EQ(copy.id(), id_t(5));
    EXPECT_EQ(copy.parentId(), id_t(2));
    copy.spotAngle() = AnimatedProperty<double>(90.0);
    EXPECT_EQ(light.spotAngle().at(0.5), 45.0);
}

TEST_F(LightSourceTest, ConstQueriesFromSeveralThreadsAgree) {
    SpotLightSource light(1, id_t());
    // The color runs from 0 to 1 so that the sum depends on the computed life; a constant color
    // would hide a wrong life.
    light.color().keyframes(Curve<glm::dvec4>({{0.0, glm::dvec4(0.0)}, {1.0, glm::dvec4(1.0)}}, {},
                                              CurveInterpolation::linear));
    const SpotLightSource& shared = light;
    auto sample = [&shared]() {
        double sum = 0.0;
        for (int step = 0; step < 500; ++step) {
            RuntimeContext context(step * 0.01, 0.01);
            double life = shared.life(context, true);
            sum += shared.color().at(life).x + shared.spotAngle().at(life) +
                   shared.transform(context, true).position().x;
        }
        return sum;
    };
    // The reference sum is taken before any thread starts. Each run adds the same terms in the
    // same order, so exact comparison of the doubles is valid.
    double expected = sample();
    std::vector<double> results(6);
    std::vector<std::thread> threads;
    for (auto& result : results) {
        // Each thread writes to its own element, and the vector has its full size beforehand, so
        // the captured references stay valid. The results are read only after the joins.
        threads.emplace_back([&result, &sample]() { result = sample(); });
    }
    for (auto& thread : threads) {
        thread.join();
    }
    for (double result : results) {
        EXPECT_EQ(result, expected);
    }
}

TEST_F(LightSourceTest, LightSourceTypeNames) {
    const char* names[] = {"directional", "point", "spot"};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(Json(static_cast<LightSourceType>(i)), names[i]);
        EXPECT_EQ(Json(names[i]).get<LightSourceType>(), static_cast<LightSourceType>(i));
    }
    // A value outside the enumeration is written as the first name. Reading falls back the same
    // way: names match by exact case, and the number 2 is not taken as spot.
    EXPECT_EQ(Json(static_cast<LightSourceType>(3)), "directional");
    for (const Json& other : {Json("Spot"), Json(2), Json(nullptr)}) {
        EXPECT_EQ(other.get<LightSourceType>(), LightSourceType::directional);
    }
}

}
}
