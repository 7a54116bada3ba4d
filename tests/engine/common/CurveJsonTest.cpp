/*
 * Pins how vectors, interpolation names and curves turn into JSON and back. A curve is built from
 * the other two: its values use the vector form and its mode the name form, so their lenient or
 * strict rules carry over into curve reads. Tables pair JSON text with the expected result or
 * library error, and round trips go through dumped text. The curve tests also look at the sample
 * cache, which a read must leave rebuilt and ready for use.
 */
#include <string>
#include <vector>

#include <glm/glm.hpp>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "tests/engine/common/GlmPrint.h"
#include "tests/engine/common/JsonFailure.h"
#include "engine/common/Curve.h"
#include "engine/common/CurveJson.h"
#include "engine/common/VectorJson.h"

using emberlume::Curve;
using emberlume::CurveInterpolation;
using Json = nlohmann::ordered_json;

namespace {

template <typename T>
using Points = std::vector<typename Curve<T>::Point>;

using Error = emberlume::test::JsonError;

// Runs `read`, expects the JSON library's error of the given kind whose text holds `message`.
template <typename Read>
void expectJsonError(Read read, Error kind, const std::string& message) {
    // The two caught types are siblings in the library, so each needs its own handler; the wrong
    // one of the two fails on kind. Any other exception leaves the test and fails it. An empty
    // message matches every text.
    try {
        read();
        ADD_FAILURE() << "no exception";
    } catch (const Json::type_error& error) {
        EXPECT_EQ(kind, Error::type) << error.what();
        EXPECT_NE(std::string(error.what()).find(message), std::string::npos) << error.what();
    } catch (const Json::out_of_range& error) {
        EXPECT_EQ(kind, Error::outOfRange) << error.what();
        EXPECT_NE(std::string(error.what()).find(message), std::string::npos) << error.what();
    }
}

// ---------------------------------------------------------------------------------------------
// Vectors

TEST(VectorJsonTest, WritesOneFloatPerComponentInOrder) {
    // ordered_json keeps keys in insertion order, so the dumped text also pins x, y, z, w; sorted
    // keys would put w first. Whole numbers must print as 1.0, not 1.
    Json v2 = glm::dvec2(1, 2);
    Json v3 = glm::dvec3(1, 2, 3);
    Json v4 = glm::dvec4(1, 2, 3, -4.5);
    EXPECT_EQ(v2.dump(), R"({"x":1.0,"y":2.0})");
    EXPECT_EQ(v3.dump(), R"({"x":1.0,"y":2.0,"z":3.0})");
    EXPECT_EQ(v4.dump(), R"({"x":1.0,"y":2.0,"z":3.0,"w":-4.5})");
    for (const auto& [key, member] : v4.items()) {
        EXPECT_TRUE(member.is_number_float()) << key;
    }
}

struct VectorReadCase {
    const char* name;
    std::string json;
    // Written for four components; the shorter vector types are compared with its leading part.
    glm::dvec4 expected;
};

// A bare number fills x alone and leaves the rest 0. Missing keys count as 0, and a value that is
// neither number nor object gives a zero vector instead of an error.
TEST(VectorJsonTest, ReadsLeniently) {
    const std::vector<VectorReadCase> cases = {
        {"float number fills x", "2.5", {2.5, 0, 0, 0}},
        {"negative integer fills x", "-3", {-3, 0, 0, 0}},
        {"unsigned integer fills x", "7", {7, 0, 0, 0}},
        {"full object", R"({"x": 1, "y": 2, "z": 3, "w": 4})", {1, 2, 3, 4}},
        {"only y", R"({"y": 4})", {0, 4, 0, 0}},
        {"missing w reads 0", R"({"x": 1, "y": 2, "z": 3})", {1, 2, 3, 0}},
        {"keys in any order", R"({"w": 4, "z": 3, "y": 2, "x": 1})", {1, 2, 3, 4}},
        {"unknown keys ignored", R"({"x": 1, "r": 9})", {1, 0, 0, 0}},
        {"empty object", R"({})", {0, 0, 0, 0}},
        {"null", "null", {0, 0, 0, 0}},
        {"true", "true", {0, 0, 0, 0}},
        {"string", R"("1")", {0, 0, 0, 0}},
        {"array", "[1, 2, 3]", {0, 0, 0, 0}},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        Json j = Json::parse(row.json);
        EXPECT_EQ(j.get<glm::dvec4>(), row.expected);
        EXPECT_EQ(j.get<glm::dvec3>(), glm::dvec3(row.expected));
        EXPECT_EQ(j.get<glm::dvec2>(), glm::dvec2(row.expected));
    }
}

// Leniency ends inside an object: a missing y reads as 0, but a y that is null or text is an
// error, although null in place of the whole vector is accepted.
TEST(VectorJsonTest, PresentComponentMustBeANumber) {
    for (const char* json : {R"({"x": "1"})", R"({"y": null})", R"({"x": 1, "z": [3]})", R"({"w": true})"}) {
        SCOPED_TRACE(json);
        expectJsonError([&] { (void)Json::parse(json).get<glm::dvec4>(); }, Error::type, "type must be number");
    }
    // A key that the type does not have is not read.
    EXPECT_EQ(Json::parse(R"({"x": 1, "w": "a"})").get<glm::dvec3>(), glm::dvec3(1, 0, 0));
}

// Comparison is exact, so dump must print enough digits for each double to parse back to the same
// bits; passing through float would already change 0.1.
TEST(VectorJsonTest, RoundTripsExactly) {
    const glm::dvec4 v(0.1, -1e-300, 12345.678901234567, 1.0 / 3.0);
    Json j = v;
    EXPECT_EQ(Json::parse(j.dump()).get<glm::dvec4>(), v);
    Json j3 = glm::dvec3(v);
    EXPECT_EQ(Json::parse(j3.dump()).get<glm::dvec3>(), glm::dvec3(v));
}

TEST(VectorJsonTest, KeyedReadWithDefault) {
    Json doc = Json::parse(R"({"offset": {"x": 1, "y": 2, "z": 3}, "scale": 2})");
    // glm::dvec3(9) sets all three components to 9, while the JSON number 2 sets only x. The
    // default is used only when the key is missing, and calling value() on an array is an error
    // whatever the default.
    EXPECT_EQ(doc.value("offset", glm::dvec3(9)), glm::dvec3(1, 2, 3));
    EXPECT_EQ(doc.value("scale", glm::dvec3(9)), glm::dvec3(2, 0, 0));
    EXPECT_EQ(doc.value("missing", glm::dvec3(9)), glm::dvec3(9));
    expectJsonError([] { (void)Json::array().value("offset", glm::dvec2(1)); }, Error::type,
                    "cannot use value() with array");
}

// ---------------------------------------------------------------------------------------------
// Interpolation names

TEST(CurveInterpolationJsonTest, WritesLowerCaseNames) {
    // The values 7 and -1 lie outside the names listed here and are written as none, so writing
    // does not fail on them.
    const std::vector<std::pair<CurveInterpolation, std::string>> cases = {
        {CurveInterpolation::none, "none"},
        {CurveInterpolation::linear, "linear"},
        {CurveInterpolation::spline, "spline"},
        {CurveInterpolation::bezier, "bezier"},
        {static_cast<CurveInterpolation>(7), "none"},
        {static_cast<CurveInterpolation>(-1), "none"},
    };
    for (const auto& [interpolation, name] : cases) {
        SCOPED_TRACE(name);
        Json j = interpolation;
        EXPECT_EQ(j, Json(name));
    }
}

// Names match exactly, including case and spaces. Numbers are not taken as enum values, and a name
// wrapped in an array or object is not unpacked.
TEST(CurveInterpolationJsonTest, ReadsNamesAndEverythingElseAsNone) {
    const std::vector<std::pair<std::string, CurveInterpolation>> cases = {
        {R"("none")", CurveInterpolation::none},     {R"("linear")", CurveInterpolation::linear},
        {R"("spline")", CurveInterpolation::spline}, {R"("bezier")", CurveInterpolation::bezier},
        {R"("Spline")", CurveInterpolation::none},   {R"("SPLINE")", CurveInterpolation::none},
        {R"("cubic")", CurveInterpolation::none},    {R"(" linear")", CurveInterpolation::none},
        {"2", CurveInterpolation::none},             {"1", CurveInterpolation::none},
        {"null", CurveInterpolation::none},          {"true", CurveInterpolation::none},
        {R"(["linear"])", CurveInterpolation::none}, {R"({"name": "linear"})", CurveInterpolation::none},
    };
    for (const auto& [json, expected] : cases) {
        SCOPED_TRACE(json);
        EXPECT_EQ(Json::parse(json).get<CurveInterpolation>(), expected);
    }
}

// ---------------------------------------------------------------------------------------------
// Writing curves

TEST(CurveJsonTest, WritesInterpolationPointsAndControlValues) {
    // A point is written as a position and value pair. The empty control list has been filled to
    // two values per point, which gives four zeros for two points.
    Curve<double> curve({{0.0, 1.0}, {1.0, 0.5}}, {}, CurveInterpolation::linear);
    Json j = curve;
    EXPECT_EQ(j.dump(), R"({"interpolation":"linear","points":[[0.0,1.0],[1.0,0.5]],"control_points":[0.0,0.0,0.0,0.0]})");
    EXPECT_TRUE(j["points"][0][0].is_number_float());
    EXPECT_TRUE(j["control_points"][0].is_number_float());
}

TEST(CurveJsonTest, WritesASinglePointAsTheCurveWritesIt) {
    struct Row {
        const char* name;
        Json point;
        const char* text;
    };
    const Row rows[] = {
        {"double", Curve<double>::Point{0.25, -2.0}, "[0.25,-2.0]"},
        {"dvec2", Curve<glm::dvec2>::Point{1.0, {1, 2}}, R"([1.0,{"x":1.0,"y":2.0}])"},
        {"dvec3", Curve<glm::dvec3>::Point{0.0, {1, 2, 3}}, R"([0.0,{"x":1.0,"y":2.0,"z":3.0}])"},
        {"dvec4", Curve<glm::dvec4>::Point{0.5, {1, 2, 3, 4}}, R"([0.5,{"x":1.0,"y":2.0,"z":3.0,"w":4.0}])"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(row.point.dump(), row.text);
    }
    // A point converted alone and the same point inside a curve must give equal JSON.
    Curve<glm::dvec3> curve({{0.0, {1, 2, 3}}, {1.0, {4, 5, 6}}}, {}, CurveInterpolation::linear);
    EXPECT_EQ(Json(curve)["points"][1], Json(curve.points()[1]));
}

TEST(CurveJsonTest, WritesVectorCurvesWithVectorObjects) {
    Curve<glm::dvec2> curve({{0.5, {1, 2}}}, {{3, 4}, {5, 6}}, CurveInterpolation::bezier);
    Json j = curve;
    EXPECT_EQ(j.dump(),
              R"({"interpolation":"bezier","points":[[0.5,{"x":1.0,"y":2.0}]],)"
              R"("control_points":[{"x":3.0,"y":4.0},{"x":5.0,"y":6.0}]})");
}

// points() gives write access to the stored points, and the new position 0.9 shows in the text at
// once, without a rebuild call in between.
TEST(CurveJsonTest, WritesPointsInStoredOrder) {
    Curve<double> curve({{0.0, 1.0}, {1.0, 2.0}}, {}, CurveInterpolation::none);
    curve.points()[0].position = 0.9;  // edited in place, not yet rebuilt
    Json j = curve;
    EXPECT_EQ(j["points"].dump(), "[[0.9,1.0],[1.0,2.0]]");
    EXPECT_EQ(j["interpolation"], "none");
}

// An empty curve still writes both lists, as empty arrays and not as null, and keeps its
// interpolation.
TEST(CurveJsonTest, WritesAnEmptyCurve) {
    Json j = Curve<glm::dvec4>(CurveInterpolation::spline);
    EXPECT_EQ(j.dump(), R"({"interpolation":"spline","points":[],"control_points":[]})");
}

// ---------------------------------------------------------------------------------------------
// Reading curves

template <typename T>
struct CurveReadCase {
    const char* name;
    std::string json;
    CurveInterpolation interpolation;
    Points<T> points;
    // Expected flat list with two values per point, in the order of the sorted points.
    std::vector<T> controls;
};

// Control values follow their points through the sort: in the descending row, 31 and 32 belong to
// position 1 and end up last with it. The list is then always two per point, so for two points one
// value is filled up to four and six are cut to four. A points value of null means no points,
// whereas a missing key is an error in the failure table below.
TEST(CurveJsonTest, ReadsDoubleCurves) {
    const std::vector<CurveReadCase<double>> cases = {
        {"full", R"({"interpolation": "bezier", "points": [[0, 1], [1, 2]], "control_points": [1, 2, 3, 4]})",
         CurveInterpolation::bezier, {{0, 1}, {1, 2}}, {1, 2, 3, 4}},
        {"missing interpolation is linear", R"({"points": [[0.5, 3]]})", CurveInterpolation::linear, {{0.5, 3}},
         {0, 0}},
        {"unknown interpolation is none", R"({"interpolation": "cubic", "points": [[0.5, 3]]})",
         CurveInterpolation::none, {{0.5, 3}}, {0, 0}},
        {"short control values are zero-filled", R"({"points": [[0, 1], [1, 2]], "control_points": [1.0]})",
         CurveInterpolation::linear, {{0, 1}, {1, 2}}, {1, 0, 0, 0}},
        {"surplus control values are dropped", R"({"points": [[0, 1], [1, 2]], "control_points": [1, 2, 3, 4, 5, 6]})",
         CurveInterpolation::linear, {{0, 1}, {1, 2}}, {1, 2, 3, 4}},
        {"descending points come out sorted",
         R"({"points": [[1, 3], [0.5, 2], [0, 1]], "control_points": [31, 32, 21, 22, 11, 12]})",
         CurveInterpolation::linear, {{0, 1}, {0.5, 2}, {1, 3}}, {11, 12, 21, 22, 31, 32}},
        {"positions are not clamped", R"({"points": [[-1, 1], [2, 2]]})", CurveInterpolation::linear,
         {{-1, 1}, {2, 2}}, {0, 0, 0, 0}},
        {"items past the second are ignored", R"({"points": [[0.25, 1, "extra", null]]})",
         CurveInterpolation::linear, {{0.25, 1}}, {0, 0}},
        {"null points", R"({"points": null})", CurveInterpolation::linear, {}, {}},
        {"empty points", R"({"points": [], "control_points": [1, 2]})", CurveInterpolation::linear, {}, {}},
        {"points as an object are walked by member",
         R"({"points": {"a": [0.5, 2], "b": [0.25, 1]}})", CurveInterpolation::linear, {{0.25, 1}, {0.5, 2}},
         {0, 0, 0, 0}},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        Curve<double> curve = Json::parse(row.json).get<Curve<double>>();
        EXPECT_EQ(curve.interpolation(), row.interpolation);
        EXPECT_EQ(curve.points(), row.points);
        EXPECT_EQ(curve.controlPoints(), row.controls);
        EXPECT_TRUE(curve.adaptiveCache());
        // These rows have at most three points, and the cache stays at 256 samples.
        EXPECT_EQ(curve.cache().size(), 256u);
    }
}

// Point and control values go through the vector reader, so 3 becomes (3, 0), and null or text
// becomes zero. The same text as a control value of a double curve is an error.
TEST(CurveJsonTest, ReadsVectorCurvesLeniently) {
    const std::vector<CurveReadCase<glm::dvec2>> cases = {
        {"vector point", R"({"points": [[0.5, {"x": 1.0, "y": 2.0}]]})", CurveInterpolation::linear,
         {{0.5, {1, 2}}}, {glm::dvec2(0), glm::dvec2(0)}},
        {"number point value", R"({"points": [[0.5, 3]]})", CurveInterpolation::linear, {{0.5, {3, 0}}},
         {glm::dvec2(0), glm::dvec2(0)}},
        {"null point value", R"({"points": [[0.5, null]]})", CurveInterpolation::linear, {{0.5, {0, 0}}},
         {glm::dvec2(0), glm::dvec2(0)}},
        {"lenient control values", R"({"points": [[0.5, {"y": 1}]], "control_points": [2, "x"]})",
         CurveInterpolation::linear, {{0.5, {0, 1}}}, {glm::dvec2(2, 0), glm::dvec2(0)}},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        Curve<glm::dvec2> curve = Json::parse(row.json).get<Curve<glm::dvec2>>();
        EXPECT_EQ(curve.interpolation(), row.interpolation);
        EXPECT_EQ(curve.points(), row.points);
        EXPECT_EQ(curve.controlPoints(), row.controls);
    }
}

// Twenty points make a single read double the cache from 256 to 512 samples. The last position is
// 19 / 19.0, exactly 1.0, so the end values 0 and 19 can be compared exactly and show that the new
// cache has been filled.
TEST(CurveJsonTest, ReadTakesOneAdaptiveStepAndRebuildsTheCache) {
    Json points = Json::array();
    for (int k = 0; k < 20; ++k) {
        points.push_back(Json::array({k / 19.0, double(k)}));
    }
    Curve<double> curve = Json{{"points", points}}.get<Curve<double>>();
    EXPECT_EQ(curve.cache().size(), 512u);
    EXPECT_EQ(curve.at(1.0), 19.0);
    EXPECT_EQ(curve.at(0.0), 0.0);
}

struct CurveFailCase {
    const char* name;
    std::string json;
    Error error;
    // Part of the error text, or empty where only the kind of error matters.
    std::string message;
};

// Calls from_json on an existing curve, because get would build a new one and could not show a
// half-changed target. The original uses spline and nonzero control values, so an early assignment
// is visible: the first row would turn it linear before the missing points are noticed. A read
// must finish all conversions before it touches the target.
TEST(CurveJsonTest, FailedReadsRaiseTheLibraryErrorAndLeaveTheTarget) {
    const std::vector<CurveFailCase> cases = {
        {"missing points", R"({"interpolation": "linear"})", Error::outOfRange, "points"},
        {"not an object", R"([[0, 1]])", Error::type, ""},
        {"null document", R"(null)", Error::type, ""},
        {"single value as points", R"({"points": 5})", Error::type, ""},
        {"point not an array", R"({"points": [[0, 1], 5]})", Error::type, ""},
        {"point with one item", R"({"points": [[0.5]]})", Error::outOfRange, ""},
        {"empty point", R"({"points": [[]]})", Error::outOfRange, ""},
        {"position not a number", R"({"points": [["0.5", 1]]})", Error::type, "string"},
        {"double value not a number", R"({"points": [[0.5, {"x": 1}]]})", Error::type, "object"},
        {"control values not an array", R"({"points": [[0, 1]], "control_points": 1.0})", Error::type, ""},
        {"control value not a number", R"({"points": [[0, 1]], "control_points": [0, "1"]})", Error::type,
         "string"},
    };
    const Curve<double> original({{0.1, 7}, {0.9, 8}}, {1, 2, 3, 4}, CurveInterpolation::spline);
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        Curve<double> target = original;
        expectJsonError([&] { emberlume::from_json(Json::parse(row.json), target); }, row.error, row.message);
        EXPECT_EQ(target, original);
    }
}

// The strict rule for components also holds inside a curve, and the target keeps its bezier mode
// although the text would default to linear.
TEST(CurveJsonTest, VectorCurveFailsOnAComponentOfTheWrongKind) {
    Curve<glm::dvec3> target({{0.5, {1, 2, 3}}}, {}, CurveInterpolation::bezier);
    const Curve<glm::dvec3> original = target;
    expectJsonError(
        [&] { emberlume::from_json(Json::parse(R"({"points": [[0.5, {"x": "1"}]]})"), target); }, Error::type,
        "type must be number");
    EXPECT_EQ(target, original);
}

template <typename T>
void expectRoundTrip(const Curve<T>& curve) {
    // Goes through text, so number formatting is tested too. The caches are compared sample by
    // sample without tolerance, so the read must arrive at the same cache size and repeat the same
    // arithmetic as the constructor.
    Json written = curve;
    Curve<T> read = Json::parse(written.dump()).get<Curve<T>>();
    EXPECT_EQ(read.interpolation(), curve.interpolation());
    EXPECT_EQ(read.points(), curve.points());
    EXPECT_EQ(read.controlPoints(), curve.controlPoints());
    EXPECT_EQ(read.cache(), curve.cache());
}

TEST(CurveJsonTest, RoundTripsEveryValueType) {
    // Two points share position 0.35. They must keep their order, 0.3 before 4, and their control
    // pairs 3, 4 and 5, 6, or the comparison fails.
    expectRoundTrip(Curve<double>({{0.1, -2}, {0.35, 0.3}, {0.35, 4}, {1, 1e-7}}, {1, 2, 3, 4, 5, 6, 7, 8},
                                  CurveInterpolation::bezier));
    expectRoundTrip(Curve<glm::dvec2>({{0, {1, 2}}, {0.7, {-1, 0.1}}}, {}, CurveInterpolation::spline));
    expectRoundTrip(Curve<glm::dvec3>({{0.2, {1, 2, 3}}}, {{0.5, 0, 0}, {0, 0.25, 0}}, CurveInterpolation::none));
    expectRoundTrip(Curve<glm::dvec4>({{0, {0, 0, 0, 1}}, {1, {1, 1, 1, 0.5}}}, {}, CurveInterpolation::linear));
    expectRoundTrip(Curve<double>());
}

// The fallback replaces a missing curve as a whole and is not merged into a present one: "size"
// has no interpolation and reads as linear, not as the fallback's none.
TEST(CurveJsonTest, KeyedReadWithDefault) {
    const Curve<double> fallback({{0.5, 9}}, {}, CurveInterpolation::none);
    Json doc = Json::parse(R"({"size": {"points": [[0, 1]]}})");
    Curve<double> missing = doc.value("alpha", fallback);
    EXPECT_EQ(missing, fallback);
    Curve<double> present = doc.value("size", fallback);
    EXPECT_EQ(present.points(), (Points<double>{{0, 1}}));
    EXPECT_EQ(present.interpolation(), CurveInterpolation::linear);
    EXPECT_EQ(doc.value("interpolation", CurveInterpolation::spline), CurveInterpolation::spline);

    expectJsonError([&] { (void)Json::array().value("size", fallback); }, Error::type, "cannot use value() with array");
}

}
