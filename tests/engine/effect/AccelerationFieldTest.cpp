/*
 * Checks that an acceleration field keeps its grid of directions and strengths consistent, and
 * that grids stay within their limits. Both lists hold one entry per cell, so resizing, padding
 * and reading must leave them with the same length. Direct calls report an oversized grid with
 * std::out_of_range, whereas the JSON reader and the budget that counts cells across fields use
 * DeserializationException. Wrong JSON types surface as the JSON library's own errors. The fixture
 * registers the scene node types before the first test.
 */
#include "engine/effect/AccelerationField.h"
#include "engine/effect/AccelerationGridBudget.h"

#include <stdexcept>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "tests/engine/effect/SceneGraphTestSupport.h"
#include "engine/common/DeserializationException.h"

namespace emberlume {
namespace {

using test::Json;
using Directions = std::vector<glm::dvec3>;
using Strengths = std::vector<double>;

class AccelerationFieldTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { test::registerSceneNodeTypes(); }

    // Wraps the given members in the object stored under the kind's key, next to an id, so that a
    // test states just the part it is about.
    static AccelerationField readOwn(const Json& own) {
        Json j = {{"id", 1}, {"acceleration", own}};
        return j.get<AccelerationField>();
    }
};

TEST_F(AccelerationFieldTest, NewFieldHasOneZeroCellAndWritesItUnderItsKind) {
    Json j = AccelerationField(1, id_t());
    // Keys are compared by position because their order in the output is part of what is checked;
    // the kind and its object come last.
    auto keys = test::keysOf(j);
    ASSERT_EQ(keys.size(), 17u);
    EXPECT_EQ(keys[15], "force_field_type");
    EXPECT_EQ(keys[16], "acceleration");
    EXPECT_EQ(j["force_field_type"], "acceleration");
    const Json& own = j["acceleration"];
    EXPECT_EQ(test::keysOf(own), (std::vector<std::string>{"direction", "direction_variance", "strength_variance",
                                                           "grid_size_x", "grid_size_y", "grid_size_z",
                                                           "grid_direction", "grid_strength"}));
    EXPECT_EQ(own["grid_size_x"], 1);
    EXPECT_EQ(own["grid_direction"], Json::parse("[{\"x\": 0.0, \"y\": 0.0, \"z\": 0.0}]"));
    EXPECT_EQ(own["grid_strength"], Json::parse("[0.0]"));
    EXPECT_EQ(own["direction_variance"]["curve"]["points"], Json::parse("[[0.5, 0.0]]"));
}

TEST_F(AccelerationFieldTest, ResizingResetsEveryCell) {
    struct Row {
        const char* name;
        std::int32_t x, y, z;
        std::size_t cells;
    };
    // The cell count is the product of the sizes, but a size of zero or less makes it 0. Without
    // that rule -2 * -3 * 1 would give 6 cells. The sizes themselves are kept as given, negative
    // or not.
    const Row rows[] = {
        {"2 by 3 by 4", 2, 3, 4, 24},
        {"largest", 100, 100, 100, 1000000},
        {"zero size", 3, 0, 2, 0},
        {"negative size", -2, 3, 1, 0},
        {"two negative sizes", -2, -3, 1, 0},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        AccelerationField field(1, id_t());
        // Starts with nonzero cells so that a resize which kept old content would be noticed.
        field.accelerationGrid(1, 1, 2, {{1.0, 1.0, 1.0}, {2.0, 2.0, 2.0}}, {0.5, 0.5});
        field.accelerationGrid(row.x, row.y, row.z);
        EXPECT_EQ(field.accelerationGridSizeX(), row.x);
        EXPECT_EQ(field.accelerationGridSizeY(), row.y);
        EXPECT_EQ(field.accelerationGridSizeZ(), row.z);
        EXPECT_EQ(field.accelerationDirectionGrid(), Directions(row.cells, glm::dvec3(0.0)));
        EXPECT_EQ(field.accelerationStrengthGrid(), Strengths(row.cells, 0.0));
    }
}

TEST_F(AccelerationFieldTest, SizesAboveTheLimitAreRefusedAndChangeNothing) {
    AccelerationField field(1, id_t());
    field.accelerationGrid(2, 1, 1, {{1.0, 0.0, 0.0}}, {0.5});
    // Both overloads enforce the limit of 100 per side. The old sizes and cells read back below
    // show that a refused call leaves the grid as it was.
    EXPECT_THROW(field.accelerationGrid(101, 1, 1), std::out_of_range);
    EXPECT_THROW(field.accelerationGrid(1, 1, 2147483647, {}, {}), std::out_of_range);
    EXPECT_EQ(field.accelerationGridSizeX(), 2);
    // The 0.0 is the padding from the first call, which gave one strength for two cells.
    EXPECT_EQ(field.accelerationStrengthGrid(), (Strengths{0.5, 0.0}));
}

TEST_F(AccelerationFieldTest, EntriesAreCutOrPaddedToTheCellCountByIndex) {
    AccelerationField field(1, id_t());
    Directions directions = {{1.0, 0.0, 0.0}, {2.0, 0.0, 0.0}, {3.0, 0.0, 0.0}};
    // There are four cells, so the three directions get a zero vector added and the six strengths
    // lose their last two. Each list is adjusted on its own.
    field.accelerationGrid(2, 2, 1, directions, {1.0, 2.0, 3.0, 4.0, 5.0, 6.0});
    EXPECT_EQ(field.accelerationDirectionGrid(),
              (Directions{{1.0, 0.0, 0.0}, {2.0, 0.0, 0.0}, {3.0, 0.0, 0.0}, {0.0, 0.0, 0.0}}));
    EXPECT_EQ(field.accelerationStrengthGrid(), (Strengths{1.0, 2.0, 3.0, 4.0}));
    // Cell (i 0, j 1) of the 2 by 2 grid is index 2, which is cell (i 2, j 0) of a 3 by 2 grid.
    field.accelerationGrid(3, 2, 1, field.accelerationDirectionGrid(), field.accelerationStrengthGrid());
    EXPECT_EQ(field.accelerationDirectionGrid()[2 + 0 * 3], glm::dvec3(3.0, 0.0, 0.0));
    EXPECT_EQ(field.accelerationStrengthGrid().size(), 6u);
}

TEST_F(AccelerationFieldTest, ReadingKeepsTheGridAtTheCellCount) {
    auto filled = readOwn({{"grid_size_x", 2}, {"grid_size_y", 2}, {"grid_size_z", 2}});
    EXPECT_EQ(filled.accelerationDirectionGrid(), Directions(8, glm::dvec3(0.0)));
    EXPECT_EQ(filled.accelerationStrengthGrid(), Strengths(8, 0.0));
    // Missing sizes count as 1, which leaves 2 cells and drops the third entry of each list. A
    // missing vector component reads as 0.
    auto cut = readOwn({{"grid_size_x", 2},
                        {"grid_direction", {{{"x", 1.0}}, {{"y", 2.0}}, 3.0}},
                        {"grid_strength", {0.1, 0.2, 0.3}}});
    EXPECT_EQ(cut.accelerationDirectionGrid(), (Directions{{1.0, 0.0, 0.0}, {0.0, 2.0, 0.0}}));
    EXPECT_EQ(cut.accelerationStrengthGrid(), (Strengths{0.1, 0.2}));
}

TEST_F(AccelerationFieldTest, AMissingKindObjectGivesEveryDefault) {
    AccelerationField target(2, id_t());
    target.accelerationGrid(3, 3, 3);
    target.accelerationDirection() = AnimatedProperty<glm::dvec3>(glm::dvec3(45.0));
    // Reads into a used object: members absent from the JSON must go back to their defaults and
    // not keep the old values.
    from_json(Json{{"id", 2}}, target);
    EXPECT_EQ(Json(target), Json(AccelerationField(2, id_t())));
}

TEST_F(AccelerationFieldTest, RoundTripsEveryMember) {
    AccelerationField field(3, 1);
    field.accelerationDirection() = AnimatedProperty<glm::dvec3>(glm::dvec3(0.0, 0.0, 90.0));
    field.accelerationDirectionVariance() = AnimatedProperty<double>(15.0);
    field.accelerationStrengthVariance().computeGraph(test::graphReadingSceneInput());
    field.accelerationGrid(2, 1, 2, {{0.5, -0.5, 0.25}, {1.0, 0.0, -1.0}, {0.0, 0.0, 0.0}, {-0.75, 0.5, 0.5}},
                           {0.5, -0.25, 0.75, -1.0});
    Json written = field;
    auto read = written.get<AccelerationField>();
    EXPECT_EQ(read.accelerationGridSizeZ(), 2);
    EXPECT_EQ(read.accelerationDirectionGrid(), field.accelerationDirectionGrid());
    EXPECT_EQ(read.accelerationStrengthGrid(), field.accelerationStrengthGrid());
    EXPECT_EQ(read.accelerationDirection().keyframes(), field.accelerationDirection().keyframes());
    // Comparing the whole output also covers the members that are not compared one by one above.
    EXPECT_EQ(Json(read), written);
}

TEST_F(AccelerationFieldTest, GridSizesOutsideOneToOneHundredAreRefused) {
    struct Row {
        const char* name;
        Json size;
        const char* message;
    };
    // The range is checked before the number is narrowed to 32 bits: 3000000000 would wrap to
    // -1294967296, and the message would show that instead. false counts as 0 but is quoted as
    // false.
    const Row rows[] = {
        {"zero", 0, "Value 0 of \"grid_size_y\" is outside the range [1, 100]"},
        {"negative", -4, "Value -4 of \"grid_size_y\" is outside the range [1, 100]"},
        {"above the range", 101, "Value 101 of \"grid_size_y\" is outside the range [1, 100]"},
        {"beyond 32 bits", 3000000000ull, "Value 3000000000 of \"grid_size_y\" is outside the range [1, 100]"},
        {"false", false, "Value false of \"grid_size_y\" is outside the range [1, 100]"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        try {
            readOwn({{"grid_size_y", row.size}});
            ADD_FAILURE() << "no error";
        } catch (const DeserializationException& error) {
            EXPECT_EQ(std::string(error.what()), row.message);
        }
    }
    // true counts as 1, and 100.5 is truncated to 100 before the range check, which would
    // otherwise refuse it. That gives 1 * 1 * 100 = 100 cells.
    EXPECT_EQ(readOwn({{"grid_size_y", true}, {"grid_size_z", 100.5}}).accelerationStrengthGrid().size(), 100u);
}

TEST_F(AccelerationFieldTest, MalformedGridsRaiseTheJsonLibrarysTypeError) {
    struct Row {
        const char* name;
        Json own;
        const char* message;
    };
    // A boolean is refused as a strength although a grid size accepts one. A size written as a
    // string is refused and not parsed.
    const Row rows[] = {
        {"size not a number", {{"grid_size_x", "2"}}, "type must be number, but is string"},
        {"directions not an array", {{"grid_direction", 5}}, "type must be array, but is number"},
        {"strengths not an array", {{"grid_strength", {{"a", 1}}}}, "type must be array, but is object"},
        {"strength not a number", {{"grid_strength", {0.5, true}}}, "type must be number, but is boolean"},
        {"kind object not an object", Json::array(), "cannot use value() with array"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        try {
            readOwn(row.own);
            ADD_FAILURE() << "no error";
        } catch (const nlohmann::ordered_json::type_error& error) {
            // The library puts the exception name and id in front of its text, so the test looks
            // for the part that matters.
            EXPECT_NE(std::string(error.what()).find(row.message), std::string::npos) << error.what();
        }
    }
}

TEST_F(AccelerationFieldTest, ApplyInputsRefreshesStrengthDirectionAndVariances) {
    AccelerationField field(1, id_t());
    field.strength().computeGraph(test::graphReadingSceneInput());
    field.accelerationDirection().computeGraph(test::graphReadingSceneInput());
    field.accelerationDirectionVariance().computeGraph(test::graphReadingSceneInput());
    field.accelerationStrengthVariance().computeGraph(test::graphReadingSceneInput());
    // The four properties read the same scene input. The single number 0.5 is widened to (0.5,
    // 0.5, 0.5) for the direction.
    field.applyInputs(test::sceneInputValue(VariantValue::Float(0.5)));
    EXPECT_EQ(field.strength().at(1.0), 0.5);
    EXPECT_EQ(field.accelerationDirection().at(1.0), glm::dvec3(0.5));
    EXPECT_EQ(field.accelerationDirectionVariance().at(1.0), 0.5);
    EXPECT_EQ(field.accelerationStrengthVariance().at(1.0), 0.5);
}

TEST_F(AccelerationFieldTest, CloneCopiesTheGrids) {
    AccelerationField field(1, id_t());
    field.accelerationGrid(2, 1, 1, {{1.0, 0.0, 0.0}}, {0.5});
    auto clone = field.clone();
    auto& copy = dynamic_cast<AccelerationField&>(*clone);
    EXPECT_EQ(copy.accelerationDirectionGrid(), field.accelerationDirectionGrid());
    // Resizing the copy must not touch the original, which would happen if both shared their
    // lists.
    copy.accelerationGrid(1, 1, 1);
    EXPECT_EQ(field.accelerationStrengthGrid(), (Strengths{0.5, 0.0}));
    EXPECT_EQ(copy.forceFieldType(), ForceFieldType::acceleration);
}

TEST(AccelerationGridBudgetTest, AllowsExactlyTheLimitOfCellsAcrossFields) {
    struct Row {
        const char* name;
        std::int32_t lastSide;
        bool refused;
    };
    // Sixteen grids of the largest size take 16,000,000 of the 16,777,216 cells; a seventeenth
    // grid of 91 cells a side brings the total to 16,753,571, one of 92 to 16,778,688.
    const Row rows[] = {
        {"just within", 91, false},
        {"just beyond", 92, true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        AccelerationGridBudget budget;
        for (int field = 0; field < 16; ++field) {
            budget.add(100, 100, 100);
        }
        // Going over the total does not make add() throw. The sum is judged in check(), so that
        // call has to come after the last grid was added.
        budget.add(row.lastSide, row.lastSide, row.lastSide);
        // A grid with a zero side adds no cells, so the total below leaves it out.
        budget.add(0, 5, 5);
        EXPECT_EQ(budget.cells(), 16000000u + static_cast<std::uint64_t>(row.lastSide * row.lastSide * row.lastSide));
        if (row.refused) {
            EXPECT_THROW(budget.check(), DeserializationException);
        } else {
            EXPECT_NO_THROW(budget.check());
        }
    }
    AccelerationGridBudget budget;
    // A side above 100 is refused by add() at once, although 101 cells are far below the total
    // limit.
    EXPECT_THROW(budget.add(101, 1, 1), DeserializationException);
}

}
}
