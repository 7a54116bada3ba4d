/*
 * Covers the JSON form of a scene graph: what is written, which node class is built from the type
 * keys, how ids and parents are settled, and which input is refused. Most tests build input with
 * groupObject or start from the mixed scene of everyKind, then call from_json and inspect the
 * graph. Reading replaces the graph's content on success and leaves it untouched on failure, so
 * several tests read into a graph that already holds nodes. The node types are registered once
 * before the fixture's tests run.
 */
#include "engine/effect/SceneGraphJson.h"

#include <typeinfo>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "tests/engine/effect/SceneGraphTestSupport.h"
#include "engine/common/DeserializationException.h"
#include "engine/common/SerializationException.h"
#include "engine/effect/AccelerationField.h"
#include "engine/effect/AttractionField.h"
#include "engine/effect/DirectionalLightSource.h"
#include "engine/effect/DragField.h"
#include "engine/effect/GroupNode.h"
#include "engine/effect/LineCollider.h"
#include "engine/effect/NoiseField.h"
#include "engine/effect/ParticleEmitter.h"
#include "engine/effect/PlaneCollider.h"
#include "engine/effect/PointLightSource.h"
#include "engine/effect/SpotLightSource.h"
#include "engine/effect/VectorField.h"

namespace emberlume {
namespace {

using test::idsOf;
using test::Json;

// The defaulted null parent makes a root. Ids are passed as Json so that tests can supply negative
// numbers, strings or null.
Json groupObject(const Json& id, const Json& parentId = nullptr) {
    return {{"id", id}, {"parent_id", parentId}, {"node_type", "group"}};
}

// One node of every kind, each with something changed, under a small hierarchy.
SceneGraph everyKind() {
    // Ids are handed out in call order, from 0 for the group to 11 for the spot light, and the
    // literal parent ids below depend on that order.
    SceneGraph graph;
    auto& group = graph.add<GroupNode>(id_t());
    group.name("root");
    group.rotation() = AnimatedProperty<glm::dvec3>(glm::dvec3(0.0, 0.0, 30.0));
    auto& emitter = graph.add<ParticleEmitter>(0);
    emitter.addParticleType(3);
    emitter.shape(ParticleEmitter::Shape::ellipse);
    graph.add<AttractionField>(0).infinite(true);
    graph.add<AccelerationField>(1).accelerationGrid(2, 2, 1, {{0.25, 0.5, -0.75}}, {0.125, -1.0});
    graph.add<DragField>(id_t()).velocityInfluence() = StaticProperty<double>(0.3);
    graph.add<NoiseField>(id_t()).noiseAnimated(true);
    graph.add<VectorField>(5).vectorFieldResourceId("wind");
    graph.add<LineCollider>(0).points().push_back({0.1, 0.2, 0.3});
    graph.add<PlaneCollider>(7).exclusionSet().insert(3);
    graph.add<DirectionalLightSource>(id_t()).intensity() = AnimatedProperty<double>(2.5);
    graph.add<PointLightSource>(9).attenuation() = AnimatedProperty<double>(0.1, 1.75);
    graph.add<SpotLightSource>(0).spotAngle() = AnimatedProperty<double>(12.5);
    // Drops the emitter, so 11 nodes remain, id 1 is free and the acceleration field moves up to
    // parent 0. The next line then puts the group under the drag field, giving a parent that is
    // stored after its child.
    graph.remove(1);
    graph.parent(0, 4);
    return graph;
}

class SceneGraphJsonTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { test::registerSceneNodeTypes(); }

    static std::string readError(const Json& j, SceneGraph& graph) {
        try {
            // The graph is passed by reference so that the caller can check its state after a
            // failure; success returns a text that matches none of the expected messages.
            from_json(j, graph);
        } catch (const std::exception& error) {
            return error.what();
        }
        return "no error";
    }
};

// --- writing ---

TEST_F(SceneGraphJsonTest, WritesOneObjectPerNodeInStorageOrder) {
    EXPECT_EQ(Json(SceneGraph()), Json::array());
    SceneGraph graph = everyKind();
    Json j = graph;
    ASSERT_EQ(j.size(), graph.count());
    // There is no emitter entry here because everyKind removes its emitter.
    const char* kinds[] = {"group", "force_field", "force_field", "force_field", "force_field", "force_field",
                           "collider", "collider", "light_source", "light_source", "light_source"};
    for (std::size_t i = 0; i < j.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(j[i]["node_type"], kinds[i]);
        EXPECT_EQ(j[i]["id"], graph.atIndex(static_cast<std::uint32_t>(i)).id().value());
    }
}

TEST_F(SceneGraphJsonTest, APlainNodeIsRefusedRatherThanDropped) {
    SceneGraph::NodeList nodes;
    nodes.push_back(std::make_unique<GroupNode>(0, id_t()));
    nodes.push_back(std::make_unique<Node>(1, id_t()));
    SceneGraph graph;
    // The graph itself accepts a plain Node; the refusal comes at writing.
    graph.set(std::move(nodes));
    // A preset value shows that a failed write leaves the output alone, even though the first node
    // could have been written.
    Json j = "unchanged";
    try {
        to_json(j, graph);
        ADD_FAILURE() << "no error";
    } catch (const SerializationException& error) {
        EXPECT_EQ(std::string(error.what()), "Scene node 1 (\"\") is of no kind that an effect file can store");
    }
    EXPECT_EQ(j, "unchanged");
}

// --- round trip ---

TEST_F(SceneGraphJsonTest, ASceneOfAllTwelveKindsRoundTripsByteForByte) {
    SceneGraph graph = everyKind();
    // Brings back the twelfth kind. It takes the free id 1 but is stored last, so the comparison
    // by index also proves that storage order is kept rather than sorted by id.
    graph.add<ParticleEmitter>(6).name("second emitter");
    std::string written = Json(graph).dump(4);
    SceneGraph read;
    from_json(Json::parse(written), read);
    ASSERT_EQ(read.count(), graph.count());
    for (std::uint32_t i = 0; i < graph.count(); ++i) {
        SCOPED_TRACE(i);
        const Node& original = graph.atIndex(i);
        const Node& copy = read.atIndex(i);
        // Applied to a reference to a polymorphic class, typeid yields the class of the actual
        // object, so a node read back as the wrong kind is caught.
        EXPECT_EQ(typeid(copy), typeid(original));
        EXPECT_EQ(copy.id(), original.id());
        EXPECT_EQ(copy.parentId(), original.parentId());
    }
    EXPECT_EQ(Json(read).dump(4), written);
    std::set<std::string> kinds;
    for (const auto& node : read) {
        kinds.insert(typeid(*node).name());
    }
    EXPECT_EQ(kinds.size(), 12u);
}

// --- choosing the kind ---

TEST_F(SceneGraphJsonTest, ChoosesTheKindFromTheTypeKeys) {
    // A type key that is present but not recognised falls back to a default: group, attraction
    // field, line collider or directional light. This holds for numbers and null as well as
    // unknown strings. A key that is absent is an error instead, as the failure rows further down
    // show.
    struct Row {
        const char* name;
        Json extra;
        const std::type_info& kind;
    };
    const Row rows[] = {
        {"unknown node type", {{"node_type", "Group"}}, typeid(GroupNode)},
        {"emitter", {{"node_type", "particle_emitter"}}, typeid(ParticleEmitter)},
        {"unknown force field type", {{"node_type", "force_field"}, {"force_field_type", "vortex"}},
         typeid(AttractionField)},
        {"acceleration", {{"node_type", "force_field"}, {"force_field_type", "acceleration"}},
         typeid(AccelerationField)},
        {"drag", {{"node_type", "force_field"}, {"force_field_type", "drag"}}, typeid(DragField)},
        {"numeric collider type", {{"node_type", "collider"}, {"collider_type", 1}}, typeid(LineCollider)},
        {"plane", {{"node_type", "collider"}, {"collider_type", "plane"}}, typeid(PlaneCollider)},
        {"point light", {{"node_type", "light_source"}, {"light_source_type", "point"}}, typeid(PointLightSource)},
        {"null light type", {{"node_type", "light_source"}, {"light_source_type", nullptr}},
         typeid(DirectionalLightSource)},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // No parent_id is given, so these rows also show that the reader does without it.
        Json element = {{"id", 0}};
        element.update(row.extra);
        SceneGraph graph;
        from_json(Json::array({element}), graph);
        ASSERT_EQ(graph.count(), 1u);
        EXPECT_EQ(typeid(graph.at(0)), row.kind);
    }
}

TEST_F(SceneGraphJsonTest, WalksArraysObjectsSingleElementsAndNull) {
    SceneGraph graph = everyKind();
    from_json(Json(nullptr), graph);
    EXPECT_EQ(graph.count(), 0u);
    // An object is read as its values in order; the keys "a" and "b" play no part in the ids.
    from_json(Json{{"a", groupObject(4)}, {"b", groupObject(2, 4)}}, graph);
    EXPECT_EQ(idsOf(graph), (std::vector<id_t>{4, 2}));
    // Any other value is one element, itself.
    EXPECT_EQ(readError(Json("group"), graph), "[json.exception.type_error.304] cannot use at() with string");
    EXPECT_EQ(idsOf(graph), (std::vector<id_t>{4, 2}));
}

TEST_F(SceneGraphJsonTest, NullIdsGetTheLowestIdsThatNoNodeReadHolds) {
    SceneGraph graph;
    // The ids -1 and "a" count as null. Since 0 and 1 are held, the latter by the last element,
    // the two get 2 and 3: held ids are collected before free ones are given out.
    from_json(Json::array({groupObject(-1), groupObject(0), groupObject("a"), groupObject(1, 0)}), graph);
    EXPECT_EQ(idsOf(graph), (std::vector<id_t>{2, 0, 3, 1}));
    // The first element receives 0, the lowest id not held, and node 1 already names 0 as its
    // parent. The link survives, so ids are settled before links to absent nodes are dropped.
    from_json(Json::array({groupObject(nullptr), groupObject(1, 0)}), graph);
    EXPECT_EQ(graph.parentId(1), id_t(0));
}

// --- failures ---

TEST_F(SceneGraphJsonTest, AFailedReadLeavesTheGraphAsItWas) {
    struct Row {
        const char* name;
        Json element;
        const char* message;
    };
    const Row rows[] = {
        {"missing node type", {{"id", 5}}, "[json.exception.out_of_range.403] key 'node_type' not found"},
        {"missing collider type", {{"id", 5}, {"node_type", "collider"}},
         "[json.exception.out_of_range.403] key 'collider_type' not found"},
        {"missing force field type", {{"id", 5}, {"node_type", "force_field"}},
         "[json.exception.out_of_range.403] key 'force_field_type' not found"},
        {"missing light type", {{"id", 5}, {"node_type", "light_source"}},
         "[json.exception.out_of_range.403] key 'light_source_type' not found"},
        {"missing id", {{"node_type", "group"}}, "[json.exception.out_of_range.403] key 'id' not found"},
        {"not an object", Json::array({1}), "[json.exception.type_error.304] cannot use at() with array"},
        {"noise without its object", {{"id", 5}, {"node_type", "force_field"}, {"force_field_type", "noise"}},
         "[json.exception.type_error.306] cannot use value() with null"},
        {"id beyond the bound", groupObject(SceneGraph::maxNodeId + 1),
         "Scene node id 1048576 exceeds the largest node id 1048575"},
        {"duplicate id", groupObject(1), "Scene node id 1 is held by more than one node"},
        {"own parent", groupObject(3, 3), "Scene node 3 is its own parent"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        SceneGraph graph = everyKind();
        std::string before = Json(graph).dump();
        // The bad element comes last, after two good ones, so a reader that filled the graph as it
        // went would leave traces. The duplicate id row clashes with the second of these.
        EXPECT_EQ(readError(Json::array({groupObject(0), groupObject(1, 0), row.element}), graph), row.message);
        EXPECT_EQ(Json(graph).dump(), before);
    }
}

TEST_F(SceneGraphJsonTest, ParentCyclesAreRefused) {
    SceneGraph graph;
    graph.add<GroupNode>(id_t());
    // The links run 0 to 2 to 1 and back to 0, while node 3 stands outside as a root.
    Json cycle = Json::array({groupObject(0, 2), groupObject(1, 0), groupObject(2, 1), groupObject(3)});
    EXPECT_EQ(readError(cycle, graph), "Parent links of scene node 0 form a cycle");
    // The root 5 is stored first but the message names 4, a node on the cycle.
    Json pair = Json::array({groupObject(5), groupObject(4, 6), groupObject(6, 4)});
    EXPECT_EQ(readError(pair, graph), "Parent links of scene node 4 form a cycle");
    EXPECT_EQ(idsOf(graph), (std::vector<id_t>{0}));
}

TEST_F(SceneGraphJsonTest, AParentThatNamesNoNodeBecomesARoot) {
    SceneGraph graph;
    // The largest node id limits a node's own id, not its parent link: 4000000000 is far above it
    // and is simply cleared, like the unused 40.
    from_json(Json::array({groupObject(0), groupObject(1, 0), groupObject(2, 40), groupObject(3, 4000000000u)}),
              graph);
    EXPECT_EQ(graph.parentId(1), id_t(0));
    EXPECT_FALSE(graph.parentId(2).valid());
    EXPECT_FALSE(graph.parentId(3).valid());
    // Would raise out_of_range if the link to 40 had been kept, since computing a transform needs
    // the parent to exist.
    EXPECT_NO_THROW(graph.globalTransform(2, RuntimeContext(0.0, 0.1), true));
}

TEST_F(SceneGraphJsonTest, LongParentChainsRead) {
    Json chain = Json::array({groupObject(0)});
    // The chain has 1999 links and no cycle, so it must not be mistaken for one on account of its
    // length.
    for (unsigned int i = 1; i < 2000; ++i) {
        chain.push_back(groupObject(i, i - 1));
    }
    SceneGraph graph;
    from_json(chain, graph);
    EXPECT_EQ(graph.count(), 2000u);
    EXPECT_EQ(graph.parentId(1999), id_t(1998));
}

}
}
