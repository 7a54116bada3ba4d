/*
 * Checks that holders of a compute graph share one graph object until one of them changes it, and
 * that the change then reaches that holder alone. Sharing is judged by address or sharesGraphWith,
 * and content by the text from describe, so a test can tell an equal copy from the same object.
 * Expected contents come from plain ComputeGraph objects put through the same steps without
 * sharing. The tests move from creation, through copying, replacing and unlinking, to whole
 * properties and finally to threads that read during changes.
 */
#include "engine/computegraph/SharedComputeGraph.h"

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "tests/engine/computegraph/PropertyTestSupport.h"
#include "engine/computegraph/AnimatedProperty.h"
#include "engine/computegraph/StaticProperty.h"

namespace emberlume {
namespace {

using Json = nlohmann::ordered_json;

class SharedComputeGraphTest : public ::testing::Test {
protected:
    // The graphs below name their nodes by type string, so the types have to be in the factory
    // before the first test builds one.
    static void SetUpTestSuite() { test::registerTestNodes(); }

    // Output node 0 fed by a Sum node 1 whose inputs read effect inputs 3 and 4.
    static ComputeGraph sumOfInputs() {
        ComputeGraph graph;
        // The order of the two additions matters: the output node gets id 0 and the sum node id 1,
        // and the links below use those numbers.
        graph.addNode<OutputComputeNode>();
        graph.addNode(test::SumTestNode::typeName);
        graph.linkNodes(1, 0, 0u, 0u);
        graph.linkNodeToInput(1, 0, 3);
        graph.linkNodeToInput(1, 1, 4);
        return graph;
    }

    // Everything a graph is: its text and both id counters.
    static std::string describe(const ComputeGraph& graph) {
        // The counters belong in the text because graphs with the same nodes can still differ in
        // the next id they hand out, as with a graph emptied after use and a new one.
        return Json(graph).dump() + " next node " + std::to_string(graph.nextNodeId().value()) + " next link " +
               std::to_string(graph.nextLinkId().value());
    }

    // A property's graph as properties built it before graphs were shared: a copy, given the
    // output node when it holds no node.
    static ComputeGraph ownGraphWithOutputNode(const ComputeGraph& graph) {
        ComputeGraph result = graph;
        // Asks for nodes rather than calling empty(), which is also true for a graph whose output
        // node is there but has no link.
        if (result.nodes().empty()) {
            result.addNode<OutputComputeNode>();
        }
        return result;
    }
};

TEST_F(SharedComputeGraphTest, GraphsWithoutNodesOfTheirOwnAllShareOneOutputNodeGraph) {
    // Built without SharedComputeGraph, so the common graph is measured against an independent
    // one.
    const std::string expected = describe(ownGraphWithOutputNode(ComputeGraph()));
    const SharedComputeGraph reference;
    EXPECT_EQ(describe(reference.get()), expected);

    AnimatedProperty<double> animated;
    AnimatedProperty<glm::dvec3> animatedFromValue(glm::dvec3(1.0, 2.0, 3.0));
    AnimatedProperty<double> animatedFromEmptyGraph(Curve<double>(), ComputeGraph(), ComputeOutputOperation::add,
                                                    ComputeOutputTarget());
    StaticProperty<bool> fixed;
    StaticProperty<double> fixedFromEmptyGraph(2.0, ComputeGraph(), ComputeOutputOperation::multiply);
    const auto fromEmptyGraph = SharedComputeGraph::withOutputNode(ComputeGraph());
    // Holds addresses, not copies, because the identity of the graph is what is compared. The
    // properties above stay alive until the test ends, which keeps the pointers valid.
    const std::vector<std::pair<std::string, const ComputeGraph*>> holders = {
        {"shared graph from an empty graph", &fromEmptyGraph.get()},
        {"new animated property", &animated.computeGraph()},
        {"animated property from a value", &animatedFromValue.computeGraph()},
        {"animated property from an empty graph", &animatedFromEmptyGraph.computeGraph()},
        {"new static property", &fixed.computeGraph()},
        {"static property from an empty graph", &fixedFromEmptyGraph.computeGraph()},
    };
    for (const auto& [name, graph] : holders) {
        SCOPED_TRACE(name);
        EXPECT_EQ(graph, &reference.get());
        EXPECT_EQ(describe(*graph), expected);
    }
}

TEST_F(SharedComputeGraphTest, EveryOtherGraphIsKeptAsItIs) {
    struct Case {
        std::string name;
        ComputeGraph graph;
    };
    ComputeGraph withoutOutput;
    withoutOutput.addNode(test::SumTestNode::typeName);
    withoutOutput.addNode(test::SumTestNode::typeName);
    // Leaves the second sum node, id 1, as the sole node. The graph has no output node but is not
    // without nodes, so none is added.
    withoutOutput.removeNode(0);
    // Ends with no nodes but with counters already advanced by two nodes and three links, so
    // replacing it with the common graph would lose those counters.
    ComputeGraph emptiedAfterUse = sumOfInputs();
    emptiedAfterUse.removeNode(0);
    emptiedAfterUse.removeNode(1);
    std::vector<Case> cases;
    cases.push_back({"output node reading inputs", sumOfInputs()});
    cases.push_back({"nodes without the output node", std::move(withoutOutput)});
    cases.push_back({"no node left but ids already used", std::move(emptiedAfterUse)});
    cases.push_back({"no node, counted from an empty node map", ComputeGraph(ComputeGraph::NodeMap())});
    const SharedComputeGraph outputOnly;
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        auto shared = SharedComputeGraph::withOutputNode(row.graph);
        // Covers both outcomes with one check: rows with nodes must come back unchanged, rows
        // without nodes must gain the output node and keep their own counters.
        EXPECT_EQ(describe(shared.get()), describe(ownGraphWithOutputNode(row.graph)));
        EXPECT_FALSE(shared.sharesGraphWith(outputOnly));
        // The holder must own a separate graph, otherwise later edits to the caller's object would
        // show through it.
        EXPECT_NE(&shared.get(), &row.graph);
    }
}

TEST_F(SharedComputeGraphTest, CopiesShareOneGraphUntilOneIsGivenAnother) {
    auto original = SharedComputeGraph::withOutputNode(sumOfInputs());
    const std::string before = describe(original.get());
    SharedComputeGraph copy = original;
    EXPECT_TRUE(copy.sharesGraphWith(original));
    EXPECT_EQ(&copy.get(), &original.get());

    ComputeGraph replacement = test::graphReadingInput();
    // Replacing the graph redirects this holder alone; the graph it shared before stays with the
    // original.
    copy.set(replacement);
    EXPECT_FALSE(copy.sharesGraphWith(original));
    EXPECT_EQ(describe(copy.get()), describe(replacement));
    EXPECT_NE(&copy.get(), &replacement);
    EXPECT_EQ(describe(original.get()), before);

    // A graph given as it is keeps even an empty node map: only the constructors add the
    // output node.
    copy.set(ComputeGraph());
    EXPECT_TRUE(copy.get().nodes().empty());
    EXPECT_EQ(describe(original.get()), before);
}

TEST_F(SharedComputeGraphTest, ClearingRemovedInputsCopiesOnlyAGraphThatChanges) {
    struct Case {
        std::string name;
        ComputeGraph::InputValues inputs;
        bool changes;
    };
    // The links read inputs 3 and 4. An additional id such as 9 removes nothing, while a missing 4
    // clears one link and an empty map clears both.
    const std::vector<Case> cases = {
        {"both inputs present", {{3, VariantValue::Float(1.0)}, {4, VariantValue::Int(2)}}, false},
        {"both present among others", {{3, VariantValue::Float(1.0)}, {4, VariantValue::Int(2)}, {9, {}}}, false},
        {"one input removed", {{3, VariantValue::Float(1.0)}}, true},
        {"every input removed", {}, true},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        auto original = SharedComputeGraph::withOutputNode(sumOfInputs());
        // The sibling is left alone throughout, which shows that a change in one copy does not
        // split the remaining holders.
        SharedComputeGraph sibling = original;
        SharedComputeGraph copy = original;
        const std::string before = describe(original.get());
        ComputeGraph expected = sumOfInputs();
        // Plain unlinking on an unshared graph gives the content that the shared version has to
        // reach.
        expected.unlinkRemovedInputs(row.inputs);

        copy.unlinkRemovedInputs(row.inputs);
        EXPECT_EQ(describe(copy.get()), describe(expected));
        // Sharing must survive exactly when no link was cleared; a needless copy fails here just
        // as a missing one does.
        EXPECT_EQ(copy.sharesGraphWith(original), !row.changes);
        EXPECT_TRUE(sibling.sharesGraphWith(original));
        EXPECT_EQ(describe(original.get()), before);
    }
}

// A copy of a property that loses an effect input follows it alone; the original still reads
// the input.
template <typename Property>
void expectCopyFollowsRemovedInputAlone(const Property& original) {
    Property copy = original;
    EXPECT_EQ(&copy.computeGraph(), &original.computeGraph());
    // The empty map lacks the driving input, so the link is cleared, the evaluation yields nothing
    // and the computed value is dropped.
    copy.input({});
    EXPECT_NE(&copy.computeGraph(), &original.computeGraph());
    EXPECT_FALSE(copy.computeGraph().node(0).inputLinks()[0].id.valid());
    EXPECT_FALSE(copy.computedValue().has_value());

    // Made after the first copy lost its link, so a change that had leaked into the shared graph
    // would leave this reader without a value instead of 4.5.
    Property reader = original;
    reader.input(test::drive(VariantValue::Float(4.5)));
    EXPECT_EQ(&reader.computeGraph(), &original.computeGraph());
    ASSERT_TRUE(reader.computedValue().has_value());
    EXPECT_EQ(*reader.computedValue(), 4.5);
}

TEST_F(SharedComputeGraphTest, CopiesOfPropertiesShareTheirGraphUntilOneLosesAnInput) {
    {
        SCOPED_TRACE("animated property");
        // The empty curve and the base value play no part in the outcome, since the helper looks
        // at the computed value and not at the combined result.
        expectCopyFollowsRemovedInputAlone(AnimatedProperty<double>(Curve<double>(), test::graphReadingInput(),
                                                                    ComputeOutputOperation::set, ComputeOutputTarget()));
    }
    {
        SCOPED_TRACE("static property");
        expectCopyFollowsRemovedInputAlone(
            StaticProperty<double>(1.0, test::graphReadingInput(), ComputeOutputOperation::set));
    }
}

// Worker threads evaluate one copy while the main thread makes copies lose their input: a
// change written into the shared graph would make the readers' evaluation fail.
TEST_F(SharedComputeGraphTest, ReadersOfOneCopyNeverSeeTheChangesOfAnother) {
    const auto original = SharedComputeGraph::withOutputNode(test::graphReadingInput());
    std::atomic<bool> done{false};
    std::atomic<int> wrong{0};
    std::vector<std::thread> readers;
    for (int reader = 0; reader < 3; ++reader) {
        // The lambda refers to locals of the test, so the threads must be joined before those
        // locals end.
        readers.emplace_back([&] {
            const auto inputs = test::drive(VariantValue::Float(2.0));
            while (!done.load()) {
                try {
                    auto outputs = original.get().evaluate(inputs);
                    // The size is tested first, so the index is not used on an empty result.
                    if (outputs.size() != 1 || outputs[0].toFloat() != 2.0) {
                        ++wrong;
                    }
                } catch (const ComputeGraph::EvaluationException&) {
                    // Counted here because an exception leaving a thread function would end the
                    // whole program.
                    ++wrong;
                }
            }
        });
    }
    // Each round starts from a fresh copy that still has the link, so each one goes through the
    // copy made before a change.
    for (int round = 0; round < 200; ++round) {
        SharedComputeGraph copy = original;
        copy.unlinkRemovedInputs({});
    }
    done = true;
    for (auto& reader : readers) {
        reader.join();
    }
    // Read after the joins, when no reader can still add to the count.
    EXPECT_EQ(wrong.load(), 0);
    EXPECT_TRUE(original.get().node(0).inputLinks()[0].id.valid());
}

}
}
