/*
 * Checks how scene state turns requests for a gizmo into one active gizmo. Requests, each an
 * object with a gizmo index, queue up until a resolve call ranks them with a priority function
 * passed in by the caller, makes one of them active and empties the queue. The active pair can
 * also be set and cleared directly, and a query tells whether a given object and index are the
 * active ones.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "editor/ui/scene/SceneState.h"

namespace lumeditor::ui {
namespace {

using property::EffectObjectId;
using property::EffectObjectType;

EffectObjectId node(unsigned id) { return EffectObjectId(emberlume::id_t(id), EffectObjectType::node); }
// Shares its numbers with node(), so two ids can differ in their type alone.
EffectObjectId particleType(unsigned id) { return EffectObjectId(emberlume::id_t(id), EffectObjectType::particleType); }

TEST(SceneStateTest, TheHighestPriorityWinsAndTheEarliestOfEquals) {
    struct Row {
        std::string name;
        // In the order they are made, which decides between equal priorities.
        std::vector<std::pair<EffectObjectId, int>> requests;
        // Priority by object id; objects not listed have 0.
        std::map<unsigned, int> priorities;
        std::pair<EffectObjectId, int> active;
    };
    // In the second row node 1 has priority 0 and nodes 2 and 3 have 1, so node 2 wins as the
    // earlier of the two. In the last row node 7 is requested last but wins with 5 against 0.
    const std::vector<Row> rows = {
        {"one request", {{node(4), 2}}, {}, {node(4), 2}},
        {"priorities 0, 1, 1", {{node(1), 0}, {node(2), 0}, {node(3), 0}}, {{2, 1}, {3, 1}}, {node(2), 0}},
        {"equal priorities", {{node(5), 3}, {node(6), 1}}, {}, {node(5), 3}},
        {"a later higher one", {{node(5), 0}, {node(6), 1}, {node(7), 2}}, {{7, 5}}, {node(7), 2}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        SceneState state;
        for (const auto& [object, gizmo] : row.requests) {
            state.requestGizmoSelection(object, gizmo);
        }
        state.resolveGizmoSelection([&](const EffectObjectId& object, int) {
            auto found = row.priorities.find(object.id.value());
            return found == row.priorities.end() ? 0 : found->second;
        });
        // The optionals are dereferenced below, so an empty one has to end the test here.
        ASSERT_TRUE(state.activeObject().has_value());
        EXPECT_EQ(*state.activeObject(), row.active.first);
        EXPECT_EQ(*state.activeGizmo(), row.active.second);
        EXPECT_TRUE(state.gizmoRequests().empty());
    }
}

TEST(SceneStateTest, ResolvingWithoutRequestsKeepsTheActiveGizmo) {
    SceneState state;
    auto none = [](const EffectObjectId&, int) { return 0; };
    state.resolveGizmoSelection(none);
    EXPECT_FALSE(state.activeObject().has_value());
    EXPECT_FALSE(state.activeGizmo().has_value());

    state.requestGizmoSelection(node(1), 4);
    state.resolveGizmoSelection(none);
    // The first resolve emptied the queue, so this one has nothing to choose from and must leave
    // the earlier choice alone.
    state.resolveGizmoSelection(none);
    EXPECT_TRUE(state.selected(node(1), 4));
}

TEST(SceneStateTest, OnlyTheActiveObjectAndIndexAreSelected) {
    SceneState state;
    // Takes effect at once, with no request and no resolve.
    state.selectGizmo(node(1), 4);
    struct Row {
        std::string name;
        EffectObjectId object;
        int gizmo;
        bool selected;
    };
    const std::vector<Row> rows = {
        {"the active gizmo", node(1), 4, true},
        {"another index", node(1), 5, false},
        {"a particle type of the same id", particleType(1), 4, false},
        {"no object", EffectObjectId(), 4, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(state.selected(row.object, row.gizmo), row.selected);
    }
    state.deselectGizmo();
    EXPECT_FALSE(state.selected(node(1), 4));
    EXPECT_FALSE(state.activeObject().has_value());
    EXPECT_FALSE(state.activeGizmo().has_value());
    // The gizmo type is kept apart from the active gizmo and has a value even when nothing is
    // active.
    EXPECT_EQ(state.gizmoType(), GizmoType3d::translation);
}

}
}
