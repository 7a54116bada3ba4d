/*
 * Checks the conversion of doubles and JSON numbers to 64-bit integers, which drops the fraction
 * and clamps what doesn't fit. One table feeds doubles straight to truncateToInt, another sends
 * parsed JSON text through readTruncatedInt, and a last test covers JSON values that aren't
 * numbers.
 */
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "tests/support/NumberLimits.h"
#include "engine/common/NumberConversion.h"

using Json = nlohmann::ordered_json;

namespace {

using emberlume::test::int64Max;
using emberlume::test::int64Min;

struct TruncateCase {
    const char* name;
    double value;
    std::int64_t expected;
};

// The limits are uneven: -2^63 is an int64_t, but 2^63 is one too large, and the nearest double
// below it is 2^63 - 1024. Casting an out-of-range double or NaN is undefined behaviour in C++, so
// these inputs need handling before the cast; NaN gives 0.
TEST(NumberConversionTest, TruncatesTowardZeroAndSaturates) {
    const std::vector<TruncateCase> cases = {
        {"zero", 0.0, 0},
        {"negative zero", -0.0, 0},
        {"positive fraction", 2.9, 2},
        {"negative fraction", -2.9, -2},
        {"just below one", 0.9999999999999999, 0},
        {"largest double below 2^63", 9223372036854774784.0, 9223372036854774784},
        {"2^63 saturates", 9223372036854775808.0, int64Max},
        {"-2^63 fits", -9223372036854775808.0, int64Min},
        {"below -2^63 saturates", -9223372036854777856.0, int64Min},
        {"huge", 1e300, int64Max},
        {"huge negative", -1e300, int64Min},
        {"+inf", std::numeric_limits<double>::infinity(), int64Max},
        {"-inf", -std::numeric_limits<double>::infinity(), int64Min},
        {"NaN", std::numeric_limits<double>::quiet_NaN(), 0},
        {"negative NaN", -std::numeric_limits<double>::quiet_NaN(), 0},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(emberlume::truncateToInt(row.value), row.expected);
    }
}

struct ReadCase {
    const char* name;
    std::string json;
    std::int64_t expected;
};

// The parser stores 9223372036854775808 as unsigned, where a plain conversion to signed would turn
// negative; it must clamp to the maximum instead.
TEST(NumberConversionTest, ReadsAnyJsonNumber) {
    const std::vector<ReadCase> cases = {
        {"integer", "42", 42},
        {"negative integer", "-42", -42},
        {"most negative", "-9223372036854775808", int64Min},
        {"largest signed", "9223372036854775807", int64Max},
        {"unsigned past the signed range saturates", "9223372036854775808", int64Max},
        {"largest unsigned saturates", "18446744073709551615", int64Max},
        {"fraction", "2.9", 2},
        {"negative fraction", "-2.9", -2},
        {"exponent", "1e3", 1000},
        {"huge double", "1e300", int64Max},
        {"huge negative double", "-1e300", int64Min},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(emberlume::readTruncatedInt(Json::parse(row.json)), row.expected);
    }
}

// A boolean or a string holding digits is not treated as a number.
TEST(NumberConversionTest, OtherJsonKindsRaiseTheLibraryTypeError) {
    for (const char* json : {"true", "null", R"("3")", "[3]", R"({"v": 3})"}) {
        SCOPED_TRACE(json);
        try {
            (void)emberlume::readTruncatedInt(Json::parse(json));
            ADD_FAILURE() << "no exception";
        } catch (const Json::type_error& error) {
            EXPECT_NE(std::string(error.what()).find("type must be number"), std::string::npos) << error.what();
        }
    }
}

}
