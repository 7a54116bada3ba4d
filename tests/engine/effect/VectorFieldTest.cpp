/*
 * Exercises a force field that refers to its grid of vectors by resource id and keeps that id, a
 * filter and an animatable tightness under the "vector" key of its JSON. The fixture registers the
 * node types once, before the first test. Several tests compare whole JSON objects, which covers
 * the values outside "vector" as well. Failing reads go through readError(), so that the exact
 * message is pinned.
 */
#include "engine/effect/VectorField.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "tests/engine/effect/SceneGraphTestSupport.h"

namespace emberlume {
namespace {

using test::Json;

class VectorFieldTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { test::registerSceneNodeTypes(); }

    // Returns the message of a failed read. A read that wrongly succeeds gives "no error" and so
    // shows up as a mismatch, while an exception of another type escapes and fails the test.
    static std::string readError(const Json& j) {
        VectorField field;
        try {
            from_json(j, field);
        } catch (const nlohmann::ordered_json::exception& error) {
            return error.what();
        }
        return "no error";
    }
};

TEST_F(VectorFieldTest, WritesItsKindRightAfterStrength) {
    Json j = VectorField(1, id_t());
    auto keys = test::keysOf(j);
    ASSERT_EQ(keys.size(), 17u);
    // Of the 17 keys the last three start at index 14; a key added before strength changes both
    // numbers.
    EXPECT_EQ(std::vector<std::string>(keys.begin() + 14, keys.end()),
              (std::vector<std::string>{"strength", "force_field_type", "vector"}));
    EXPECT_EQ(j["force_field_type"], "vector");
    EXPECT_EQ(test::keysOf(j["vector"]), (std::vector<std::string>{"resource_id", "filter", "tightness"}));
    EXPECT_EQ(j["vector"]["resource_id"], "");
    EXPECT_EQ(j["vector"]["filter"], "none");
    EXPECT_EQ(j["vector"]["tightness"]["curve"]["points"], Json::parse("[[0.5, 1.0]]"));
}

TEST_F(VectorFieldTest, UsesOnlyItsOwnResourceIdExactly) {
    VectorField field(1, id_t());
    EXPECT_TRUE(field.usesResource(""));
    field.vectorFieldResourceId("Wind");
    struct Row {
        const char* name;
        const char* id;
        bool uses;
    };
    const Row rows[] = {
        {"same id", "Wind", true},
        {"other letter case", "wind", false},
        {"longer id", "Wind2", false},
        {"empty id", "", false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(field.usesResource(row.id), row.uses);
    }
}

TEST_F(VectorFieldTest, FilterNames) {
    struct Row {
        const char* name;
        Json j;
        VectorField::Filter filter;
    };
    const Row rows[] = {
        {"linear", "linear", VectorField::Filter::linear},
        {"none", "none", VectorField::Filter::none},
        {"other letter case", "Linear", VectorField::Filter::none},
        {"number", 1, VectorField::Filter::none},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // The inner parentheses keep the commas within the braces from splitting the macro's
        // arguments. Unknown names and wrong types give none instead of an error.
        EXPECT_EQ((Json{{"id", 1}, {"vector", {{"filter", row.j}}}}.get<VectorField>().vectorFieldFilter()), row.filter);
    }
    // A value outside the enumerators is written as none too, so the output stays readable by the
    // reader.
    EXPECT_EQ(Json(static_cast<VectorField::Filter>(4)), "none");
}

TEST_F(VectorFieldTest, TheVectorObjectIsRequired) {
    // A missing object and one of the wrong kind fail alike, differing in the type that the
    // message names. An empty object is enough, as its members fall back to defaults.
    EXPECT_EQ(readError(Json{{"id", 1}}), "[json.exception.type_error.306] cannot use value() with null");
    EXPECT_EQ(readError(Json{{"id", 1}, {"vector", "x"}}),
              "[json.exception.type_error.306] cannot use value() with string");
    EXPECT_EQ(readError(Json{{"id", 1}, {"vector", {{"resource_id", 5}}}}),
              "[json.exception.type_error.302] type must be string, but is number");
    auto field = Json{{"id", 1}, {"vector", Json::object()}}.get<VectorField>();
    EXPECT_EQ(Json(field), Json(VectorField(1, id_t())));
}

TEST_F(VectorFieldTest, RoundTripsAResourceIdThatNamesNoResource) {
    VectorField field(3, id_t());
    // Neither writing nor reading looks the id up, so a dangling one comes back unchanged.
    field.vectorFieldResourceId("missing-resource");
    field.vectorFieldFilter(VectorField::Filter::linear);
    field.tightness() = AnimatedProperty<double>(0.2, 0.4);
    Json written = field;
    auto read = written.get<VectorField>();
    EXPECT_EQ(read.vectorFieldResourceId(), "missing-resource");
    EXPECT_EQ(read.vectorFieldFilter(), VectorField::Filter::linear);
    EXPECT_EQ(read.tightness().keyframes(), field.tightness().keyframes());
    EXPECT_EQ(Json(read), written);
}

TEST_F(VectorFieldTest, ApplyInputsRefreshesTightnessAndKeepsThePlainMembers) {
    VectorField field(1, id_t());
    field.vectorFieldResourceId("wind");
    field.tightness().computeGraph(test::graphReadingSceneInput());
    field.applyInputs(test::sceneInputValue(VariantValue::Float(0.3)));
    // The graph passes input 7 to its output, so tightness is 0.3 at life 0.9. The comparison is
    // exact: a detour through single precision would fail it.
    EXPECT_EQ(field.tightness().at(0.9), 0.3);
    EXPECT_EQ(field.vectorFieldResourceId(), "wind");
}

TEST_F(VectorFieldTest, ACloneIsIndependent) {
    VectorField field(1, id_t());
    field.vectorFieldResourceId("wind");
    auto clone = field.clone();
    // The cast to a reference throws std::bad_cast if the clone has another type. A plain member
    // and a property's graph are then changed in the copy, since a shallow copy could share
    // either.
    auto& copy = dynamic_cast<VectorField&>(*clone);
    EXPECT_TRUE(copy.usesResource("wind"));
    copy.vectorFieldResourceId("storm");
    copy.tightness().computeGraph(test::graphReadingSceneInput());
    EXPECT_EQ(field.vectorFieldResourceId(), "wind");
    EXPECT_TRUE(field.tightness().computeGraph().empty());
    EXPECT_EQ(copy.forceFieldType(), ForceFieldType::vector);
}

}
}
