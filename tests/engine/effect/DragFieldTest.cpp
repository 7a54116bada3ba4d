/*
 * Checks a drag force field through its JSON form, its clone and its refresh from input values.
 * The suite registers the scene node types once before its first test, and each test then builds
 * its own field, so no field state passes between tests. Most tests change a field or a document,
 * run one operation and compare the two influences afterwards.
 */
#include "engine/effect/DragField.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "tests/engine/effect/SceneGraphTestSupport.h"

namespace emberlume {
namespace {

using test::Json;

class DragFieldTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { test::registerSceneNodeTypes(); }
};

TEST_F(DragFieldTest, WritesItsKindRightAfterStrength) {
    Json j = DragField(1, id_t());
    auto keys = test::keysOf(j);
    ASSERT_EQ(keys.size(), 17u);
    // With 17 keys, begin() + 14 leaves the last three, so the object named after the kind must
    // close the document.
    EXPECT_EQ(std::vector<std::string>(keys.begin() + 14, keys.end()),
              (std::vector<std::string>{"strength", "force_field_type", "drag"}));
    EXPECT_EQ(j["force_field_type"], "drag");
    EXPECT_EQ(test::keysOf(j["drag"]), (std::vector<std::string>{"velocity_influence", "size_influence"}));
    EXPECT_EQ(j["drag"]["velocity_influence"]["value"], 1.0);
    EXPECT_EQ(j["drag"]["size_influence"]["value"], 1.0);
    EXPECT_EQ(DragField().forceFieldType(), ForceFieldType::drag);
}

TEST_F(DragFieldTest, AMissingOrEmptyKindObjectGivesBothDefaults) {
    for (const Json& j : {Json{{"id", 1}}, Json{{"id", 1}, {"drag", Json::object()}}}) {
        SCOPED_TRACE(j.dump());
        DragField field(1, id_t());
        // Start away from the default 1.0, so a read that kept the old value for a missing member
        // would show.
        field.velocityInfluence() = StaticProperty<double>(0.25);
        field.sizeInfluence() = StaticProperty<double>(0.0);
        from_json(j, field);
        EXPECT_EQ(field.velocityInfluence().result(), 1.0);
        EXPECT_EQ(field.sizeInfluence().result(), 1.0);
    }
}

TEST_F(DragFieldTest, AKindObjectThatIsNoObjectFails) {
    try {
        Json{{"id", 1}, {"drag", Json::array()}}.get<DragField>();
        ADD_FAILURE() << "no error";
    } catch (const nlohmann::ordered_json::type_error& error) {
        // Id 306 is the library's error for value() on something that is no object, so an array
        // isn't treated like a missing key.
        EXPECT_EQ(error.id, 306);
        EXPECT_EQ(std::string(error.what()), "[json.exception.type_error.306] cannot use value() with array");
    }
}

TEST_F(DragFieldTest, RoundTripsAndClonesIndependently) {
    DragField field(2, 0);
    field.velocityInfluence() = StaticProperty<double>(0.5);
    field.sizeInfluence() = StaticProperty<double>(0.0);
    // The graph sits on one influence only, so the trip has to carry both a plain value and a
    // graph.
    field.sizeInfluence().computeGraph(test::graphReadingSceneInput());
    Json written = field;
    auto read = written.get<DragField>();
    EXPECT_EQ(read.velocityInfluence().baseValue(), 0.5);
    EXPECT_FALSE(read.sizeInfluence().computeGraph().empty());
    EXPECT_EQ(Json(read), written);
    auto clone = field.clone();
    // The cast to a reference throws std::bad_cast if the clone isn't a DragField.
    dynamic_cast<DragField&>(*clone).velocityInfluence().baseValue(2.0);
    EXPECT_EQ(field.velocityInfluence().baseValue(), 0.5);
}

TEST_F(DragFieldTest, ApplyInputsRefreshesBothInfluences) {
    DragField field(1, id_t());
    field.velocityInfluence().computeGraph(test::graphReadingSceneInput());
    field.sizeInfluence().computeGraph(test::graphReadingSceneInput());
    // With multiply the result is base times graph output, here 1.0 * 0.25 = 0.25.
    field.sizeInfluence().computeOutputOperation(ComputeOutputOperation::multiply);
    field.applyInputs(test::sceneInputValue(VariantValue::Float(0.25)));
    EXPECT_EQ(field.velocityInfluence().result(), 0.25);
    EXPECT_EQ(field.sizeInfluence().result(), 0.25);
}

}
}
