/*
 * Checks when an object reference counts as naming something and when two references are equal.
 * Both tests walk a table of cases over the two parts, an id and an optional type, each of which
 * may be missing.
 */
#include <gtest/gtest.h>

#include <string>

#include "editor/property/EffectObjectId.h"

namespace lumeditor::property {
namespace {

using emberlume::id_t;

// Sets the id on a default object and so leaves the type absent, a state that the cases below
// otherwise reach only together with a null id.
EffectObjectId untyped(id_t id) {
    EffectObjectId object;
    object.id = id;
    return object;
}

TEST(EffectObjectIdTest, NamesAnObjectOnlyWithAValidIdAndAType) {
    struct Case {
        std::string name;
        EffectObjectId id;
        bool names;
    };
    // Id 0 is a valid id; the null one is the default id_t(). Testing the number for zero would
    // wrongly reject node 0.
    const Case cases[] = {
        {"default", EffectObjectId(), false},
        {"node 0", EffectObjectId(id_t(0), EffectObjectType::node), true},
        {"particle type 4", EffectObjectId(id_t(4), EffectObjectType::particleType), true},
        {"null id with a type", EffectObjectId(id_t(), EffectObjectType::node), false},
        {"id without a type", untyped(id_t(4)), false},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(static_cast<bool>(row.id), row.names);
    }
}

TEST(EffectObjectIdTest, EqualWhenIdsAndTypesMatchOrBothTypesAreAbsent) {
    struct Case {
        std::string name;
        EffectObjectId a;
        EffectObjectId b;
        bool equal;
    };
    const Case cases[] = {
        {"same node", {id_t(2), EffectObjectType::node}, {id_t(2), EffectObjectType::node}, true},
        {"node and particle type of one id", {id_t(2), EffectObjectType::node},
         {id_t(2), EffectObjectType::particleType}, false},
        {"different ids", {id_t(2), EffectObjectType::node}, {id_t(3), EffectObjectType::node}, false},
        {"both without type", untyped(id_t(2)), untyped(id_t(2)), true},
        {"one without type", untyped(id_t(2)), {id_t(2), EffectObjectType::node}, false},
        {"two defaults", EffectObjectId(), EffectObjectId(), true},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(row.a == row.b, row.equal);
        // Compared in both directions, since a check that looks only at the left side's type could
        // pass one way and fail the other.
        EXPECT_EQ(row.b == row.a, row.equal);
    }
}

}
}
