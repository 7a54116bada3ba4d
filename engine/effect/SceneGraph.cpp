/*
 * Stores an effect's nodes in one sequence and keeps beside it a table from id value to position,
 * which lookups and parent walks go through. Adding, merging and replacing nodes change the
 * sequence first, then rebuild the table, then check ids and parent links, and undo the change
 * when that check fails. The table is right only until a position or an id changes, so such a
 * change has to be followed by a rebuild. World transforms gather the parent chain upwards and
 * then multiply from the root down.
 */
#include "engine/effect/SceneGraph.h"

#include <array>
#include <stdexcept>
#include <string>
#include <unordered_set>
#include <utility>

#include "engine/common/TransformOrientation.h"

namespace emberlume {

namespace {

std::string idText(id_t id) { return id.valid() ? std::to_string(id.value()) : std::string("null"); }

// `value` offset by `baseId`, in 64 bits so that the sum cannot wrap into a small id.
std::uint64_t offsetId(id_t value, id_t baseId) {
    // Both ids must be valid, which the callers check. With the limit of 1048575, id 1048570
    // offset by 5 is the last one accepted, and offset by 6 it is refused.
    std::uint64_t sum = static_cast<std::uint64_t>(baseId.value()) + value.value();
    if (sum > SceneGraph::maxNodeId) {
        throw std::overflow_error("Node id " + std::to_string(value.value()) + " offset by base id " +
                                  std::to_string(baseId.value()) + " exceeds the largest node id " +
                                  std::to_string(SceneGraph::maxNodeId));
    }
    return sum;
}

void requireBaseId(id_t baseId) {
    if (!baseId.valid()) {
        throw std::invalid_argument("Nodes cannot be added at the null base id");
    }
}

}

SceneGraph::SceneGraph(const SceneGraph& other) { copyNodes(other); }

SceneGraph& SceneGraph::operator=(const SceneGraph& other) {
    if (this != &other) {
        // Cloning may throw, so it is finished before this graph changes; the move that follows
        // destroys the old nodes and ends references to them.
        SceneGraph copy(other);
        *this = std::move(copy);
    }
    return *this;
}

void SceneGraph::copyNodes(const SceneGraph& other) {
    storedNodes.reserve(other.storedNodes.size());
    for (const auto& node : other.storedNodes) {
        storedNodes.push_back(node->clone());
    }
    // Only the table is rebuilt: a copy does not go through the id and cycle check that added
    // nodes go through.
    rebuildIndex();
}

// A slot inside the table can still be free. With ids 0 and 3 the table has four slots, and slots
// 1 and 2 hold noIndex.
bool SceneGraph::taken(id_t id) const { return id.value() < idToIndex.size() && idToIndex[id.value()] != noIndex; }

id_t SceneGraph::lowestFreeId() const {
    unsigned int id = 0;
    // The search ends at the latest one past the end of the table, where no id is taken. Ids 0, 1
    // and 3 give 2, and an empty graph gives 0.
    while (taken(id)) {
        ++id;
    }
    if (id > maxNodeId) {
        throw std::length_error("Scene graph holds every node id up to " + std::to_string(maxNodeId));
    }
    return id;
}

id_t SceneGraph::nextFreeIdFrom(std::uint64_t id, const std::unordered_set<id_t>& reserved) const {
    // The limit is tested first, so the casts to unsigned int cannot cut off a larger value.
    // `reserved` holds ids already promised to nodes that are not in the table yet.
    while (id <= maxNodeId && (taken(static_cast<unsigned int>(id)) || reserved.contains(static_cast<unsigned int>(id)))) {
        ++id;
    }
    if (id > maxNodeId) {
        throw std::overflow_error("No free node id up to the largest node id " + std::to_string(maxNodeId));
    }
    return static_cast<unsigned int>(id);
}

// Only the owner moves, not the node, so a reference taken before this call is still good
// afterwards. If the check throws, the node is destroyed and that reference must not be used.
void SceneGraph::append(std::unique_ptr<Node> node) {
    storedNodes.push_back(std::move(node));
    commitAppended(storedNodes.size() - 1);
}

void SceneGraph::commitAppended(std::size_t firstNew) {
    rebuildIndex();
    try {
        checkIdsAndParentLinks();
    } catch (const std::invalid_argument&) {
        // The new nodes stand at the end, so erasing from `firstNew` leaves the older ones at
        // their former positions.
        storedNodes.erase(storedNodes.begin() + static_cast<std::ptrdiff_t>(firstNew), storedNodes.end());
        rebuildIndex();
        throw;
    }
}

void SceneGraph::checkIdsAndParentLinks() const {
    for (std::uint32_t i = 0; i < storedNodes.size(); ++i) {
        // The table keeps the last position written for an id, so the earlier of two nodes sharing
        // one finds the other's position. If positions 0 and 2 both hold id 5, slot 5 contains 2
        // and the check fails at 0.
        if (indexOf(storedNodes[i]->id()) != i) {
            throw std::invalid_argument("Scene node id " + idText(storedNodes[i]->id()) +
                                        " is held by more than one node");
        }
        if (storedNodes[i]->parentId() == storedNodes[i]->id()) {
            throw std::invalid_argument("Scene node " + idText(storedNodes[i]->id()) + " is its own parent");
        }
    }
    // One pass over every chain: a node is settled once its chain is known to reach a root or a
    // parent id that names no node, so each link is followed at most twice.
    enum class State : unsigned char { unvisited, onPath, settled };
    std::vector<State> states(storedNodes.size(), State::unvisited);
    std::vector<std::uint32_t> path;
    for (std::uint32_t start = 0; start < storedNodes.size(); ++start) {
        path.clear();
        std::uint32_t index = start;
        while (index != noIndex && states[index] == State::unvisited) {
            states[index] = State::onPath;
            path.push_back(index);
            index = indexOf(storedNodes[index]->parentId());
        }
        // Meeting a settled node is harmless, but meeting one of this same walk closes a loop.
        // With links from position 0 to 1, 1 to 2 and 2 to 1, the walk from 0 returns to 1 and
        // reports that node.
        if (index != noIndex && states[index] == State::onPath) {
            throw std::invalid_argument("Parent links of scene node " + idText(storedNodes[index]->id()) +
                                        " form a cycle");
        }
        for (std::uint32_t visited : path) {
            states[visited] = State::settled;
        }
    }
}

// Node 3 with parent 1 added at base 10 becomes node 13, or 14 if 13 is taken, while its parent id
// becomes 11 in either case: a parent id is only offset, not moved on to a free id. A node without
// an id starts the search at the base itself.
Node& SceneGraph::add(const Node& node, id_t baseId) {
    requireBaseId(baseId);
    std::uint64_t firstId = node.id().valid() ? offsetId(node.id(), baseId) : baseId.value();
    id_t parentId = node.parentId().valid() ? id_t(static_cast<unsigned int>(offsetId(node.parentId(), baseId))) : id_t();
    id_t newId = nextFreeIdFrom(firstId, {});
    auto added = node.clone();
    added->id(newId);
    added->parent(parentId);
    Node& stored = *added;
    append(std::move(added));
    return stored;
}

SceneGraph::IdMap SceneGraph::merge(const SceneGraph& other, id_t baseId) {
    requireBaseId(baseId);
    IdMap renumbered;
    std::vector<id_t> newIds;
    std::unordered_set<id_t> reserved;
    newIds.reserve(other.storedNodes.size());
    for (const auto& node : other.storedNodes) {
        std::uint64_t firstId = node->id().valid() ? offsetId(node->id(), baseId) : baseId.value();
        // All new ids are settled before a clone is linked, since a parent may follow its child in
        // the sequence. At base 10 with 11 taken, nodes 1 and 2 become 12 and 13: the first one
        // reserves 12, so the second moves on.
        newIds.push_back(nextFreeIdFrom(firstId, reserved));
        reserved.insert(newIds.back());
        renumbered.emplace(node->id(), newIds.back());
    }
    NodeList added;
    added.reserve(other.storedNodes.size());
    for (std::size_t i = 0; i < other.storedNodes.size(); ++i) {
        auto clone = other.storedNodes[i]->clone();
        auto parent = renumbered.find(clone->parentId());
        clone->id(newIds[i]);
        clone->parent(parent != renumbered.end() ? parent->second : id_t());
        added.push_back(std::move(clone));
    }
    const std::size_t firstNew = storedNodes.size();
    // With the room reserved, the pushes below neither reallocate nor throw, so the sequence
    // cannot end up with only part of the merged nodes. The clones were gathered separately, which
    // also allows `other` to be this graph.
    storedNodes.reserve(storedNodes.size() + added.size());
    for (auto& node : added) {
        storedNodes.push_back(std::move(node));
    }
    commitAppended(firstNew);
    return renumbered;
}

Node& SceneGraph::duplicate(id_t id) {
    const Node& source = at(id);
    id_t newId = lowestFreeId();
    auto copy = source.clone();
    copy->id(newId);
    Node& stored = *copy;
    append(std::move(copy));
    return stored;
}

void SceneGraph::set(NodeList&& nodes) {
    // Ids start at 0, so there is one more id than the value of the largest. This bound also
    // ensures that the numbering below finds an id within the limit for each node that lacks one.
    if (nodes.size() > static_cast<std::size_t>(maxNodeId) + 1) {
        throw std::length_error("A scene graph holds at most " + std::to_string(maxNodeId + 1ull) + " nodes, not " +
                                std::to_string(nodes.size()));
    }
    std::vector<bool> held;
    for (const auto& node : nodes) {
        if (!node) {
            throw std::invalid_argument("A scene graph cannot hold an empty node owner");
        }
        id_t id = node->id();
        if (!id.valid()) {
            continue;
        }
        if (id.value() > maxNodeId) {
            throw std::out_of_range("Node id " + std::to_string(id.value()) + " exceeds the largest node id " +
                                    std::to_string(maxNodeId));
        }
        if (id.value() >= held.size()) {
            held.resize(id.value() + 1, false);
        }
        held[id.value()] = true;
    }
    // The candidate only moves forward, so one pass serves all nodes without an id. With ids 0 and
    // 2 held, three such nodes get 1, 3 and 4.
    unsigned int candidate = 0;
    for (auto& node : nodes) {
        if (node->id().valid()) {
            continue;
        }
        while (candidate < held.size() && held[candidate]) {
            ++candidate;
        }
        node->id(candidate++);
    }
    // The old nodes are set aside until the check has passed, so they can be put back without
    // cloning. On success they are destroyed on return; on a refusal at this stage the new ones
    // are destroyed instead.
    NodeList previous = std::move(storedNodes);
    storedNodes = std::move(nodes);
    rebuildIndex();
    try {
        checkIdsAndParentLinks();
    } catch (const std::invalid_argument&) {
        storedNodes = std::move(previous);
        rebuildIndex();
        throw;
    }
}

// An absent id gives noIndex, which lies beyond the positions in use, so removeIndex returns
// without a change.
void SceneGraph::remove(id_t id) { removeIndex(indexOf(id)); }

void SceneGraph::removeIndex(std::uint32_t index) {
    if (!containsIndex(index)) {
        return;
    }
    const Node& removed = *storedNodes[index];
    // Must come before the erase, after which `removed` refers to a destroyed node. Removing 2
    // from the chain 1, 2, 3 leaves 3 directly under 1.
    liftChildren(removed.id(), removed.parentId());
    storedNodes.erase(storedNodes.begin() + index);
    rebuildIndex();
}

void SceneGraph::clear() {
    storedNodes.clear();
    idToIndex.clear();
}

// Neither ids nor positions change here, so the table needs no rebuild.
void SceneGraph::liftChildren(id_t id, id_t newParentId) {
    for (auto& node : storedNodes) {
        if (node->parentId() == id) {
            node->parent(newParentId);
        }
    }
}

// Walks the chain from `start` as it will be once the children of `id` have been handed on. With 2
// under 1 and 3 under 2, moving 2 under 3 is allowed: the walk from 3 skips 2, reaches the root 1,
// and the result is 2 under 3 under 1.
bool SceneGraph::reachesRootWithout(id_t start, id_t id) const {
    id_t formerParent = at(id).parentId();
    id_t current = start;
    // A chain without a loop visits each node at most once, so running out of steps means that the
    // links go round.
    for (std::size_t steps = 0; steps <= storedNodes.size(); ++steps) {
        if (current == id) {
            return false;
        }
        std::uint32_t index = indexOf(current);
        if (index == noIndex) {
            return true;
        }
        current = storedNodes[index]->parentId();
        // The node's children are handed to its former parent before it moves.
        if (current == id) {
            current = formerParent;
        }
        if (!current.valid()) {
            return true;
        }
    }
    return false;
}

void SceneGraph::parent(id_t id, id_t newParentId) {
    Node& node = at(id);
    if (newParentId == id) {
        throw std::invalid_argument("Node " + idText(id) + " cannot be its own parent");
    }
    if (newParentId.valid() && !reachesRootWithout(newParentId, id)) {
        throw std::invalid_argument("Parenting node " + idText(id) + " to node " + idText(newParentId) +
                                    " would leave it on a parent chain that never reaches a root");
    }
    // The children leave before the node moves, while its old parent can still be read. In the
    // other order, a node moved under its own descendant would close a loop.
    liftChildren(id, node.parentId());
    node.parent(newParentId);
}

id_t SceneGraph::parentId(id_t id) const { return at(id).parentId(); }

std::vector<id_t> SceneGraph::childIds(id_t id) const {
    std::vector<id_t> children;
    for (const auto& node : storedNodes) {
        if (node->parentId() == id) {
            children.push_back(node->id());
        }
    }
    return children;
}

std::uint32_t SceneGraph::indexOf(id_t id) const {
    // Ids beyond the table and gaps inside it give the same noIndex, so callers have one value to
    // test.
    return id.value() < idToIndex.size() ? idToIndex[id.value()] : noIndex;
}

// Scans from the front, so of several nodes with the same name the first in storage order is
// found.
std::uint32_t SceneGraph::indexOfName(const std::string& name) const {
    for (std::size_t i = 0; i < storedNodes.size(); ++i) {
        if (storedNodes[i]->name() == name) {
            return static_cast<std::uint32_t>(i);
        }
    }
    return noIndex;
}

// Casting const away is valid here because the constness was added only to reach the other
// overload; this graph itself is not const.
Node& SceneGraph::at(id_t id) { return const_cast<Node&>(std::as_const(*this).at(id)); }

const Node& SceneGraph::at(id_t id) const {
    std::uint32_t index = indexOf(id);
    if (index == noIndex) {
        throw std::out_of_range("No scene node has id " + idText(id));
    }
    return *storedNodes[index];
}

Node& SceneGraph::atIndex(std::uint32_t index) { return const_cast<Node&>(std::as_const(*this).atIndex(index)); }

const Node& SceneGraph::atIndex(std::uint32_t index) const {
    if (!containsIndex(index)) {
        throw std::out_of_range("No scene node at position " + std::to_string(index) + " of " +
                                std::to_string(storedNodes.size()));
    }
    return *storedNodes[index];
}

// An empty graph and one holding only node 0 both give 0; `count` tells them apart.
id_t SceneGraph::maxId() const {
    unsigned int largest = 0;
    for (const auto& node : storedNodes) {
        if (node->id().value() > largest) {
            largest = node->id().value();
        }
    }
    return largest;
}

void SceneGraph::rebuildIndex() {
    idToIndex.clear();
    idToIndex.reserve(storedNodes.size());
    for (std::size_t i = 0; i < storedNodes.size(); ++i) {
        unsigned int id = storedNodes[i]->id().value();
        if (id >= idToIndex.size()) {
            // New slots start as noIndex. Id 2 at position 0 and id 0 at position 1 give the table
            // 1, noIndex, 0. When two nodes share an id the later position stays, which
            // checkIdsAndParentLinks relies on.
            idToIndex.resize(static_cast<std::size_t>(id) + 1, noIndex);
        }
        idToIndex[id] = static_cast<std::uint32_t>(i);
    }
}

std::size_t SceneGraph::ancestorCount(id_t id) const {
    const Node* node = &at(id);
    std::size_t count = 0;
    while (node->parentId().valid()) {
        // A sound chain has at most one link fewer than there are nodes, so wanting another after
        // `count` has reached the number of nodes means a loop.
        if (count >= storedNodes.size()) {
            throw std::out_of_range("Parent chain of scene node " + idText(id) + " does not reach a root");
        }
        std::uint32_t index = indexOf(node->parentId());
        if (index == noIndex) {
            throw std::out_of_range("Parent " + idText(node->parentId()) + " of scene node " + idText(node->id()) +
                                    " names no node");
        }
        node = storedNodes[index].get();
        ++count;
    }
    return count;
}

template <typename LocalTransform>
Transform SceneGraph::worldTransform(id_t id, LocalTransform local) const {
    // Composed from the root down, as parent world x local, so that every caller gets the
    // same rounding; the chain is gathered on the stack for the depths that scenes have.
    constexpr std::size_t stackDepth = 32;
    // This call also proves that each parent up to the root exists, which is why the loop below
    // can use indexOf without testing for noIndex.
    std::size_t ancestors = ancestorCount(id);
    std::array<const Node*, stackDepth> onStack{};
    std::vector<const Node*> onHeap;
    const Node** chain = onStack.data();
    // The chain includes the node itself, so 31 ancestors still fit on the stack and 32 need the
    // heap.
    if (ancestors + 1 > stackDepth) {
        onHeap.resize(ancestors + 1);
        chain = onHeap.data();
    }
    const Node* node = &at(id);
    for (std::size_t level = 0; level <= ancestors; ++level) {
        chain[level] = node;
        if (level < ancestors) {
            node = storedNodes[indexOf(node->parentId())].get();
        }
    }
    Transform world = local(*chain[ancestors]);
    // For node 3 under 2 under 1 the chain holds 3, 2, 1, and the product is (1 x 2) x 3. The
    // decrement inside the condition skips the root, already in `world`, and stops the unsigned
    // counter after level 0.
    for (std::size_t level = ancestors; level-- > 0;) {
        world = world * local(*chain[level]);
    }
    return world;
}

Transform SceneGraph::localTransform(id_t id, const RuntimeContext& context, bool useTriggers) const {
    return at(id).transform(context, useTriggers);
}

Transform SceneGraph::localBaseTransform(id_t id, const RuntimeContext& context) const {
    return at(id).baseTransform(context);
}

Transform SceneGraph::globalTransform(id_t id, const RuntimeContext& context, bool useTriggers) const {
    return worldTransform(id, [&](const Node& node) { return node.transform(context, useTriggers); });
}

Transform SceneGraph::globalBaseTransform(id_t id, const RuntimeContext& context) const {
    return worldTransform(id, [&](const Node& node) { return node.baseTransform(context); });
}

Transform SceneGraph::parentTransform(id_t id, const RuntimeContext& context, bool useTriggers) const {
    id_t parentId = at(id).parentId();
    // The walk starts at the parent, so the node's own transform is left out. A root is handled
    // apart, because passing the null id on would raise std::out_of_range.
    return parentId.valid() ? globalTransform(parentId, context, useTriggers) : Transform();
}

Transform SceneGraph::parentBaseTransform(id_t id, const RuntimeContext& context) const {
    id_t parentId = at(id).parentId();
    return parentId.valid() ? globalBaseTransform(parentId, context) : Transform();
}

glm::dvec3 SceneGraph::globalOrientation(id_t id, const RuntimeContext& context, bool useTriggers) const {
    return globalOrientation(id, globalTransform(id, context, useTriggers), context, useTriggers);
}

glm::dvec3 SceneGraph::globalOrientation(id_t id, const Transform& world, const RuntimeContext& context,
                                         bool useTriggers) const {
    // The second walk along the chain is needed only when this test fails; otherwise the rotation
    // is read from the transform at hand.
    if (keepsEveryAxis(world)) {
        return world.rotation();
    }
    // A scale of 0 has lost its sign; a tiny positive one in its place mirrors the frame as
    // the signs of the other scales along the chain do.
    const Transform signs = worldTransform(id, [&](const Node& node) {
        const glm::dvec3 scale = node.scale().result().at(node.life(context, useTriggers));
        const glm::dvec3 sign(scale.x < 0.0 ? -1.0 : 1.0, scale.y < 0.0 ? -1.0 : 1.0, scale.z < 0.0 ? -1.0 : 1.0);
        return Transform(glm::dvec3(0.0), glm::dvec3(0.0), sign);
    });
    // Only the sign of the determinant matters: one negative scale along the chain makes the frame
    // mirrored, while two cancel out, as -1 x -1 is 1.
    return orientation(world, glm::determinant(glm::dmat3(signs.matrix())) < 0.0);
}

}
