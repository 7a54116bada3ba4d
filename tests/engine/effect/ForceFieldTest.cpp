/*
 * Checks what force fields have in common, using the attraction field as the concrete type: their
 * shared JSON keys, defaults, exclusion set, strength, refresh and cloning. Most tests go through
 * JSON in one direction or both, and the suite registers the scene node types once beforehand. The
 * last test covers the names of the force field kinds, where unknown input falls back to
 * attraction.
 */
#include "engine/effect/ForceField.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "tests/engine/effect/SceneGraphTestSupport.h"
#include "engine/effect/AttractionField.h"

namespace emberlume {
namespace {

using test::Json;

class ForceFieldTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { test::registerSceneNodeTypes(); }

    // Returns the id of the JSON library error that the read raises, or 0 if it succeeds; the
    // library's own ids are never 0. Other exceptions pass through to the test.
    static int readError(const Json& j) {
        AttractionField field;
        try {
            from_json(j, field);
        } catch (const nlohmann::ordered_json::exception& error) {
            return error.id;
        }
        return 0;
    }
};

TEST_F(ForceFieldTest, AttractionFieldWritesTheSharedKeysThenItsKind) {
    Json j = AttractionField(2, 0);
    auto keys = test::keysOf(j);
    ASSERT_EQ(keys.size(), 16u);
    // begin() + 10 skips the first ten of the 16 keys, which are only counted here, and leaves the
    // last six.
    EXPECT_EQ(std::vector<std::string>(keys.begin() + 10, keys.end()),
              (std::vector<std::string>{"scale", "node_type", "infinite", "exclusion_list", "strength",
                                        "force_field_type"}));
    EXPECT_EQ(j["node_type"], "force_field");
    EXPECT_EQ(j["infinite"], false);
    EXPECT_EQ(j["exclusion_list"], Json::array());
    EXPECT_EQ(j["strength"]["curve"]["points"], Json::parse("[[0.5, 1.0]]"));
    EXPECT_EQ(j["force_field_type"], "attraction");
}

TEST_F(ForceFieldTest, ExclusionSetIsWrittenAscendingAndReadAsASet) {
    AttractionField field(1, id_t());
    for (unsigned int id : {5u, 2u, 9u}) {
        field.exclusionSet().insert(id);
    }
    // The null id may be a member too; it sorts after the numbers and is written as null.
    field.exclusionSet().insert(id_t());
    Json j = field;
    EXPECT_EQ(j["exclusion_list"], Json::parse("[2, 5, 9, null]"));
    // The repeated 3 collapses in the set, and "a" is no number and reads as the null id, so three
    // items give two members.
    auto read = Json{{"id", 1}, {"exclusion_list", {3, 3, "a"}}}.get<AttractionField>();
    EXPECT_EQ(read.exclusionSet(), (std::set<id_t>{3, id_t()}));
}

TEST_F(ForceFieldTest, MissingKeysGiveTheDefaultsWhateverTheFieldHeld) {
    // Every setting starts away from its default, and the document has only the id, so the old
    // parent 1 has to go as well.
    AttractionField field(3, 1);
    field.infinite(true);
    field.exclusionSet().insert(4);
    field.strength() = AnimatedProperty<double>(7.0);
    from_json(Json{{"id", 3}}, field);
    EXPECT_FALSE(field.infinite());
    EXPECT_TRUE(field.exclusionSet().empty());
    EXPECT_EQ(field.strength().keyframes(), AnimatedProperty<double>(1.0).keyframes());
    EXPECT_FALSE(field.parentId().valid());
}

TEST_F(ForceFieldTest, AnEmptyStrengthObjectReadsAsAPropertyWithoutKeyframes) {
    auto field = Json{{"id", 1}, {"strength", Json::object()}}.get<AttractionField>();
    // This differs from a missing strength, which gives the default curve with the value 1.0.
    EXPECT_TRUE(field.strength().keyframes().points().empty());
}

TEST_F(ForceFieldTest, RoundTripsTheSharedSettings) {
    AttractionField field(6, 2);
    field.infinite(true);
    field.exclusionSet() = {1, 8};
    field.strength() = AnimatedProperty<double>(0.25, -3.0);
    field.strength().computeGraph(test::graphReadingSceneInput());
    Json written = field;
    auto read = written.get<AttractionField>();
    EXPECT_TRUE(read.infinite());
    EXPECT_EQ(read.exclusionSet(), field.exclusionSet());
    EXPECT_EQ(read.strength().keyframes(), field.strength().keyframes());
    // Comparing the documents also covers the strength's graph, which has no check of its own.
    EXPECT_EQ(Json(read), written);
}

TEST_F(ForceFieldTest, AttractionFieldIgnoresOtherKindsMembers) {
    Json j = AttractionField(1, id_t());
    // An object under another kind's name isn't looked into, so its content can't make this read
    // fail.
    j["acceleration"] = {{"grid_size_x", "nonsense"}};
    EXPECT_NO_THROW(j.get<AttractionField>());
}

TEST_F(ForceFieldTest, ReadingFailuresRaiseTheJsonLibrarysErrors) {
    struct Row {
        const char* name;
        Json j;
        int errorId;
    };
    // The ids tell the causes apart: 304 is at() on something that is no object, 403 a missing
    // key, 302 a wrong type and 306 value() on something that is no object. So the id is required,
    // while the other keys may be absent but not mistyped.
    const Row rows[] = {
        {"not an object", Json("field"), 304},
        {"no id", Json{{"infinite", true}}, 403},
        {"numeric infinite", Json{{"id", 1}, {"infinite", 1}}, 302},
        {"exclusion list not an array", Json{{"id", 1}, {"exclusion_list", 5}}, 302},
        {"strength not an object", Json{{"id", 1}, {"strength", 5}}, 306},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(readError(row.j), row.errorId);
    }
}

TEST_F(ForceFieldTest, ApplyInputsRefreshesTheNodeAndTheStrength) {
    AttractionField field(1, id_t());
    field.scale().computeGraph(test::graphReadingSceneInput());
    field.strength().computeGraph(test::graphReadingSceneInput());
    field.applyInputs(test::sceneInputValue(VariantValue::Float(2.0)));
    // The single float fills all three components of the scale.
    EXPECT_EQ(field.scale().computedValue(), glm::dvec3(2.0));
    EXPECT_EQ(field.strength().at(0.0), 2.0);
}

TEST_F(ForceFieldTest, CloneSharesNothing) {
    AttractionField field(1, id_t());
    field.exclusionSet().insert(3);
    auto clone = field.clone();
    auto& copy = dynamic_cast<AttractionField&>(*clone);
    EXPECT_EQ(copy.forceFieldType(), ForceFieldType::attraction);
    copy.exclusionSet().clear();
    // Only the clone gets a graph, so the original's must still be empty.
    copy.strength().computeGraph(test::graphReadingSceneInput());
    EXPECT_EQ(field.exclusionSet().size(), 1u);
    EXPECT_TRUE(field.strength().computeGraph().empty());
}

TEST_F(ForceFieldTest, ForceFieldTypeNames) {
    const char* names[] = {"attraction", "acceleration", "vector", "noise", "drag"};
    // The numbers 0 to 4 must match the order of the names above.
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(names[i]);
        EXPECT_EQ(Json(static_cast<ForceFieldType>(i)), names[i]);
        EXPECT_EQ(Json(names[i]).get<ForceFieldType>(), static_cast<ForceFieldType>(i));
    }
    // 5 lies past the last kind and is written as attraction. Reading is case-sensitive, and the
    // number 3 isn't taken as an index, which would have given noise.
    EXPECT_EQ(Json(static_cast<ForceFieldType>(5)), "attraction");
    EXPECT_EQ(Json("Noise").get<ForceFieldType>(), ForceFieldType::attraction);
    EXPECT_EQ(Json(3).get<ForceFieldType>(), ForceFieldType::attraction);
}

}
}
