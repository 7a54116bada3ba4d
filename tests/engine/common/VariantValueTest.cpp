/*
 * Pins down the behaviour of VariantValue as tables of cases: construction, conversion between
 * kinds, arithmetic, comparison and the JSON form. Short factory helpers build the values, and
 * each table row carries its inputs together with the expected outcome. Results that are
 * themselves a VariantValue go through same(), which checks kind and payload and takes its failure
 * text from describe(). One conversion table feeds three tests, so toX(), the tagged value() reads
 * and cast() are held to identical numbers. Conversion is the base for the rest, because
 * arithmetic first converts the right operand to the kind of the left one.
 */
#include <array>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include <glm/glm.hpp>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "tests/engine/common/JsonFailure.h"
#include "tests/support/NumberLimits.h"
#include "engine/common/VariantValue.h"

using emberlume::VariantValue;
using Json = nlohmann::ordered_json;

namespace {

using emberlume::test::inf;
using emberlume::test::int64Max;
using emberlume::test::int64Min;
using emberlume::test::nan;

// These one-line factories keep the table rows short. The choice of factory fixes the kind, not
// the literal: i(0), f(0) and b(false) are three different values to same(), although each of them
// converts to 0.
VariantValue none() { return VariantValue(); }
VariantValue b(bool v) { return VariantValue::Bool(v); }
VariantValue i(std::int64_t v) { return VariantValue::Int(v); }
VariantValue f(double v) { return VariantValue::Float(v); }
VariantValue f2(double x, double y) { return VariantValue::Float2({x, y}); }
VariantValue f3(double x, double y, double z) { return VariantValue::Float3({x, y, z}); }
VariantValue f4(double x, double y, double z, double w) { return VariantValue::Float4({x, y, z, w}); }

// NaN matches NaN here, so rows may expect it. Since == holds for 0.0 and -0.0, a lost zero sign
// goes unnoticed by this helper; the conversion table test checks std::signbit separately for that
// reason.
bool sameDouble(double a, double b) { return (std::isnan(a) && std::isnan(b)) || a == b; }

// L is deduced from the glm vector, so one template serves float2, float3 and float4. Going
// component by component through sameDouble lets (nan, 1) match (nan, 1), which a plain vector ==
// would reject.
template <int L>
bool sameVector(const glm::vec<L, double>& a, const glm::vec<L, double>& b) {
    for (int k = 0; k < L; ++k) {
        if (!sameDouble(a[k], b[k])) {
            return false;
        }
    }
    return true;
}

// Text for traces and failure messages, not for comparison: std::to_string prints doubles with six
// decimals, so f(1e-300) and f(0) both read "float 0.000000".
std::string describe(const VariantValue& v) {
    switch (v.type()) {
        case VariantValue::type_none: return "none";
        case VariantValue::type_bool: return std::string("bool ") + (v.valueBool() ? "true" : "false");
        case VariantValue::type_int: return "int " + std::to_string(v.valueInt());
        case VariantValue::type_float: return "float " + std::to_string(v.valueFloat());
        case VariantValue::type_float2: {
            auto x = v.valueFloat2();
            return "float2 (" + std::to_string(x.x) + ", " + std::to_string(x.y) + ")";
        }
        case VariantValue::type_float3: {
            auto x = v.valueFloat3();
            return "float3 (" + std::to_string(x.x) + ", " + std::to_string(x.y) + ", " + std::to_string(x.z) + ")";
        }
        case VariantValue::type_float4: {
            auto x = v.valueFloat4();
            return "float4 (" + std::to_string(x.x) + ", " + std::to_string(x.y) + ", " + std::to_string(x.z) + ", " +
                   std::to_string(x.w) + ")";
        }
    }
    // Reached when the tag matches no case above; the number is printed so that a corrupt tag can
    // be recognised in the failure output.
    return "invalid tag " + std::to_string(static_cast<int>(v.type()));
}

// Same kind and same payload, with NaN equal to NaN (operator== would say otherwise).
testing::AssertionResult same(const VariantValue& actual, const VariantValue& expected) {
    // Kinds are compared before any payload, so the valueX() accessors below are called just for
    // the kind that both values hold. It also means i(1) and f(1.0) differ here, with no
    // conversion between them.
    bool equal = actual.type() == expected.type();
    if (equal) {
        switch (expected.type()) {
            // Two none values have no payload to compare, so the matching tag alone makes them
            // equal.
            case VariantValue::type_none: break;
            case VariantValue::type_bool: equal = actual.valueBool() == expected.valueBool(); break;
            case VariantValue::type_int: equal = actual.valueInt() == expected.valueInt(); break;
            case VariantValue::type_float: equal = sameDouble(actual.valueFloat(), expected.valueFloat()); break;
            case VariantValue::type_float2: equal = sameVector(actual.valueFloat2(), expected.valueFloat2()); break;
            case VariantValue::type_float3: equal = sameVector(actual.valueFloat3(), expected.valueFloat3()); break;
            case VariantValue::type_float4: equal = sameVector(actual.valueFloat4(), expected.valueFloat4()); break;
        }
    }
    if (equal) {
        return testing::AssertionSuccess();
    }
    // Returning an AssertionResult instead of a bool lets EXPECT_TRUE(same(...)) print both values
    // when it fails, rather than just "false".
    return testing::AssertionFailure() << "got " << describe(actual) << ", expected " << describe(expected);
}

// ---------------------------------------------------------------------------------------------
// Construction and the plain accessors

TEST(VariantValueTest, IsPlainTriviallyCopyableData) {
    // Checked while compiling, so a member with its own copy constructor or destructor stops the
    // build instead of failing a test run.
    static_assert(std::is_trivially_copyable_v<VariantValue>);
    // The widest payload, four doubles, takes 32 bytes, which leaves at most 16 for the tag and
    // padding.
    EXPECT_LE(sizeof(VariantValue), 48u);
}

// The numbers matter beyond storage: values of different kinds are ordered by tag, so renumbering
// would change the result of < and > between them. A none value sorts below a bool because -1 is
// less than 0.
TEST(VariantValueTest, TagsHaveTheirFixedNumbers) {
    EXPECT_EQ(static_cast<int>(VariantValue::type_none), -1);
    EXPECT_EQ(static_cast<int>(VariantValue::type_bool), 0);
    EXPECT_EQ(static_cast<int>(VariantValue::type_int), 1);
    EXPECT_EQ(static_cast<int>(VariantValue::type_float), 2);
    EXPECT_EQ(static_cast<int>(VariantValue::type_float2), 3);
    EXPECT_EQ(static_cast<int>(VariantValue::type_float3), 4);
    EXPECT_EQ(static_cast<int>(VariantValue::type_float4), 5);
}

// Each factory must set the tag and keep the argument exactly, hence the direct == on doubles and
// vectors with no tolerance. The accessors used here are the plain ones that read the stored kind,
// not the converting toX() functions.
TEST(VariantValueTest, FactoriesStoreTheirArgument) {
    EXPECT_EQ(none().type(), VariantValue::type_none);
    EXPECT_EQ(b(true).type(), VariantValue::type_bool);
    EXPECT_TRUE(b(true).valueBool());
    EXPECT_FALSE(b(false).valueBool());
    EXPECT_EQ(i(int64Min).type(), VariantValue::type_int);
    EXPECT_EQ(i(int64Min).valueInt(), int64Min);
    EXPECT_EQ(f(-2.5).type(), VariantValue::type_float);
    EXPECT_EQ(f(-2.5).valueFloat(), -2.5);
    EXPECT_EQ(f2(1, 2).type(), VariantValue::type_float2);
    EXPECT_EQ(f2(1, 2).valueFloat2(), glm::dvec2(1, 2));
    EXPECT_EQ(f3(1, 2, 3).type(), VariantValue::type_float3);
    EXPECT_EQ(f3(1, 2, 3).valueFloat3(), glm::dvec3(1, 2, 3));
    EXPECT_EQ(f4(1, 2, 3, 4).type(), VariantValue::type_float4);
    EXPECT_EQ(f4(1, 2, 3, 4).valueFloat4(), glm::dvec4(1, 2, 3, 4));
}

// The constructor taking a tag must yield a defined payload, not just the kind: false, 0 or a
// vector with zero in every component. same() would report a right tag with leftover contents.
TEST(VariantValueTest, ConstructorFromTypeGivesTheZeroOfThatKind) {
    const std::vector<std::pair<VariantValue::Type, VariantValue>> cases = {
        {VariantValue::type_none, none()},          {VariantValue::type_bool, b(false)},
        {VariantValue::type_int, i(0)},             {VariantValue::type_float, f(0)},
        {VariantValue::type_float2, f2(0, 0)},      {VariantValue::type_float3, f3(0, 0, 0)},
        {VariantValue::type_float4, f4(0, 0, 0, 0)},
    };
    for (const auto& [type, expected] : cases) {
        SCOPED_TRACE(describe(expected));
        EXPECT_TRUE(same(VariantValue(type), expected));
    }
}

TEST(VariantValueTest, TagOutsideTheEnumerationGivesNone) {
    // The valid tags run from -1 to 5, so -2 and 6 are the nearest values outside on either side,
    // and 42 lies well beyond them.
    for (int raw : {-2, 6, 42}) {
        SCOPED_TRACE(raw);
        auto type = static_cast<VariantValue::Type>(raw);
        EXPECT_TRUE(same(VariantValue(type), none()));
        // cast() follows the same rule as the constructor: an unknown target discards the stored
        // (1, 2, 3) and gives none, rather than returning the value unchanged.
        EXPECT_TRUE(same(f3(1, 2, 3).cast(type), none()));
    }
}

// ---------------------------------------------------------------------------------------------
// Conversions

struct ConversionCase {
    const char* name;
    // The value under test. Each column after it holds the result expected when this one value is
    // read as that kind.
    VariantValue stored;
    // True when the number, or the x component of a vector, is not zero. So (0, 5) gives false
    // despite its y, and NaN gives true because it compares unequal to zero.
    bool toBool;
    // Doubles are cut toward zero, not rounded down: -2.7 gives -2 and 3.9 gives 3. Vectors
    // contribute x alone, so (-1.5, 2, 3, 4) gives -1.
    std::int64_t toInt;
    double toFloat;
    // For the vector columns, a scalar fills every component, and a vector with at least as many
    // components keeps its leading ones: (1, 2, 3, 4) becomes (1, 2). A shorter vector is not
    // padded but spreads its x, so (1, 2) becomes (1, 1, 1) as a float3.
    glm::dvec2 toFloat2;
    glm::dvec3 toFloat3;
    glm::dvec4 toFloat4;
};

// Shared by three tests, so a row added here is checked through toX(), value() and cast() at once.
// The table is a function-local static, built on the first call, which keeps the returned
// reference valid for the whole run.
const std::vector<ConversionCase>& conversionCases() {
    // The two rows around 2^63 mark the edges of the integer range. 2^63 is one more than int64Max
    // and saturates, while -2^63 is exactly int64Min and needs no clamping. Casting an
    // out-of-range double or a NaN directly to an integer is undefined in C++, so these results
    // have to come from explicit checks in the conversion.
    static const std::vector<ConversionCase> cases = {
        {"none", none(), false, 0, 0.0, {0, 0}, {0, 0, 0}, {0, 0, 0, 0}},
        {"bool true", b(true), true, 1, 1.0, {1, 1}, {1, 1, 1}, {1, 1, 1, 1}},
        {"bool false", b(false), false, 0, 0.0, {0, 0}, {0, 0, 0}, {0, 0, 0, 0}},
        {"int -3", i(-3), true, -3, -3.0, {-3, -3}, {-3, -3, -3}, {-3, -3, -3, -3}},
        {"int 0", i(0), false, 0, 0.0, {0, 0}, {0, 0, 0}, {0, 0, 0, 0}},
        {"float -2.7", f(-2.7), true, -2, -2.7, {-2.7, -2.7}, {-2.7, -2.7, -2.7}, {-2.7, -2.7, -2.7, -2.7}},
        {"float 3.9", f(3.9), true, 3, 3.9, {3.9, 3.9}, {3.9, 3.9, 3.9}, {3.9, 3.9, 3.9, 3.9}},
        {"float -0.0", f(-0.0), false, 0, -0.0, {-0.0, -0.0}, {-0.0, -0.0, -0.0}, {-0.0, -0.0, -0.0, -0.0}},
        {"float2 (1, 2)", f2(1, 2), true, 1, 1.0, {1, 2}, {1, 1, 1}, {1, 1, 1, 1}},
        {"float2 (0, 5)", f2(0, 5), false, 0, 0.0, {0, 5}, {0, 0, 0}, {0, 0, 0, 0}},
        {"float3 (1, 2, 3)", f3(1, 2, 3), true, 1, 1.0, {1, 2}, {1, 2, 3}, {1, 1, 1, 1}},
        {"float4 (1, 2, 3, 4)", f4(1, 2, 3, 4), true, 1, 1.0, {1, 2}, {1, 2, 3}, {1, 2, 3, 4}},
        {"float4 (-1.5, 2, 3, 4)", f4(-1.5, 2, 3, 4), true, -1, -1.5, {-1.5, 2}, {-1.5, 2, 3}, {-1.5, 2, 3, 4}},
        // Doubles that no 64-bit integer can hold: NaN gives 0, the rest saturate.
        {"float NaN", f(nan), true, 0, nan, {nan, nan}, {nan, nan, nan}, {nan, nan, nan, nan}},
        {"float +inf", f(inf), true, int64Max, inf, {inf, inf}, {inf, inf, inf}, {inf, inf, inf, inf}},
        {"float -1e300", f(-1e300), true, int64Min, -1e300, {-1e300, -1e300}, {-1e300, -1e300, -1e300},
         {-1e300, -1e300, -1e300, -1e300}},
        {"float 2^63", f(9223372036854775808.0), true, int64Max, 9223372036854775808.0,
         glm::dvec2(9223372036854775808.0), glm::dvec3(9223372036854775808.0), glm::dvec4(9223372036854775808.0)},
        {"float -2^63 fits", f(-9223372036854775808.0), true, int64Min, -9223372036854775808.0,
         glm::dvec2(-9223372036854775808.0), glm::dvec3(-9223372036854775808.0), glm::dvec4(-9223372036854775808.0)},
        {"float2 NaN x", f2(nan, 1), true, 0, nan, {nan, 1}, {nan, nan, nan}, {nan, nan, nan, nan}},
    };
    return cases;
}

TEST(VariantValueConversionTest, FollowsTheConversionTable) {
    for (const auto& row : conversionCases()) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(row.stored.toBool(), row.toBool);
        EXPECT_EQ(row.stored.toInt(), row.toInt);
        EXPECT_TRUE(sameDouble(row.stored.toFloat(), row.toFloat)) << row.stored.toFloat();
        EXPECT_TRUE(sameVector(row.stored.toFloat2(), row.toFloat2));
        EXPECT_TRUE(sameVector(row.stored.toFloat3(), row.toFloat3));
        EXPECT_TRUE(sameVector(row.stored.toFloat4(), row.toFloat4));
        // Catches what sameDouble lets through: for the row storing -0.0, a conversion that
        // returned 0.0 would pass the comparison above but fail here.
        EXPECT_TRUE(std::signbit(row.stored.toFloat()) == std::signbit(row.toFloat));
    }
}

// The type of the tag argument picks the result type at compile time, so value(IntTag{}) yields an
// integer and value(Float2Tag{}) a glm vector. Each must agree with the toX() function of the same
// kind.
TEST(VariantValueConversionTest, TaggedReadsMatchTheConversions) {
    for (const auto& row : conversionCases()) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(row.stored.value(emberlume::BoolTag{}), row.toBool);
        EXPECT_EQ(row.stored.value(emberlume::IntTag{}), row.toInt);
        EXPECT_TRUE(sameDouble(row.stored.value(emberlume::FloatTag{}), row.toFloat));
        EXPECT_TRUE(sameVector(row.stored.value(emberlume::Float2Tag{}), row.toFloat2));
        EXPECT_TRUE(sameVector(row.stored.value(emberlume::Float3Tag{}), row.toFloat3));
        EXPECT_TRUE(sameVector(row.stored.value(emberlume::Float4Tag{}), row.toFloat4));
    }
}

// cast() chooses the kind from a run-time tag and returns another VariantValue, so both the new
// tag and the converted payload are checked. Casting to none drops the payload whatever was
// stored.
TEST(VariantValueConversionTest, CastHoldsTheConvertedValue) {
    for (const auto& row : conversionCases()) {
        SCOPED_TRACE(row.name);
        EXPECT_TRUE(same(row.stored.cast(VariantValue::type_none), none()));
        EXPECT_TRUE(same(row.stored.cast(VariantValue::type_bool), b(row.toBool)));
        EXPECT_TRUE(same(row.stored.cast(VariantValue::type_int), i(row.toInt)));
        EXPECT_TRUE(same(row.stored.cast(VariantValue::type_float), f(row.toFloat)));
        // The vector columns already hold glm vectors, so they go straight to the VariantValue
        // factories instead of through f2, f3 and f4, which take separate components.
        EXPECT_TRUE(same(row.stored.cast(VariantValue::type_float2), VariantValue::Float2(row.toFloat2)));
        EXPECT_TRUE(same(row.stored.cast(VariantValue::type_float3), VariantValue::Float3(row.toFloat3)));
        EXPECT_TRUE(same(row.stored.cast(VariantValue::type_float4), VariantValue::Float4(row.toFloat4)));
    }
    EXPECT_TRUE(same(f(3.9).cast(VariantValue::type_int), i(3)));
    // A cast to the kind already stored must hand back all four components, not spread x as a
    // widening conversion does.
    EXPECT_TRUE(same(f4(1, 2, 3, 4).cast(VariantValue::type_float4), f4(1, 2, 3, 4)));
}

// ---------------------------------------------------------------------------------------------
// Arithmetic

struct ArithmeticCase {
    const char* name;
    VariantValue a;
    // One of + - * /, kept as a character so that a row can be written like the expression it
    // tests; apply() maps it to the real operator.
    char op;
    VariantValue b;
    // Checked with same(), so the kind counts as much as the number: i(9) would not satisfy a row
    // that expects f(9).
    VariantValue expected;
};

// Turns the operator character of a row into a call of the matching overloaded operator, keeping
// the operand order, which decides the kind of the result.
VariantValue apply(const VariantValue& a, char op, const VariantValue& b) {
    switch (op) {
        case '+': return a + b;
        case '-': return a - b;
        case '*': return a * b;
        case '/': return a / b;
    }
    // Several rows expect none, and none is also what the fallback below returns. Without a
    // recorded failure, a mistyped operator in such a row would pass unnoticed.
    ADD_FAILURE() << "unknown operator " << op;
    return VariantValue();
}

// The right operand is converted to the left one's kind before the operation, so swapping operands
// can change kind and value. If either side is none, or the left side is a bool, the result is
// none; a bool on the right still counts as 0 or 1.
TEST(VariantValueArithmeticTest, ResultTakesTheKindOfTheLeftOperand) {
    // Worked rows: 7 + 2.9 becomes 7 + 2 = 9, not 9.9 cut to 9 afterwards. 10 - (2.5, 0, 0) takes
    // x, cuts it to 2 and gives 8. (8, 6, 4, 2) / (2, 100) spreads x to (2, 2, 2, 2) and gives (4,
    // 3, 2, 1). Floating-point division by zero follows IEEE rules, hence the infinities and NaN.
    const std::vector<ArithmeticCase> cases = {
        // int on the left
        {"int 7 / int 2", i(7), '/', i(2), i(3)},
        {"int -7 / int 2", i(-7), '/', i(2), i(-3)},
        {"int 7 + float 2.9 truncates first", i(7), '+', f(2.9), i(9)},
        {"int 7 - float -2.9", i(7), '-', f(-2.9), i(9)},
        {"int 1 + bool true", i(1), '+', b(true), i(2)},
        {"int 3 * float2 (4, 9)", i(3), '*', f2(4, 9), i(12)},
        {"int 10 - float3 (2.5, 0, 0)", i(10), '-', f3(2.5, 0, 0), i(8)},
        // float on the left
        {"float 2.5 + int 1", f(2.5), '+', i(1), f(3.5)},
        {"float 1.0 / bool false", f(1.0), '/', b(false), f(inf)},
        {"float -1.0 / int 0", f(-1.0), '/', i(0), f(-inf)},
        {"float 0 / float 0", f(0.0), '/', f(0.0), f(nan)},
        {"float 1.0 + float3 (5, 6, 7)", f(1.0), '+', f3(5, 6, 7), f(6.0)},
        {"float 3 * float 0.5", f(3), '*', f(0.5), f(1.5)},
        {"float 1 - float2 (0.25, 9)", f(1), '-', f2(0.25, 9), f(0.75)},
        // vectors on the left
        {"float3 (5, 6, 7) + float 1.0", f3(5, 6, 7), '+', f(1.0), f3(6, 7, 8)},
        {"float3 (1, 2, 3) * float 2", f3(1, 2, 3), '*', f(2), f3(2, 4, 6)},
        {"float3 (1, 2, 3) + float2 (10, 20) widens as (10, 10, 10)", f3(1, 2, 3), '+', f2(10, 20), f3(11, 12, 13)},
        {"float2 (1, 2) * float3 (3, 4, 5) narrows", f2(1, 2), '*', f3(3, 4, 5), f2(3, 8)},
        {"float4 (1, 2, 3, 4) + float3 (10, 20, 30)", f4(1, 2, 3, 4), '+', f3(10, 20, 30), f4(11, 12, 13, 14)},
        {"float4 (8, 6, 4, 2) / float2 (2, 100)", f4(8, 6, 4, 2), '/', f2(2, 100), f4(4, 3, 2, 1)},
        {"float2 (1, 2) - int 3", f2(1, 2), '-', i(3), f2(-2, -1)},
        {"float2 (1, 2) + bool true", f2(1, 2), '+', b(true), f2(2, 3)},
        {"float4 / float4 componentwise", f4(1, 4, 9, 16), '/', f4(1, 2, 3, 4), f4(1, 2, 3, 4)},
        {"float3 / float 0", f3(1, -1, 0), '/', f(0), f3(inf, -inf, nan)},
        // none and bool
        {"bool true + int 1", b(true), '+', i(1), none()},
        {"bool false * float 2", b(false), '*', f(2), none()},
        {"bool true - bool true", b(true), '-', b(true), none()},
        {"bool true / float3", b(true), '/', f3(1, 2, 3), none()},
        {"int 1 + none", i(1), '+', none(), none()},
        {"none * none", none(), '*', none(), none()},
        {"none - float 2", none(), '-', f(2), none()},
        {"float3 / none", f3(1, 2, 3), '/', none(), none()},
        {"bool + none", b(true), '+', none(), none()},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        EXPECT_TRUE(same(apply(row.a, row.op, row.b), row.expected));
    }
}

// For plain signed integers C++ leaves overflow, division by zero and min / -1 undefined, and on
// some processors such a division stops the program. The results below are therefore rules that
// VariantValue must enforce itself.
TEST(VariantValueArithmeticTest, IntegerArithmeticNeverTraps) {
    // Max * 2 is 2^64 - 2, which wraps to -2. Min / -1 would be 2^63, one past the maximum, and
    // stays at min; a divisor of -1.5 is cut to -1 first and lands in the same case. For 1 + 1e300
    // the right side saturates to max, then adding 1 wraps to min. Division by none gives none
    // rather than 0, since the none rule comes before the divisor rule.
    const std::vector<ArithmeticCase> cases = {
        // Addition, subtraction and multiplication wrap modulo 2^64.
        {"max + 1 wraps to min", i(int64Max), '+', i(1), i(int64Min)},
        {"min - 1 wraps to max", i(int64Min), '-', i(1), i(int64Max)},
        {"max * 2 wraps", i(int64Max), '*', i(2), i(-2)},
        {"min * -1 wraps to min", i(int64Min), '*', i(-1), i(int64Min)},
        {"0 - min wraps to min", i(0), '-', i(int64Min), i(int64Min)},
        // Division by a divisor that converts to 0 gives 0.
        {"by int 0", i(7), '/', i(0), i(0)},
        {"by bool false", i(7), '/', b(false), i(0)},
        {"by float 0.4 truncated to 0", i(7), '/', f(0.4), i(0)},
        {"by float NaN", i(7), '/', f(nan), i(0)},
        {"by none", i(7), '/', none(), none()},
        {"min by int 0", i(int64Min), '/', i(0), i(0)},
        // The one overflowing quotient.
        {"min / -1", i(int64Min), '/', i(-1), i(int64Min)},
        {"min / float -1.5", i(int64Min), '/', f(-1.5), i(int64Min)},
        // Doubles out of range saturate before the operation.
        {"1 + float 1e300 saturates then wraps", i(1), '+', f(1e300), i(int64Min)},
        {"0 + float -inf", i(0), '+', f(-inf), i(int64Min)},
        {"5 * float NaN", i(5), '*', f(nan), i(0)},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        EXPECT_TRUE(same(apply(row.a, row.op, row.b), row.expected));
    }
}

// ---------------------------------------------------------------------------------------------
// Comparisons

struct ComparisonCase {
    const char* name;
    VariantValue a;
    VariantValue b;
    // Expected result of a == b. The test also requires b == a to agree and != to be the exact
    // opposite, so a single flag covers three checks.
    bool eq;
    // Orderings, when the row fixes them: <, >, <=, >=.
    std::optional<std::array<bool, 4>> order;
};

// Equality looks at every component, while ordering within one vector kind looks at x alone. (1,
// 5) and (1, 6) are thus unequal, yet neither is less than the other, and an ordered container
// using < would treat them as equivalent.
TEST(VariantValueComparisonTest, EqualityNeedsTheSameKindAndOrderingComparesKindsFirst) {
    using O = std::array<bool, 4>;
    // Between kinds the payload plays no part: int 100 is less than float 0.5 because tag 1 is
    // below tag 2. Among equal kinds, <= gives the opposite of > and >= the opposite of <. With
    // NaN both strict comparisons are false, so both <= and >= are true, unlike for plain doubles.
    const std::vector<ComparisonCase> cases = {
        // different kinds: never equal, ordered by tag
        {"int 5 vs float 1.0", i(5), f(1.0), false, O{true, false, true, false}},
        {"int 1 vs float 1.0", i(1), f(1.0), false, O{true, false, true, false}},
        {"int 100 vs float 0.5", i(100), f(0.5), false, O{true, false, true, false}},
        {"bool true vs int 1", b(true), i(1), false, O{true, false, true, false}},
        {"none vs bool false", none(), b(false), false, O{true, false, true, false}},
        {"float4 vs float3", f4(0, 0, 0, 0), f3(9, 9, 9), false, O{false, true, false, true}},
        {"float2 vs float", f2(-5, 0), f(7), false, O{false, true, false, true}},
        // same kinds
        {"none vs none", none(), none(), true, std::nullopt},
        {"bool false vs true", b(false), b(true), false, O{true, false, true, false}},
        {"bool true vs true", b(true), b(true), true, O{false, false, true, true}},
        {"int -5 vs int 3", i(-5), i(3), false, O{true, false, true, false}},
        {"int 4 vs int 4", i(4), i(4), true, O{false, false, true, true}},
        {"int min vs int max", i(int64Min), i(int64Max), false, O{true, false, true, false}},
        {"float 0.0 vs -0.0", f(0.0), f(-0.0), true, O{false, false, true, true}},
        {"float 1.5 vs 2.5", f(1.5), f(2.5), false, O{true, false, true, false}},
        {"float NaN vs 1", f(nan), f(1), false, O{false, false, true, true}},
        {"float NaN vs NaN", f(nan), f(nan), false, O{false, false, true, true}},
        {"float2 (1, 5) vs (1, 5)", f2(1, 5), f2(1, 5), true, O{false, false, true, true}},
        {"float2 (1, 5) vs (1, 6)", f2(1, 5), f2(1, 6), false, O{false, false, true, true}},
        {"float2 (1, 5) vs (1, 9) orders by x only", f2(1, 5), f2(1, 9), false, O{false, false, true, true}},
        {"float2 (1, 9) vs (1, 5)", f2(1, 9), f2(1, 5), false, O{false, false, true, true}},
        {"float3 (2, 0, 0) vs (1, 9, 9)", f3(2, 0, 0), f3(1, 9, 9), false, O{false, true, false, true}},
        {"float4 differing in w", f4(1, 2, 3, 4), f4(1, 2, 3, 5), false, O{false, false, true, true}},
        {"float4 equal", f4(1, 2, 3, 4), f4(1, 2, 3, 4), true, O{false, false, true, true}},
        {"float3 NaN in y", f3(1, nan, 3), f3(1, nan, 3), false, O{false, false, true, true}},
        {"float2 NaN x", f2(nan, 0), f2(1, 0), false, O{false, false, true, true}},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(row.a == row.b, row.eq);
        // != must negate == for NaN as well: NaN compared with itself is unequal, so == is false
        // and != is true.
        EXPECT_EQ(row.a != row.b, !row.eq);
        EXPECT_EQ(row.b == row.a, row.eq);
        // Rows with std::nullopt leave the ordering open, as none against none does, and stop
        // after the equality checks.
        if (row.order) {
            EXPECT_EQ(row.a < row.b, (*row.order)[0]);
            EXPECT_EQ(row.a > row.b, (*row.order)[1]);
            EXPECT_EQ(row.a <= row.b, (*row.order)[2]);
            EXPECT_EQ(row.a >= row.b, (*row.order)[3]);
        }
    }
}

// ---------------------------------------------------------------------------------------------
// JSON form

struct WriteCase {
    const char* name;
    VariantValue value;
    // The exact compact output of dump(), so member order, spacing and number format all count,
    // such as 1.0 for a double against -42 for an integer.
    std::string json;
};

// The ordered JSON type keeps members in the order of insertion. With the sorting default type, w
// would be written before x, y and z. The int max row would expose a detour through double, which
// cannot hold 9223372036854775807 and would round it up by one.
TEST(VariantValueJsonTest, WritesTypeThenValue) {
    const std::vector<WriteCase> cases = {
        {"none", none(), R"({"type":null,"value":null})"},
        {"bool", b(true), R"({"type":"bool","value":true})"},
        {"int", i(-42), R"({"type":"int","value":-42})"},
        {"int max", i(int64Max), R"({"type":"int","value":9223372036854775807})"},
        {"float", f(1.5), R"({"type":"float","value":1.5})"},
        {"float2", f2(1, 2), R"({"type":"float2","value":{"x":1.0,"y":2.0}})"},
        {"float3", f3(1, 2, 3), R"({"type":"float3","value":{"x":1.0,"y":2.0,"z":3.0}})"},
        {"float4", f4(1, 2, 3, 4), R"({"type":"float4","value":{"x":1.0,"y":2.0,"z":3.0,"w":4.0}})"},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        // The plain assignment uses the library's implicit conversion, so it covers the to_json
        // hook the way calling code would reach it.
        Json j = row.value;
        EXPECT_EQ(j.dump(), row.json);
    }
}

// A JSON text and the value it must read as. The text is written with spaces and in varying member
// order, because reading, unlike writing, does not depend on layout.
struct VariantReadCase {
    const char* name;
    std::string json;
    VariantValue expected;
};

// An unrecognised type name is not an error but reads as none, and names are case-sensitive, so
// "Float" is not "float". A number in place of the name gives none too, even though 2 is the tag
// of float.
TEST(VariantValueJsonTest, ReadsEveryKind) {
    // Integers accept any JSON number and follow the cut and saturation rules of toInt(): 2.9
    // gives 2, and 2^64 - 1 gives int64Max. Absent vector keys read as 0. A bare number sets x
    // alone, so 4 becomes (4, 0), unlike the conversion toFloat2(), which would give (4, 4).
    const std::vector<VariantReadCase> cases = {
        {"none", R"({"type": null, "value": null})", none()},
        {"none without value", R"({"type": null})", none()},
        {"unknown name", R"({"type": "double", "value": 1})", none()},
        {"name in other case", R"({"type": "Float", "value": 1})", none()},
        {"number as type", R"({"type": 2, "value": 1})", none()},
        {"bool", R"({"type": "bool", "value": false})", b(false)},
        {"int", R"({"type": "int", "value": 7})", i(7)},
        {"int from fraction", R"({"type": "int", "value": 2.9})", i(2)},
        {"int from negative fraction", R"({"type": "int", "value": -2.9})", i(-2)},
        {"int min", R"({"type": "int", "value": -9223372036854775808})", i(int64Min)},
        {"int from huge double saturates", R"({"type": "int", "value": 1e300})", i(int64Max)},
        {"int from unsigned past the range saturates", R"({"type": "int", "value": 18446744073709551615})",
         i(int64Max)},
        {"float from integer", R"({"type": "float", "value": 3})", f(3.0)},
        {"float", R"({"type": "float", "value": -0.125})", f(-0.125)},
        {"float2", R"({"type": "float2", "value": {"x": 1, "y": 2}})", f2(1, 2)},
        {"float2 from number", R"({"type": "float2", "value": 4})", f2(4, 0)},
        {"float3", R"({"type": "float3", "value": {"x": 1, "y": 2, "z": 3}})", f3(1, 2, 3)},
        {"float4 missing keys", R"({"type": "float4", "value": {"x": 1}})", f4(1, 0, 0, 0)},
        {"float3 from null", R"({"type": "float3", "value": null})", f3(0, 0, 0)},
        {"members in other order", R"({"value": 5, "type": "int"})", i(5)},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        EXPECT_TRUE(same(Json::parse(row.json).get<VariantValue>(), row.expected));
    }
}

// The value goes through text, not just through a JSON object, so dump() must print enough digits
// for 0.1 or 1e-300 to parse back to the identical double; same() allows no tolerance. The library
// writes NaN and infinity as null, so those payloads could not survive this path.
TEST(VariantValueJsonTest, RoundTripsEveryKind) {
    for (const auto& value : {none(), b(true), b(false), i(int64Min), i(int64Max), f(-0.1), f(1e-300), f2(0.1, 0.2),
                              f3(-1, 2.5, 1e10), f4(0.3, 0.6, 0.9, 1.2)}) {
        SCOPED_TRACE(describe(value));
        Json written = value;
        EXPECT_TRUE(same(Json::parse(written.dump()).get<VariantValue>(), value));
    }
}

using Error = emberlume::test::JsonError;
using FailCase = emberlume::test::JsonFailCase;

// Calls from_json() directly on an existing value, because get<VariantValue>() returns a new
// object and could not show whether a failed read altered its target.
TEST(VariantValueJsonTest, FailedReadsRaiseTheLibraryErrorAndLeaveTheTarget) {
    const std::vector<FailCase> cases = {
        {"bool from number", R"({"type": "bool", "value": 1})", Error::type, "type must be boolean, but is number"},
        {"int from string", R"({"type": "int", "value": "3"})", Error::type, "string"},
        {"float from bool", R"({"type": "float", "value": true})", Error::type, "boolean"},
        {"float3 with string component", R"({"type": "float3", "value": {"x": "a"}})", Error::type, "string"},
        {"missing value", R"({"type": "float"})", Error::outOfRange, "value"},
        {"missing type", R"({"value": 1.0})", Error::outOfRange, "type"},
        {"not an object", R"([1, 2])", Error::type, ""},
        {"null document", R"(null)", Error::type, ""},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        // A fresh target for each row, with components that none of the texts contain. A reader
        // that wrote the kind or a component before failing would leave something other than (7,
        // 8, 9).
        VariantValue target = f3(7, 8, 9);
        try {
            emberlume::from_json(Json::parse(row.json), target);
            ADD_FAILURE() << "no exception";
        } catch (const Json::type_error& error) {
            // The handler that runs reveals which library error was thrown, and the row must name
            // that same one. An exception of another type is not caught here and makes GoogleTest
            // fail the test.
            EXPECT_EQ(row.error, Error::type) << error.what();
            // A substring check, so a row needs just the telling part of the library's message and
            // not its full wording.
            EXPECT_NE(std::string(error.what()).find(row.message), std::string::npos) << error.what();
        } catch (const Json::out_of_range& error) {
            EXPECT_EQ(row.error, Error::outOfRange) << error.what();
            EXPECT_NE(std::string(error.what()).find(row.message), std::string::npos) << error.what();
        }
        EXPECT_TRUE(same(target, f3(7, 8, 9)));
    }
}

}
