#include <gtest/gtest.h>

#include <set>
#include <string>
#include <utility>
#include <variant>

#include "editor/controller/EffectPropertyTable.h"
#include "editor/events/PropertyUpdateTable.h"
#include "engine/effect/Effect.h"

namespace lumeditor::controller {
namespace {

using property::EffectObjectType;

// The property window's refresh and the property update controller read the same rows: every
// property that an update notification may name, and no other.
TEST(EffectPropertyTableTest, HoldsExactlyThePropertiesThatUpdatesAreRoutedFor) {
    std::set<std::pair<EffectObjectType, property::EffectPropertyId>> rows;
    for (const EffectPropertyAccess& row : effectPropertyAccesses()) {
        EXPECT_TRUE(rows.emplace(row.objectType, row.propertyId).second) << "repeated row";
    }
    std::set<std::pair<EffectObjectType, property::EffectPropertyId>> routes;
    for (const ui::PropertyUpdateRoute& route : ui::propertyUpdateRoutes()) {
        routes.emplace(route.objectType, route.propertyId);
    }
    EXPECT_EQ(rows.size(), 56u);
    EXPECT_EQ(rows, routes);
}

// Static and animated properties are told apart the same way by both: a property answered after
// keyframe edits is an animated one.
TEST(EffectPropertyTableTest, ReadsAnimatedPropertiesWhereKeyframeEditsAreRouted) {
    emberlume::Effect effect;
    effect.particleTypes().add();
    for (const ui::PropertyUpdateRoute& route : ui::propertyUpdateRoutes()) {
        if (route.objectType != EffectObjectType::particleType) {
            continue;
        }
        SCOPED_TRACE(std::to_string(static_cast<std::uint32_t>(route.propertyId)));
        const EffectPropertyAccess* row = findEffectPropertyAccess(route.objectType, route.propertyId);
        ASSERT_NE(row, nullptr);
        auto copy = row->read(effect, emberlume::id_t(0u));
        ASSERT_TRUE(copy.has_value());
        EXPECT_EQ(std::holds_alternative<property::AnimatedPropertyVariant>(*copy), route.afterKeyframes);
        EXPECT_FALSE(row->read(effect, emberlume::id_t(1u)).has_value()) << "no such particle type";
    }
}

}
}
