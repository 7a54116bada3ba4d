/*
 * Checks how a scene node turns a time into a life, an active state and a transform, and how it is
 * cloned and stored as JSON. The context carries the time and the moments at which triggers fired;
 * the node derives its life from these, and the life picks a point on the position, rotation and
 * scale curves. Inputs follow another path: applyInputs evaluates the compute graphs once, and
 * later transform queries use the stored results. GroupNode stands in for the node types in the
 * JSON tests. Scene node types are registered once, before the first test of the suite.
 */
#include "engine/effect/Node.h"

#include <cmath>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "tests/engine/effect/SceneGraphTestSupport.h"
#include "engine/effect/GroupNode.h"

namespace emberlume {
namespace {

using test::Json;

constexpr id_t startTriggerId = 10;
constexpr id_t stopTriggerId = 11;

// The node has a null parent and no triggers, so its timing depends only on these three values
// until a test adds something.
Node timedNode(double start, double duration, bool repeat) {
    Node node(1, id_t());
    node.start(start);
    node.duration(duration);
    node.repeat(repeat);
    return node;
}

// Position moves linearly from (0, 0, 0) at life 0 to (10, 0, 0) at life 1.
Node movingNode(double start, double duration, bool repeat) {
    // The distance of 10 makes results easy to read: x is ten times the life that was sampled, so
    // a wrong life shows up directly in the position.
    Node node = timedNode(start, duration, repeat);
    node.position().keyframes(
        Curve<glm::dvec3>({{0.0, glm::dvec3(0.0)}, {1.0, glm::dvec3(10.0, 0.0, 0.0)}}, {}, CurveInterpolation::linear));
    return node;
}

class NodeTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { test::registerSceneNodeTypes(); }
};

// --- time queries ---

TEST_F(NodeTest, LifeActiveAndTimeSinceStartWithoutTriggers) {
    // Time since start is time minus start, and life is that divided by the duration: at time 5
    // this gives 4 and 4 / 2 = 2. A repeating node keeps only the fraction, so at time 6 the life
    // 2.5 becomes 0.5, but before the start the negative value stays, as -0.25. A single run is
    // active from life 0 to life 1 with both ends included; a repeating node is active from its
    // start onwards.
    struct Row {
        const char* name;
        bool repeat;
        double time;
        double life;
        bool active;
        double sinceStart;
    };
    // Start 1, duration 2.
    const Row rows[] = {
        {"once, halfway", false, 2.0, 0.5, true, 1.0},
        {"once, past the end is not clamped", false, 5.0, 2.0, false, 4.0},
        {"once, exactly at the start", false, 1.0, 0.0, true, 0.0},
        {"once, exactly at the end", false, 3.0, 1.0, true, 2.0},
        {"once, before the start", false, 0.5, -0.25, false, -0.5},
        {"repeating, third cycle", true, 6.0, 0.5, true, 5.0},
        {"repeating, before the start keeps the sign", true, 0.5, -0.25, false, -0.5},
        {"repeating, long after the end", true, 100.0, 0.5, true, 99.0},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        Node node = timedNode(1.0, 2.0, row.repeat);
        RuntimeContext context(row.time, 0.1);
        // No trigger is set on this node, so asking with or without triggers must give the same
        // answers.
        for (bool useTriggers : {false, true}) {
            // Exact comparison works because the times and results in the table are halves and
            // quarters, which binary floating point holds without error, and whole numbers.
            EXPECT_EQ(node.life(context, useTriggers), row.life);
            EXPECT_EQ(node.active(context, useTriggers), row.active);
            EXPECT_EQ(node.timeSinceStart(context, useTriggers), row.sinceStart);
        }
    }
}

// The start time acts as a delay after the start trigger: fired at 2 with start 0.5, at time 3 the
// node has run for 0.5. An unfired start trigger holds life and elapsed time at 0, and it wins
// over a stop trigger that has fired. A fired stop trigger sets life to 1 and makes the node
// inactive, but elapsed time keeps counting. activatedByTrigger looks only at the triggers, so it
// can be true for a node whose lifetime has ended.
TEST_F(NodeTest, TriggerQueries) {
    struct Row {
        const char* name;
        id_t startTrigger;
        id_t stopTrigger;
        RuntimeContext::TriggerActivationTimes activations;
        double life;
        bool active;
        double sinceStart;
        bool activatedByTrigger;
    };
    // Start 0.5, duration 1, no repeat, t = 3.
    const Row rows[] = {
        {"start trigger fired at 2", startTriggerId, id_t(), {{startTriggerId, 2.0}}, 0.5, true, 0.5, true},
        {"start trigger fired at 0", startTriggerId, id_t(), {{startTriggerId, 0.0}}, 2.5, false, 2.5, true},
        {"start trigger not fired", startTriggerId, id_t(), {}, 0.0, false, 0.0, false},
        {"stop trigger fired", id_t(), stopTriggerId, {{stopTriggerId, 1.0}}, 1.0, false, 2.5, false},
        {"stop trigger not fired", id_t(), stopTriggerId, {}, 2.5, false, 2.5, true},
        {"start tested before stop", startTriggerId, stopTriggerId, {{stopTriggerId, 1.0}}, 0.0, false, 0.0, false},
        {"both fired", startTriggerId, stopTriggerId, {{startTriggerId, 2.0}, {stopTriggerId, 2.9}}, 1.0, false,
         0.5, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        Node node = timedNode(0.5, 1.0, false);
        node.startTrigger(row.startTrigger);
        node.stopTrigger(row.stopTrigger);
        RuntimeContext context(3.0, 0.1, row.activations);
        EXPECT_EQ(node.life(context, true), row.life);
        EXPECT_EQ(node.active(context, true), row.active);
        EXPECT_EQ(node.timeSinceStart(context, true), row.sinceStart);
        EXPECT_EQ(node.activatedByTrigger(context), row.activatedByTrigger);
        // Without triggers the set triggers change nothing.
        EXPECT_EQ(node.life(context, false), 2.5);
        // Without triggers the life is (3 - 0.5) / 1 = 2.5, past the end of a single run, so the
        // node is inactive in every row.
        EXPECT_FALSE(node.active(context, false));
        EXPECT_EQ(node.timeSinceStart(context, false), 2.5);
    }
}

TEST_F(NodeTest, ARepeatingNodeOnceStartedByATriggerStaysActive) {
    Node node = timedNode(0.0, 1.0, true);
    node.startTrigger(startTriggerId);
    // The trigger fired at 10, so 40.25 cycles of length 1 have passed and the fraction 0.25
    // remains. Nothing but a stop trigger would end such a node.
    RuntimeContext context(50.25, 0.1, {{startTriggerId, 10.0}});
    EXPECT_TRUE(node.active(context, true));
    EXPECT_DOUBLE_EQ(node.life(context, true), 0.25);
}

// Dividing by a zero duration would give NaN at the start itself and infinity elsewhere. Life is a
// step instead: 0 before the start and 1 from the start on. A single run is then active only at
// the exact start time, while a repeating one stays active after it.
TEST_F(NodeTest, ZeroDurationNeverGivesNaN) {
    struct Row {
        const char* name;
        bool repeat;
        double time;
        double life;
        bool active;
    };
    // Start 2, duration 0.
    const Row rows[] = {
        {"before the start", false, 1.0, 0.0, false},
        {"at the start", false, 2.0, 1.0, true},
        {"after the start", false, 3.0, 1.0, false},
        {"repeating, before the start", true, 1.0, 0.0, false},
        {"repeating, at the start", true, 2.0, 1.0, true},
        {"repeating, after the start", true, 7.5, 1.0, true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        Node node = movingNode(2.0, 0.0, row.repeat);
        RuntimeContext context(row.time, 0.1);
        EXPECT_EQ(node.life(context, true), row.life);
        EXPECT_EQ(node.active(context, true), row.active);
        glm::dvec3 position = node.transform(context, true).position();
        // The position is checked as well, since a NaN life would carry on into the curve lookup.
        // Life 0 must give x = 0 and life 1 must give x = 10.
        EXPECT_EQ(position.x, row.life * 10.0);
        EXPECT_EQ(node.baseTransform(context).position().x, row.life * 10.0);
    }
}

// --- transforms ---

TEST_F(NodeTest, TransformSamplesTheClampedLifeAtOneCacheEntry) {
    // Life is clamped to 0..1 only for sampling, so a life of 2 reads the last entry and one of
    // -0.25 the first. There is no blending between entries: 0.5 * 255 = 127.5 drops to entry 127,
    // and x becomes 10 * 127 / 255, about 4.98 instead of 5.
    struct Row {
        const char* name;
        bool repeat;
        double time;
        double x;
    };
    // Start 1, duration 2; 256 cache entries, so life 0.5 reads entry 127 of 0..255.
    const Row rows[] = {
        {"past the end reads the last entry", false, 5.0, 10.0},
        {"before the start reads the first entry", true, 0.5, 0.0},
        {"halfway reads entry 127", false, 2.0, 10.0 * 127.0 / 255.0},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        Node node = movingNode(1.0, 2.0, row.repeat);
        RuntimeContext context(row.time, 0.1);
        EXPECT_DOUBLE_EQ(node.transform(context, false).position().x, row.x);
        EXPECT_DOUBLE_EQ(node.baseTransform(context).position().x, row.x);
    }
}

TEST_F(NodeTest, TransformComposesPositionRotationAndScale) {
    Node node(1, id_t());
    // Each property holds a single constant, so the time passed below has no effect on the result.
    // The three different position components would reveal swapped axes.
    node.position() = AnimatedProperty<glm::dvec3>(glm::dvec3(1.0, 2.0, 3.0));
    node.rotation() = AnimatedProperty<glm::dvec3>(glm::dvec3(90.0, 0.0, 0.0));
    node.scale() = AnimatedProperty<glm::dvec3>(glm::dvec3(2.0, 2.0, 2.0));
    Transform transform = node.transform(RuntimeContext(0.5, 0.1), false);
    EXPECT_EQ(transform, Transform(glm::dvec3(1.0, 2.0, 3.0), glm::dvec3(90.0, 0.0, 0.0), glm::dvec3(2.0)));
}

TEST_F(NodeTest, TransformFollowsInputsAndBaseTransformIgnoresThem) {
    Node node = movingNode(0.0, 1.0, false);
    node.position().computeGraph(test::graphReadingSceneInput());
    // The graph's result is stored by this call. Setting the graph alone is not enough for a
    // transform query, which takes only a context and sees the inputs through that stored value.
    node.applyInputs(test::sceneInputValue(VariantValue::Float3({4.0, 5.0, 6.0})));
    RuntimeContext context(0.5, 0.1);
    EXPECT_EQ(node.transform(context, false).position(), glm::dvec3(4.0, 5.0, 6.0));
    // The base transform still samples the keyframes at life 0.5, entry 127, as if no graph were
    // set.
    EXPECT_DOUBLE_EQ(node.baseTransform(context).position().x, 10.0 * 127.0 / 255.0);
}

TEST_F(NodeTest, BaseTransformIgnoresTriggers) {
    Node node = movingNode(0.0, 1.0, false);
    node.stopTrigger(stopTriggerId);
    // The stop trigger has fired, which forces life to 1 and so x to 10 when triggers count. At
    // time 0 the plain life is 0, which is what the base transform must use.
    RuntimeContext context(0.0, 0.1, {{stopTriggerId, 0.0}});
    EXPECT_EQ(node.transform(context, true).position().x, 10.0);
    EXPECT_EQ(node.baseTransform(context).position().x, 0.0);
}

// Constant queries must be usable from several threads on one shared node. The times run from 0 to
// 9.95 and the node starts at 0.5 + 0.25 = 0.75, so the steps cover the wait before the start and
// six full cycles of 1.5.
TEST_F(NodeTest, ConcurrentQueriesAgreeWithASingleThread) {
    Node node = movingNode(0.25, 1.5, true);
    node.startTrigger(startTriggerId);
    RuntimeContext::TriggerActivationTimes activations = {{startTriggerId, 0.5}};
    std::vector<double> expected;
    for (int step = 0; step < 200; ++step) {
        RuntimeContext context(step * 0.05, 0.05, activations);
        expected.push_back(node.transform(context, true).position().x + node.life(context, true));
    }
    // All six vectors exist before any thread starts, and each thread writes only to its own. The
    // outer vector is not resized later, so the captured references stay valid.
    std::vector<std::vector<double>> results(6);
    std::vector<std::thread> threads;
    const Node& shared = node;
    for (auto& result : results) {
        threads.emplace_back([&shared, &activations, &result]() {
            for (int step = 0; step < 200; ++step) {
                RuntimeContext context(step * 0.05, 0.05, activations);
                result.push_back(shared.transform(context, true).position().x + shared.life(context, true));
            }
        });
    }
    // Joining must come before the comparison: it ends all writes to the result vectors and keeps
    // the captured locals alive for as long as threads use them.
    for (auto& thread : threads) {
        thread.join();
    }
    for (const auto& result : results) {
        // The same steps on the same node must give exactly the same numbers, so no tolerance is
        // allowed.
        EXPECT_EQ(result, expected);
    }
}

// --- inputs and cloning ---

TEST_F(NodeTest, ApplyInputsRefreshesPositionRotationAndScale) {
    // One single number is given to three vector properties, and it must fill all components: 3
    // becomes (3, 3, 3). All three properties have to be refreshed by the one call.
    Node node(1, id_t());
    node.position().computeGraph(test::graphReadingSceneInput());
    node.rotation().computeGraph(test::graphReadingSceneInput());
    node.scale().computeGraph(test::graphReadingSceneInput());
    node.applyInputs(test::sceneInputValue(VariantValue::Float(3.0)));
    EXPECT_EQ(node.position().computedValue(), glm::dvec3(3.0));
    EXPECT_EQ(node.rotation().computedValue(), glm::dvec3(3.0));
    EXPECT_EQ(node.scale().computedValue(), glm::dvec3(3.0));
}

TEST_F(NodeTest, CloneCopiesEveryFieldAndIsIndependent) {
    GroupNode source(4, 2);
    source.name("smoke");
    source.start(0.5);
    source.startTrigger(3);
    source.position().computeGraph(test::graphReadingSceneInput());
    // Cloning through the base interface must keep the derived type. A copy cut down to a plain
    // Node would fail the cast check that follows.
    std::unique_ptr<Node> copy = source.clone();
    ASSERT_NE(dynamic_cast<GroupNode*>(copy.get()), nullptr);
    // Comparing the written JSON covers all stored fields at once, including those left at their
    // defaults. The unchecked cast is valid only because of the fatal check above it.
    EXPECT_EQ(Json(static_cast<const GroupNode&>(*copy)), Json(source));
    copy->name("fire");
    // Clearing the copy's graph must not reach the source, which shows that the clone does not
    // share its graph with the original.
    copy->position().computeGraph(ComputeGraph());
    EXPECT_EQ(source.name(), "smoke");
    EXPECT_FALSE(source.position().computeGraph().empty());
    EXPECT_EQ(Node(1, 2).clone()->parentId(), id_t(2));
}

// --- JSON ---

TEST_F(NodeTest, GroupWritesTheElevenNodeKeysThenNodeType) {
    // The null parent must be written as a JSON null and not left out, so that the list of keys
    // stays the same for all groups.
    Json j = GroupNode(3, id_t());
    EXPECT_EQ(test::keysOf(j),
              (std::vector<std::string>{"id", "parent_id", "name", "lifetime_start", "lifetime_duration", "repeat",
                                        "start_trigger", "stop_trigger", "position", "rotation", "scale",
                                        "node_type"}));
    EXPECT_EQ(j["id"], 3);
    EXPECT_TRUE(j["parent_id"].is_null());
    EXPECT_EQ(j["node_type"], "group");
    EXPECT_EQ(j["lifetime_duration"], 1.0);
    EXPECT_EQ(j["repeat"], true);
    // A default property is a curve with a single point and therefore constant. Position has its
    // point at 0.0 and scale at 0.5, and the written form keeps those places.
    EXPECT_EQ(j["position"]["curve"]["points"], Json::parse("[[0.0, {\"x\": 0.0, \"y\": 0.0, \"z\": 0.0}]]"));
    EXPECT_EQ(j["scale"]["curve"]["points"], Json::parse("[[0.5, {\"x\": 1.0, \"y\": 1.0, \"z\": 1.0}]]"));
}

// Values such as duration 4 and repeat false differ from the defaults of 1 and true, so a field
// that is not read back cannot pass by chance.
TEST_F(NodeTest, GroupRoundTripsEveryNodeField) {
    GroupNode node(6, 2);
    node.name("sparks");
    node.start(0.25);
    node.duration(4.0);
    node.repeat(false);
    node.startTrigger(1);
    // Zero is a valid id and must not be confused with a null one; the check after reading expects
    // id 0 for this trigger.
    node.stopTrigger(0);
    node.position() = AnimatedProperty<glm::dvec3>(0.2, glm::dvec3(1.0, 2.0, 3.0));
    node.rotation().computeGraph(test::graphReadingSceneInput());
    node.scale() = AnimatedProperty<glm::dvec3>(glm::dvec3(2.0));
    Json written = node;
    GroupNode read = written.get<GroupNode>();
    EXPECT_EQ(read.id(), id_t(6));
    EXPECT_EQ(read.parentId(), id_t(2));
    EXPECT_EQ(read.name(), "sparks");
    EXPECT_EQ(read.start(), 0.25);
    EXPECT_EQ(read.duration(), 4.0);
    EXPECT_FALSE(read.repeat());
    EXPECT_EQ(read.startTrigger(), id_t(1));
    EXPECT_EQ(read.stopTrigger(), id_t(0));
    EXPECT_EQ(read.position().keyframes(), node.position().keyframes());
    EXPECT_FALSE(read.rotation().computeGraph().empty());
    // Writing the node again and comparing the whole object also covers what has no check of its
    // own, such as the contents of the rotation graph and the scale.
    EXPECT_EQ(Json(read), written);
}

// Absent keys go back to the defaults of a new node; the target's earlier values are not kept.
// Name "old", duration 7 and parent 1 must all be gone afterwards.
TEST_F(NodeTest, ReadingOnlyIdAndTypeGivesANewNode) {
    GroupNode target(9, 1);
    target.name("old");
    target.duration(7.0);
    from_json(Json{{"id", 5}, {"node_type", "group"}}, target);
    EXPECT_EQ(Json(target), Json(GroupNode(5, id_t())));
}

TEST_F(NodeTest, LegacyKeysReplaceRotationAndScale) {
    Json j = GroupNode(1, id_t());
    // The object already has "rotation" and "scale" from being written, so this also settles which
    // wins: the older keys take precedence when both are present.
    j["orientation"] = AnimatedProperty<glm::dvec3>(glm::dvec3(0.0, 0.0, 45.0));
    j["size"] = AnimatedProperty<glm::dvec3>(glm::dvec3(3.0));
    auto node = j.get<GroupNode>();
    EXPECT_EQ(node.rotation().keyframes().points()[0].value, glm::dvec3(0.0, 0.0, 45.0));
    EXPECT_EQ(node.scale().keyframes().points()[0].value, glm::dvec3(3.0));
}

// A negative, fractional, textual or null id is accepted and becomes an invalid id without an
// exception. Only a missing "id" key is an error.
TEST_F(NodeTest, IdsOfOtherFormsReadAsNull) {
    for (const Json& id : {Json(-1), Json(2.5), Json("a"), Json(nullptr)}) {
        SCOPED_TRACE(id.dump());
        auto node = Json{{"id", id}, {"parent_id", id}}.get<GroupNode>();
        EXPECT_FALSE(node.id().valid());
        EXPECT_FALSE(node.parentId().valid());
    }
}

// The numbers are the JSON library's own: 304 for at() on something that is not an object, 403 for
// a missing key, 302 for a value of the wrong type and 306 for value() on something that is not an
// object. A numeric 1 is not accepted as a boolean.
TEST_F(NodeTest, ReadingFailuresRaiseTheJsonLibrarysErrors) {
    struct Row {
        const char* name;
        Json j;
        int errorId;
    };
    const Row rows[] = {
        {"not an object", Json::array({1, 2}), 304},
        {"no id", Json{{"name", "x"}}, 403},
        {"string start", Json{{"id", 1}, {"lifetime_start", "soon"}}, 302},
        {"numeric repeat", Json{{"id", 1}, {"repeat", 1}}, 302},
        {"numeric name", Json{{"id", 1}, {"name", 5}}, 302},
        {"position not an object", Json{{"id", 1}, {"position", 3}}, 306},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        GroupNode target(8, 2);
        try {
            from_json(row.j, target);
            ADD_FAILURE() << "no error";
        } catch (const nlohmann::ordered_json::exception& error) {
            EXPECT_EQ(error.id, row.errorId) << error.what();
        }
    }
    GroupNode untouched(8, 2);
    // A missing id must be noticed before the target is changed, so its id and parent stay as they
    // were. This guarantee is checked for the missing id only.
    EXPECT_THROW(from_json(Json{{"name", "x"}}, untouched), nlohmann::ordered_json::out_of_range);
    EXPECT_EQ(untouched.id(), id_t(8));
    EXPECT_EQ(untouched.parentId(), id_t(2));
}

// Names are matched with their exact letter case, and whatever does not match becomes a group
// without an error, numbers and null included. A misspelled type in a scene is therefore read as a
// group.
TEST_F(NodeTest, NodeTypeNames) {
    struct Row {
        const char* name;
        Json j;
        NodeType type;
    };
    const Row rows[] = {
        {"group", "group", NodeType::group},
        {"emitter", "particle_emitter", NodeType::particle_emitter},
        {"force field", "force_field", NodeType::force_field},
        {"collider", "collider", NodeType::collider},
        {"light source", "light_source", NodeType::light_source},
        {"other letter case", "Group", NodeType::group},
        {"number", 3.0, NodeType::group},
        {"null", nullptr, NodeType::group},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(row.j.get<NodeType>(), row.type);
    }
    EXPECT_EQ(Json(NodeType::light_source), "light_source");
    // Writing falls back in the same way: an enum value outside the known set is stored as
    // "group".
    EXPECT_EQ(Json(static_cast<NodeType>(9)), "group");
}

}
}
