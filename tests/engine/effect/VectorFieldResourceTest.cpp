/*
 * Pins the JSON form of a named 3D grid of vectors, whose cells travel as space-separated decimal
 * text, plain or zlib-compressed. twoCells() builds a small known field, while rawFieldObject()
 * assembles input by hand, so that the sizes and the text can disagree. Python acts as a second
 * codec, so that a mistake shared by writer and reader can't cancel itself out. Failing reads call
 * from_json() on an existing field, which lets a test check that the field kept its old value.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "tests/engine/effect/RawPayload.h"
#include "engine/common/DecompressionException.h"
#include "engine/common/DeserializationException.h"
#include "engine/effect/VectorFieldResource.h"
#include "tests/support/PythonPayload.h"

using emberlume::DeserializationException;
using emberlume::Grid3d;
using emberlume::VectorFieldResource;
using Json = nlohmann::ordered_json;

namespace {

using emberlume::test::rawBase64;

// 1 x 1 x 2 with (1, 2, 3) at z = 0 and (4, 5, 6) at z = 1.
VectorFieldResource twoCells() {
    Grid3d<glm::dvec3> grid(1, 1, 2);
    grid.cell(0, 0, 0) = {1.0, 2.0, 3.0};
    grid.cell(0, 0, 1) = {4.0, 5.0, 6.0};
    return VectorFieldResource("wind", grid);
}

// The size comes from the text and not from the grid, so it stays true even when the text holds
// too few or too many numbers.
Json rawFieldObject(std::uint64_t width, std::uint64_t height, std::uint64_t depth, const std::string& text) {
    return {{"name", "raw"},        {"width", width},
            {"height", height},     {"depth", depth},
            {"compression", "none"}, {"uncompressed_size", text.size()},
            {"field", rawBase64(text)}};
}

}

TEST(VectorFieldResource, DefaultIsAnEmptyGridNamedUnknown) {
    VectorFieldResource field;
    EXPECT_EQ(field.name(), "unknown");
    EXPECT_EQ(field.field().size(), 0u);
}

TEST(VectorFieldResourceJson, WritesCellsZOutermostEachNumberFollowedByASpace) {
    Json j = twoCells();
    std::vector<std::string> keys;
    for (const auto& item : j.items()) {
        keys.push_back(item.key());
    }
    EXPECT_EQ(keys, (std::vector<std::string>{"name", "width", "height", "depth", "compression", "uncompressed_size",
                                              "field"}));
    EXPECT_EQ(j["depth"], 2);
    // Six numbers of nine characters each, such as "1.000000 ", make 54; the last space counts
    // too.
    EXPECT_EQ(j["uncompressed_size"], 54);
    auto text = emberlume::test::pythonInflate(j["field"]);
    ASSERT_EQ(text.exitCode, 0) << text.output;
    EXPECT_EQ(text.output, "1.000000 2.000000 3.000000 4.000000 5.000000 6.000000 ");
}

TEST(VectorFieldResourceJson, RoundTripsIncludingAFieldWithoutCells) {
    // A zero in one dimension leaves no cells to write, which must still give a payload that the
    // reader accepts.
    const std::vector<std::pair<const char*, VectorFieldResource>> rows = {
        {"two cells", twoCells()},
        {"no cells", VectorFieldResource("calm", Grid3d<glm::dvec3>(0, 4, 4))},
    };
    for (const auto& [name, field] : rows) {
        SCOPED_TRACE(name);
        Json j = field;
        EXPECT_EQ(j.get<VectorFieldResource>(), field);
    }
}

TEST(VectorFieldResourceJson, ReadsAPayloadOfAnIndependentEncoder) {
    auto payload = emberlume::test::pythonDeflate("0.5 -1 2 3 4 5 ");
    ASSERT_EQ(payload.exitCode, 0) << payload.output;
    // The 15 characters include the last space. These numbers are shorter than the writer's
    // six-decimal form, so the reader can't rely on a fixed width.
    Json j = {{"width", 2}, {"height", 1}, {"depth", 1}, {"compression", "zlib"}, {"uncompressed_size", 15},
              {"field", payload.output}};
    auto field = j.get<VectorFieldResource>().field();
    EXPECT_EQ(field.cell(0, 0, 0), glm::dvec3(0.5, -1.0, 2.0));
    EXPECT_EQ(field.cell(1, 0, 0), glm::dvec3(3.0, 4.0, 5.0));
}

TEST(VectorFieldResourceJson, TextShorterOrLongerThanTheGrid) {
    // The text ends right after the 3, so reading stops there and the second cell stays zero.
    auto short_ = rawFieldObject(2, 1, 1, "1 2 3").get<VectorFieldResource>();
    EXPECT_EQ(short_.field().cell(0, 0, 0), glm::dvec3(1.0, 2.0, 3.0));
    EXPECT_EQ(short_.field().cell(1, 0, 0), glm::dvec3(0.0));

    auto long_ = rawFieldObject(1, 1, 1, "1 2 3 4 5 6 ").get<VectorFieldResource>();
    EXPECT_EQ(long_.field().cell(0, 0, 0), glm::dvec3(1.0, 2.0, 3.0));

    // With no cells to fill, the text isn't parsed; otherwise these words would throw.
    auto noCells = rawFieldObject(0, 1, 1, "not numbers").get<VectorFieldResource>();
    EXPECT_EQ(noCells.field().size(), 0u);

    auto field = twoCells();
    try {
        // Here a space follows the 3, so a fourth number is attempted and std::stod throws on the
        // empty rest. The message is the standard library's own wording and can differ between
        // implementations.
        from_json(rawFieldObject(2, 1, 1, "1 2 3 "), field);
        ADD_FAILURE() << "no exception";
    } catch (const std::invalid_argument& error) {
        EXPECT_STREQ(error.what(), "stod");
    }
    EXPECT_EQ(field, twoCells());
}

TEST(VectorFieldResourceJson, TheSizeIsOptionalOnlyForUncompressedText) {
    auto zlib = Json(twoCells());
    zlib.erase("uncompressed_size");
    auto field = twoCells();
    EXPECT_THROW(from_json(zlib, field), emberlume::DecompressionException);

    auto raw = rawFieldObject(1, 1, 1, "7 8 9");
    raw.erase("uncompressed_size");
    EXPECT_EQ(raw.get<VectorFieldResource>().field().cell(0, 0, 0), glm::dvec3(7.0, 8.0, 9.0));

    auto missingField = rawFieldObject(1, 1, 1, "7 8 9");
    missingField.erase("field");
    EXPECT_THROW(from_json(missingField, field), Json::out_of_range);
    EXPECT_EQ(field, twoCells());
}

TEST(VectorFieldResourceJson, SizesAreBoundedBeforeTheGridIsAllocated) {
    struct Row {
        const char* name;
        std::uint64_t width;
        std::uint64_t height;
        std::uint64_t depth;
        const char* quoted;
    };
    // Each row breaks a bound differently. 2^32 is one more than 32 bits hold, and 1024 cubed is
    // 2^30 cells although each side is modest. In the overflow row the product of two sides still
    // fits in 64 bits and the third side exceeds them, so a check made after multiplying would see
    // a wrapped value. 256 x 256 x 257 is one layer of 65536 cells more than 256 cubed.
    const std::vector<Row> rows = {
        {"width of 2^32", std::uint64_t(1) << 32, 1, 1, "4294967296"},
        {"product beyond the cell limit", 1024, 1024, 1024, "1024 x 1024 x 1024"},
        {"product that overflows 64 bits", 4294967295u, 4294967295u, 4294967295u, "4294967295"},
        {"just above the cell limit", 256, 256, 257, "256 x 256 x 257"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        auto field = twoCells();
        try {
            from_json(rawFieldObject(row.width, row.height, row.depth, "1 2 3"), field);
            ADD_FAILURE() << "no exception";
        } catch (const DeserializationException& error) {
            EXPECT_NE(std::string(error.what()).find(row.quoted), std::string::npos) << error.what();
        }
        EXPECT_EQ(field, twoCells());
    }

    auto negative = rawFieldObject(1, 1, 1, "1 2 3");
    // Set afterwards because the helper takes unsigned sizes, which would turn -2 into a huge
    // positive number.
    negative["height"] = -2;
    auto field = twoCells();
    EXPECT_THROW(from_json(negative, field), DeserializationException);
}
