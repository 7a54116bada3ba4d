/*
 * Covers the line and plane colliders: their defaults, their JSON form, copying and the refresh of
 * their properties from scene inputs. Both share the collider members, and the line adds a list of
 * points. Reading fills either a new object or a used one, and in a used one the members missing
 * from the JSON return to their defaults. The fixture registers the scene node types before the
 * first test.
 */
#include "engine/effect/Collider.h"

#include <stdexcept>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "tests/engine/effect/SceneGraphTestSupport.h"
#include "engine/effect/LineCollider.h"
#include "engine/effect/PlaneCollider.h"

namespace emberlume {
namespace {

using test::Json;
using Points = std::vector<glm::dvec3>;

class ColliderTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { test::registerSceneNodeTypes(); }

    static const Points& defaultLine() {
        static const Points points = {{-0.5, 0.0, 0.0}, {0.5, 0.0, 0.0}};
        return points;
    }

    static void expectColliderDefaults(const Collider& collider) {
        EXPECT_TRUE(collider.exclusionSet().empty());
        EXPECT_FALSE(collider.killOnContact().result());
        EXPECT_TRUE(collider.killOnContact().computeGraph().empty());
        EXPECT_EQ(collider.bounce().keyframes(), AnimatedProperty<double>(0.5).keyframes());
        EXPECT_EQ(collider.friction().keyframes(), AnimatedProperty<double>(0.5).keyframes());
    }
};

TEST_F(ColliderTest, NewCollidersHaveTheDefaults) {
    LineCollider line(1, id_t());
    PlaneCollider plane(2, id_t());
    expectColliderDefaults(line);
    expectColliderDefaults(plane);
    EXPECT_EQ(line.points(), defaultLine());
    EXPECT_EQ(line.point(1), glm::dvec3(0.5, 0.0, 0.0));
    // Two points have the indexes 0 and 1; the access is bounds-checked and throws for 2.
    EXPECT_THROW(line.point(2), std::out_of_range);
    EXPECT_EQ(line.colliderType(), ColliderType::line);
    EXPECT_EQ(plane.colliderType(), ColliderType::plane);
}

TEST_F(ColliderTest, WritesOneFlatObjectInKeyOrder) {
    Json line = LineCollider(1, id_t());
    Json plane = PlaneCollider(2, id_t());
    // Seven keys from index 10 on complete the plane's 17. The line has one more, its points,
    // which is why its comparison stops one short of the end.
    const std::vector<std::string> shared = {"scale", "node_type", "exclusion_list", "kill_on_contact", "bounce",
                                             "friction", "collider_type"};
    auto lineKeys = test::keysOf(line);
    auto planeKeys = test::keysOf(plane);
    ASSERT_EQ(lineKeys.size(), 18u);
    ASSERT_EQ(planeKeys.size(), 17u);
    EXPECT_EQ(std::vector<std::string>(planeKeys.begin() + 10, planeKeys.end()), shared);
    EXPECT_EQ(std::vector<std::string>(lineKeys.begin() + 10, lineKeys.end() - 1), shared);
    EXPECT_EQ(lineKeys.back(), "points");
    // Both kinds have the same node type, so collider_type is what tells them apart in the JSON.
    EXPECT_EQ(line["node_type"], "collider");
    EXPECT_EQ(plane["node_type"], "collider");
    EXPECT_EQ(line["collider_type"], "line");
    EXPECT_EQ(plane["collider_type"], "plane");
    EXPECT_EQ(line["points"],
              Json::parse("[{\"x\": -0.5, \"y\": 0.0, \"z\": 0.0}, {\"x\": 0.5, \"y\": 0.0, \"z\": 0.0}]"));
    EXPECT_EQ(line["kill_on_contact"]["value"], false);
}

TEST_F(ColliderTest, ExclusionSetsAreAscendingSetsOfIds) {
    PlaneCollider plane(1, id_t());
    plane.exclusionSet() = {7, 2};
    EXPECT_EQ(Json(plane)["exclusion_list"], Json::parse("[2, 7]"));
    // The duplicate 3 collapses in the set, and the string turns into a default id instead of
    // raising an error.
    auto read = Json{{"id", 1}, {"exclusion_list", {3, 1, 3, "x"}}}.get<PlaneCollider>();
    EXPECT_EQ(read.exclusionSet(), (std::set<id_t>{1, 3, id_t()}));
}

TEST_F(ColliderTest, ReadingOnlyAnIdResetsEverything) {
    LineCollider line(8, 3);
    line.points() = {{1.0, 1.0, 1.0}};
    line.exclusionSet().insert(4);
    line.bounce() = AnimatedProperty<double>(0.9);
    line.killOnContact() = StaticProperty<bool>(true);
    from_json(Json{{"id", 4}}, line);
    EXPECT_EQ(line.id(), id_t(4));
    EXPECT_FALSE(line.parentId().valid());
    expectColliderDefaults(line);
    EXPECT_EQ(line.points(), defaultLine());
    auto plane = Json{{"id", 4}}.get<PlaneCollider>();
    EXPECT_EQ(plane.id(), id_t(4));
    expectColliderDefaults(plane);
}

TEST_F(ColliderTest, PointLists) {
    struct Row {
        const char* name;
        Json points;
        Points read;
    };
    // An empty array gives an empty list, whereas a missing key gives the default line. A plain
    // number becomes the x component, so 2 reads as (2, 0, 0).
    const Row rows[] = {
        {"empty array", Json::array(), {}},
        {"plain number", {2}, {{2.0, 0.0, 0.0}}},
        {"missing z", {{{"x", 1.0}, {"y", 2.0}}}, {{1.0, 2.0, 0.0}}},
        {"three points", {{{"x", 1.0}}, {{"y", 1.0}}, {{"z", 1.0}}}, {{1.0, 0.0, 0.0}, {0.0, 1.0, 0.0}, {0.0, 0.0, 1.0}}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // The extra parentheses keep the preprocessor from splitting the macro argument at the
        // commas inside the braces.
        EXPECT_EQ((Json{{"id", 1}, {"points", row.points}}.get<LineCollider>().points()), row.read);
    }
}

TEST_F(ColliderTest, AnEmptyBounceObjectReadsWithoutKeyframes) {
    // A present but empty object differs from a missing one: bounce ends up with no keyframes,
    // while the absent friction gets its default of 0.5.
    auto line = Json{{"id", 1}, {"bounce", Json::object()}}.get<LineCollider>();
    EXPECT_TRUE(line.bounce().keyframes().points().empty());
    EXPECT_EQ(line.friction().keyframes(), AnimatedProperty<double>(0.5).keyframes());
}

TEST_F(ColliderTest, ReadingFailuresRaiseTheJsonLibrarysErrors) {
    struct Row {
        const char* name;
        Json j;
        int errorId;
    };
    // The ids are the library's own: 304 for at() on something that is not an object, 403 for a
    // missing key and 302 for a value of the wrong type.
    const Row rows[] = {
        {"not an object", Json(1), 304},
        {"no id", Json{{"points", Json::array()}}, 403},
        {"exclusion list not an array", Json{{"id", 1}, {"exclusion_list", "a"}}, 302},
        {"points not an array", Json{{"id", 1}, {"points", {{"x", 1}}}}, 302},
        {"point component not a number", Json{{"id", 1}, {"points", {{{"x", "a"}}}}}, 302},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        LineCollider target(9, 2);
        try {
            from_json(row.j, target);
            ADD_FAILURE() << "no error";
        } catch (const nlohmann::ordered_json::exception& error) {
            EXPECT_EQ(error.id, row.errorId) << error.what();
        }
    }
    LineCollider untouched(9, 2);
    // With the list emptied, a reset to the two default points would be visible. The missing id
    // makes the read fail before the id or the points change.
    untouched.points().clear();
    EXPECT_ANY_THROW(from_json(Json{{"points", Json::array()}}, untouched));
    EXPECT_EQ(untouched.id(), id_t(9));
    EXPECT_TRUE(untouched.points().empty());
}

TEST_F(ColliderTest, RoundTripsAndClonesIndependently) {
    LineCollider line(5, 1);
    line.exclusionSet() = {0, 6};
    line.killOnContact() = StaticProperty<bool>(true);
    line.friction() = AnimatedProperty<double>(0.1, 0.2);
    line.points() = {{0.0, 0.0, 0.0}, {1.0, 2.0, 0.0}, {3.0, 0.5, 0.0}};
    Json written = line;
    auto read = written.get<LineCollider>();
    EXPECT_EQ(read.points(), line.points());
    EXPECT_TRUE(read.killOnContact().result());
    EXPECT_EQ(read.exclusionSet(), line.exclusionSet());
    EXPECT_EQ(Json(read), written);
    auto clone = line.clone();
    auto& copy = dynamic_cast<LineCollider&>(*clone);
    EXPECT_EQ(copy.id(), id_t(5));
    EXPECT_EQ(copy.parentId(), id_t(1));
    // Changes to the copy must not reach the original. Setting a graph on the copy's bounce covers
    // the properties as well as the containers.
    copy.points().clear();
    copy.exclusionSet().clear();
    copy.bounce().computeGraph(test::graphReadingSceneInput());
    EXPECT_EQ(line.points().size(), 3u);
    EXPECT_EQ(line.exclusionSet().size(), 2u);
    EXPECT_TRUE(line.bounce().computeGraph().empty());
    // The cast gives null if clone() returned another kind. The temporaries live until the end of
    // the full expression, so the pointer is still valid when it is compared.
    EXPECT_NE(dynamic_cast<PlaneCollider*>(PlaneCollider(1, id_t()).clone().get()), nullptr);
}

TEST_F(ColliderTest, ApplyInputsRefreshesTheNodeAndTheThreeProperties) {
    PlaneCollider plane(1, id_t());
    plane.applyInputs({});
    EXPECT_EQ(plane.bounce().result(), plane.bounce().keyframes());
    plane.position().computeGraph(test::graphReadingSceneInput());
    plane.killOnContact().computeGraph(test::graphReadingSceneInput());
    plane.killOnContact().computeOutputOperation(ComputeOutputOperation::add);
    plane.bounce().computeGraph(test::graphReadingSceneInput());
    plane.friction().computeGraph(test::graphReadingSceneInput());
    plane.applyInputs(test::sceneInputValue(VariantValue::Bool(true)));
    // The boolean input is converted for each property: 1.0 for the numbers and (1, 1, 1) for the
    // position. The position is included to show that applyInputs() also refreshes properties
    // outside the collider's own three.
    EXPECT_EQ(plane.position().computedValue(), glm::dvec3(1.0));
    EXPECT_TRUE(plane.killOnContact().result());
    EXPECT_EQ(plane.bounce().at(0.5), 1.0);
    EXPECT_EQ(plane.friction().at(0.5), 1.0);
}

TEST_F(ColliderTest, ColliderTypeNames) {
    EXPECT_EQ(Json(ColliderType::line), "line");
    EXPECT_EQ(Json(ColliderType::plane), "plane");
    // line is the fallback in both directions: an unknown value is written as line, and an unknown
    // string, different letter case or a wrong type is read as line without an error.
    EXPECT_EQ(Json(static_cast<ColliderType>(7)), "line");
    EXPECT_EQ(Json("plane").get<ColliderType>(), ColliderType::plane);
    for (const Json& other : {Json("sphere"), Json(1), Json("Plane"), Json(nullptr)}) {
        SCOPED_TRACE(other.dump());
        EXPECT_EQ(other.get<ColliderType>(), ColliderType::line);
    }
}

}
}
