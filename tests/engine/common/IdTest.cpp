/*
 * Checks the small value types and helpers that the rest of the engine builds on: the 32-bit id
 * and its JSON form, text replacement, up vectors and component pointers, the 3D grid and the
 * exception types. The id tests rest on one rule, that the raw value with all bits set means null,
 * and stepping, ordering, hashing and JSON have to agree with it. Table-driven tests walk a vector
 * of rows and put the row's name in a scoped trace, so a failure tells which row broke. The tests
 * share no mutable state and can run in any order.
 */
#include <cstdint>
#include <limits>
#include <map>
#include <set>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <unordered_map>
#include <vector>

#include <glm/glm.hpp>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "engine/common/CompressionException.h"
#include "engine/common/DecodingException.h"
#include "engine/common/DecompressionException.h"
#include "engine/common/DeserializationException.h"
#include "engine/common/Grid3d.h"
#include "engine/common/Id.h"
#include "engine/common/Math.h"
#include "engine/common/SerializationException.h"
#include "engine/common/StringUtil.h"

// The C library declares its own id_t in the global namespace.
using Id = emberlume::id_t;
using Json = nlohmann::ordered_json;

namespace {

// The largest 32-bit value stands for null, so 0 stays usable as an id and null compares greater
// than any valid id. It is spelled out here rather than taken from Id::nullValue, so that a
// changed constant in the class makes the first test fail.
constexpr unsigned int nullRaw = 0xFFFFFFFFu;

// ---------------------------------------------------------------------------------------------
// Construction, validity and conversions

TEST(IdTest, DefaultIsNullAndZeroIsValid) {
    EXPECT_EQ(Id::nullValue, nullRaw);
    EXPECT_FALSE(Id().valid());
    EXPECT_FALSE(static_cast<bool>(Id()));
    EXPECT_EQ(Id().value(), nullRaw);

    EXPECT_TRUE(Id(0u).valid());
    EXPECT_TRUE(static_cast<bool>(Id(0u)));
    EXPECT_EQ(Id(0u).value(), 0u);

    // Null has no separate flag: an id built from the null raw value is the same as a default one.
    EXPECT_FALSE(Id(nullRaw).valid());
    EXPECT_EQ(Id(nullRaw), Id());
}

TEST(IdTest, ConvertsBackToItsRawValue) {
    // 0xFFFFFFFE is the last valid id, one below null. Null is in the list too, because converting
    // it back must yield its raw value and not 0 or an error.
    for (unsigned int raw : {0u, 1u, 42u, 0x7FFFFFFFu, 0xFFFFFFFEu, nullRaw}) {
        SCOPED_TRACE(raw);
        Id id(raw);
        EXPECT_EQ(id.value(), raw);
        EXPECT_EQ(static_cast<unsigned int>(id), raw);
    }
}

// ---------------------------------------------------------------------------------------------
// Post-increment and post-decrement

struct StepCase {
    const char* name;
    unsigned int start;
    bool increment;
    // What the expression itself yields, which for the postfix operators is the id before the
    // step; the next field is what the variable holds afterwards.
    unsigned int returned;
    unsigned int after;
};

// Null absorbs both steps. Plain unsigned arithmetic would turn null + 1 into 0 and null - 1 into
// 0xFFFFFFFE, both valid ids, so the operators have to treat null apart. The valid ends run into
// null: 0xFFFFFFFE + 1 is 0xFFFFFFFF, and 0 - 1 wraps to the same value.
TEST(IdTest, PostIncrementAndDecrementReturnTheOldIdAndStep) {
    const std::vector<StepCase> cases = {
        {"increment 5", 5u, true, 5u, 6u},
        {"increment 0", 0u, true, 0u, 1u},
        {"increment null stays null", nullRaw, true, nullRaw, nullRaw},
        {"increment last valid gives null", 0xFFFFFFFEu, true, 0xFFFFFFFEu, nullRaw},
        {"decrement 5", 5u, false, 5u, 4u},
        {"decrement 0 gives null", 0u, false, 0u, nullRaw},
        {"decrement null stays null", nullRaw, false, nullRaw, nullRaw},
        {"decrement last valid", 0xFFFFFFFEu, false, 0xFFFFFFFEu, 0xFFFFFFFDu},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        Id id(row.start);
        Id returned = row.increment ? id++ : id--;
        EXPECT_EQ(returned.value(), row.returned);
        EXPECT_EQ(id.value(), row.after);
    }
}

// The usual way to allocate ids: next++ hands out the current id and moves on, so four calls give
// 0 to 3 and leave 4 as the next free one.
TEST(IdTest, CounterHandsOutConsecutiveIds) {
    Id next(0u);
    std::vector<unsigned int> given;
    for (int i = 0; i < 4; ++i) {
        given.push_back(next++.value());
    }
    EXPECT_EQ(given, (std::vector<unsigned int>{0u, 1u, 2u, 3u}));
    EXPECT_EQ(next.value(), 4u);
}

// ---------------------------------------------------------------------------------------------
// Comparison, ordering and hashing

struct CompareCase {
    const char* name;
    unsigned int a;
    unsigned int b;
    // Expected results in the order ==, !=, <, >, <=, >=; the rows fill them by position.
    bool eq, ne, lt, gt, le, ge;
};

// Null takes part as an ordinary number here, unlike NaN: it equals itself and lies after
// 0xFFFFFFFE. The last row guards against a signed comparison, in which 0x80000000 would be
// negative and come before 1.
TEST(IdTest, ComparesRawValuesAsUnsigned) {
    const std::vector<CompareCase> cases = {
        {"equal", 3u, 3u, true, false, false, false, true, true},
        {"less", 3u, 4u, false, true, true, false, true, false},
        {"greater", 9u, 4u, false, true, false, true, false, true},
        {"valid before null", 3u, nullRaw, false, true, true, false, true, false},
        {"null after large valid", nullRaw, 0xFFFFFFFEu, false, true, false, true, false, true},
        {"null equals null", nullRaw, nullRaw, true, false, false, false, true, true},
        {"high bit compares unsigned", 0x80000000u, 1u, false, true, false, true, false, true},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        Id a(row.a), b(row.b);
        EXPECT_EQ(a == b, row.eq);
        EXPECT_EQ(a != b, row.ne);
        EXPECT_EQ(a < b, row.lt);
        EXPECT_EQ(a > b, row.gt);
        EXPECT_EQ(a <= b, row.le);
        EXPECT_EQ(a >= b, row.ge);
    }
}

// std::set orders by operator<, so null lands at the end because its raw value is the largest.
// Code that walks ordered ids meets the valid ones first.
TEST(IdTest, NullSortsLastInOrderedContainers) {
    std::set<Id> ids = {Id(), Id(7u), Id(0u), Id(0xFFFFFFFEu), Id(3u)};
    std::vector<unsigned int> order;
    for (Id id : ids) {
        order.push_back(id.value());
    }
    EXPECT_EQ(order, (std::vector<unsigned int>{0u, 3u, 7u, 0xFFFFFFFEu, nullRaw}));
}

TEST(IdTest, HashIsTheRawValueAndKeysUnorderedMaps) {
    std::hash<Id> hash;
    EXPECT_EQ(hash(Id(0u)), std::size_t(0));
    EXPECT_EQ(hash(Id(12345u)), std::size_t(12345));
    EXPECT_EQ(hash(Id()), std::size_t(nullRaw));

    // Three assignments leave two entries: the second write to id 1 replaces "one" with "uno".
    // Null is a legitimate key, and the default id and one built from the raw null value find the
    // same entry.
    std::unordered_map<Id, std::string> names;
    names[Id(1u)] = "one";
    names[Id()] = "null";
    names[Id(1u)] = "uno";
    EXPECT_EQ(names.size(), 2u);
    EXPECT_EQ(names.at(Id(1u)), "uno");
    EXPECT_EQ(names.at(Id(nullRaw)), "null");
}

// ---------------------------------------------------------------------------------------------
// JSON form

TEST(IdJsonTest, WritesNullOrUnsignedInteger) {
    // A null id is written as JSON null, so the number 4294967295 doesn't appear in documents for
    // it.
    Json nullJson = Id();
    EXPECT_TRUE(nullJson.is_null());

    Json seven = Id(7u);
    // The stored kind is checked besides the text, since a signed 7 would print the same "7".
    EXPECT_TRUE(seven.is_number_unsigned());
    EXPECT_EQ(seven.dump(), "7");

    // Zero is a valid id and must come out as a number; a test for truthiness of the raw value
    // would wrongly write null here.
    Json zero = Id(0u);
    EXPECT_TRUE(zero.is_number_unsigned());
    EXPECT_EQ(zero.dump(), "0");

    Json last = Id(0xFFFFFFFEu);
    EXPECT_EQ(last.dump(), "4294967294");
}

// nlohmann::json and the ordered variant behind Json are separate instantiations of the library's
// template, so the conversions have to work for both and not just for the one used elsewhere in
// these tests.
TEST(IdJsonTest, WritesIntoUnorderedDocumentsAlike) {
    nlohmann::json seven = Id(7u);
    EXPECT_EQ(seven.dump(), "7");
    nlohmann::json null = Id();
    EXPECT_TRUE(null.is_null());
    EXPECT_EQ(nlohmann::json::parse("7").get<Id>(), Id(7u));
    EXPECT_EQ(nlohmann::json::parse("-1").get<Id>(), Id());
}

struct IdReadCase {
    const char* name;
    Json json;
    // The raw value after reading; nullRaw marks input that gives no usable id.
    unsigned int expected;
};

TEST(IdJsonTest, ReadingNeverFailsAndGivesNullForUnusableValues) {
    const std::vector<IdReadCase> cases = {
        {"unsigned 7", Json::parse("7"), 7u},
        {"unsigned 0", Json::parse("0"), 0u},
        {"signed non-negative built in code", Json(std::int64_t(7)), 7u},
        {"signed zero built in code", Json(std::int64_t(0)), 0u},
        {"negative", Json::parse("-1"), nullRaw},
        {"negative built in code", Json(std::int64_t(-5)), nullRaw},
        {"integral float", Json::parse("7.0"), nullRaw},
        {"fractional float", Json::parse("7.5"), nullRaw},
        {"string with digit", Json("7"), nullRaw},
        {"true", Json(true), nullRaw},
        {"null", Json(nullptr), nullRaw},
        {"array", Json::array({7}), nullRaw},
        {"object", Json::object({{"id", 7}}), nullRaw},
        {"2^32 keeps low bits", Json::parse("4294967296"), 0u},
        {"2^32 + 5 keeps low bits", Json::parse("4294967301"), 5u},
        {"raw null value", Json::parse("4294967295"), nullRaw},
        {"largest unsigned", Json::parse("18446744073709551615"), nullRaw},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        // No row expects 123, so if the read throws and the assignment is skipped, the value check
        // fails as well.
        Id id(123u);
        EXPECT_NO_THROW(id = row.json.get<Id>());
        EXPECT_EQ(id.value(), row.expected);
    }
}

// Null travels as the text "null" and the others as digits; both paths must end at the id they
// began with.
TEST(IdJsonTest, RoundTripsThroughText) {
    for (unsigned int raw : {0u, 1u, 1000u, 0xFFFFFFFEu, nullRaw}) {
        SCOPED_TRACE(raw);
        Json written = Id(raw);
        EXPECT_EQ(Json::parse(written.dump()).get<Id>(), Id(raw));
    }
}

// The default applies only when the key is absent. A key that is present but holds null or an
// unusable value gives the null id, not the default 9, because the library then converts what it
// found.
TEST(IdJsonTest, KeyedReadWithDefault) {
    Json doc = Json::parse(R"({"parent": 4, "target": null, "bad": "x"})");
    EXPECT_EQ(doc.value("parent", Id(9u)), Id(4u));
    EXPECT_EQ(doc.value("missing", Id(9u)), Id(9u));
    EXPECT_EQ(doc.value("target", Id(9u)), Id());
    EXPECT_EQ(doc.value("bad", Id(9u)), Id());
}

// Reading an id is lenient, but asking a non-object for a key is an error of the document's shape,
// and the library's own exception must come through unchanged.
TEST(IdJsonTest, KeyedReadOnNonObjectRaisesTheLibraryTypeError) {
    for (const Json& doc : {Json::array({1, 2}), Json(3), Json("text"), Json(nullptr)}) {
        SCOPED_TRACE(doc.dump());
        try {
            (void)doc.value("id", Id(1u));
            // Reached only if value() returned normally; without this line a missing exception
            // would let the test pass.
            ADD_FAILURE() << "no exception";
        } catch (const Json::type_error& error) {
            // The library puts the actual kind in its message, for instance "cannot use value()
            // with array", so the expected text is built from the document in hand.
            EXPECT_NE(std::string(error.what()).find(std::string("cannot use value() with ") + doc.type_name()),
                      std::string::npos)
                << error.what();
        }
    }
}

// ---------------------------------------------------------------------------------------------
// replaceString

struct ReplaceCase {
    // The three inputs stand in the order of the function's parameters, with the search text last.
    const char* name;
    std::string text;
    std::string replacement;
    std::string search;
    std::string expected;
};

// Matching runs from left to right and goes on behind the text just inserted. That is why "aaaa"
// with "a" replaced by "aa" ends at eight letters instead of growing without end, and why "aaaaa"
// with "aa" replaced by "b" takes two pairs and leaves the last "a", giving "bba". An empty search
// text matches nothing and returns the text as it was.
TEST(ReplaceStringTest, ReplacesEveryOccurrenceOfTheThirdArgument) {
    const std::vector<ReplaceCase> cases = {
        {"placeholder twice", "a {common} b {common}", "float f();", "{common}", "a float f(); b float f();"},
        {"no occurrence", "void main() {}", "X", "{common}", "void main() {}"},
        {"empty search leaves text", "abc", "X", "", "abc"},
        {"empty text", "", "X", "a", ""},
        {"empty replacement removes", "a-b-c", "", "-", "abc"},
        {"pairs do not overlap", "aaaa", "b", "aa", "bb"},
        {"odd run leaves the rest", "aaaaa", "b", "aa", "bba"},
        {"replacement holds search", "aaaa", "aa", "a", "aaaaaaaa"},
        {"replacement wraps search", "x{c}y", "[{c}]", "{c}", "x[{c}]y"},
        {"whole text", "abc", "xyz", "abc", "xyz"},
        {"at both ends", "#mid#", "!!", "#", "!!mid!!"},
        {"longer replacement", "a.b.c", "...", ".", "a...b...c"},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(emberlume::replaceString(row.text, row.replacement, row.search), row.expected);
    }
}

TEST(ReplaceStringTest, ArgumentOrderIsTextReplacementSearch) {
    // Swapping the last two arguments must not give the same result: the search text is last.
    EXPECT_EQ(emberlume::replaceString("hello", "L", "l"), "heLLo");
    // The search text is now "L", which "hello" doesn't contain, so nothing changes.
    EXPECT_EQ(emberlume::replaceString("hello", "l", "L"), "hello");
}

// ---------------------------------------------------------------------------------------------
// Up vectors and valuePtr

TEST(MathTest, WorldUpIsPlusY) {
    EXPECT_EQ(emberlume::worldUpVector2, glm::dvec2(0, 1));
    EXPECT_EQ(emberlume::worldUpVector3, glm::dvec3(0, 1, 0));
    // The fourth component is 0, as for a direction, so multiplying by a matrix turns the vector
    // without translating it.
    EXPECT_EQ(emberlume::worldUpVector4, glm::dvec4(0, 1, 0, 0));
}

// For scalars the pointer addresses the value itself; for vectors and matrices it addresses the
// first component, with the rest following in memory. Writing through it changes the object, and a
// const argument yields a pointer to const.
TEST(MathTest, ValuePtrAddressesComponentsColumnByColumn) {
    std::int64_t i = 5;
    *emberlume::valuePtr(i) = 9;
    EXPECT_EQ(i, 9);
    const double d = 2.5;
    EXPECT_EQ(*emberlume::valuePtr(d), 2.5);

    glm::dvec4 v(1, 2, 3, 4);
    double* pv = emberlume::valuePtr(v);
    pv[3] = 40;
    EXPECT_EQ(v.w, 40);
    const glm::dvec3 cv(7, 8, 9);
    EXPECT_EQ(emberlume::valuePtr(cv)[2], 9);
    static_assert(std::is_same_v<decltype(emberlume::valuePtr(cv)), const double*>);

    // In a matrix with R rows, element [c][r] is found at c * R + r. Here [1][0] is at 1 * 3 + 0 =
    // 3, and index 4 is [1][1], which is still 1 from the identity.
    glm::dmat3 m(1.0);
    m[1][0] = 5;  // column 1, row 0
    // The cast picks the const form of valuePtr, which a plain call on the non-const matrix would
    // not use.
    const double* pm = emberlume::valuePtr(static_cast<const glm::dmat3&>(m));
    EXPECT_EQ(pm[3], 5);
    EXPECT_EQ(pm[4], 1);

    glm::dmat4 m4(0.0);
    double* p4 = emberlume::valuePtr(m4);
    for (int k = 0; k < 16; ++k) {
        p4[k] = k;
    }
    // Index 14 is 3 * 4 + 2 and index 11 is 2 * 4 + 3; a row-by-row layout would swap these two
    // results.
    EXPECT_EQ(m4[3][2], 14);
    EXPECT_EQ(m4[2][3], 11);

    glm::dmat2 m2(0.0);
    emberlume::valuePtr(m2)[1] = 6;
    EXPECT_EQ(m2[0][1], 6);
}

// ---------------------------------------------------------------------------------------------
// Grid3d

TEST(Grid3dTest, StartsZeroFilledWithTheGivenDimensions) {
    emberlume::Grid3d<glm::dvec3> grid(2, 3, 4);
    EXPECT_EQ(grid.width(), 2u);
    EXPECT_EQ(grid.height(), 3u);
    EXPECT_EQ(grid.depth(), 4u);
    ASSERT_EQ(grid.cells().size(), 24u);
    for (const auto& cell : grid.cells()) {
        EXPECT_EQ(cell, glm::dvec3(0.0));
    }
}

// The cell at (x, y, z) lies at x + width * (y + height * z). Counting up with x innermost must
// therefore fill the flat cells in order. For the last cell, 1 + 2 * (2 + 3 * 3) = 23.
TEST(Grid3dTest, StoresXFastestThenYThenZ) {
    emberlume::Grid3d<int> grid(2, 3, 4);
    int counter = 0;
    for (std::size_t z = 0; z < 4; ++z) {
        for (std::size_t y = 0; y < 3; ++y) {
            for (std::size_t x = 0; x < 2; ++x) {
                grid.cell(x, y, z) = counter++;
            }
        }
    }
    for (int k = 0; k < 24; ++k) {
        EXPECT_EQ(grid.cells()[k], k);
    }
    EXPECT_EQ(grid.index(1, 2, 3), 23u);
    EXPECT_EQ(grid.value<int>(1, 2, 3, -1), 23);
    // The formula written out gives 13, checked at a point where y is 0 and z is not.
    EXPECT_EQ(grid.value<int>(1, 0, 2, -1), 1 + 2 * (0 + 3 * 2));
}

struct GridLookupCase {
    const char* name;
    int x, y, z;
    // Whether the point lies in the 2 x 3 x 4 grid; the coordinates are signed so that rows can
    // lie below zero.
    bool inside;
};

// Each axis has to be checked by itself, before the flat index is formed. With width 2, x = 2 at y
// = 0 would otherwise give index 2, which is the existing cell (0, 1, 0).
TEST(Grid3dTest, LookupOutsideGivesTheDefault) {
    emberlume::Grid3d<glm::dvec3> grid(2, 3, 4);
    // The x component holds the cell's own flat index, so fetching a wrong cell gives a different
    // value.
    for (std::size_t k = 0; k < grid.cells().size(); ++k) {
        grid.cells()[k] = glm::dvec3(double(k), 1.0, 2.0);
    }
    // Negative in all components, so it can't be mistaken for a stored cell.
    const glm::dvec3 fallback(-7, -8, -9);
    const std::vector<GridLookupCase> cases = {
        {"origin", 0, 0, 0, true},         {"far corner", 1, 2, 3, true},
        {"negative x", -1, 0, 0, false},   {"negative y", 0, -1, 0, false},
        {"negative z", 0, 0, -1, false},   {"x past width", 2, 0, 0, false},
        {"y past height", 0, 3, 0, false}, {"z past depth", 0, 0, 4, false},
        {"most negative", std::numeric_limits<int>::min(), 0, 0, false},
        {"largest", std::numeric_limits<int>::max(), 0, 0, false},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        glm::dvec3 got = grid.value<int>(row.x, row.y, row.z, fallback);
        if (row.inside) {
            EXPECT_EQ(got, grid.cell(row.x, row.y, row.z));
        } else {
            EXPECT_EQ(got, fallback);
        }
    }
}

TEST(Grid3dTest, DefaultFromATemporaryStaysValid) {
    // The lookup returns by value, so a default built in the call cannot dangle.
    emberlume::Grid3d<glm::dvec3> grid(1, 1, 1);
    static_assert(std::is_same_v<decltype(grid.value<int>(0, 0, 0, glm::dvec3())), glm::dvec3>);
    glm::dvec3 got = grid.value<int>(5, 0, 0, glm::dvec3(1, 2, 3));
    EXPECT_EQ(got, glm::dvec3(1, 2, 3));
}

// One zero dimension is enough to make the product zero, so even (0, 0, 0) is outside and gives
// the default. A default-constructed grid behaves the same way.
TEST(Grid3dTest, AnyZeroDimensionHasNoCells) {
    for (auto dims : {glm::uvec3(0, 3, 4), glm::uvec3(2, 0, 4), glm::uvec3(2, 3, 0), glm::uvec3(0, 0, 0)}) {
        SCOPED_TRACE(testing::Message() << dims.x << "x" << dims.y << "x" << dims.z);
        emberlume::Grid3d<int> grid(dims.x, dims.y, dims.z);
        EXPECT_TRUE(grid.cells().empty());
        EXPECT_EQ(grid.value<int>(0, 0, 0, 77), 77);
    }
    emberlume::Grid3d<int> empty;
    EXPECT_EQ(empty.value<int>(0, 0, 0, 5), 5);
}

// A copy owns its own cells, so writing to it leaves the source alone.
TEST(Grid3dTest, CopiesAreDeep) {
    emberlume::Grid3d<glm::dvec3> original(2, 2, 2);
    original.cell(1, 1, 1) = glm::dvec3(1, 2, 3);
    emberlume::Grid3d<glm::dvec3> copy = original;
    copy.cell(1, 1, 1) = glm::dvec3(9, 9, 9);
    EXPECT_EQ(original.cell(1, 1, 1), glm::dvec3(1, 2, 3));
    EXPECT_EQ(copy.cell(1, 1, 1), glm::dvec3(9, 9, 9));
}

// With a 64-bit size_t, 2^40 cubed is 2^120, whose low 64 bits are all zero. An unchecked product
// would thus wrap to 0 and yield a grid that claims huge dimensions but has no cells. cellCount
// does the check without building a grid.
TEST(Grid3dTest, OverflowingCellCountIsRefusedBeforeAllocating) {
    const std::size_t huge = std::size_t(1) << 40;
    EXPECT_THROW(emberlume::Grid3d<int>(huge, huge, huge), std::length_error);
    EXPECT_THROW(emberlume::Grid3d<int>::cellCount(std::numeric_limits<std::size_t>::max(), 2, 1), std::length_error);
}

// ---------------------------------------------------------------------------------------------
// Exceptions

template <typename E>
void expectCarriesMessage() {
    static_assert(std::is_base_of_v<std::runtime_error, E>);
    const std::string text = "unsupported version 7";
    try {
        throw E(text);
    } catch (const std::runtime_error& error) {
        EXPECT_EQ(std::string(error.what()), text);
        // Caught through the base by reference, so the object keeps its real type; the cast shows
        // that it is still an E and was not sliced.
        EXPECT_NE(dynamic_cast<const E*>(&error), nullptr);
    }
    try {
        throw E("from a literal");
    } catch (const E& error) {
        EXPECT_STREQ(error.what(), "from a literal");
    }
}

// The helper's failures name the same lines for any type, so each block adds a trace with the
// type's name, and its braces end that trace before the next.
TEST(ExceptionTest, EachIsARuntimeErrorCarryingItsMessage) {
    {
        SCOPED_TRACE("SerializationException");
        expectCarriesMessage<emberlume::SerializationException>();
    }
    {
        SCOPED_TRACE("DeserializationException");
        expectCarriesMessage<emberlume::DeserializationException>();
    }
    {
        SCOPED_TRACE("CompressionException");
        expectCarriesMessage<emberlume::CompressionException>();
    }
    {
        SCOPED_TRACE("DecompressionException");
        expectCarriesMessage<emberlume::DecompressionException>();
    }
    {
        SCOPED_TRACE("DecodingException");
        expectCarriesMessage<emberlume::DecodingException>();
    }
}

TEST(ExceptionTest, KindsAreDistinct) {
    // The extra parentheses keep the comma between the template arguments from splitting the
    // macro's argument.
    EXPECT_FALSE((std::is_base_of_v<emberlume::SerializationException, emberlume::DeserializationException>));
    EXPECT_FALSE((std::is_base_of_v<emberlume::DeserializationException, emberlume::SerializationException>));
    EXPECT_FALSE((std::is_base_of_v<emberlume::DecompressionException, emberlume::DecodingException>));
    EXPECT_FALSE((std::is_base_of_v<emberlume::DecodingException, emberlume::DecompressionException>));
    EXPECT_THROW(
        {
            try {
                throw emberlume::DecodingException("x");
            } catch (const emberlume::DecompressionException&) {
                // If the two kinds were related, this handler would swallow the exception, and the
                // surrounding EXPECT_THROW would fail as well.
                ADD_FAILURE() << "caught as the wrong kind";
            }
        },
        emberlume::DecodingException);
}

}
