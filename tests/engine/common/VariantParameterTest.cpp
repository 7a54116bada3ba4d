/*
 * These tests pin down how a VariantParameter and its Value store, compare, rebuild, write and
 * read typed data. They build values through factories and then look at the shared record
 * underneath (a type, one integer, 256 doubles and a resource id) as well as at the typed
 * accessors, so a change of layout shows even where an accessor would still agree. Curve and
 * gradient tests go from a Curve into a Value and back, and the JSON tests go through text in the
 * same way. Later tests lean on Value equality, which the storage tests near the top give its
 * meaning. No mutable state is shared between tests, so they can run in any order.
 */
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include <glm/glm.hpp>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "tests/engine/common/JsonFailure.h"
#include "engine/common/Curve.h"
#include "engine/common/CurveJson.h"
#include "engine/common/VariantParameter.h"

using emberlume::Curve;
using emberlume::CurveInterpolation;
using emberlume::VariantParameter;
using Value = emberlume::VariantParameter::Value;
using Json = nlohmann::ordered_json;

namespace {

// Passes no control values. Tests that need particular ones build their Curve directly, because a
// Value drops them anyway.
Curve<double> doubleCurve(const std::vector<Curve<double>::Point>& points, CurveInterpolation interpolation) {
    return Curve<double>(points, {}, interpolation);
}

// n points at positions k / n with values k * 10.
Curve<double> evenCurve(std::size_t n) {
    // For n = 4 the positions are 0, 0.25, 0.5 and 0.75, so they rise and stay below 1. None is
    // negative, which matters because a negative stored position ends a point list. For n = 0 the
    // loop does not run, nothing is divided, and the curve is empty.
    std::vector<Curve<double>::Point> points;
    for (std::size_t k = 0; k < n; ++k) {
        // Both operands are converted before dividing; an integer k / n would be 0 for every k
        // below n. Tests that repeat this expression can therefore compare positions exactly.
        points.push_back({double(k) / double(n), double(k) * 10.0});
    }
    return doubleCurve(points, CurveInterpolation::linear);
}

// Checks the tail of the table, from first up to double 255, with exact comparison. A first of 256
// or more checks nothing, and a NaN as expected would fail at once because NaN differs from
// itself.
void expectAllFrom(const Value& value, std::size_t first, double expected) {
    for (std::size_t k = first; k < 256; ++k) {
        if (value.data().floatValues[k] != expected) {
            // Reports the first mismatch and stops, so one wrong fill does not print up to 256
            // failures. The failure is non-fatal and the return leaves just this helper, so the
            // calling test goes on.
            ADD_FAILURE() << "double " << k << " is " << value.data().floatValues[k] << ", expected " << expected;
            return;
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Storage of each kind

TEST(VariantParameterValueTest, TypesHaveTheirFixedNumbers) {
    // The numbers are spelled out by hand, so inserting or reordering a type fails here instead of
    // silently changing what a stored number means.
    const std::vector<std::pair<Value::Type, int>> cases = {
        {Value::type_int, 0},   {Value::type_float, 1}, {Value::type_float2, 2},         {Value::type_float3, 3},
        {Value::type_float4, 4}, {Value::type_bool, 5},  {Value::type_enum, 6},           {Value::type_color, 7},
        {Value::type_curve, 8}, {Value::type_gradient, 9}, {Value::type_resource_image, 10},
    };
    for (const auto& [type, number] : cases) {
        EXPECT_EQ(static_cast<int>(type), number);
    }
}

TEST(VariantParameterValueTest, ValueInitialisedIsIntZero) {
    Value value{};
    EXPECT_EQ(value.type(), Value::type_int);
    EXPECT_EQ(value.valueInt(), 0);
    expectAllFrom(value, 0, 0.0);
    EXPECT_TRUE(value.valueResourceId().empty());
    // Reading a parameter that has no default, minimum or maximum also yields IntValue(0), so this
    // equality fixes what an absent value looks like.
    EXPECT_EQ(value, Value::IntValue(0));
}

// One row of the storage table: a value from a factory and the raw record it must have produced.
struct StorageCase {
    const char* name;
    Value value;
    Value::Type type;
    // The integer slot is shared: int, bool and enum put their number here, while the float, color
    // and image kinds leave it 0.
    std::int64_t intValue;
    std::vector<double> leading;  // the first doubles; every later one is 0
    std::string resourceId;
};

// Reads the raw record instead of the accessors, because accessors do not check the kind and could
// hide a number kept in the wrong place. Float4 and color use the same four doubles, so the type
// is what tells them apart.
TEST(VariantParameterValueTest, FactoriesUseFixedPlacesAndClearTheRest) {
    const std::vector<StorageCase> cases = {
        {"int", Value::IntValue(-12), Value::type_int, -12, {}, ""},
        {"float", Value::FloatValue(2.5), Value::type_float, 0, {2.5}, ""},
        {"float2", Value::Float2Value({1, 2}), Value::type_float2, 0, {1, 2}, ""},
        {"float3", Value::Float3Value({1, 2, 3}), Value::type_float3, 0, {1, 2, 3}, ""},
        {"float4", Value::Float4Value({1, 2, 3, 4}), Value::type_float4, 0, {1, 2, 3, 4}, ""},
        {"bool true", Value::BoolValue(true), Value::type_bool, 1, {}, ""},
        {"bool false", Value::BoolValue(false), Value::type_bool, 0, {}, ""},
        {"enum", Value::EnumValue(-4), Value::type_enum, -4, {}, ""},
        {"color", Value::ColorValue({0.1, 0.2, 0.3, 0.4}), Value::type_color, 0, {0.1, 0.2, 0.3, 0.4}, ""},
        {"resource image", Value::ImageResourceValue("img-42"), Value::type_resource_image, 0, {}, "img-42"},
    };
    for (const auto& row : cases) {
        // The checks below are non-fatal and carry on with the next row, so the trace is what
        // names the row that failed.
        SCOPED_TRACE(row.name);
        EXPECT_EQ(row.value.type(), row.type);
        EXPECT_EQ(row.value.data().intValue, row.intValue);
        // Together with the tail check this covers the whole table. For float2 the loop compares
        // doubles 0 and 1 and the tail check takes 2 to 255; for int the loop is skipped and the
        // tail starts at 0.
        for (std::size_t k = 0; k < row.leading.size(); ++k) {
            EXPECT_EQ(row.value.data().floatValues[k], row.leading[k]) << "double " << k;
        }
        expectAllFrom(row.value, row.leading.size(), 0.0);
        EXPECT_EQ(row.value.data().resourceId, row.resourceId);
    }
}

// A curve takes the first 128 doubles, room for 64 pairs. Point k has its position at 2k and its
// value at 2k + 1, and unused places hold -1 so that a reader meets a negative position and stops.
TEST(VariantParameterValueTest, CurveEntriesArePairsEndedByMinusOne) {
    Curve<double> curve = doubleCurve({{0.25, 1.0}, {0.75, -3.0}}, CurveInterpolation::spline);
    Value value = Value::CurveValue(curve);
    EXPECT_EQ(value.type(), Value::type_curve);
    // The integer slot holds the interpolation of a curve, here 2 for spline.
    EXPECT_EQ(value.data().intValue, 2);
    const auto& d = value.data().floatValues;
    EXPECT_EQ(d[0], 0.25);
    EXPECT_EQ(d[1], 1.0);
    EXPECT_EQ(d[2], 0.75);
    EXPECT_EQ(d[3], -3.0);
    // Starts at 4 because two points fill doubles 0 to 3. The assertion ends the test at the first
    // wrong double instead of reporting up to 124 of them.
    for (std::size_t k = 4; k < 128; ++k) {
        ASSERT_EQ(d[k], -1.0) << "double " << k;
    }
    // The upper half belongs to no curve entry, so it is zero and not -1.
    expectAllFrom(value, 128, 0.0);
    EXPECT_TRUE(value.valueResourceId().empty());
}

// A gradient entry is a position followed by three colour components. 64 entries of four doubles
// fill all 256, so unlike a curve there is no zero tail.
TEST(VariantParameterValueTest, GradientEntriesAreQuadruplesEndedByMinusOne) {
    Curve<glm::dvec3> gradient({{0.0, {1, 0, 0}}, {1.0, {0, 0.5, 1}}}, {}, CurveInterpolation::none);
    Value value = Value::GradientValue(gradient);
    EXPECT_EQ(value.type(), Value::type_gradient);
    // The interpolation none is stored as 0, which is also what kinds without an interpolation
    // leave in this slot; the type must be read first to know what it means.
    EXPECT_EQ(value.data().intValue, 0);
    const auto& d = value.data().floatValues;
    const std::vector<double> expected = {0.0, 1, 0, 0, 1.0, 0, 0.5, 1};
    for (std::size_t k = 0; k < expected.size(); ++k) {
        EXPECT_EQ(d[k], expected[k]) << "double " << k;
    }
    // The two points use doubles 0 to 7, so the filler of -1 runs from 8 to the end of the table.
    expectAllFrom(value, expected.size(), -1.0);
}

// Accessors read the storage without checking or converting the kind. Reading a value as another
// kind gives whatever lies in the same place, and doubles the value did not set read as 0.
TEST(VariantParameterValueTest, AccessorsAreViewsOfTheSharedStorage) {
    EXPECT_EQ(Value::ColorValue({0.1, 0.2, 0.3, 0.4}).valueFloat4(), glm::dvec4(0.1, 0.2, 0.3, 0.4));
    EXPECT_EQ(Value::Float4Value({5, 6, 7, 8}).valueColor(), glm::dvec4(5, 6, 7, 8));
    EXPECT_EQ(Value::BoolValue(true).valueInt(), 1);
    EXPECT_TRUE(Value::IntValue(5).valueBool());
    EXPECT_FALSE(Value::IntValue(0).valueBool());
    EXPECT_EQ(Value::EnumValue(3).valueInt(), 3);
    EXPECT_EQ(Value::IntValue(3).valueEnum(), 3);
    EXPECT_EQ(Value::Float3Value({1, 2, 3}).valueFloat2(), glm::dvec2(1, 2));
    EXPECT_EQ(Value::Float2Value({1, 2}).valueFloat4(), glm::dvec4(1, 2, 0, 0));
    EXPECT_EQ(Value::FloatValue(9).valueFloat3(), glm::dvec3(9, 0, 0));
    // The first double of a curve is the position of its first point, so this gives 0.3 and not
    // the point's value 7.
    EXPECT_EQ(Value::CurveValue(doubleCurve({{0.3, 7}}, CurveInterpolation::linear)).valueFloat(), 0.3);
    // An empty curve has just filler in its entries, so its first double is -1.
    EXPECT_EQ(Value::CurveValue(Curve<double>()).valueFloat(), -1.0);
    // A default curve is linear, and linear is stored as 1 in the integer slot.
    EXPECT_EQ(Value::CurveValue(Curve<double>()).valueInt(), 1);
}

TEST(VariantParameterValueTest, CopiesAndMovesKeepTheWholeRecord) {
    // The id is long so that the copy and the move have to deal with a string held outside the
    // object, where a shallow copy would show.
    Value source = Value::ImageResourceValue("a fairly long resource id that is not stored inline");
    Value copy = source;
    EXPECT_EQ(copy, source);
    // After the move the checks compare with source, because copy has been moved from and its
    // contents can no longer be relied on.
    Value moved = std::move(copy);
    EXPECT_EQ(moved.type(), Value::type_resource_image);
    EXPECT_EQ(moved.valueResourceId(), source.valueResourceId());

    Value curve = Value::CurveValue(evenCurve(5));
    Value curveCopy = curve;
    EXPECT_EQ(curveCopy, curve);
}

// ---------------------------------------------------------------------------------------------
// Rebuilding curves and gradients

// The table reads the same 256 doubles whichever way it keeps them: stored inline, stored in a
// shared block, or left to its filler and the trailing zeros.
TEST(VariantParameterValueTest, TablesCompareByTheirDoublesWhateverTheirLayout) {
    using Table = Value::FloatTable;
    const std::vector<double> minusOnes(8, -1.0);
    // Two numbers followed by four times -1, so the same six doubles can be given in full or as
    // two stored doubles plus filler.
    const std::vector<double> mixed = {0.5, 2.0, -1.0, -1.0, -1.0, -1.0};
    // NaN differs from itself, so a table holding one is unequal even to a table made from the
    // same double. A bytewise comparison would call them equal and break this row.
    const double nanValue = std::numeric_limits<double>::quiet_NaN();
    struct Row {
        const char* name;
        Table a;
        Table b;
        bool equal;
    };
    // The arguments are the stored doubles, their count, the filler and the index where the filler
    // ends. That last one is no count: two stored doubles with end 6 put filler at 2 to 5, which
    // matches six stored doubles. An end at or below the stored count adds no filler, and an end
    // of 1000 is cut to 256.
    const std::vector<Row> rows = {
        {"empty and zero filler", Table(), Table(nullptr, 0, 0.0, 200), true},
        {"stored minus ones and filler", Table(minusOnes.data(), 8, 0.0, 0), Table(nullptr, 0, -1.0, 8), true},
        {"inline and shared", Table(mixed.data(), 2, -1.0, 6), Table(mixed.data(), 6, 0.0, 0), true},
        {"filler past the end is cut", Table(nullptr, 0, 3.0, 1000), Table(nullptr, 0, 3.0, 256), true},
        {"filler ends differ", Table(nullptr, 0, -1.0, 128), Table(nullptr, 0, -1.0, 256), false},
        {"one stored double differs", Table(mixed.data(), 6, 0.0, 0), Table(minusOnes.data(), 6, 0.0, 0), false},
        {"NaN never equals", Table(&nanValue, 1, 0.0, 0), Table(&nanValue, 1, 0.0, 0), false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // Compared in both directions because the two sides can be kept in different layouts, and
        // the result must not depend on which one is on the left.
        EXPECT_EQ(row.a == row.b, row.equal);
        EXPECT_EQ(row.b == row.a, row.equal);
        // One place past the last double must read as 0, even in rows whose filler reaches or
        // overshoots the end.
        EXPECT_EQ(row.a[Table::size()], 0.0);
    }
}

// A value keeps only what its kind uses: its size does not grow with the table of 256
// doubles, and a copy of a long curve reads the same entries as the original.
TEST(VariantParameterValueTest, ValuesAreSmallAndCopiesOfCurvesReadTheSame) {
    // The bound is 256 bytes where a double has 8: the full table would take 2048, and an eighth
    // of that is allowed.
    EXPECT_LT(sizeof(Value), 256 * sizeof(double) / 8);
    // 64 points use all 128 doubles of the curve area, which is the longest curve a value can
    // hold.
    Value curve = Value::CurveValue(evenCurve(64));
    Value copy = curve;
    // Overwrites the original while the copy is still in use. If both refer to one block of
    // doubles, the copy has to keep that block alive and unchanged for the reads below.
    curve = Value::IntValue(3);
    expectAllFrom(copy, 128, 0.0);
    for (std::size_t k = 0; k < 64; ++k) {
        ASSERT_EQ(copy.data().floatValues[2 * k], double(k) / 64.0) << "entry " << k;
        ASSERT_EQ(copy.data().floatValues[2 * k + 1], double(k) * 10.0) << "entry " << k;
    }
    EXPECT_EQ(copy.valueCurve().points().size(), 64u);
}

TEST(VariantParameterValueTest, CurveKeepsInterpolationAndPointsButNotControlValues) {
    // The control values are neither zero nor equal, so a rebuilt curve that still carried them
    // would differ visibly from the zeros expected below.
    Curve<double> bezier({{0, 1}, {1, 3}}, {0.5, 0.5, -0.5, 2.0}, CurveInterpolation::bezier);
    Curve<double> rebuilt = Value::CurveValue(bezier).valueCurve();
    EXPECT_EQ(rebuilt.interpolation(), CurveInterpolation::bezier);
    EXPECT_TRUE(rebuilt.adaptiveCache());
    ASSERT_EQ(rebuilt.points().size(), 2u);
    EXPECT_EQ(rebuilt.points()[0], (Curve<double>::Point{0, 1}));
    EXPECT_EQ(rebuilt.points()[1], (Curve<double>::Point{1, 3}));
    // Two control values per point, so two points come back with four zeros whatever the source
    // curve had.
    EXPECT_EQ(rebuilt.controlPoints(), (std::vector<double>{0, 0, 0, 0}));
    // The cache is rebuilt: zero control values give the ease 3u^2 - 2u^3 between 1 and 3.
    ASSERT_EQ(rebuilt.cache().size(), 256u);
    EXPECT_EQ(rebuilt.cache().front(), 1.0);
    EXPECT_EQ(rebuilt.cache().back(), 3.0);
    // Compares with a curve made without control values instead of the formula's result, which is
    // 1 + 2 * 0.5 = 2 in the middle. Both curves are built alike, so any rounding in the sampling
    // is the same on both sides.
    EXPECT_EQ(rebuilt.at(0.5), Curve<double>({{0, 1}, {1, 3}}, {}, CurveInterpolation::bezier).at(0.5));
}

// Points past the 64th are dropped without an error. Those that stay are the first 64 in order,
// not a resampling of all 70.
TEST(VariantParameterValueTest, CurveOfMoreThan64PointsIsCut) {
    Curve<double> curve = evenCurve(70);
    Value value = Value::CurveValue(curve);
    Curve<double> rebuilt = value.valueCurve();
    ASSERT_EQ(rebuilt.points().size(), 64u);
    for (std::size_t k = 0; k < 64; ++k) {
        EXPECT_EQ(rebuilt.points()[k], curve.points()[k]) << "point " << k;
    }
    EXPECT_EQ(rebuilt.interpolation(), CurveInterpolation::linear);
    EXPECT_EQ(rebuilt.controlPoints().size(), 128u);
    // One adaptive step from 256 with 64 points.
    EXPECT_EQ(rebuilt.cache().size(), 512u);
    // The last entry, k = 63, sits at doubles 126 and 127. A full curve has no -1 after it, and
    // double 128 is 0, which is not negative, so reading must also stop at 64 entries and cannot
    // depend on the filler alone.
    EXPECT_EQ(value.data().floatValues[126], curve.points()[63].position);
    EXPECT_EQ(value.data().floatValues[127], curve.points()[63].value);
}

TEST(VariantParameterValueTest, NegativeStoredPositionEndsThePointList) {
    // The fourth point, at 0.9, is valid but follows the one made negative. It must be lost as
    // well, which shows that reading stops at the negative position instead of skipping it.
    Curve<double> curve = doubleCurve({{0.0, 1.0}, {0.5, 2.0}, {0.8, 3.0}, {0.9, 4.0}}, CurveInterpolation::linear);
    // An in-place edit without a rebuild keeps the stored order.
    curve.points()[2].position = -0.5;
    Curve<double> rebuilt = Value::CurveValue(curve).valueCurve();
    ASSERT_EQ(rebuilt.points().size(), 2u);
    EXPECT_EQ(rebuilt.points()[0], (Curve<double>::Point{0.0, 1.0}));
    EXPECT_EQ(rebuilt.points()[1], (Curve<double>::Point{0.5, 2.0}));
}

// The end of the list is a position below zero, and every ordered comparison with NaN is false. A
// NaN position therefore counts as an entry, and the points behind it are still read.
TEST(VariantParameterValueTest, NaNStoredPositionDoesNotEndThePointList) {
    Curve<double> curve = doubleCurve({{0.0, 1.0}, {0.5, 2.0}, {1.0, 3.0}}, CurveInterpolation::linear);
    curve.points()[1].position = std::numeric_limits<double>::quiet_NaN();
    Curve<double> rebuilt = Value::CurveValue(curve).valueCurve();
    ASSERT_EQ(rebuilt.points().size(), 3u);
    // NaN positions sort after every number.
    EXPECT_EQ(rebuilt.points()[0].value, 1.0);
    // The stored order of values is 1, 2, 3. The rebuild sorts the NaN point to the back, so value
    // 3 moves up to index 1.
    EXPECT_EQ(rebuilt.points()[1].value, 3.0);
    EXPECT_TRUE(std::isnan(rebuilt.points()[2].position));
}

TEST(VariantParameterValueTest, EmptyCurveRebuildsEmptyAndZero) {
    // The first position read is already -1, so no point is taken, but the interpolation survives
    // because it is kept apart from the entries.
    Curve<double> rebuilt = Value::CurveValue(Curve<double>(CurveInterpolation::spline)).valueCurve();
    EXPECT_EQ(rebuilt.interpolation(), CurveInterpolation::spline);
    EXPECT_TRUE(rebuilt.points().empty());
    EXPECT_TRUE(rebuilt.controlPoints().empty());
    // Even without points the cache has its 256 samples, so evaluating the empty curve gives 0.
    ASSERT_EQ(rebuilt.cache().size(), 256u);
    EXPECT_EQ(rebuilt.at(0.7), 0.0);
}

// The alpha of 0.4 is lost when the value is built, since an entry has room for three components.
// Asking for four components later fills in 1.0 and cannot bring the old alpha back.
TEST(VariantParameterValueTest, GradientDropsAlphaAndComesBackOpaque) {
    Curve<glm::dvec4> rgba({{0.5, {0.1, 0.2, 0.3, 0.4}}}, {}, CurveInterpolation::linear);
    Value value = Value::GradientValue(rgba);
    EXPECT_EQ(value.type(), Value::type_gradient);

    Curve<glm::dvec3> rgb = value.valueGradient();
    ASSERT_EQ(rgb.points().size(), 1u);
    EXPECT_EQ(rgb.points()[0].position, 0.5);
    EXPECT_EQ(rgb.points()[0].value, glm::dvec3(0.1, 0.2, 0.3));
    EXPECT_EQ(rgb.interpolation(), CurveInterpolation::linear);

    Curve<glm::dvec4> opaque = value.valueGradient4();
    ASSERT_EQ(opaque.points().size(), 1u);
    EXPECT_EQ(opaque.points()[0].position, 0.5);
    EXPECT_EQ(opaque.points()[0].value, glm::dvec4(0.1, 0.2, 0.3, 1.0));
    // Position 0 lies before the single point at 0.5, and the curve holds that point's colour
    // there, with the filled-in alpha.
    EXPECT_EQ(opaque.at(0.0), glm::dvec4(0.1, 0.2, 0.3, 1.0));
}

TEST(VariantParameterValueTest, GradientOfMoreThan64PointsIsCut) {
    // 65 points is one too many. Their positions run from 0 to 64 / 64 = 1, so the point that gets
    // cut is the one at 1 and the last kept is at 63 / 64.
    std::vector<Curve<glm::dvec3>::Point> points;
    for (int k = 0; k < 65; ++k) {
        points.push_back({k / 64.0, glm::dvec3(k, 0, 1)});
    }
    Curve<glm::dvec3> gradient(points, {}, CurveInterpolation::bezier);
    Curve<glm::dvec3> rebuilt = Value::GradientValue(gradient).valueGradient();
    ASSERT_EQ(rebuilt.points().size(), 64u);
    EXPECT_EQ(rebuilt.points()[63].value, glm::dvec3(63, 0, 1));
    EXPECT_EQ(rebuilt.interpolation(), CurveInterpolation::bezier);
}

// ---------------------------------------------------------------------------------------------
// Parameters

TEST(VariantParameterTest, ConstructorAndSettersCopyEveryField) {
    // Default, minimum and maximum are deliberately of three different kinds: the constructor
    // stores them as given and does not require them to match.
    VariantParameter parameter("compute_param_value", Value::FloatValue(0.5), Value::IntValue(-1),
                               Value::ColorValue({1, 1, 1, 1}), {"a", "b"});
    EXPECT_EQ(parameter.name(), "compute_param_value");
    EXPECT_EQ(parameter.def(), Value::FloatValue(0.5));
    EXPECT_EQ(parameter.min(), Value::IntValue(-1));
    EXPECT_EQ(parameter.max(), Value::ColorValue({1, 1, 1, 1}));
    EXPECT_EQ(parameter.options(), (std::vector<std::string>{"a", "b"}));

    parameter.name("effect_param_contrast");
    parameter.def(Value::ImageResourceValue("r"));
    parameter.min(Value::CurveValue(evenCurve(3)));
    parameter.max(Value::BoolValue(true));
    // The options come back as a reference that can be changed, so this adds to the parameter's
    // own list and the size check below sees 3.
    parameter.options().push_back("c");
    EXPECT_EQ(parameter.name(), "effect_param_contrast");
    EXPECT_EQ(parameter.def(), Value::ImageResourceValue("r"));
    // The curve is built a second time, so the equality rests on contents and not on a shared
    // object.
    EXPECT_EQ(parameter.min(), Value::CurveValue(evenCurve(3)));
    EXPECT_EQ(parameter.max(), Value::BoolValue(true));
    EXPECT_EQ(parameter.options().size(), 3u);

    VariantParameter copy = parameter;
    EXPECT_EQ(copy, parameter);
    VariantParameter moved = std::move(copy);
    EXPECT_EQ(moved, parameter);
}

// One row of the factory table: the parameter a factory made and the three values and options
// expected in it.
struct ParameterCase {
    const char* name;
    VariantParameter parameter;
    Value def;
    Value min;
    Value max;
    std::vector<std::string> options;
};

TEST(VariantParameterTest, FactoriesFillDefaultMinimumMaximumAndOptions) {
    // Curves and gradients have no meaningful range, so their factories use an empty one of the
    // same kind for both bounds.
    const Value emptyCurve = Value::CurveValue(Curve<double>());
    const Value emptyGradient = Value::GradientValue(Curve<glm::dvec3>());
    const Curve<double> curve = evenCurve(4);
    const Curve<glm::dvec3> gradient({{0, {1, 0, 0}}, {1, {0, 0, 1}}}, {}, CurveInterpolation::linear);
    const Curve<glm::dvec4> gradient4({{0, {1, 0, 0, 0.5}}, {1, {0, 0, 1, 0.5}}}, {}, CurveInterpolation::none);
    // An enum's bounds are option indices, so three options give 0 to 2. A negative default is
    // raised to 0, but a default of 7 is kept although it is past the maximum. With no options the
    // maximum is 0, not -1.
    const std::vector<std::string> three = {"one", "two", "three"};
    const std::vector<ParameterCase> cases = {
        {"int", VariantParameter::IntParameter("p", 5, -10, 10), Value::IntValue(5), Value::IntValue(-10),
         Value::IntValue(10), {}},
        {"float", VariantParameter::FloatParameter("p", 0.5, 0, 1), Value::FloatValue(0.5), Value::FloatValue(0),
         Value::FloatValue(1), {}},
        {"float2", VariantParameter::Float2Parameter("p", {1, 2}, {0, 0}, {5, 5}), Value::Float2Value({1, 2}),
         Value::Float2Value({0, 0}), Value::Float2Value({5, 5}), {}},
        {"float3", VariantParameter::Float3Parameter("p", {1, 2, 3}, {0, 0, 0}, {9, 9, 9}),
         Value::Float3Value({1, 2, 3}), Value::Float3Value({0, 0, 0}), Value::Float3Value({9, 9, 9}), {}},
        {"float4", VariantParameter::Float4Parameter("p", {1, 2, 3, 4}, {0, 0, 0, 0}, {8, 8, 8, 8}),
         Value::Float4Value({1, 2, 3, 4}), Value::Float4Value({0, 0, 0, 0}), Value::Float4Value({8, 8, 8, 8}), {}},
        {"bool", VariantParameter::BoolParameter("p", true), Value::BoolValue(true), Value::BoolValue(false),
         Value::BoolValue(true), {}},
        {"color", VariantParameter::ColorParameter("p", {0.2, 0.4, 0.6, 0.8}), Value::ColorValue({0.2, 0.4, 0.6, 0.8}),
         Value::ColorValue({0, 0, 0, 0}), Value::ColorValue({1, 1, 1, 1}), {}},
        {"image resource", VariantParameter::ImageResourceParameter("p"), Value::ImageResourceValue(""),
         Value::ImageResourceValue(""), Value::ImageResourceValue(""), {}},
        {"curve", VariantParameter::CurveParameter("p", curve), Value::CurveValue(curve), emptyCurve, emptyCurve, {}},
        {"gradient", VariantParameter::GradientParameter("p", gradient), Value::GradientValue(gradient), emptyGradient,
         emptyGradient, {}},
        {"gradient with alpha", VariantParameter::GradientParameter("p", gradient4), Value::GradientValue(gradient4),
         emptyGradient, emptyGradient, {}},
        {"enum in range", VariantParameter::EnumParameter("p", 1, three), Value::EnumValue(1), Value::EnumValue(0),
         Value::EnumValue(2), three},
        {"enum negative default", VariantParameter::EnumParameter("p", -3, three), Value::EnumValue(0),
         Value::EnumValue(0), Value::EnumValue(2), three},
        {"enum default past options is kept", VariantParameter::EnumParameter("p", 7, three), Value::EnumValue(7),
         Value::EnumValue(0), Value::EnumValue(2), three},
        {"enum without options", VariantParameter::EnumParameter("p", 0, {}), Value::EnumValue(0), Value::EnumValue(0),
         Value::EnumValue(0), {}},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(row.parameter.name(), "p");
        EXPECT_EQ(row.parameter.def(), row.def);
        EXPECT_EQ(row.parameter.min(), row.min);
        EXPECT_EQ(row.parameter.max(), row.max);
        EXPECT_EQ(row.parameter.options(), row.options);
    }
}

TEST(VariantParameterTest, EmptyCurveBoundsHoldLinearAndMinusOnes) {
    // The names choose the expected layout below: "c" is the curve, with entries in 128 doubles,
    // and the other two are gradients, with entries in 256.
    for (const auto& parameter : {VariantParameter::CurveParameter("c", evenCurve(3)),
                                  VariantParameter::GradientParameter("g", Curve<glm::dvec3>()),
                                  VariantParameter::GradientParameter("g4", Curve<glm::dvec4>())}) {
        SCOPED_TRACE(parameter.name());
        // The pointers refer to the bounds inside the parameter, which lives in the list being
        // looped over and so outlasts the inner loop.
        for (const Value* bound : {&parameter.min(), &parameter.max()}) {
            EXPECT_EQ(bound->data().intValue, 1);
            // For gradients this starts at 256 and checks nothing, since their entries fill the
            // table. For the curve it checks that the upper half is zero.
            expectAllFrom(*bound, parameter.name() == "c" ? 128 : 256, 0.0);
            for (std::size_t k = 0; k < (parameter.name() == "c" ? 128u : 256u); ++k) {
                ASSERT_EQ(bound->data().floatValues[k], -1.0) << "double " << k;
            }
        }
    }
}

// ---------------------------------------------------------------------------------------------
// JSON form of values

struct ValueWriteCase {
    const char* name;
    Value value;
    std::string json;
};

// Bools are written as 1 or 0 and not as JSON booleans, which reading would reject. Colours use
// the same x, y, z, w keys as a float4. The bezier row is given control values of 3 but writes
// zeros, because the value did not keep them.
TEST(VariantParameterJsonTest, WritesValuesByKind) {
    const std::vector<ValueWriteCase> cases = {
        {"int", Value::IntValue(-3), R"({"type":"int","value":-3})"},
        {"bool as integer", Value::BoolValue(true), R"({"type":"bool","value":1})"},
        {"bool false", Value::BoolValue(false), R"({"type":"bool","value":0})"},
        {"enum", Value::EnumValue(2), R"({"type":"enum","value":2})"},
        {"float", Value::FloatValue(0.25), R"({"type":"float","value":0.25})"},
        {"float2", Value::Float2Value({1, 2}), R"({"type":"float2","value":{"x":1.0,"y":2.0}})"},
        {"float3", Value::Float3Value({1, 2, 3}), R"({"type":"float3","value":{"x":1.0,"y":2.0,"z":3.0}})"},
        {"float4", Value::Float4Value({1, 2, 3, 4}),
         R"({"type":"float4","value":{"x":1.0,"y":2.0,"z":3.0,"w":4.0}})"},
        {"color", Value::ColorValue({0.5, 0.25, 0, 1}),
         R"({"type":"color","value":{"x":0.5,"y":0.25,"z":0.0,"w":1.0}})"},
        {"resource image", Value::ImageResourceValue("tex"), R"({"type":"resource_image","value":"tex"})"},
        {"curve without control values",
         Value::CurveValue(Curve<double>({{0, 1}, {1, 0.5}}, {3, 3, 3, 3}, CurveInterpolation::bezier)),
         R"({"type":"curve","value":{"interpolation":"bezier","points":[[0.0,1.0],[1.0,0.5]],)"
         R"("control_points":[0.0,0.0,0.0,0.0]}})"},
        {"gradient without alpha",
         Value::GradientValue(Curve<glm::dvec4>({{0.5, {0.5, 0.25, 1, 0.75}}}, {}, CurveInterpolation::linear)),
         R"({"type":"gradient","value":{"interpolation":"linear","points":[[0.5,{"x":0.5,"y":0.25,"z":1.0}]],)"
         R"("control_points":[{"x":0.0,"y":0.0,"z":0.0},{"x":0.0,"y":0.0,"z":0.0}]}})"},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        Json j = row.value;
        // Compares text, so the order of members and the form of numbers, such as 1.0 for a
        // double, are part of the contract. The order holds because ordered_json keeps members as
        // inserted instead of sorting their keys.
        EXPECT_EQ(j.dump(), row.json);
    }
}

struct ValueReadCase {
    const char* name;
    std::string json;
    Value expected;
};

// Numbers are cut toward zero before use: -2.7 reads as -2, and a bool of 0.5 becomes 0 and so
// false, while -1 is not zero and so true. Integers beyond the signed range stop at its maximum
// instead of wrapping to a negative. An unknown or null type falls back to int, missing components
// read as 0, and a missing interpolation reads as linear.
TEST(VariantParameterJsonTest, ReadsValuesByKind) {
    const std::vector<ValueReadCase> cases = {
        {"int", R"({"type": "int", "value": 12})", Value::IntValue(12)},
        {"int from fraction", R"({"type": "int", "value": -2.7})", Value::IntValue(-2)},
        {"bool 2 is true", R"({"type": "bool", "value": 2})", Value::BoolValue(true)},
        {"bool 0.5 is false", R"({"type": "bool", "value": 0.5})", Value::BoolValue(false)},
        {"bool -1 is true", R"({"type": "bool", "value": -1})", Value::BoolValue(true)},
        {"enum truncated", R"({"type": "enum", "value": 2.7})", Value::EnumValue(2)},
        {"enum unchecked", R"({"type": "enum", "value": 99})", Value::EnumValue(99)},
        {"enum past the signed range saturates", R"({"type": "enum", "value": 9223372036854775808})",
         Value::EnumValue(std::numeric_limits<std::int64_t>::max())},
        {"int past the signed range saturates", R"({"type": "int", "value": 18446744073709551615})",
         Value::IntValue(std::numeric_limits<std::int64_t>::max())},
        {"float", R"({"type": "float", "value": 3})", Value::FloatValue(3)},
        {"float2", R"({"type": "float2", "value": {"x": 1, "y": 2}})", Value::Float2Value({1, 2})},
        {"float3 lenient", R"({"type": "float3", "value": 5})", Value::Float3Value({5, 0, 0})},
        {"float4 missing w", R"({"type": "float4", "value": {"x": 1, "y": 2, "z": 3}})",
         Value::Float4Value({1, 2, 3, 0})},
        {"color", R"({"type": "color", "value": {"x": 0.5, "y": 0.5, "z": 0.5, "w": 1}})",
         Value::ColorValue({0.5, 0.5, 0.5, 1})},
        {"resource image", R"({"type": "resource_image", "value": "abc"})", Value::ImageResourceValue("abc")},
        {"unknown type reads as int", R"({"type": "vector", "value": 3})", Value::IntValue(3)},
        {"null type reads as int", R"({"type": null, "value": 4.9})", Value::IntValue(4)},
        {"curve", R"({"type": "curve", "value": {"interpolation": "spline", "points": [[1, 2], [0, 1]]}})",
         Value::CurveValue(Curve<double>({{0, 1}, {1, 2}}, {}, CurveInterpolation::spline))},
        {"gradient", R"({"type": "gradient", "value": {"points": [[0.5, {"x": 1, "y": 0.5}]]}})",
         Value::GradientValue(Curve<glm::dvec3>({{0.5, {1, 0.5, 0}}}, {}, CurveInterpolation::linear))},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        // The expected curve lists its points in ascending order while the JSON has them reversed,
        // so equality also requires that reading sorts them.
        EXPECT_EQ(Json::parse(row.json).get<Value>(), row.expected);
    }
}

TEST(VariantParameterJsonTest, CurveValueReadKeepsOnly64Points) {
    // Values equal the index, so the value at the last kept point tells which points survived the
    // cut from 80 to 64.
    Json points = Json::array();
    for (int k = 0; k < 80; ++k) {
        points.push_back(Json::array({k / 80.0, double(k)}));
    }
    // The library turns a braced list into an object when its elements are all pairs starting with
    // a string, so the nested braces become objects while points goes in as the array it already
    // is.
    Json j = {{"type", "curve"}, {"value", {{"interpolation", "none"}, {"points", points}}}};
    Value value = j.get<Value>();
    Curve<double> curve = value.valueCurve();
    ASSERT_EQ(curve.points().size(), 64u);
    EXPECT_EQ(curve.points()[63].value, 63.0);
    EXPECT_EQ(curve.interpolation(), CurveInterpolation::none);
}

TEST(VariantParameterJsonTest, ValuesRoundTrip) {
    // The values are picked to survive storage: no control values, no alpha and at most 64 points,
    // each of which would be lost before the JSON is written.
    const std::vector<Value> values = {
        Value::IntValue(std::numeric_limits<std::int64_t>::min()),
        Value::FloatValue(-0.1),
        Value::Float2Value({0.1, 0.2}),
        Value::Float3Value({0.1, 0.2, 0.3}),
        Value::Float4Value({0.1, 0.2, 0.3, 0.4}),
        Value::BoolValue(true),
        Value::EnumValue(-2),
        Value::ColorValue({0.1, 0.2, 0.3, 0.4}),
        Value::CurveValue(evenCurve(10)),
        Value::GradientValue(Curve<glm::dvec3>({{0.1, {0.3, 0.2, 0.1}}, {0.9, {1, 1, 1}}}, {}, CurveInterpolation::spline)),
        Value::ImageResourceValue("id with spaces and \"quotes\""),
    };
    for (const auto& value : values) {
        SCOPED_TRACE(Json(value).dump());
        Json written = value;
        // Goes through text and not straight from the Json object, so numbers such as 0.1 and the
        // smallest 64-bit integer must also survive printing and parsing exactly.
        EXPECT_EQ(Json::parse(written.dump()).get<Value>(), value);
    }
}

TEST(VariantParameterJsonTest, GradientWrittenWithAlphaReadsBackWithout) {
    Curve<glm::dvec4> rgba({{0.0, {1, 0, 0, 0.2}}, {1.0, {0, 1, 0, 0.8}}}, {}, CurveInterpolation::linear);
    Json written = Value::GradientValue(rgba);
    Value read = Json::parse(written.dump()).get<Value>();
    EXPECT_EQ(read.type(), Value::type_gradient);
    Curve<glm::dvec3> gradient = read.valueGradient();
    ASSERT_EQ(gradient.points().size(), 2u);
    EXPECT_EQ(gradient.points()[0], (Curve<glm::dvec3>::Point{0.0, {1, 0, 0}}));
    EXPECT_EQ(gradient.points()[1], (Curve<glm::dvec3>::Point{1.0, {0, 1, 0}}));
    // The written text has no alpha either, so it is lost on conversion to a Value and not while
    // reading.
    EXPECT_FALSE(written["value"]["points"][0][1].contains("w"));
}

using Error = emberlume::test::JsonError;
using FailCase = emberlume::test::JsonFailCase;

// Runs one failing read and checks the kind of exception, a piece of its message and that the
// target is unchanged. The target type must be copyable and comparable and hold no NaN, or the
// last comparison would fail by itself.
void expectFailure(const FailCase& row, auto& target) {
    const auto before = target;
    try {
        // Reads into an existing object instead of using get, which would return a new one and
        // leave no target to inspect after the failure.
        emberlume::from_json(Json::parse(row.json), target);
        ADD_FAILURE() << "no exception";
    } catch (const Json::type_error& error) {
        // Either handler can be entered for any row, so the row's expected kind is compared here.
        // Other exception types are not caught and leave the function, which the test framework
        // reports as a failure.
        EXPECT_EQ(row.error, Error::type) << error.what();
        EXPECT_NE(std::string(error.what()).find(row.message), std::string::npos) << error.what();
    } catch (const Json::out_of_range& error) {
        EXPECT_EQ(row.error, Error::outOfRange) << error.what();
        EXPECT_NE(std::string(error.what()).find(row.message), std::string::npos) << error.what();
    }
    // Runs after either handler, and also when nothing was thrown, so a read that wrongly succeeds
    // shows what it changed as well.
    EXPECT_EQ(target, before);
}

// Two families of failure: a member of the wrong JSON type raises a type error, and a missing
// member raises an out-of-range error whose message contains its key.
TEST(VariantParameterJsonTest, FailedValueReadsRaiseTheLibraryErrorAndLeaveTheTarget) {
    const std::vector<FailCase> cases = {
        {"bool from boolean", R"({"type": "bool", "value": true})", Error::type, "type must be number, but is boolean"},
        {"int from string", R"({"type": "int", "value": "1"})", Error::type, "type must be number, but is string"},
        {"resource from number", R"({"type": "resource_image", "value": 5})", Error::type,
         "type must be string, but is number"},
        {"float without value", R"({"type": "float"})", Error::outOfRange, "value"},
        {"resource without value", R"({"type": "resource_image"})", Error::outOfRange, "value"},
        {"without type", R"({"value": 1})", Error::outOfRange, "type"},
        {"curve without points", R"({"type": "curve", "value": {"interpolation": "linear"}})", Error::outOfRange,
         "points"},
        {"vector with string component", R"({"type": "float2", "value": {"x": "1"}})", Error::type, "string"},
        {"not an object", R"([1])", Error::type, ""},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        // Made anew for each row, with an id found in no row, so a read that changes the type, a
        // number or the id before failing is noticed.
        Value target = Value::ImageResourceValue("kept");
        expectFailure(row, target);
    }
}

// ---------------------------------------------------------------------------------------------
// JSON form of parameters

TEST(VariantParameterJsonTest, WritesParameterMembersInOrder) {
    // Two options, so the written maximum is index 1.
    Json j = VariantParameter::EnumParameter("compute_param_mode", 1, {"add", "multiply"});
    EXPECT_EQ(j.dump(),
              R"({"name":"compute_param_mode","default_value":{"type":"enum","value":1},)"
              R"("min_value":{"type":"enum","value":0},"max_value":{"type":"enum","value":1},)"
              R"("value_names":["add","multiply"]})");

    Json noOptions = VariantParameter::FloatParameter("f", 1, 0, 2);
    // An empty option list is still written, as an empty array, so readers of the JSON can count
    // on the member being there.
    ASSERT_TRUE(noOptions.contains("value_names"));
    EXPECT_TRUE(noOptions["value_names"].is_array());
    EXPECT_TRUE(noOptions["value_names"].empty());
}

TEST(VariantParameterJsonTest, ParameterWithOnlyANameReadsIntZeros) {
    // The name is the one required member. The others may be left out, but one that is present
    // must be complete: a maximum without its type is an error and does not fall back to int zero.
    VariantParameter parameter = Json::parse(R"({"name": "compute_param_value"})").get<VariantParameter>();
    EXPECT_EQ(parameter.name(), "compute_param_value");
    EXPECT_EQ(parameter.def(), Value::IntValue(0));
    EXPECT_EQ(parameter.min(), Value::IntValue(0));
    EXPECT_EQ(parameter.max(), Value::IntValue(0));
    EXPECT_TRUE(parameter.options().empty());
}

TEST(VariantParameterJsonTest, ParametersRoundTrip) {
    // The last parameter mixes kinds. Each value is written with its own type, so reading must not
    // bring the bounds to the kind of the default.
    const std::vector<VariantParameter> parameters = {
        VariantParameter::IntParameter("i", 5, -10, 10),
        VariantParameter::Float3Parameter("f3", {1, 2, 3}, {0, 0, 0}, {9, 9, 9}),
        VariantParameter::BoolParameter("b", false),
        VariantParameter::ColorParameter("c", {0.2, 0.4, 0.6, 0.8}),
        VariantParameter::ImageResourceParameter("img"),
        VariantParameter::CurveParameter("curve", evenCurve(6)),
        VariantParameter::GradientParameter("g", Curve<glm::dvec3>({{0.5, {1, 0, 1}}}, {}, CurveInterpolation::none)),
        VariantParameter::EnumParameter("e", 2, {"a", "b", "c"}),
        VariantParameter("mixed", Value::FloatValue(0.5), Value::IntValue(-1), Value::BoolValue(true), {"x"}),
    };
    for (const auto& parameter : parameters) {
        SCOPED_TRACE(parameter.name());
        Json written = parameter;
        EXPECT_EQ(Json::parse(written.dump()).get<VariantParameter>(), parameter);
    }
}

// Some rows fail late: one has a valid name and a valid first option before the bad one. Leaving
// the target alone therefore means that everything must be read before any field is assigned.
TEST(VariantParameterJsonTest, FailedParameterReadsRaiseTheLibraryErrorAndLeaveTheTarget) {
    const std::vector<FailCase> cases = {
        {"without name", R"({"default_value": {"type": "int", "value": 1}})", Error::outOfRange, "name"},
        {"name not a string", R"({"name": 5})", Error::type, "string"},
        {"not an object", R"([])", Error::type, "cannot use value() with array"},
        {"options not an array", R"({"name": "n", "value_names": "a"})", Error::type, ""},
        {"option not a string", R"({"name": "n", "value_names": ["a", 1]})", Error::type, "string"},
        {"bad default", R"({"name": "n", "default_value": {"type": "bool", "value": false}})", Error::type,
         "boolean"},
        {"maximum without type", R"({"name": "n", "max_value": {"value": 1}})", Error::outOfRange, "type"},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        // All fields hold something a partial read could overwrite, including two options that
        // would show a list cleared or extended too early.
        VariantParameter target = VariantParameter::EnumParameter("kept", 1, {"x", "y"});
        expectFailure(row, target);
    }
}

}
