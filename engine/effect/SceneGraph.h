#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "engine/common/Id.h"
#include "engine/common/Transform.h"
#include "engine/effect/Node.h"
#include "engine/effect/RuntimeContext.h"

namespace emberlume {

// The nodes of one effect: one flat sequence of owned nodes, each naming its parent by id.
// Ids are handed out lowest-free-first, so a table indexed by id value finds a node in one
// access. Nodes are held by unique ownership and never move, so references to them stay
// valid until the node itself is removed or the graph is cleared, replaced or destroyed.
//
// The graph keeps its ids unique and its parent links acyclic, as the effect file reader
// demands, so that whatever is built through these operations saves and reopens: the adding
// operations, `set` and `parent` refuse, with std::invalid_argument and the graph unchanged,
// a change that would give two nodes one id or make a node its own ancestor (also through a
// parent id that named no node until the change). World-transform walks still stop with an
// error after as many steps as there are nodes, for links changed on the nodes themselves.
class SceneGraph {
public:
    using NodeList = std::vector<std::unique_ptr<Node>>;
    // Old id to new id of the nodes that `merge` added.
    using IdMap = std::unordered_map<id_t, id_t>;

    static constexpr std::uint32_t noIndex = 0xFFFFFFFFu;
    // The id table grows to the largest id + 1; larger ids are refused rather than letting
    // one stray id size a table of gigabytes.
    static constexpr unsigned int maxNodeId = 0xFFFFFu;

    SceneGraph() = default;
    SceneGraph(const SceneGraph& other);
    SceneGraph(SceneGraph&& other) noexcept = default;
    SceneGraph& operator=(const SceneGraph& other);
    SceneGraph& operator=(SceneGraph&& other) noexcept = default;
    ~SceneGraph() = default;

    // A new T with the lowest free id under `parentId`, which need not name a node yet.
    template <typename T>
    T& add(id_t parentId) {
        auto node = std::make_unique<T>(lowestFreeId(), parentId);
        T& added = *node;
        append(std::move(node));
        return added;
    }
    // A clone of `node` with its id and parent id offset by `baseId`; when the offset id is
    // taken the next free one above it is used. Sums beyond `maxNodeId` are refused with
    // std::overflow_error and a null base with std::invalid_argument, the graph unchanged.
    Node& add(const Node& node, id_t baseId);
    // Clones of every node of `other`, ids offset by `baseId` as `add` does, parent links
    // following the renumbered parents; a parent that `other` does not hold becomes none.
    // Either every node is added or, on an error as for `add`, none.
    IdMap merge(const SceneGraph& other, id_t baseId);
    // A clone of the node under the lowest free id, same parent; children are not copied.
    Node& duplicate(id_t id);
    // Takes the nodes as they are, giving each null id the lowest id that no node of the new
    // sequence holds. Refuses empty owners and ids that two nodes share or parent links that
    // form a cycle (std::invalid_argument), and ids above `maxNodeId` (std::out_of_range),
    // leaving the graph as it was.
    void set(NodeList&& nodes);

    // Both hand the removed node's direct children to its parent; absent ids change nothing.
    void remove(id_t id);
    void removeIndex(std::uint32_t index);
    void clear();

    // Moves the node alone: its direct children first take its current parent. Refuses, with
    // std::invalid_argument, a new parent that is the node itself or whose parent chain does
    // not reach a root; the new parent need not name a node.
    void parent(id_t id, id_t newParentId);
    id_t parentId(id_t id) const;
    // Children in storage order; the null id lists the roots.
    std::vector<id_t> childIds(id_t id) const;

    std::uint32_t indexOf(id_t id) const;
    std::uint32_t indexOfName(const std::string& name) const;
    bool contains(id_t id) const { return indexOf(id) != noIndex; }
    bool containsIndex(std::uint32_t index) const { return index < storedNodes.size(); }
    // std::out_of_range for an id or position that names no node.
    Node& at(id_t id);
    const Node& at(id_t id) const;
    Node& atIndex(std::uint32_t index);
    const Node& atIndex(std::uint32_t index) const;
    std::size_t count() const { return storedNodes.size(); }
    // The largest node id, 0 for an empty graph.
    id_t maxId() const;

    const NodeList& nodes() const { return storedNodes; }
    NodeList::iterator begin() { return storedNodes.begin(); }
    NodeList::iterator end() { return storedNodes.end(); }
    NodeList::const_iterator begin() const { return storedNodes.begin(); }
    NodeList::const_iterator end() const { return storedNodes.end(); }

    void rebuildIndex();

    // World transforms compose the parent's on the left. An id, or a parent on the way to the
    // root, that names no node raises std::out_of_range, and so does a chain that does not
    // reach a root.
    Transform localTransform(id_t id, const RuntimeContext& context, bool useTriggers) const;
    Transform localBaseTransform(id_t id, const RuntimeContext& context) const;
    Transform globalTransform(id_t id, const RuntimeContext& context, bool useTriggers) const;
    Transform globalBaseTransform(id_t id, const RuntimeContext& context) const;
    Transform parentTransform(id_t id, const RuntimeContext& context, bool useTriggers) const;
    Transform parentBaseTransform(id_t id, const RuntimeContext& context) const;
    // The world rotation in degrees of what faces the node's way (emission, fields, lights):
    // the world transform's rotation, kept finite for a node flattened to no extent along an
    // axis (see orientation()).
    glm::dvec3 globalOrientation(id_t id, const RuntimeContext& context, bool useTriggers) const;
    // The same, for a caller that already holds the node's world transform at that moment.
    glm::dvec3 globalOrientation(id_t id, const Transform& world, const RuntimeContext& context,
                                 bool useTriggers) const;

private:
    bool taken(id_t id) const;
    id_t lowestFreeId() const;
    id_t nextFreeIdFrom(std::uint64_t id, const std::unordered_set<id_t>& reserved) const;
    void append(std::unique_ptr<Node> node);
    // Rebuilds the table, then checks the invariants the reader demands; on a violation drops
    // the nodes from `firstNew` on, rebuilds the table again and raises std::invalid_argument.
    void commitAppended(std::size_t firstNew);
    // std::invalid_argument naming the first id that two nodes share or node on a cycle.
    void checkIdsAndParentLinks() const;
    void copyNodes(const SceneGraph& other);
    void liftChildren(id_t id, id_t newParentId);
    bool reachesRootWithout(id_t start, id_t id) const;
    // Validates the chain up to the root: std::out_of_range for a missing parent or a cycle.
    std::size_t ancestorCount(id_t id) const;

    template <typename LocalTransform>
    Transform worldTransform(id_t id, LocalTransform local) const;

    NodeList storedNodes;
    std::vector<std::uint32_t> idToIndex;
};

}
