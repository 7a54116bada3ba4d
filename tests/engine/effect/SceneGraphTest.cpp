/*
 * Tests the scene graph in memory: id assignment, adding, merging, duplicating, removing,
 * reparenting and the transforms composed along parent links. Nodes live in an ordered sequence
 * and refer to parents by id, so an id and an index are different things and the tests check both.
 * Operations that change links keep the hierarchy free of cycles, while a link to an absent node
 * is tolerated until a transform has to follow it. Literal ids in the tests rely on the lowest
 * free id being handed out.
 */
#include "engine/effect/SceneGraph.h"

#include <stdexcept>
#include <vector>

#include <gtest/gtest.h>

#include "tests/engine/effect/SceneGraphTestSupport.h"
#include "engine/effect/GroupNode.h"
#include "engine/effect/ParticleEmitter.h"

namespace emberlume {
namespace {

using test::idsOf;

std::unique_ptr<Node> groupNode(id_t id, id_t parentId) { return std::make_unique<GroupNode>(id, parentId); }

// Nodes 0 and 1 name each other as parents. The graph's operations refuse such links, so
// they are set on the nodes themselves, as code holding a node reference could.
SceneGraph cyclicGraph() {
    SceneGraph graph;
    graph.add<GroupNode>(id_t());
    graph.add<GroupNode>(0);
    graph.add<GroupNode>(id_t());
    // Setting the parent on the node bypasses the check in SceneGraph::parent. Node 1 is already
    // under 0, so this closes the cycle; node 2 stays outside as a valid root.
    graph.at(0).parent(1);
    return graph;
}

// Overwrites position and rotation and returns the same node, so that a call can wrap add and
// still yield a reference into the graph.
Node& translated(Node& node, const glm::dvec3& position, double turn = 0.0) {
    node.position() = AnimatedProperty<glm::dvec3>(position);
    node.rotation() = AnimatedProperty<glm::dvec3>(glm::dvec3(turn, 0.0, 0.0));
    return node;
}

const RuntimeContext context(0.5, 0.1);

// --- ids ---

TEST(SceneGraph, HandsOutTheLowestFreeIdFirst) {
    SceneGraph graph;
    EXPECT_EQ(graph.add<GroupNode>(id_t()).id(), id_t(0));
    graph.add<GroupNode>(id_t());
    graph.add<GroupNode>(id_t());
    graph.remove(0);
    // Id 0 is reused at once, by a node of another class, so a remembered id may come to mean a
    // different node. The new node goes to the end of the sequence, which gives the order 1, 2, 0,
    // 3.
    EXPECT_EQ(graph.add<ParticleEmitter>(id_t()).id(), id_t(0));
    EXPECT_EQ(graph.duplicate(1).id(), id_t(3));
    EXPECT_EQ(idsOf(graph), (std::vector<id_t>{1, 2, 0, 3}));
    EXPECT_NE(dynamic_cast<const ParticleEmitter*>(&graph.at(0)), nullptr);
}

TEST(SceneGraph, MaxIdIsZeroForAnEmptyGraph) {
    SceneGraph graph;
    EXPECT_EQ(graph.maxId(), id_t(0));
    graph.add<GroupNode>(id_t());
    // The result is 0 for an empty graph and for one holding just node 0, so maxId cannot tell
    // them apart; count can.
    EXPECT_EQ(graph.maxId(), id_t(0));
    graph.add<GroupNode>(id_t());
    EXPECT_EQ(graph.maxId(), id_t(1));
}

TEST(SceneGraph, SetGivesNullIdsTheLowestIdsNotHeld) {
    SceneGraph::NodeList nodes;
    // This null id comes first but still gets 1, because 0 is held by the next node. Ids already
    // held anywhere in the list are set aside before null ones are filled.
    nodes.push_back(groupNode(id_t(), id_t()));
    nodes.push_back(groupNode(0, id_t()));
    nodes.push_back(groupNode(id_t(), id_t()));
    SceneGraph graph;
    graph.add<GroupNode>(id_t());
    graph.set(std::move(nodes));
    EXPECT_EQ(idsOf(graph), (std::vector<id_t>{1, 0, 2}));
    EXPECT_EQ(graph.indexOf(2), 2u);
}

TEST(SceneGraph, SetRefusesAbsurdIdsAndEmptyOwnersWithoutChangingTheGraph) {
    SceneGraph graph;
    graph.add<GroupNode>(id_t());
    SceneGraph::NodeList tooLarge;
    // One above the largest node id is the smallest id that is refused.
    tooLarge.push_back(groupNode(SceneGraph::maxNodeId + 1, id_t()));
    EXPECT_THROW(graph.set(std::move(tooLarge)), std::out_of_range);
    SceneGraph::NodeList withEmptyOwner;
    withEmptyOwner.push_back(nullptr);
    EXPECT_THROW(graph.set(std::move(withEmptyOwner)), std::invalid_argument);
    EXPECT_EQ(idsOf(graph), (std::vector<id_t>{0}));
}

// --- adding, merging and duplicating ---

TEST(SceneGraph, AddWithABaseIdOffsetsIdAndParent) {
    GroupNode node(2, 1);
    node.name("merged");
    SceneGraph graph;
    // Both ids are shifted: 2 + 10 = 12 and 1 + 10 = 11. No node 11 exists, and the link is kept
    // all the same.
    Node& first = graph.add(node, 10);
    EXPECT_EQ(first.id(), id_t(12));
    EXPECT_EQ(first.parentId(), id_t(11));
    EXPECT_EQ(first.name(), "merged");
    // Id 12 is now taken, so the node moves on to 13. The parent is shifted by the base alone and
    // stays 11.
    Node& second = graph.add(node, 10);
    EXPECT_EQ(second.id(), id_t(13));
    EXPECT_EQ(second.parentId(), id_t(11));
    // A node with a null id starts the search at the base itself, here 4.
    EXPECT_EQ(graph.add(GroupNode(), 4).id(), id_t(4));
}

TEST(SceneGraph, AddRefusesOverflowingIdsAndANullBase) {
    SceneGraph graph;
    graph.add<GroupNode>(id_t());
    // In 32 bits 0xFFFFFFF0 + 100 would wrap to 84, a plausible small id, so the sum has to be
    // checked before it is used.
    EXPECT_THROW(graph.add(GroupNode(0xFFFFFFF0u, id_t()), 100), std::overflow_error);
    EXPECT_THROW(graph.add(GroupNode(1, 0xFFFFFFF0u), 100), std::overflow_error);
    // No wrap here: the sum just passes the largest node id, and the same exception type reports
    // it.
    EXPECT_THROW(graph.add(GroupNode(SceneGraph::maxNodeId, id_t()), 1), std::overflow_error);
    EXPECT_THROW(graph.add(GroupNode(1, id_t()), id_t()), std::invalid_argument);
    EXPECT_EQ(graph.count(), 1u);
}

TEST(SceneGraph, MergeKeepsChildrenUnderTheirRenumberedParents) {
    SceneGraph other;
    other.add<GroupNode>(id_t());                  // 0
    other.add<GroupNode>(0);                       // 1 under 0
    other.add<GroupNode>(1);                       // 2 under 1
    other.add<GroupNode>(7);                       // 3 under a node that `other` lacks
    other.parent(0, 2);                            // 1 is lifted to root, 0 goes under 2
    SceneGraph graph;
    for (int i = 0; i < 7; ++i) {
        graph.add<GroupNode>(id_t());               // 0 to 6 taken
    }
    // Each node asks for its id plus 5 and takes the next free one: 0 wants 5, but 0 to 6 are
    // taken, so it gets 7, and the others follow as 8, 9 and 10.
    auto renumbered = graph.merge(other, 5);
    EXPECT_EQ(renumbered, (SceneGraph::IdMap{{0, 7}, {1, 8}, {2, 9}, {3, 10}}));
    // Parents are translated through the returned map, not shifted by the base: node 0 was under
    // 2, and 2 became 9. Plain shifting would give 7, the node itself.
    EXPECT_EQ(graph.parentId(7), id_t(9));
    EXPECT_FALSE(graph.parentId(8).valid());
    EXPECT_EQ(graph.parentId(9), id_t(8));
    // Its old parent 7 was absent from the source. Keeping the number would attach it to the
    // unrelated node 7 of the target, so the link is cleared.
    EXPECT_FALSE(graph.parentId(10).valid());
    EXPECT_EQ(graph.count(), 11u);
}

TEST(SceneGraph, MergeIsAllOrNothing) {
    SceneGraph other;
    other.add<GroupNode>(id_t());
    other.add<GroupNode>(id_t());
    SceneGraph graph;
    graph.add<GroupNode>(id_t());
    // Node 0 would still fit at the largest id and node 1 would not, so the failure comes after
    // the first node was acceptable, and still nothing is added.
    EXPECT_THROW(graph.merge(other, SceneGraph::maxNodeId), std::overflow_error);
    EXPECT_EQ(graph.count(), 1u);
    EXPECT_THROW(graph.merge(other, id_t()), std::invalid_argument);
}

TEST(SceneGraph, MergeOfTheGraphIntoItself) {
    SceneGraph graph;
    graph.add<GroupNode>(id_t());
    graph.add<GroupNode>(0);
    // The base is 1 + 1 = 2, so the copies get 2 and 3. Source and target are one sequence, and a
    // loop that read it while appending would meet its own copies.
    graph.merge(graph, graph.maxId().value() + 1);
    EXPECT_EQ(idsOf(graph), (std::vector<id_t>{0, 1, 2, 3}));
    EXPECT_EQ(graph.parentId(3), id_t(2));
}

TEST(SceneGraph, DuplicateCopiesTheNodeAloneUnderTheSameParent) {
    SceneGraph graph;
    graph.add<GroupNode>(id_t());
    Node& source = graph.add<ParticleEmitter>(0);
    source.name("sparks");
    graph.add<GroupNode>(1);
    Node& copy = graph.duplicate(1);
    EXPECT_EQ(copy.id(), id_t(3));
    EXPECT_EQ(copy.parentId(), id_t(0));
    EXPECT_EQ(copy.name(), "sparks");
    EXPECT_NE(dynamic_cast<ParticleEmitter*>(&copy), nullptr);
    // Node 2 stays under the original; a duplicate starts without children.
    EXPECT_EQ(graph.childIds(3), std::vector<id_t>{});
    EXPECT_THROW(graph.duplicate(9), std::out_of_range);
    EXPECT_EQ(graph.count(), 4u);
}

TEST(SceneGraph, ReferencesStayValidWhileTheSequenceGrows) {
    SceneGraph graph;
    // The reference is kept across a hundred adds and a removal. This works because the sequence
    // holds owning pointers, so its growth moves pointers and not nodes. Other tests here rely on
    // it when they keep a Node& between adds.
    Node& first = graph.add<GroupNode>(id_t());
    for (int i = 0; i < 100; ++i) {
        graph.add<GroupNode>(0);
    }
    graph.remove(50);
    first.name("still here");
    EXPECT_EQ(graph.at(0).name(), "still here");
}

TEST(SceneGraph, CopyIsIndependent) {
    SceneGraph graph;
    graph.add<GroupNode>(id_t()).name("original");
    SceneGraph copy = graph;
    copy.at(0).name("changed");
    copy.add<GroupNode>(id_t());
    EXPECT_EQ(graph.at(0).name(), "original");
    EXPECT_EQ(graph.count(), 1u);
    SceneGraph assigned;
    assigned.add<GroupNode>(id_t());
    assigned.add<GroupNode>(id_t());
    // The target held two nodes, and assignment replaces them instead of adding to them.
    assigned = graph;
    EXPECT_EQ(idsOf(assigned), (std::vector<id_t>{0}));
    EXPECT_EQ(assigned.at(0).name(), "original");
}

// --- removing ---

TEST(SceneGraph, RemoveLiftsOnlyTheDirectChildren) {
    SceneGraph graph;
    graph.add<GroupNode>(id_t());  // 0
    graph.add<GroupNode>(0);       // 1
    graph.add<GroupNode>(1);       // 2
    graph.add<GroupNode>(2);       // 3
    graph.add<GroupNode>(1);       // 4
    // The direct children 2 and 4 move up to node 0, the parent of the removed node; 3 keeps its
    // parent 2.
    graph.remove(1);
    EXPECT_EQ(idsOf(graph), (std::vector<id_t>{0, 2, 3, 4}));
    EXPECT_EQ(graph.parentId(2), id_t(0));
    EXPECT_EQ(graph.parentId(4), id_t(0));
    EXPECT_EQ(graph.parentId(3), id_t(2));
    // Node 0 was a root, so its children become roots, which childIds lists for the null id.
    graph.remove(0);
    EXPECT_EQ(graph.childIds(id_t()), (std::vector<id_t>{2, 4}));
    // The sequence is now 2, 3, 4, so node 4 sits at index 2.
    EXPECT_EQ(graph.indexOf(4), 2u);
    EXPECT_EQ(graph.indexOf(0), SceneGraph::noIndex);
}

TEST(SceneGraph, RemovingWhatIsNotThereChangesNothing) {
    SceneGraph graph;
    graph.add<GroupNode>(id_t());
    // Unlike at, duplicate and parent, which throw for an unknown id, removal ignores unknown ids,
    // the null id and indices past the end.
    graph.remove(5);
    graph.remove(id_t());
    graph.removeIndex(1);
    graph.removeIndex(SceneGraph::noIndex);
    EXPECT_EQ(graph.count(), 1u);
    graph.clear();
    EXPECT_EQ(graph.count(), 0u);
    EXPECT_FALSE(graph.contains(0));
}

// --- hierarchy ---

TEST(SceneGraph, ReparentingMovesTheNodeAlone) {
    SceneGraph graph;
    graph.add<GroupNode>(id_t());  // N1 = 0
    graph.add<GroupNode>(0);       // N2 = 1
    graph.add<GroupNode>(1);       // N3 = 2
    // Node 2 descends from node 0, so relinking alone would close a cycle. Child 1 is first lifted
    // to the old parent of 0, here none, and the chain becomes 1, 2, 0 from the root down.
    graph.parent(0, 2);
    EXPECT_FALSE(graph.parentId(1).valid());
    EXPECT_EQ(graph.parentId(2), id_t(1));
    EXPECT_EQ(graph.parentId(0), id_t(2));
    EXPECT_NO_THROW(graph.globalTransform(0, context, false));
}

TEST(SceneGraph, ReparentingRefusesTheNodeItselfAndBrokenChains) {
    SceneGraph graph = cyclicGraph();
    EXPECT_THROW(graph.parent(2, 2), std::invalid_argument);
    // Node 0 lies on the cycle, so walking up from it would not reach a root; the new parent's
    // chain is checked as well as the node itself.
    EXPECT_THROW(graph.parent(2, 0), std::invalid_argument);
    EXPECT_THROW(graph.parent(9, 2), std::out_of_range);
    EXPECT_FALSE(graph.parentId(2).valid());
    EXPECT_EQ(graph.parentId(0), id_t(1));
    // An unchecked parent id that names no node stays allowed.
    graph.parent(2, 40);
    EXPECT_EQ(graph.parentId(2), id_t(40));
}

TEST(SceneGraph, ChildIdsAndLookups) {
    SceneGraph graph;
    graph.add<GroupNode>(id_t()).name("a");
    graph.add<GroupNode>(id_t()).name("b");
    graph.add<GroupNode>(0).name("b");
    graph.add<GroupNode>(id_t()).name("c");
    EXPECT_EQ(graph.childIds(id_t()), (std::vector<id_t>{0, 1, 3}));
    EXPECT_EQ(graph.childIds(0), (std::vector<id_t>{2}));
    // Two nodes are named "b"; the first in storage order wins.
    EXPECT_EQ(graph.indexOfName("b"), 1u);
    EXPECT_EQ(graph.indexOfName("B"), SceneGraph::noIndex);
    EXPECT_EQ(SceneGraph().indexOfName(""), SceneGraph::noIndex);
    EXPECT_TRUE(graph.containsIndex(3));
    EXPECT_FALSE(graph.containsIndex(4));
    EXPECT_EQ(graph.atIndex(2).id(), id_t(2));
    EXPECT_THROW(graph.atIndex(4), std::out_of_range);
    EXPECT_THROW(graph.at(id_t()), std::out_of_range);
    EXPECT_THROW(graph.parentId(12), std::out_of_range);
    // indexOf reports a missing node by value, whereas at and parentId throw.
    EXPECT_EQ(graph.indexOf(id_t()), SceneGraph::noIndex);
}

// --- transforms ---

TEST(SceneGraph, WorldTransformsComposeTheParentOnTheLeft) {
    SceneGraph graph;
    Node& root = translated(graph.add<GroupNode>(id_t()), {1.0, 0.0, 0.0}, 90.0);
    Node& child = translated(graph.add<GroupNode>(0), {2.0, 0.0, 0.0});
    Node& grandchild = translated(graph.add<GroupNode>(1), {0.0, 3.0, 0.0});
    Transform rootLocal = root.transform(context, false);
    Transform childLocal = child.transform(context, false);
    Transform grandchildLocal = grandchild.transform(context, false);
    EXPECT_EQ(graph.globalTransform(0, context, false), rootLocal);
    EXPECT_EQ(graph.globalTransform(2, context, false), rootLocal * childLocal * grandchildLocal);
    EXPECT_EQ(graph.parentTransform(2, context, false), rootLocal * childLocal);
    // A root has no parent to compose, so the result is the default transform.
    EXPECT_EQ(graph.parentTransform(0, context, false), Transform());
    EXPECT_EQ(graph.localTransform(1, context, false), childLocal);
    // The root turns its children a quarter turn within the XY plane.
    glm::dvec3 position = graph.globalTransform(1, context, false).position();
    // The child's offset of 2 along x is turned onto the y axis and added to the root's 1.0,
    // giving x = 1 and y = 2 or -2. The absolute value leaves the direction of the turn open, and
    // the tolerance absorbs rounding from the rotation.
    EXPECT_NEAR(position.x, 1.0, 1e-12);
    EXPECT_NEAR(std::abs(position.y), 2.0, 1e-12);
}

TEST(SceneGraph, DeepChainsComposeEveryAncestor) {
    SceneGraph graph;
    translated(graph.add<GroupNode>(id_t()), {1.0, 0.0, 0.0});
    for (unsigned int i = 1; i < 40; ++i) {
        translated(graph.add<GroupNode>(i - 1), {1.0, 0.0, 0.0});
    }
    // Forty nodes each add 1.0 along x, so node 39 is at 40 and node 30 at 31. A skipped or doubly
    // counted ancestor would shift the sum.
    EXPECT_EQ(graph.globalTransform(39, context, false).position(), glm::dvec3(40.0, 0.0, 0.0));
    EXPECT_EQ(graph.globalTransform(30, context, false).position(), glm::dvec3(31.0, 0.0, 0.0));
}

TEST(SceneGraph, BaseTransformsIgnoreInputs) {
    SceneGraph graph;
    translated(graph.add<GroupNode>(id_t()), {1.0, 0.0, 0.0});
    Node& child = translated(graph.add<GroupNode>(0), {2.0, 0.0, 0.0});
    child.position().computeGraph(test::graphReadingSceneInput());
    // The input replaces the child's own 2.0 with 5.0, so the world position is 1 + 5 = 6, while
    // the base variant ignores it and gives 1 + 2 = 3.
    child.applyInputs(test::sceneInputValue(VariantValue::Float3({5.0, 0.0, 0.0})));
    EXPECT_EQ(graph.globalTransform(1, context, false).position(), glm::dvec3(6.0, 0.0, 0.0));
    EXPECT_EQ(graph.globalBaseTransform(1, context).position(), glm::dvec3(3.0, 0.0, 0.0));
    EXPECT_EQ(graph.parentBaseTransform(1, context).position(), glm::dvec3(1.0, 0.0, 0.0));
    EXPECT_EQ(graph.localBaseTransform(1, context).position(), glm::dvec3(2.0, 0.0, 0.0));
}

TEST(SceneGraph, BrokenParentChainsRaiseInsteadOfRecursing) {
    SceneGraph graph = cyclicGraph();
    EXPECT_THROW(graph.globalTransform(0, context, true), std::out_of_range);
    EXPECT_THROW(graph.globalBaseTransform(1, context), std::out_of_range);
    EXPECT_THROW(graph.parentTransform(0, context, false), std::out_of_range);
    // Node 2 is outside the cycle, so one broken chain does not affect the others.
    EXPECT_NO_THROW(graph.globalTransform(2, context, true));
    // Setting the absent parent 30 succeeds; the error appears when a transform has to follow the
    // link. The last call fails for a different reason: node 31 itself does not exist.
    graph.parent(2, 30);
    EXPECT_THROW(graph.globalTransform(2, context, true), std::out_of_range);
    EXPECT_THROW(graph.globalTransform(31, context, true), std::out_of_range);
}

}
}
