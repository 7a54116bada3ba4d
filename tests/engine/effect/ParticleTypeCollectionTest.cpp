/*
 * Checks a collection of particle types that keeps them in storage order, finds them through a
 * table from id to position, and links them into a tree by parent ids. Edits must keep three
 * things in step: the table after additions and removals, the children of a type that moves or
 * goes, and the absence of parent loops. Building from a sequence tolerates repeated ids and
 * loops, while reading JSON refuses them and leaves the old content in place. The helpers reduce a
 * collection to lists of ids or parents, so a test can compare its whole structure with a fresh
 * tree.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/common/DeserializationException.h"
#include "engine/effect/ParticleTypeCollection.h"

namespace emberlume {
namespace {

using Json = nlohmann::ordered_json;
using Ids = std::vector<id_t>;

// Arguments are plain ids; passing id_t() as the parent makes the type a root, and passing it as
// the id leaves the type to be numbered.
ParticleType typeWith(id_t id, id_t parent, const std::string& name = "") {
    ParticleType type(id);
    type.parent(parent);
    type.name(name);
    return type;
}

// Lists ids in storage order, so comparing two lists checks positions as well as membership.
Ids idsOf(const ParticleTypeCollection& collection) {
    Ids ids;
    for (const auto& type : collection) {
        ids.push_back(type.id());
    }
    return ids;
}

// The entries line up with those of idsOf, so both lists together describe the tree.
Ids parentsOf(const ParticleTypeCollection& collection) {
    Ids parents;
    for (const auto& type : collection) {
        parents.push_back(type.parentId());
    }
    return parents;
}

// Every stored id is found at its own position and nothing else is.
void expectTableMatchesStorage(const ParticleTypeCollection& collection) {
    // Works only with distinct ids: of two equal ids the table knows the later position, and the
    // earlier one would fail here.
    for (std::uint32_t index = 0; index < collection.count(); ++index) {
        EXPECT_EQ(collection.indexOf(collection.atIndex(index).id()), index);
    }
}

// A small tree: 0 is the root of 1 and 2, 2 the parent of 3; 5 is a second root.
ParticleTypeCollection tree() {
    // Id 4 is left out on purpose for the tests: from type 5 on, id and position differ (id 5 sits
    // at position 4), so code that mixes up the two is caught.
    return ParticleTypeCollection({typeWith(0, id_t(), "root"), typeWith(1, 0, "a"), typeWith(2, 0, "b"),
                                   typeWith(3, 2, "c"), typeWith(5, id_t(), "other")});
}

// Takes the id as JSON and not as a number, so tests can pass null, text or negative values.
// Without a second argument the parent is null and the type is a root.
Json typeObject(Json id, Json parent = nullptr) { return {{"id", std::move(id)}, {"parent_id", std::move(parent)}}; }

// --- Lookups ---

TEST(ParticleTypeCollection, LookupsGoThroughThePositionTable) {
    auto collection = tree();
    EXPECT_EQ(collection.count(), 5u);
    EXPECT_TRUE(collection.contains(5));
    // The absent ids cover different cases: 4 is a gap below the largest id, 6 lies just past it,
    // and the null id must not match anything.
    EXPECT_FALSE(collection.contains(4));
    EXPECT_FALSE(collection.contains(6));
    EXPECT_FALSE(collection.contains(id_t()));
    EXPECT_TRUE(collection.containsIndex(4));
    EXPECT_FALSE(collection.containsIndex(5));
    EXPECT_EQ(collection.indexOf(5), 4u);
    // A failed lookup returns the null value instead of throwing, both for a gap and for an id far
    // beyond the table.
    EXPECT_EQ(collection.indexOf(4), id_t::nullValue);
    EXPECT_EQ(collection.indexOf(1000), id_t::nullValue);
    EXPECT_EQ(collection.at(3).name(), "c");
    EXPECT_EQ(collection.atIndex(1).name(), "a");
    EXPECT_EQ(collection.parentId(3), id_t(2));
    EXPECT_EQ(collection.childIds(0), (Ids{1, 2}));
    // Asking for the children of the null id gives the roots, here 0 and 5. An absent parent such
    // as 9 simply has no children.
    EXPECT_EQ(collection.childIds(id_t()), (Ids{0, 5}));
    EXPECT_TRUE(collection.childIds(9).empty());
}

TEST(ParticleTypeCollection, AbsentIdsAndPositionsFailWithOutOfRange) {
    auto collection = tree();
    const auto& constant = collection;
    // Unlike indexOf, these calls throw for an absent id. They must do so before changing
    // anything, which the comparison after the loop confirms.
    for (id_t id : {id_t(4), id_t(6), id_t(1u << 30), id_t()}) {
        SCOPED_TRACE(id.value());
        EXPECT_THROW((void)collection.at(id), std::out_of_range);
        EXPECT_THROW((void)constant.at(id), std::out_of_range);
        EXPECT_THROW((void)collection.parentId(id), std::out_of_range);
        EXPECT_THROW(collection.parent(id, 0), std::out_of_range);
        EXPECT_THROW((void)collection.duplicate(id), std::out_of_range);
    }
    EXPECT_THROW((void)collection.atIndex(5), std::out_of_range);
    EXPECT_THROW((void)constant.atIndex(id_t::nullValue), std::out_of_range);
    EXPECT_EQ(idsOf(collection), idsOf(tree()));
    EXPECT_EQ(parentsOf(collection), parentsOf(tree()));
}

// --- Adding ---

TEST(ParticleTypeCollection, AddTakesTheLowestFreeIdFromZero) {
    ParticleTypeCollection collection;
    EXPECT_EQ(collection.add().id(), id_t(0));
    // With 0, 1 and 3 taken, the gap at 2 is filled first and the next free id is 4. The new type
    // still goes to the end of the storage, at position 3, so ids and positions part here.
    ParticleTypeCollection gapped({typeWith(0, id_t()), typeWith(1, id_t()), typeWith(3, id_t())});
    auto& added = gapped.add();
    EXPECT_EQ(added.id(), id_t(2));
    EXPECT_FALSE(added.parentId().valid());
    EXPECT_EQ(gapped.indexOf(2), 3u);
    EXPECT_EQ(gapped.add().id(), id_t(4));
    expectTableMatchesStorage(gapped);
}

TEST(ParticleTypeCollection, AddWithABaseIdShiftsIdAndParent) {
    struct Row {
        const char* name;
        ParticleTypeCollection collection;
        ParticleType type;
        id_t baseId;
        id_t expectedId;
        id_t expectedParent;
    };
    // The base is added to the id and to a non-null parent. In the first row 2 becomes 12 and
    // parent 0 becomes 10, although no type 10 is stored. In the second row ids 2 and 3 are taken,
    // so the type ends at 4, but its parent remains 0, because only its own id steps up.
    std::vector<Row> rows;
    rows.push_back({"merge above the largest id",
                    ParticleTypeCollection({typeWith(0, id_t()), typeWith(9, id_t())}), typeWith(2, 0), 10, 12, 10});
    rows.push_back({"taken id steps up, parent does not",
                    ParticleTypeCollection({typeWith(0, id_t()), typeWith(1, 0), typeWith(2, 0), typeWith(3, 0)}),
                    typeWith(2, 0), 0, 4, 0});
    rows.push_back({"null id takes the base", ParticleTypeCollection(), typeWith(id_t(), id_t()), 6, 6, id_t()});
    rows.push_back({"null parent stays null", ParticleTypeCollection({typeWith(0, id_t())}), typeWith(1, id_t()), 3,
                    4, id_t()});
    for (auto& row : rows) {
        SCOPED_TRACE(row.name);
        // Taken before the add, since the old count is the position the new type must get.
        auto count = row.collection.count();
        auto& stored = row.collection.add(row.type, row.baseId);
        EXPECT_EQ(stored.id(), row.expectedId);
        EXPECT_EQ(stored.parentId(), row.expectedParent);
        EXPECT_EQ(row.collection.count(), count + 1);
        EXPECT_EQ(row.collection.indexOf(row.expectedId), count);
        expectTableMatchesStorage(row.collection);
    }
}

TEST(ParticleTypeCollection, DuplicateCopiesOneTypeUnderTheFirstFreeIdAboveIt) {
    ParticleTypeCollection collection({typeWith(0, id_t()), typeWith(2, 0, "b"), typeWith(3, 2, "c")});
    collection.at(2).layer(7);
    // The search starts above the original: id 3 is taken, so the copy gets 4, although 1 is free.
    // The copy stays under the same parent and brings its layer and name along.
    auto& copy = collection.duplicate(2);
    EXPECT_EQ(copy.id(), id_t(4));
    EXPECT_EQ(copy.parentId(), id_t(0));
    EXPECT_EQ(copy.name(), "b");
    EXPECT_EQ(copy.layer(), 7u);
    EXPECT_EQ(idsOf(collection), (Ids{0, 2, 3, 4}));
    // The child of the duplicated type is not copied.
    EXPECT_EQ(collection.childIds(2), (Ids{3}));
    // A copy of a root is again a root.
    EXPECT_FALSE(collection.duplicate(0).parentId().valid());
}

TEST(ParticleTypeCollection, AddRefusesIdsBeyondTheLargestStoredId) {
    auto collection = tree();
    const id_t maxId = ParticleTypeCollection::maxStoredId;
    // 2 plus the largest id goes past the limit, so nothing is stored.
    EXPECT_THROW((void)collection.add(typeWith(2, id_t()), maxId), std::length_error);
    // A null base is not treated as zero; the add is refused.
    EXPECT_THROW((void)collection.add(typeWith(0, 1), id_t()), std::length_error);
    // Here the parent is at fault: 0xFFFFFFF0 + 0x20 would wrap to 0x10 in 32 bits and point at an
    // unrelated id. The type's own id, 0x20, would have been fine.
    EXPECT_THROW((void)collection.add(typeWith(0, 0xFFFFFFF0u), 0x20), std::length_error);
    EXPECT_EQ(idsOf(collection), idsOf(tree()));
    // The limit itself is a usable id, and after the refused calls the collection still accepts
    // it.
    EXPECT_EQ(collection.add(typeWith(0, id_t()), maxId).id(), maxId);

    // The last free id taken, stepping past it has nowhere to go.
    EXPECT_THROW((void)collection.duplicate(maxId), std::length_error);
    EXPECT_EQ(collection.count(), 6u);
}

// --- Re-parenting and removing ---

TEST(ParticleTypeCollection, ReparentingLiftsTheChildrenFirst) {
    auto collection = tree();
    // Type 2 under its own child 3: 3 takes 2's former parent 0, then 2 hangs below 3.
    collection.parent(2, 3);
    // Setting 3 as the parent of 2 without lifting 3 first would close the loop 2, 3, 2.
    EXPECT_EQ(collection.parentId(3), id_t(0));
    EXPECT_EQ(collection.parentId(2), id_t(3));
    EXPECT_FALSE(collection.findParentLoop().valid());

    // The new parent 9 does not exist, which is allowed. Type 0 was a root, so its children 1 and
    // 3 become roots, while 0 is no longer listed among them.
    collection.parent(0, 9);
    EXPECT_EQ(collection.parentId(0), id_t(9));
    EXPECT_EQ(collection.childIds(id_t()), (Ids{1, 3, 5}));
    // Making 0 a root again does not bring back its former children; the lifting is not undone.
    collection.parent(0, id_t());
    EXPECT_EQ(collection.childIds(id_t()), (Ids{0, 1, 3, 5}));
}

TEST(ParticleTypeCollection, ReparentingATypeUnderItselfChangesNothing) {
    auto collection = tree();
    // The call has to return before the children are lifted: type 3 must still hang below 2
    // afterwards.
    collection.parent(2, 2);
    EXPECT_EQ(parentsOf(collection), parentsOf(tree()));
    EXPECT_FALSE(collection.findParentLoop().valid());
}

TEST(ParticleTypeCollection, RemovingMovesTheChildrenUp) {
    auto collection = tree();
    // Type 3 moves from the removed 2 to its parent 0. Type 5 slides from position 4 to 3, so the
    // table entries behind the gap must be updated too.
    collection.remove(2);
    EXPECT_EQ(idsOf(collection), (Ids{0, 1, 3, 5}));
    EXPECT_EQ(collection.parentId(3), id_t(0));
    EXPECT_FALSE(collection.contains(2));
    EXPECT_EQ(collection.indexOf(5), 3u);
    expectTableMatchesStorage(collection);

    // Position 0 holds a root, so its children 1 and 3 take over the null parent and become roots.
    collection.removeIndex(0);
    EXPECT_EQ(idsOf(collection), (Ids{1, 3, 5}));
    EXPECT_EQ(parentsOf(collection), (Ids{id_t(), id_t(), id_t()}));
    expectTableMatchesStorage(collection);
}

TEST(ParticleTypeCollection, RemovingAbsentIdsOrPositionsChangesNothing) {
    auto collection = tree();
    // Removal of something absent is silently ignored, where at() and atIndex() would throw. The
    // position equal to the count is the first one past the end.
    collection.remove(4);
    collection.remove(700);
    collection.remove(id_t());
    collection.removeIndex(collection.count());
    collection.removeIndex(id_t::nullValue);
    EXPECT_EQ(idsOf(collection), idsOf(tree()));
    EXPECT_EQ(parentsOf(collection), parentsOf(tree()));
}

TEST(ParticleTypeCollection, ClearEmptiesTheTable) {
    auto collection = tree();
    collection.clear();
    EXPECT_EQ(collection.count(), 0u);
    EXPECT_FALSE(collection.contains(0));
    // Getting id 0 shows that the cleared table no longer counts the old ids as taken.
    EXPECT_EQ(collection.add().id(), id_t(0));
}

// A parent id need not exist, so a stored type may already name the id that a copy gets.
TEST(ParticleTypeCollection, ACopyThatWouldCloseALoopBecomesARoot) {
    // Type 0 names the absent parent 5. The copy of 4 gets id 5 with parent 0, which would close
    // the loop 0, 5, 0, so its parent is dropped.
    ParticleTypeCollection collection({typeWith(0, 5), typeWith(4, 0)});
    auto& copy = collection.duplicate(4);
    EXPECT_EQ(copy.id(), id_t(5));
    EXPECT_FALSE(copy.parentId().valid());
    EXPECT_FALSE(collection.findParentLoop().valid());

    // The same can happen through a base id: 2 + 1 gives id 3 and 0 + 1 gives parent 1, but type 1
    // already names 3 as its parent.
    ParticleTypeCollection merged({typeWith(1, 3)});
    auto& shifted = merged.add(typeWith(2, 0), 1);
    EXPECT_EQ(shifted.id(), id_t(3));
    EXPECT_FALSE(shifted.parentId().valid());
}

// --- Building from a sequence ---

TEST(ParticleTypeCollection, TypesWithoutIdAreNumberedFromOne) {
    // The given ids count as taken before numbering starts: the first type gets 2, although the
    // type with id 1 comes after it. Id 0 is free but is not handed out here, unlike in add().
    ParticleTypeCollection collection({typeWith(id_t(), id_t()), typeWith(1, id_t()), typeWith(id_t(), id_t())});
    EXPECT_EQ(idsOf(collection), (Ids{2, 1, 3}));
    expectTableMatchesStorage(collection);
}

TEST(ParticleTypeCollection, RepeatedIdsAreKeptAndTheLaterOneIsFound) {
    // The constructor accepts repeated ids, and both types stay in the storage, but a lookup by id
    // reaches the second one only.
    ParticleTypeCollection collection({typeWith(5, id_t(), "first"), typeWith(5, id_t(), "second")});
    EXPECT_EQ(collection.count(), 2u);
    EXPECT_EQ(collection.at(5).name(), "second");
}

TEST(ParticleTypeCollection, LoopsAreFoundWithoutWalkingForever) {
    // Type 3 leads into the loop of 1 and 2 without being part of it. A walk that stopped only on
    // returning to its starting type would never end for 3.
    ParticleTypeCollection looped({typeWith(1, 2), typeWith(2, 1), typeWith(3, 1)});
    EXPECT_EQ(looped.findParentLoop(), id_t(1));
    ParticleTypeCollection self({typeWith(0, id_t()), typeWith(4, 4)});
    EXPECT_EQ(self.findParentLoop(), id_t(4));
    // Walks above the loop stop as well.
    EXPECT_EQ(looped.add(typeWith(0, 3), 10).parentId(), id_t(13));
}

TEST(ParticleTypeCollection, HugeIdsRefuseToSizeTheTable) {
    // The table grows with the largest id and not with the number of types, so a single huge id
    // has to be refused before memory is requested.
    EXPECT_THROW(ParticleTypeCollection({typeWith(0xFFFFFFFEu, id_t())}), std::length_error);
    EXPECT_NO_THROW(ParticleTypeCollection({typeWith(ParticleTypeCollection::maxStoredId, id_t())}));
}

// --- JSON ---

TEST(ParticleTypeCollection, WritesTheTypesInStorageOrderAndReadsThemBack) {
    auto collection = tree();
    Json j = collection;
    ASSERT_TRUE(j.is_array());
    ASSERT_EQ(j.size(), 5u);
    // Position 3 holds id 3 in this tree, so array order can be checked against a lookup by id.
    EXPECT_EQ(j[3], Json(collection.at(3)));
    EXPECT_EQ(Json(ParticleTypeCollection()).dump(), "[]");

    auto read = j.get<ParticleTypeCollection>();
    // Comparing the dumped text covers all written fields as well as their order.
    EXPECT_EQ(Json(read).dump(), j.dump());
    EXPECT_EQ(read.childIds(0), (Ids{1, 2}));
    expectTableMatchesStorage(read);
}

TEST(ParticleTypeCollection, ReadingNumbersTypesWithoutIdFromOne) {
    // The first type gets 1 although 0 comes later in the file; numbering starts at one in any
    // case.
    auto read = Json::array({typeObject(nullptr), typeObject(0)}).get<ParticleTypeCollection>();
    EXPECT_EQ(idsOf(read), (Ids{1, 0}));
    // A negative number and a string count as no id. The type with "2" ends up as 3: its text is
    // not read as a number, and the type before it has already been given 2.
    auto odd = Json::array({typeObject(-3), typeObject("2"), typeObject(1)}).get<ParticleTypeCollection>();
    EXPECT_EQ(idsOf(odd), (Ids{2, 3, 1}));

    auto collection = tree();
    // An empty array is a valid document and empties the target.
    from_json(Json::array(), collection);
    EXPECT_EQ(collection.count(), 0u);
}

TEST(ParticleTypeCollection, MalformedFilesAreRefusedAndTheContentKept) {
    const auto maxId = ParticleTypeCollection::maxStoredId;
    struct Row {
        const char* name;
        Json document;
        std::string message;
    };
    // Covers form, ids, parents and loops. The type "numbered into its own parent" has no id in
    // the file and gets 1, which is also its parent, so parents can only be checked after
    // numbering. In the loop of three, 1 leads to 3, 3 to 2 and 2 back to 1, and the valid root
    // before it must not hide that.
    const std::vector<Row> rows = {
        {"object", Json::object(), "type must be array, but is object"},
        {"element without id", Json::array({typeObject(0), Json::object()}), "key 'id' not found"},
        {"element with a bad layer", Json::array({{{"id", 0}, {"layer", "top"}}}), "type must be number"},
        {"repeated id", Json::array({typeObject(3), typeObject(4), typeObject(3)}),
         "Particle type id 3 occurs more than once"},
        {"own parent", Json::array({typeObject(0), typeObject(7, 7)}), "Particle type 7 is its own parent"},
        {"numbered into its own parent", Json::array({typeObject(nullptr, 1)}), "Particle type 1 is its own parent"},
        {"loop of two", Json::array({typeObject(1, 2), typeObject(2, 1)}),
         "Particle type 1 is its own ancestor through its parents"},
        {"loop of three below a root", Json::array({typeObject(0), typeObject(1, 3), typeObject(2, 1), typeObject(3, 2)}),
         "Particle type 1 is its own ancestor"},
        {"id above the limit", Json::array({typeObject(maxId + 1)}),
         "Particle type id " + std::to_string(maxId + 1) + " exceeds the largest id " + std::to_string(maxId)},
        {"id near the null id", Json::array({typeObject(0xFFFFFFFEu)}), "Particle type id 4294967294 exceeds"},
        {"parent above the limit", Json::array({typeObject(0, maxId + 1)}), "Particle type parent id"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        auto collection = tree();
        try {
            from_json(row.document, collection);
            ADD_FAILURE() << "read succeeded";
        } catch (const std::exception& error) {
            EXPECT_NE(std::string(error.what()).find(row.message), std::string::npos) << error.what();
        }
        EXPECT_EQ(idsOf(collection), idsOf(tree()));
        EXPECT_EQ(parentsOf(collection), parentsOf(tree()));
    }

    // The limit is inclusive, and a type may name a parent that comes later in the file.
    auto largest = Json::array({typeObject(maxId, 0), typeObject(0)}).get<ParticleTypeCollection>();
    EXPECT_EQ(largest.indexOf(maxId), 0u);
}

TEST(ParticleTypeCollection, TypeCountOfAFileIsBounded) {
    Json document = Json::array();
    // The inclusive bound gives one object too many: ids 0 to 1024 are 1025 types. They are
    // distinct roots with small ids, so the count is the one thing that can be refused.
    for (std::size_t i = 0; i <= ParticleTypeCollection::maxFileTypeCount; ++i) {
        document.push_back(typeObject(i));
    }
    auto collection = tree();
    try {
        from_json(document, collection);
        ADD_FAILURE() << "read succeeded";
    } catch (const DeserializationException& error) {
        EXPECT_NE(std::string(error.what()).find("1025 particle types, more than the limit of 1024"),
                  std::string::npos)
            << error.what();
    }
    EXPECT_EQ(idsOf(collection), idsOf(tree()));
}

}
}
