/*
 * Pins the JSON form of the compression method in both directions: zlib is written and read by its
 * lower-case name, while the other values tried here fall back to none without an error.
 */
#include <gtest/gtest.h>

#include <vector>

#include <nlohmann/json.hpp>

#include "engine/common/CompressionJson.h"

using emberlume::CompressionMethod;
using Json = nlohmann::ordered_json;

TEST(CompressionJson, WritesLowerCaseNames) {
    EXPECT_EQ(Json(CompressionMethod::zlib), "zlib");
    EXPECT_EQ(Json(CompressionMethod::none), "none");
    EXPECT_EQ(Json(static_cast<CompressionMethod>(7)), "none");
}

TEST(CompressionJson, AnythingButZlibReadsAsNone) {
    struct Row {
        const char* name;
        Json value;
        CompressionMethod expected;
    };
    // The number 1 is not cast to an enum value, and null does not throw; both read as none.
    const std::vector<Row> rows = {
        {"zlib", "zlib", CompressionMethod::zlib},
        {"none", "none", CompressionMethod::none},
        {"other case", "ZLIB", CompressionMethod::none},
        {"number of zlib", 1, CompressionMethod::none},
        {"null", Json(), CompressionMethod::none},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(row.value.get<CompressionMethod>(), row.expected);
    }
}
