/*
 * Drives a scene graph through seeded random edits and, after each one, writes it to JSON, reads
 * it into a new graph and compares the two. EditSequence picks the edits and checks that a refused
 * one left no trace, using the JSON form as the snapshot. A second test feeds fixed bad edits to
 * the graph and expects the matching error text and an unchanged graph. Node types are registered
 * once before the suite, ahead of the first read.
 */
#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <stdexcept>
#include <string>

#include <nlohmann/json.hpp>

#include "tests/engine/effect/SceneGraphTestSupport.h"
#include "engine/effect/GroupNode.h"
#include "engine/effect/ParticleEmitter.h"
#include "engine/effect/SceneGraph.h"
#include "engine/effect/SceneGraphJson.h"

// Whatever the public operations build must save and reopen: random sequences of edits, each
// result written and read back.
namespace emberlume {
namespace {

using Json = nlohmann::ordered_json;

class SceneGraphEditRoundTripTest : public testing::Test {
protected:
    static void SetUpTestSuite() { test::registerSceneNodeTypes(); }
};

// The graph as the reader gives it back: a parent id that names no node becomes none.
Json expectedAfterReading(const SceneGraph& graph) {
    Json written = graph;
    for (auto& node : written) {
        const Json& parent = node["parent_id"];
        // The graph may hold a link to an absent node, and writing keeps it, so the written form
        // differs from the reread one in this field alone. Example: node 0 with parent 1 and no
        // node 1 is expected back as a root.
        if (!parent.is_null() && !graph.contains(parent.get<id_t>())) {
            node["parent_id"] = nullptr;
        }
    }
    return written;
}

class EditSequence {
public:
    // The seed fixes the generator's output, so the seed shown in a failure's trace is enough to
    // repeat its edits with the same build.
    explicit EditSequence(unsigned int seed) : rng(seed) {}

    // One random edit; an edit the graph refuses must leave it as it was.
    void step(SceneGraph& graph) {
        const Json before = graph;
        try {
            // The two handlers cover the standard refusals: invalid_argument and out_of_range are
            // logic errors, overflow_error is a runtime error. An exception outside both families
            // escapes and fails the test.
            apply(graph);
        } catch (const std::logic_error&) {
            EXPECT_EQ(Json(graph), before) << "a refused edit changed the graph";
        } catch (const std::runtime_error&) {
            EXPECT_EQ(Json(graph), before) << "a refused edit changed the graph";
        }
    }

private:
    // The distribution includes both ends, hence bound - 1; draw(6) yields 0 to 5. The bound must
    // be at least 1, since 0 would wrap to the largest unsigned value.
    unsigned int draw(unsigned int bound) { return std::uniform_int_distribution<unsigned int>(0, bound - 1)(rng); }

    // Mostly ids in use, sometimes none or one that names no node yet.
    id_t someId(const SceneGraph& graph) {
        // Four of six draws pick a stored node, one gives the null id and one an id from 0 to 11,
        // which may or may not be in use. An empty graph has nothing to pick, so the default case
        // falls back to null.
        switch (draw(6)) {
        case 0:
            return id_t();
        case 1:
            return id_t(draw(12));
        default:
            return graph.count() == 0 ? id_t() : graph.atIndex(draw(static_cast<unsigned int>(graph.count()))).id();
        }
    }

    void apply(SceneGraph& graph) {
        switch (draw(8)) {
        case 0:
            graph.add<GroupNode>(someId(graph));
            break;
        case 1:
            graph.add<ParticleEmitter>(someId(graph)).name("Emitter " + std::to_string(draw(100)));
            break;
        case 2: {
            GroupNode node(someId(graph), someId(graph));
            // The base runs from 1 to 8 because the graph refuses a null base.
            graph.add(node, id_t(1 + draw(8)));
            break;
        }
        case 3:
            graph.duplicate(someId(graph));
            break;
        case 4:
            graph.remove(someId(graph));
            break;
        case 5:
            graph.parent(someId(graph), someId(graph));
            break;
        case 6: {
            // A fresh sequence that may repeat ids or link parents in a circle.
            SceneGraph::NodeList nodes;
            const unsigned int count = draw(5);
            for (unsigned int i = 0; i < count; ++i) {
                // With 0 to 4 nodes and ids from 0 to 5, repeats and cycles come up often, so both
                // outcomes of set are exercised.
                nodes.push_back(std::make_unique<GroupNode>(draw(3) == 0 ? id_t() : id_t(draw(6)),
                                                            draw(2) == 0 ? id_t() : id_t(draw(6))));
            }
            // This replaces the whole content, so it also shrinks the graph between the cases that
            // grow it.
            graph.set(std::move(nodes));
            break;
        }
        default: {
            // Merging a copy doubles the graph; small graphs only, so that the test stays fast.
            if (graph.count() <= 8) {
                SceneGraph other = graph;
                graph.merge(other, id_t(1 + draw(20)));
            }
            break;
        }
        }
    }

    std::mt19937 rng;
};

TEST_F(SceneGraphEditRoundTripTest, EveryGraphThatEditsBuildWritesAndReadsBackEqual) {
    for (unsigned int seed = 1; seed <= 12; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        SceneGraph graph;
        EditSequence edits(seed);
        // Twelve seeds of 40 steps make 480 round trips. The edited graph itself is carried on,
        // not the reread one, so links to absent nodes survive into later steps, where a new node
        // may take the missing id.
        for (int step = 0; step < 40; ++step) {
            edits.step(graph);
            const Json written = graph;
            SceneGraph read;
            ASSERT_NO_THROW(read = written.get<SceneGraph>()) << written.dump();
            ASSERT_EQ(Json(read), expectedAfterReading(graph)) << "step " << step;
        }
    }
}

TEST_F(SceneGraphEditRoundTripTest, OperationsRefuseWhatTheReaderRefuses) {
    struct Row {
        const char* name;
        void (*edit)(SceneGraph&);
        const char* message;
    };
    const Row rows[] = {
        {"set with a repeated id",
         [](SceneGraph& graph) {
             SceneGraph::NodeList nodes;
             nodes.push_back(std::make_unique<GroupNode>(4, id_t()));
             nodes.push_back(std::make_unique<GroupNode>(4, id_t()));
             graph.set(std::move(nodes));
         },
         "Scene node id 4 is held by more than one node"},
        {"set with a parent cycle",
         [](SceneGraph& graph) {
             SceneGraph::NodeList nodes;
             nodes.push_back(std::make_unique<GroupNode>(0, 1));
             nodes.push_back(std::make_unique<GroupNode>(1, 0));
             graph.set(std::move(nodes));
         },
         "form a cycle"},
        {"set with a node its own parent",
         [](SceneGraph& graph) {
             SceneGraph::NodeList nodes;
             nodes.push_back(std::make_unique<GroupNode>(3, 3));
             graph.set(std::move(nodes));
         },
         "Scene node 3 is its own parent"},
        // Node 0 names the absent id 1 as its parent; the next free id is 1.
        {"add under a node whose parent is the new id", [](SceneGraph& graph) { graph.add<GroupNode>(0); },
         "form a cycle"},
        {"add under the new id itself", [](SceneGraph& graph) { graph.add<GroupNode>(1); }, "is its own parent"},
        {"duplicate of a node whose parent is the new id", [](SceneGraph& graph) { graph.duplicate(0); },
         "is its own parent"},
        {"add with a base id that closes a cycle",
         [](SceneGraph& graph) {
             // Both ids are shifted by the base: id 0 + 1 = 1 is free and parent 0 + 1 = 1, so the
             // node would be its own parent.
             GroupNode node(0, 0);
             graph.add(node, 1);
         },
         "is its own parent"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        SceneGraph graph;
        // Gives node 0 the absent parent 1, which is accepted. The rows that add or duplicate rely
        // on 1 being the next free id.
        graph.add<GroupNode>(1);
        const Json before = graph;
        try {
            row.edit(graph);
            ADD_FAILURE() << "no error";
        } catch (const std::invalid_argument& error) {
            // A substring is enough, because some messages put node ids around the expected words.
            EXPECT_NE(std::string(error.what()).find(row.message), std::string::npos) << error.what();
        }
        EXPECT_EQ(Json(graph), before);
    }
}

}
}
