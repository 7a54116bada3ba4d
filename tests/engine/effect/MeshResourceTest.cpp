/*
 * Exercises the mesh payload codec and, on top of it, the JSON form and content revision of
 * MeshResource. Arrays travel as space-separated decimal text that is compressed, or left plain,
 * and stored beside its uncompressed length. Python helpers act as the other side of the zlib
 * tests, so an error shared by the encoder and decoder cannot cancel out. Plain payloads let the
 * refusal tests choose exact texts, and those tests read into a mesh that already has content, to
 * show that a failed read changes nothing. The last test follows the revision number through
 * copies, writes and moves.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <locale>
#include <stdexcept>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "tests/engine/effect/RawPayload.h"
#include "engine/common/DeserializationException.h"
#include "engine/effect/MeshResource.h"
#include "tests/support/PythonPayload.h"

using emberlume::CompressionMethod;
using emberlume::DeserializationException;
using emberlume::MeshResource;
using Json = nlohmann::ordered_json;

namespace {

using emberlume::test::rawBase64;

// The exit code is checked without stopping the test. When Python fails, its output is printed
// here and is also returned, so the caller's own comparison fails as well.
std::string inflated(const std::string& payload) {
    auto result = emberlume::test::pythonInflate(payload);
    EXPECT_EQ(result.exitCode, 0) << result.output;
    return result.output;
}

// Normals and texture coordinates have one entry per position, because the reader refuses other
// non-empty lengths. All values are 0 or 1, which six decimals hold exactly, so this mesh survives
// a write and read unchanged. The refusal tests also compare their target with a fresh copy of it.
MeshResource triangle() {
    MeshResource mesh("triangle");
    mesh.faces() = {0, 1, 2};
    mesh.positions() = {{0.0f, 0.0f, 0.0f}, {1.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}};
    mesh.normals() = {{0.0f, 0.0f, 1.0f}, {0.0f, 0.0f, 1.0f}, {0.0f, 0.0f, 1.0f}};
    mesh.textureCoords() = {{0.0f, 0.0f}, {1.0f, 0.0f}, {0.0f, 1.0f}};
    return mesh;
}

// A mesh object whose four payloads are given as uncompressed texts.
Json rawMeshObject(const std::string& faces, const std::string& positions, const std::string& normals,
                   const std::string& textureCoords) {
    // Each size key holds the length of the text before base64, so "0 1 2" is announced as 5. An
    // empty text gives size 0, which stands for an absent array. Tests that need a wrong or
    // missing key edit the returned object afterwards.
    return {{"name", "raw"},
            {"faces", rawBase64(faces)},
            {"faces_uncompressed_size", faces.size()},
            {"positions", rawBase64(positions)},
            {"positions_uncompressed_size", positions.size()},
            {"normals", rawBase64(normals)},
            {"normals_uncompressed_size", normals.size()},
            {"texture_coords", rawBase64(textureCoords)},
            {"texture_coords_uncompressed_size", textureCoords.size()},
            {"compression", "none"}};
}

// Decimal points must not follow the global locale.
struct CommaDecimalPoint : std::numpunct<char> {
    // Only the decimal point differs from the classic locale, so 1.5 would come out as "1,5" from
    // any formatter that follows the global locale.
    char do_decimal_point() const override { return ','; }
};

}

// Encoding

TEST(MeshPayload, TextsMatchPrintfFormatsCheckedByAnIndependentDecoder) {
    // The size counts characters of the text, not elements or bytes of the array: three digits and
    // two spaces make 5.
    auto faces = emberlume::serializeIntegerData({0, 1, 2});
    EXPECT_EQ(inflated(faces.text), "0 1 2");
    EXPECT_EQ(faces.uncompressedSize, 5u);

    // Every component has six decimals and one space stands between numbers, so the length is 8 +
    // 1 + 8 + 1 + 9 = 27, the minus sign taking the extra place.
    auto positions = emberlume::serializeVectorData(std::vector<glm::vec3>{{1.0f, 0.5f, -2.0f}});
    EXPECT_EQ(inflated(positions.text), "1.000000 0.500000 -2.000000");
    EXPECT_EQ(positions.uncompressedSize, 27u);

    // Vectors are not separated from each other in any special way: two 2-vectors become four
    // numbers in a row, and the reader regroups them by the component count of its target type.
    auto coords = emberlume::serializeVectorData(std::vector<glm::vec2>{{0.0f, 1.0f}, {1.0f, 1.0f}});
    EXPECT_EQ(inflated(coords.text), "0.000000 1.000000 1.000000 1.000000");

    // 4294967295 is the largest 32-bit unsigned value; going through a signed type on the way
    // would print it as -1.
    auto large = emberlume::serializeIntegerData({4294967295u, 10u});
    EXPECT_EQ(inflated(large.text), "4294967295 10");
}

TEST(MeshPayload, EncodingIgnoresTheGlobalLocale) {
    // The locale object takes ownership of the facet and deletes it, so the bare new needs no
    // matching delete.
    auto previous = std::locale::global(std::locale(std::locale::classic(), new CommaDecimalPoint));
    auto positions = emberlume::serializeVectorData(std::vector<glm::vec3>{{1.5f, 0.25f, -2.0f}});
    // The old locale comes back before anything is checked, so neither the Python helper nor later
    // tests run with the comma in force.
    std::locale::global(previous);
    EXPECT_EQ(inflated(positions.text), "1.500000 0.250000 -2.000000");
}

TEST(MeshPayload, EmptyArraysEncodeAsEmptyPayloads) {
    // An empty array must give an empty text rather than a compressed stream of zero bytes, which
    // would itself have some length.
    auto faces = emberlume::serializeIntegerData({});
    EXPECT_EQ(faces.text, "");
    EXPECT_EQ(faces.uncompressedSize, 0u);

    // An empty text is no valid zlib stream, so the decoder has to treat it as "no elements"
    // before inflating. The element already in the target shows that decoding adds to the vector
    // and does not clear it.
    std::vector<glm::vec2> target = {{7.0f, 7.0f}};
    emberlume::deserializeVectorData(target, "", 0, CompressionMethod::zlib);
    EXPECT_EQ(target.size(), 1u);
}

// Decoding

TEST(MeshPayload, DecodesPayloadsOfAnIndependentEncoderAndAppends) {
    auto payload = emberlume::test::pythonDeflate("3 4 5");
    // A fatal check, since after a failed Python run the output would be an error text and
    // decoding it would only add confusing failures.
    ASSERT_EQ(payload.exitCode, 0) << payload.output;
    std::vector<std::uint32_t> faces = {9};
    // The 5 is the length of "3 4 5". The 9 already in the vector must stay in front of the
    // decoded values.
    emberlume::deserializeIntegerData(faces, payload.output, 5, CompressionMethod::zlib);
    EXPECT_EQ(faces, (std::vector<std::uint32_t>{9, 3, 4, 5}));

    // The text mixes six decimals, a short decimal and an exponent, because other writers need not
    // use the fixed format of this encoder. Six numbers make two 3-vectors.
    const std::string text = "0.123457 -1.5 2e3 0.1 0.2 0.3";
    auto vectors = emberlume::test::pythonDeflate(text);
    ASSERT_EQ(vectors.exitCode, 0) << vectors.output;
    std::vector<glm::vec3> positions;
    emberlume::deserializeVectorData(positions, vectors.output, text.size(), CompressionMethod::zlib);
    ASSERT_EQ(positions.size(), 2u);
    // Exact comparison is intended: parsing must give the same float as the compiler gives for the
    // literal, with 2e3 read as 2000.
    EXPECT_EQ(positions[0], glm::vec3(0.123457f, -1.5f, 2000.0f));
    EXPECT_EQ(positions[1], glm::vec3(0.1f, 0.2f, 0.3f));
}

TEST(MeshPayload, WritingAndReadingKeepsSixDecimals) {
    // Rounding happens when the text is written: 0.1234567 becomes "0.123457", and -0.0000004
    // becomes "-0.000000", which reads back as a zero. Floating-point equality does not tell the
    // two zeros apart.
    auto payload = emberlume::serializeVectorData(std::vector<glm::vec2>{{0.1234567f, -0.0000004f}});
    std::vector<glm::vec2> read;
    emberlume::deserializeVectorData(read, payload.text, payload.uncompressedSize, CompressionMethod::zlib);
    ASSERT_EQ(read.size(), 1u);
    EXPECT_EQ(read[0].x, 0.123457f);
    EXPECT_EQ(read[0].y, -0.0f);
}

// The exception text must be exactly the name of the standard conversion, "stoul" for integers and
// "stof" for floats, and its type tells bad syntax from a value out of range. Failure is all or
// nothing: "1 2 3 4" holds one complete 3-vector, yet not even that one may be appended.
TEST(MeshPayload, MalformedTextsFailWithTheConversionNameAndAppendNothing) {
    enum class Kind { integer, vector2, vector3 };
    struct Row {
        const char* name;
        Kind kind;
        std::string text;
        bool outOfRange;
        const char* conversion;
    };
    // The range rows sit just past a limit: 4294967296 is one more than 32 bits can hold, and 1e39
    // exceeds the largest float, about 3.4e38. The 20-digit index does not even fit 64 bits, yet
    // must fail in the same way.
    const std::vector<Row> rows = {
        {"integer text ending in a space", Kind::integer, "0 1 2 ", false, "stoul"},
        {"3-vector text ending in a space", Kind::vector3, "1 2 3 ", false, "stof"},
        {"3-vector text with four numbers", Kind::vector3, "1 2 3 4", false, "stof"},
        {"2-vector text with three numbers", Kind::vector2, "1 2 3", false, "stof"},
        {"letters", Kind::vector3, "1 x 3", false, "stof"},
        {"two spaces", Kind::integer, "1  2", false, "stoul"},
        {"negative index", Kind::integer, "-1", false, "stoul"},
        {"index above 32 bits", Kind::integer, "4294967296", true, "stoul"},
        {"index above 64 bits", Kind::integer, "99999999999999999999", true, "stoul"},
        {"float beyond its range", Kind::vector2, "1e39 0", true, "stof"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // With a plain payload and a matching size, neither decompression nor the length check can
        // be the cause, so the failure comes from parsing the text.
        auto payload = rawBase64(row.text);
        std::vector<std::uint32_t> integers = {7};
        std::vector<glm::vec2> vectors2 = {{7.0f, 7.0f}};
        std::vector<glm::vec3> vectors3 = {{7.0f, 7.0f, 7.0f}};
        // Only the vector of the row's kind is handed to a decoder; the other two just keep their
        // single element, which lets one set of checks serve all rows.
        auto decode = [&] {
            switch (row.kind) {
            case Kind::integer:
                emberlume::deserializeIntegerData(integers, payload, row.text.size(), CompressionMethod::none);
                break;
            case Kind::vector2:
                emberlume::deserializeVectorData(vectors2, payload, row.text.size(), CompressionMethod::none);
                break;
            case Kind::vector3:
                emberlume::deserializeVectorData(vectors3, payload, row.text.size(), CompressionMethod::none);
                break;
            }
        };
        try {
            decode();
            // This failure does not stop the test, so the remaining rows still run. Neither
            // standard exception type derives from the other, so the order of the two handlers
            // does not matter.
            ADD_FAILURE() << "no exception";
        } catch (const std::invalid_argument& error) {
            EXPECT_FALSE(row.outOfRange);
            EXPECT_STREQ(error.what(), row.conversion);
        } catch (const std::out_of_range& error) {
            EXPECT_TRUE(row.outOfRange);
            EXPECT_STREQ(error.what(), row.conversion);
        }
        EXPECT_EQ(integers.size(), 1u);
        EXPECT_EQ(vectors2.size(), 1u);
        EXPECT_EQ(vectors3.size(), 1u);
    }
}

// Mesh objects

TEST(MeshResourceJson, WritesTheTenKeysInOrder) {
    // The ordered JSON type keeps keys in the order of insertion, which is what makes comparing a
    // plain list of keys meaningful.
    Json j = triangle();
    std::vector<std::string> keys;
    for (const auto& item : j.items()) {
        keys.push_back(item.key());
    }
    EXPECT_EQ(keys, (std::vector<std::string>{"name", "faces", "faces_uncompressed_size", "positions",
                                              "positions_uncompressed_size", "normals", "normals_uncompressed_size",
                                              "texture_coords", "texture_coords_uncompressed_size", "compression"}));
    EXPECT_EQ(j["faces_uncompressed_size"], 5);
    EXPECT_EQ(j["compression"], "zlib");
    EXPECT_EQ(inflated(j["positions"]), "0.000000 0.000000 0.000000 1.000000 0.000000 0.000000 0.000000 1.000000 0.000000");
}

TEST(MeshResourceJson, RoundTripsIncludingEmptyArrays) {
    auto withoutCoords = triangle();
    // Removing one optional array while the others stay shows that an empty array does not count
    // as a length mismatch.
    withoutCoords.textureCoords().clear();
    MeshResource empty("empty");
    const std::vector<std::pair<const char*, MeshResource>> rows = {
        {"full triangle", triangle()},
        {"no texture coordinates", withoutCoords},
        {"no arrays at all", empty},
    };
    for (const auto& [name, mesh] : rows) {
        SCOPED_TRACE(name);
        Json j = mesh;
        // Reading must restore the name and all arrays, since the comparison is between whole
        // meshes.
        EXPECT_EQ(j.get<MeshResource>(), mesh);
    }
}

TEST(MeshResourceJson, ReadsUncompressedPayloadsAndDefaultsTheName) {
    auto j = rawMeshObject("0 1 2", "0 0 0 1 0 0 0 1 0", "", "");
    // The name is the one key taken away here, and its absence gives a default rather than an
    // error, unlike the size keys.
    j.erase("name");
    auto mesh = j.get<MeshResource>();
    EXPECT_EQ(mesh.name(), "unknown");
    EXPECT_EQ(mesh.faces(), (std::vector<std::uint32_t>{0, 1, 2}));
    EXPECT_EQ(mesh.positions().size(), 3u);
    EXPECT_TRUE(mesh.normals().empty());
}

// Reading goes straight into an existing mesh, since get() would build a new one and hide a
// half-finished read. The quoted part of each row is the offending number or count, which the
// message must contain: with three vertices the valid indices are 0 to 2, so 3 is refused.
TEST(MeshResourceJson, InconsistentMeshesAreRefusedAndLeaveTheTargetUnchanged) {
    struct Row {
        const char* name;
        Json object;
        const char* quoted;
    };
    const std::string positions = "0 0 0 1 0 0 0 1 0";
    const std::vector<Row> rows = {
        {"face index beyond the vertices", rawMeshObject("0 1 3", positions, "", ""), "3"},
        {"face count not a multiple of 3", rawMeshObject("0 1 2 0", positions, "", ""), "4"},
        {"faces without vertices", rawMeshObject("0 0 0", "", "", ""), "0"},
        {"fewer normals than vertices", rawMeshObject("0 1 2", positions, "0 0 1", ""), "1 normals"},
        {"more texture coordinates than vertices", rawMeshObject("0 1 2", positions, "", "0 0 1 0 0 1 1 1"),
         "4 texture coordinates"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        auto mesh = triangle();
        try {
            from_json(row.object, mesh);
            ADD_FAILURE() << "no exception";
        } catch (const DeserializationException& error) {
            EXPECT_NE(std::string(error.what()).find(row.quoted), std::string::npos) << error.what();
        }
        EXPECT_EQ(mesh, triangle());
    }
}

// The payload text parser reads "nan" and "inf" as numbers; the reader must still refuse them,
// or NaN would reach normals, bounds and every pixel the mesh covers.
TEST(MeshResourceJson, ValuesThatAreNotFiniteAreRefusedAndLeaveTheTargetUnchanged) {
    struct Row {
        const char* name;
        Json object;
        const char* quoted;
    };
    // Nine numbers make three vertices, and messages count vertices from 0. In the first row "nan"
    // is component 4, and 4 / 3 gives vertex 1; "-inf" as component 8 gives vertex 2.
    const std::string positions = "0 0 0 1 0 0 0 1 0";
    const std::vector<Row> rows = {
        {"position not a number", rawMeshObject("0 1 2", "0 0 0 1 nan 0 0 1 0", "", ""),
         "Mesh \"raw\" position of vertex 1 is not a finite number"},
        {"position infinite", rawMeshObject("0 1 2", "0 0 0 1 0 0 0 1 -inf", "", ""),
         "Mesh \"raw\" position of vertex 2 is not a finite number"},
        {"normal infinite", rawMeshObject("0 1 2", positions, "0 0 1 0 0 1 inf 0 1", ""),
         "Mesh \"raw\" normal of vertex 2 is not a finite number"},
        {"texture coordinate not a number", rawMeshObject("0 1 2", positions, "", "nan 0 1 0 0 1"),
         "Mesh \"raw\" texture coordinate of vertex 0 is not a finite number"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        auto mesh = triangle();
        try {
            from_json(row.object, mesh);
            ADD_FAILURE() << "no exception";
        } catch (const DeserializationException& error) {
            // The whole message is compared, so a change of wording in the reader has to be
            // repeated in these rows.
            EXPECT_EQ(std::string(error.what()), row.quoted);
        }
        EXPECT_EQ(mesh, triangle());
    }
}

// Each bad size key fails in its own way: an absent key raises the JSON library's error, a size
// that is too large or negative raises DeserializationException, and a size that disagrees with
// the text raises some std::runtime_error. One mesh serves all four reads, so the final comparison
// covers every failure.
TEST(MeshResourceJson, SizeKeysAreRequiredAndBounded) {
    auto mesh = triangle();

    auto missing = rawMeshObject("0 1 2", "0 0 0 1 0 0 0 1 0", "", "");
    missing.erase("normals_uncompressed_size");
    EXPECT_THROW(from_json(missing, mesh), Json::out_of_range);

    auto huge = rawMeshObject("0 1 2", "0 0 0 1 0 0 0 1 0", "", "");
    // 2 to the power 40 is about 1.1e12 bytes, far more than the 17 characters the text really
    // has.
    huge["positions_uncompressed_size"] = std::uint64_t(1) << 40;
    EXPECT_THROW(from_json(huge, mesh), DeserializationException);

    auto negative = rawMeshObject("0 1 2", "0 0 0 1 0 0 0 1 0", "", "");
    negative["faces_uncompressed_size"] = -5;
    EXPECT_THROW(from_json(negative, mesh), DeserializationException);

    auto mismatched = rawMeshObject("0 1 2", "0 0 0 1 0 0 0 1 0", "", "");
    // The text has 5 characters, so announcing 4 is a mismatch even though every number in it is
    // valid.
    mismatched["faces_uncompressed_size"] = 4;
    EXPECT_THROW(from_json(mismatched, mesh), std::runtime_error);

    EXPECT_EQ(mesh, triangle());
}

TEST(MeshResource, RevisionChangesWithTheContentAndStaysWithCopies) {
    MeshResource original("m");
    original.positions() = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    original.faces() = {0, 1, 2};
    // Taken after the last write, because each write through a non-constant accessor is expected
    // to give a new value.
    const std::uint64_t written = original.contentRevision();

    // Copies hold the same content and keep the revision; equality ignores it.
    MeshResource copy(original);
    EXPECT_EQ(copy.contentRevision(), written);
    MeshResource assigned;
    assigned = original;
    EXPECT_EQ(assigned.contentRevision(), written);

    // Reading through a constant mesh keeps the revision.
    const MeshResource& reading = original;
    EXPECT_EQ(reading.faces().size(), 3u);
    EXPECT_EQ(original.contentRevision(), written);

    struct Row {
        const char* name;
        std::function<void(MeshResource&)> write;
    };
    const std::vector<Row> rows{
        {"faces", [](MeshResource& m) { m.faces().push_back(0); }},
        {"positions", [](MeshResource& m) { m.positions()[0].x = 2.0f; }},
        {"normals", [](MeshResource& m) { m.normals().assign(3, glm::vec3(0, 0, 1)); }},
        {"texture coordinates", [](MeshResource& m) { m.textureCoords().assign(3, glm::vec2(0)); }},
    };
    // Each row's new revision must differ from the original and from those of earlier rows. A
    // counter kept per mesh would fail: four copies that each step once from the same start would
    // all arrive at the same number.
    std::vector<std::uint64_t> seen{written};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // A fresh copy per row starts with the original's revision, so any change comes from that
        // row's write alone.
        MeshResource changed(original);
        row.write(changed);
        EXPECT_EQ(std::count(seen.begin(), seen.end(), changed.contentRevision()), 0);
        seen.push_back(changed.contentRevision());
    }

    // A moved-from mesh (now empty) no longer claims the content it gave away.
    MeshResource moved(std::move(copy));
    EXPECT_EQ(moved.contentRevision(), written);
    // Looking at a moved-from mesh is deliberate here: the revision travels with the content, in
    // move construction and in the move assignment below.
    EXPECT_NE(copy.contentRevision(), written);
    MeshResource target;
    target = std::move(moved);
    EXPECT_EQ(target.contentRevision(), written);
    EXPECT_NE(moved.contentRevision(), written);
    EXPECT_TRUE(target == original);

    // Two meshes built alike still have revisions of their own.
    MeshResource twin("m");
    // Goes through the constant reference so that copying the arrays does not count as write
    // access to the original.
    twin.positions() = reading.positions();
    twin.faces() = reading.faces();
    EXPECT_TRUE(twin == original);
    // Equal content does not imply equal revisions. A matching revision tells that content is the
    // same, while a different one proves nothing.
    EXPECT_NE(twin.contentRevision(), written);
}
