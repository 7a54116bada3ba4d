/*
 * Checks an emitter node of the scene graph through its particle type list, deep cloning,
 * graph-driven direction and spread, and JSON form. Several tests start from one emitter whose own
 * fields are moved away from their defaults, so a field lost in a copy, a write or a read shows up
 * when two JSON forms are compared. Reading is held to full replacement: missing keys give
 * defaults, a missing id fails, and a failed read leaves the target as it was. Node types are
 * registered once for the suite, and each test then builds its own emitters.
 */
#include "engine/effect/ParticleEmitter.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "tests/engine/effect/SceneGraphTestSupport.h"
#include "engine/common/CurveJson.h"
#include "engine/common/DeserializationException.h"

namespace emberlume {
namespace {

using test::Json;
using Emitter = ParticleEmitter;

class ParticleEmitterTest : public ::testing::Test {
protected:
    // GoogleTest calls this once before the first test of the suite, so the registration is shared
    // by the tests and not repeated for each.
    static void SetUpTestSuite() { test::registerSceneNodeTypes(); }

    // Gives each field from "primary" to "spread" a value other than its default. A new emitter
    // field should be changed here too; otherwise the clone, round trip and reset tests compare a
    // default with a default and cannot notice that it was dropped.
    static Emitter changedEmitter() {
        Emitter emitter(4, 1);
        emitter.name("fountain");
        emitter.primary(false);
        // The repeated 2 shows whether duplicates survive, and 0 is a real id that must not be
        // confused with the null id.
        emitter.particleTypes({2, 0, 2});
        emitter.shape(Emitter::Shape::cylinder);
        emitter.path() = Curve<glm::dvec3>({{0.0, glm::dvec3(0.0)}, {1.0, glm::dvec3(1.0, 2.0, 3.0)}}, {},
                                           CurveInterpolation::spline);
        emitter.distribution(Emitter::Distribution::grid_ordered);
        emitter.gridOrder(Emitter::GridOrder::z_y_x);
        // Three different sizes make a mix-up of two axes visible, which equal sizes would hide.
        emitter.gridSize(2, 7, 1000);
        emitter.emissionMode(Emitter::EmissionMode::burst_end);
        emitter.directionMode(Emitter::DirectionMode::inherit_inverse);
        // One keyframe at 0.25 differs from the default keyframe in both time (0.5) and value
        // (zero).
        emitter.direction() = AnimatedProperty<glm::dvec3>(0.25, glm::dvec3(10.0, 20.0, 30.0));
        // Spread is driven by a graph where direction has plain keyframes, so both sources of an
        // animated property pass through the copy and JSON tests.
        emitter.spread().computeGraph(test::graphReadingSceneInput());
        return emitter;
    }
};

// --- data ---

TEST_F(ParticleEmitterTest, ParticleTypeListKeepsDuplicatesAndRemovesEveryOccurrence) {
    Emitter emitter(1, id_t());
    emitter.addParticleType(4);
    emitter.addParticleType(2);
    emitter.addParticleType(4);
    EXPECT_EQ(emitter.particleTypes(), (std::vector<id_t>{4, 2, 4}));
    emitter.removeParticleType(4);
    EXPECT_EQ(emitter.particleTypes(), (std::vector<id_t>{2}));
    EXPECT_FALSE(emitter.hasParticleType(4));
    EXPECT_TRUE(emitter.hasParticleType(2));
    // Removing an id that is not listed is no error and leaves the list alone.
    emitter.removeParticleType(9);
    EXPECT_EQ(emitter.particleTypes(), (std::vector<id_t>{2}));
    std::vector<id_t> list = {5, 6};
    emitter.particleTypes(list);
    // The setter must hold its own copy: growing the caller's vector afterwards does not add 7 to
    // the emitter.
    list.push_back(7);
    EXPECT_EQ(emitter.particleTypes(), (std::vector<id_t>{5, 6}));
}

TEST_F(ParticleEmitterTest, CloneIsADeepIndependentCopy) {
    Emitter source = changedEmitter();
    std::unique_ptr<Node> clone = source.clone();
    // The cast on a reference throws std::bad_cast if the clone is not an emitter, which fails the
    // test before the comparison.
    auto& copy = dynamic_cast<Emitter&>(*clone);
    EXPECT_EQ(Json(copy), Json(source));
    // Edits the copy in four nested parts. The source must still have 3 type ids, 2 path points,
    // its spread graph and 1 direction keyframe; shared storage would change at least one of
    // these.
    copy.addParticleType(9);
    copy.path().addPoint(0.5, glm::dvec3(5.0));
    copy.spread().computeGraph(ComputeGraph());
    copy.direction().keyframes(Curve<glm::dvec3>());
    EXPECT_EQ(source.particleTypes().size(), 3u);
    EXPECT_EQ(source.path().points().size(), 2u);
    EXPECT_FALSE(source.spread().computeGraph().empty());
    EXPECT_EQ(source.direction().keyframes().points().size(), 1u);
}

TEST_F(ParticleEmitterTest, ApplyInputsRefreshesDirectionAndSpreadAfterTheNode) {
    Emitter emitter(1, id_t());
    // Position belongs to the base node and direction to the emitter, so one call to applyInputs
    // has to reach both levels.
    emitter.position().computeGraph(test::graphReadingSceneInput());
    emitter.direction().computeGraph(test::graphReadingSceneInput());
    emitter.applyInputs(test::sceneInputValue(VariantValue::Float(30.0)));
    EXPECT_EQ(emitter.position().computedValue(), glm::dvec3(30.0));
    // The scalar 30 is widened to (30, 30, 30), and the direction result carries it as the value
    // of its first point.
    EXPECT_EQ(emitter.direction().result().points()[0].value, glm::dvec3(30.0));
    // Spread has no graph here, so its result is simply its keyframes.
    EXPECT_EQ(emitter.spread().result(), emitter.spread().keyframes());
}

TEST_F(ParticleEmitterTest, AFailingSpreadGraphFallsBackWhileDirectionStillApplies) {
    Emitter emitter(1, id_t());
    emitter.direction().computeGraph(test::graphReadingSceneInput());
    // Builds a graph that yields no value: its output node is linked to 99. Spread then has no
    // computed value and falls back to its keyframes, and the failure must not stop direction from
    // being updated in the same call.
    ComputeGraph failing;
    failing.addNode<OutputComputeNode>();
    failing.linkNodeToInput(0, 0, 99);
    emitter.spread().computeGraph(failing);
    emitter.applyInputs(test::sceneInputValue(VariantValue::Float3({1.0, 2.0, 3.0})));
    EXPECT_FALSE(emitter.spread().computedValue().has_value());
    EXPECT_EQ(emitter.spread().result(), emitter.spread().keyframes());
    // The computed direction holds at a time between keyframes too, not just at the first point.
    EXPECT_EQ(emitter.direction().at(0.5), glm::dvec3(1.0, 2.0, 3.0));
}

// --- JSON ---

TEST_F(ParticleEmitterTest, DefaultEmitterWritesTheNodeKeysThenItsOwnFourteen) {
    Json j = Emitter(3, id_t());
    auto keys = test::keysOf(j);
    // The count is 11 keys of the base node followed by 14 of the emitter. The comparison below
    // begins at index 10, the last base key "scale", so it also pins where the two groups meet.
    ASSERT_EQ(keys.size(), 25u);
    EXPECT_EQ(std::vector<std::string>(keys.begin() + 10, keys.end()),
              (std::vector<std::string>{"scale", "node_type", "primary", "particle_types", "shape", "path",
                                        "distribution", "grid_order", "grid_size_x", "grid_size_y", "grid_size_z",
                                        "emission_mode", "direction_mode", "direction", "spread"}));
    EXPECT_EQ(j["node_type"], "particle_emitter");
    EXPECT_EQ(j["primary"], true);
    EXPECT_EQ(j["particle_types"], Json::array());
    EXPECT_EQ(j["shape"], "point");
    EXPECT_EQ(j["path"], Json(Curve<glm::dvec3>()));
    EXPECT_EQ(j["distribution"], "uniform");
    EXPECT_EQ(j["grid_order"], "x_y_z");
    EXPECT_EQ(j["grid_size_x"], 5);
    EXPECT_EQ(j["grid_size_y"], 5);
    EXPECT_EQ(j["grid_size_z"], 5);
    EXPECT_EQ(j["emission_mode"], "continuous");
    EXPECT_EQ(j["direction_mode"], "fixed");
    // A default animated property is not empty: it has one keyframe at 0.5 with a zero value.
    EXPECT_EQ(j["direction"]["curve"]["points"], Json::parse("[[0.5, {\"x\": 0.0, \"y\": 0.0, \"z\": 0.0}]]"));
    EXPECT_EQ(j["spread"]["curve"]["points"], Json::parse("[[0.5, 0.0]]"));
}

TEST_F(ParticleEmitterTest, RoundTripsEveryField) {
    Emitter emitter = changedEmitter();
    Json written = emitter;
    Emitter read = written.get<Emitter>();
    EXPECT_EQ(read.id(), id_t(4));
    EXPECT_EQ(read.parentId(), id_t(1));
    EXPECT_FALSE(read.primary());
    EXPECT_EQ(read.particleTypes(), emitter.particleTypes());
    EXPECT_EQ(read.shape(), Emitter::Shape::cylinder);
    EXPECT_EQ(read.path(), emitter.path());
    EXPECT_EQ(read.distribution(), Emitter::Distribution::grid_ordered);
    EXPECT_EQ(read.gridOrder(), Emitter::GridOrder::z_y_x);
    EXPECT_EQ(read.gridSizeX(), 2u);
    EXPECT_EQ(read.gridSizeY(), 7u);
    EXPECT_EQ(read.gridSizeZ(), 1000u);
    EXPECT_EQ(read.emissionMode(), Emitter::EmissionMode::burst_end);
    EXPECT_EQ(read.directionMode(), Emitter::DirectionMode::inherit_inverse);
    EXPECT_EQ(read.direction().keyframes(), emitter.direction().keyframes());
    EXPECT_FALSE(read.spread().computeGraph().empty());
    // Writing the copy again and comparing whole documents also covers fields that have no check
    // of their own above, such as the name.
    EXPECT_EQ(Json(read), written);
}

TEST_F(ParticleEmitterTest, ReadingOnlyAnIdResetsEveryField) {
    Emitter target = changedEmitter();
    // Calls from_json on a filled emitter, because get would start from a fresh one and could not
    // show stale values left behind.
    from_json(Json{{"id", 7}}, target);
    EXPECT_EQ(Json(target), Json(Emitter(7, id_t())));
    EXPECT_TRUE(target.primary());
    EXPECT_TRUE(target.particleTypes().empty());
}

TEST_F(ParticleEmitterTest, ReadingWithoutAnIdFailsAndLeavesTheTarget) {
    Emitter target = changedEmitter();
    // The id is the one key a read cannot do without. The document also holds a valid "primary",
    // but the target keeps its old id and type list.
    EXPECT_THROW(from_json(Json{{"primary", false}}, target), nlohmann::ordered_json::out_of_range);
    EXPECT_EQ(target.id(), id_t(4));
    EXPECT_EQ(target.particleTypes().size(), 3u);
}

TEST_F(ParticleEmitterTest, ParticleTypeElementsOfOtherFormsReadAsNull) {
    // An element that is no usable id becomes the null id in its place instead of being skipped,
    // so the five elements give five entries and later ones do not move.
    auto emitter = Json{{"id", 1}, {"particle_types", {3, nullptr, -1, "a", 1.5}}}.get<Emitter>();
    EXPECT_EQ(emitter.particleTypes(), (std::vector<id_t>{3, id_t(), id_t(), id_t(), id_t()}));
    try {
        // The leniency covers the elements only; a value that is not an array at all is an error.
        Json{{"id", 1}, {"particle_types", 3}}.get<Emitter>();
        ADD_FAILURE() << "no error";
    } catch (const nlohmann::ordered_json::type_error& error) {
        EXPECT_EQ(std::string(error.what()), "[json.exception.type_error.302] type must be array, but is number");
    }
}

TEST_F(ParticleEmitterTest, DirectionWithoutCurveReadsAsNoKeyframes) {
    // An object without "curve" gives an empty curve, whereas a missing "spread" key keeps the
    // default with its one keyframe.
    auto emitter = Json{{"id", 1}, {"direction", Json::object()}}.get<Emitter>();
    EXPECT_TRUE(emitter.direction().keyframes().points().empty());
    EXPECT_EQ(emitter.spread().keyframes().points().size(), 1u);
}

TEST_F(ParticleEmitterTest, EnumerationNames) {
    struct Row {
        const char* name;
        Json j;
        Emitter::Shape shape;
    };
    // Names that do not match exactly fall back to the first shape. The number 6 is the position
    // of "cuboid" in the enumeration, yet it reads as point, so numbers are not taken as indices.
    const Row rows[] = {
        {"listed name", "cuboid", Emitter::Shape::cuboid},
        {"other letter case", "CUBOID", Emitter::Shape::point},
        {"unknown name", "sphere", Emitter::Shape::point},
        {"number", 6, Emitter::Shape::point},
        {"null", nullptr, Emitter::Shape::point},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // The extra parentheses are needed because the preprocessor would split the macro argument
        // at the commas inside the braces.
        EXPECT_EQ((Json{{"id", 1}, {"shape", row.j}}.get<Emitter>().shape()), row.shape);
    }
    const char* shapes[] = {"point", "line", "ellipse", "rectangle", "path", "ellipsoid", "cuboid", "cylinder"};
    // Checks names against numeric values in both directions, so reordering the enumerators
    // without the name list fails here.
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(Json(static_cast<Emitter::Shape>(i)), shapes[i]);
        EXPECT_EQ(Json(shapes[i]).get<Emitter::Shape>(), static_cast<Emitter::Shape>(i));
    }
    const char* orders[] = {"x_y_z", "x_z_y", "y_x_z", "y_z_x", "z_x_y", "z_y_x"};
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(Json(orders[i]).get<Emitter::GridOrder>(), static_cast<Emitter::GridOrder>(i));
    }
    EXPECT_EQ(Json("grid_random").get<Emitter::Distribution>(), Emitter::Distribution::grid_random);
    EXPECT_EQ(Json("burst_start").get<Emitter::EmissionMode>(), Emitter::EmissionMode::burst_start);
    EXPECT_EQ(Json("inherit").get<Emitter::DirectionMode>(), Emitter::DirectionMode::inherit);
    Emitter outside(1, id_t());
    // Casts produce values that have no name; writing them gives the first name of each
    // enumeration instead of failing.
    outside.shape(static_cast<Emitter::Shape>(9));
    outside.distribution(static_cast<Emitter::Distribution>(-1));
    outside.directionMode(static_cast<Emitter::DirectionMode>(5));
    Json j = outside;
    EXPECT_EQ(j["shape"], "point");
    EXPECT_EQ(j["distribution"], "uniform");
    EXPECT_EQ(j["direction_mode"], "fixed");
}

TEST_F(ParticleEmitterTest, GridSizesReadAnyUnsigned32BitValueAndWriteItBack) {
    struct Row {
        const char* name;
        Json size;
        std::uint32_t read;
    };
    // Reading is wider than the editor's range of 2 to 1000: 0 and 1001 are kept as they are. A
    // boolean counts as a number, and 2.9 loses its fraction and becomes 2.
    const Row rows[] = {
        {"zero", 0, 0},
        {"one", 1, 1},
        {"boolean", true, 1},
        {"smallest the editor offers", 2, 2},
        {"largest the editor offers", 1000, 1000},
        {"above the editor's range", 1001, 1001},
        {"largest 32-bit value", 4294967295ull, 4294967295u},
        {"fraction cut toward zero", 2.9, 2},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        auto emitter = Json{{"id", 1}, {"grid_size_y", row.size}}.get<Emitter>();
        // The neighbouring axis keeps its default, so the value went to the y size alone.
        EXPECT_EQ(emitter.gridSizeX(), 5u);
        EXPECT_EQ(emitter.gridSizeY(), row.read);
        Json written = emitter;
        EXPECT_EQ(written["grid_size_y"], row.read);
        EXPECT_EQ(written.get<Emitter>().gridSizeY(), row.read);
    }
    struct Refused {
        const char* name;
        Json size;
        const char* message;
    };
    // The range has to be checked before narrowing to 32 bits, where 4294967296 would wrap to 0
    // and -1 to 4294967295. The message repeats the value as JSON prints it, hence 1e+300.
    const Refused refused[] = {
        {"negative", -1, "Value -1 of \"grid_size_z\" is outside the range [0, 4294967295]"},
        {"beyond 32 bits", 4294967296ull, "Value 4294967296 of \"grid_size_z\" is outside the range [0, 4294967295]"},
        {"huge fraction", 1e300, "Value 1e+300 of \"grid_size_z\" is outside the range [0, 4294967295]"},
    };
    for (const auto& row : refused) {
        SCOPED_TRACE(row.name);
        try {
            Json{{"id", 1}, {"grid_size_z", row.size}}.get<Emitter>();
            ADD_FAILURE() << "no error";
        } catch (const DeserializationException& error) {
            EXPECT_EQ(std::string(error.what()), row.message);
        }
    }
    // Text holding digits is not converted; it is a type error of the JSON library, not a range
    // error.
    EXPECT_THROW((Json{{"id", 1}, {"grid_size_x", "5"}}.get<Emitter>()), nlohmann::ordered_json::type_error);
}

}
}
