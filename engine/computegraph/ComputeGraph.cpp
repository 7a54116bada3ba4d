/*
 * Keeps a graph of compute nodes, edits the links between them, evaluates it and converts it to
 * and from JSON. Links live in the target node, one per input slot, so evaluation starts at the
 * wanted node and recurses into its sources. For each node it gathers the inputs, picks a
 * signature from their types and then calls the node. A BuildResult carries the chosen signatures,
 * finished outputs and nodes under way through the recursion. The id counters stay above the ids
 * in use and refuse new entries once they reach the null id.
 */
#include "engine/computegraph/ComputeGraph.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "engine/common/DeserializationException.h"
#include "engine/common/JsonDescription.h"
#include "engine/common/NodeCountLimit.h"

namespace emberlume {

// Shared by all graphs: addNode by name and the JSON reader both create their nodes through it.
ComputeNodeFactory ComputeGraph::nodeFactory;

namespace {

// Unlinking assigns this whole value instead of erasing the entry, because a link's position in
// the vector is its slot index.
const ComputeNode::Link unsetLink;

// A link has two readings. With a valid node, slot is an output index of that node; with a null
// node, slot holds the id of an effect input, so a null node with slot 3 reads input 3.
bool readsFromNode(const ComputeNode::Link& link) { return link.node.valid(); }

bool readsEffectInput(const ComputeNode::Link& link) { return !link.node.valid() && link.slot != id_t::nullValue; }

// The output type that `source` declares for `slot` under the signature chosen for it; none
// when the chosen signature does not describe that slot.
VariantValue::Type declaredOutputType(const ComputeGraph::BuildResult& buildResult, id_t sourceId,
                                      const ComputeNode& source, std::uint32_t slot) {
    // The index is there only after evaluate has run for the source, so callers must evaluate the
    // source first. An index outside the signature list counts as no type.
    auto chosen = buildResult.signatureIndices.find(sourceId);
    if (chosen == buildResult.signatureIndices.end() || chosen->second >= source.signatures().size()) {
        return VariantValue::type_none;
    }
    const auto& outputTypes = source.signatures()[chosen->second].outputTypes;
    return slot < outputTypes.size() ? outputTypes[slot] : VariantValue::type_none;
}

// Removes a node from the evaluation path when its evaluation ends, also by an exception.
class PendingGuard {
public:
    // Keeps a reference, so the set must outlive the guard.
    PendingGuard(std::unordered_set<id_t>& pending, id_t nodeId) : pending(pending), nodeId(nodeId) {
        pending.insert(nodeId);
    }
    ~PendingGuard() { pending.erase(nodeId); }
    // A copy would erase the id when it is destroyed, while the node is still being evaluated.
    PendingGuard(const PendingGuard&) = delete;
    PendingGuard& operator=(const PendingGuard&) = delete;

private:
    std::unordered_set<id_t>& pending;
    id_t nodeId;
};

}

ComputeGraph::ComputeGraph(const NodeMap& nodes) {
    checkNodeMap(nodes);
    copyNodes(nodes);
    countIds();
}

// The check runs before the move, so a refused map stays intact with the caller.
ComputeGraph::ComputeGraph(NodeMap&& nodes) {
    checkNodeMap(nodes);
    graphNodes = std::move(nodes);
    countIds();
}

// Must come before countIds, which dereferences each owner, and before copyNodes, which would
// silently drop empty ones.
void ComputeGraph::checkNodeMap(const NodeMap& nodes) {
    for (const auto& [nodeId, node] : nodes) {
        if (!nodeId.valid()) {
            throw std::invalid_argument("A compute graph cannot hold a node under the null id");
        }
        if (!node) {
            throw std::invalid_argument("Compute node " + std::to_string(nodeId.value()) + " is an empty owner");
        }
    }
}

// Copies the counters instead of recounting. After nodes 0 to 3 are added and 3 is removed the
// counter is 4, while a recount would give 3 and hand out a used id again.
ComputeGraph::ComputeGraph(const ComputeGraph& other) : nodeCounter(other.nodeCounter), linkCounter(other.linkCounter) {
    copyNodes(other.graphNodes);
}

ComputeGraph& ComputeGraph::operator=(const ComputeGraph& other) {
    if (this != &other) {
        // The clones are made in a temporary first, so if cloning throws this graph keeps its old
        // content.
        ComputeGraph copy(other);
        *this = std::move(copy);
    }
    return *this;
}

void ComputeGraph::copyNodes(const NodeMap& nodes) {
    graphNodes.clear();
    graphNodes.reserve(nodes.size());
    for (const auto& [nodeId, node] : nodes) {
        if (node) {
            graphNodes.emplace(nodeId, node->clone());
        }
    }
}

// Sets each counter one above the largest id found, for example 6 after 5. The sum is formed in 64
// bits and capped at the null value, so it cannot wrap round to ids already in use.
void ComputeGraph::countIds() {
    std::uint64_t maxNodeId = 0;
    std::uint64_t maxLinkId = 0;
    for (const auto& [nodeId, node] : graphNodes) {
        if (nodeId.valid()) {
            maxNodeId = std::max<std::uint64_t>(maxNodeId, nodeId.value());
        }
        for (const auto& link : node->inputLinks()) {
            // A null link id must not count, or its value would become the maximum and use up the
            // counter.
            if (link.id.valid()) {
                maxLinkId = std::max<std::uint64_t>(maxLinkId, link.id.value());
            }
        }
    }
    nodeCounter = id_t(static_cast<unsigned int>(std::min<std::uint64_t>(maxNodeId + 1, id_t::nullValue)));
    linkCounter = id_t(static_cast<unsigned int>(std::min<std::uint64_t>(maxLinkId + 1, id_t::nullValue)));
}

// Returns a mutable node even from a const graph, since the owner's constness does not reach the
// node. That lets evaluation and the editing methods share one lookup; an absent id gives null.
ComputeNode* ComputeGraph::findNode(id_t nodeId) const {
    auto found = graphNodes.find(nodeId);
    return found == graphNodes.end() ? nullptr : found->second.get();
}

// A graph that already holds `maxStoredNodeCount` nodes takes no more (std::out_of_range): no
// reader would take the graph back.
id_t ComputeGraph::insertNode(std::unique_ptr<ComputeNode> node) {
    // With the ids used up, the null id is returned and the passed node is destroyed.
    if (!nodeCounter.valid()) {
        return nodeCounter;
    }
    // Checked before the id is taken, so a refusal leaves both the counter and the map as they
    // were.
    requireRoomForNode(graphNodes.size(), maxStoredNodeCount);
    id_t nodeId = nodeCounter++;
    graphNodes[nodeId] = std::move(node);
    return nodeId;
}

id_t ComputeGraph::addNode(const std::string& type) {
    auto node = nodeFactory.create(type);
    if (!node) {
        // This is the id the next node will get, so the return value alone does not show success;
        // containsNode does.
        return nodeCounter;
    }
    return insertNode(std::move(node));
}

// Clears the links that read the node before erasing it. A leftover link could attach to an
// unrelated node later, because countIds can bring the freed id back when a graph is rebuilt from
// its nodes.
void ComputeGraph::removeNode(id_t nodeId) {
    for (auto& [otherId, node] : graphNodes) {
        for (auto& link : node->inputLinks()) {
            if (link.node == nodeId) {
                link = unsetLink;
            }
        }
    }
    graphNodes.erase(nodeId);
}

const ComputeNode& ComputeGraph::node(id_t nodeId) const { return *graphNodes.at(nodeId); }

bool ComputeGraph::empty() const {
    if (graphNodes.empty()) {
        return true;
    }
    if (graphNodes.size() > 1) {
        return false;
    }
    // A link to an effect input has an id too, so a lone node that reads one makes the graph
    // non-empty. Two unlinked nodes are already non-empty above.
    const auto& links = graphNodes.begin()->second->inputLinks();
    return std::none_of(links.begin(), links.end(), [](const ComputeNode::Link& link) { return link.id.valid(); });
}

// Replaces whatever the target slot held, as an input has one link while an output may feed many.
// Bad ids or slots are ignored without using up a link id. Types and cycles are not examined here;
// they surface during evaluation.
void ComputeGraph::linkNodes(id_t sourceId, id_t targetId, std::uint32_t sourceSlot, std::uint32_t targetSlot) {
    auto* source = findNode(sourceId);
    auto* target = findNode(targetId);
    if (!source || !target || !linkCounter.valid()) {
        return;
    }
    if (targetSlot >= target->inputLinks().size() || targetSlot >= target->inputSlots().size() ||
        sourceSlot >= source->outputSlots().size()) {
        return;
    }
    target->inputLinks()[targetSlot] = ComputeNode::Link(linkCounter++, sourceId, sourceSlot);
}

void ComputeGraph::linkNodes(id_t sourceId, id_t targetId, const std::string& sourceSlot,
                             const std::string& targetSlot) {
    auto* source = findNode(sourceId);
    auto* target = findNode(targetId);
    if (!source || !target) {
        return;
    }
    // The looked-up indices still pass the range checks of the index overload.
    linkNodes(sourceId, targetId, source->findOutputSlot(sourceSlot), target->findInputSlot(targetSlot));
}

void ComputeGraph::linkNodeToInput(id_t nodeId, std::uint32_t slot, id_t inputId) {
    auto* node = findNode(nodeId);
    if (!node || !linkCounter.valid() || slot >= node->inputLinks().size() || slot >= node->inputSlots().size()) {
        return;
    }
    // The input id goes into the slot field behind a null node, the form readsEffectInput
    // recognises. Whether the input exists is not tested, and gatherInput uses the default if it
    // does not.
    node->inputLinks()[slot] = ComputeNode::Link(linkCounter++, id_t(), inputId.value());
}

void ComputeGraph::unlinkNodes(id_t linkId) {
    // Without this test a null id would match the first link whose own id is null.
    if (!linkId.valid()) {
        return;
    }
    for (auto& [nodeId, node] : graphNodes) {
        for (auto& link : node->inputLinks()) {
            if (link.id == linkId) {
                link = unsetLink;
                return;
            }
        }
    }
}

void ComputeGraph::unlinkNodes(id_t sourceId, id_t targetId, std::uint32_t targetSlot) {
    auto* target = findNode(targetId);
    if (!containsNode(sourceId) || !target || targetSlot >= target->inputLinks().size()) {
        return;
    }
    target->inputLinks()[targetSlot] = unsetLink;
}

// Clears only links to effect inputs missing from inputValues; links between nodes stay. The
// condition must match the one in readsRemovedInputs, which predicts the outcome.
void ComputeGraph::unlinkRemovedInputs(const InputValues& inputValues) {
    for (auto& [nodeId, node] : graphNodes) {
        for (auto& link : node->inputLinks()) {
            if (readsEffectInput(link) && !inputValues.contains(id_t(link.slot))) {
                link = unsetLink;
            }
        }
    }
}

bool ComputeGraph::readsRemovedInputs(const InputValues& inputValues) const {
    return std::any_of(graphNodes.begin(), graphNodes.end(), [&](const auto& entry) {
        const auto& links = entry.second->inputLinks();
        return std::any_of(links.begin(), links.end(), [&](const ComputeNode::Link& link) {
            return readsEffectInput(link) && !inputValues.contains(id_t(link.slot));
        });
    });
}

void ComputeGraph::nodeName(id_t nodeId, const std::string& name) {
    if (auto* node = findNode(nodeId)) {
        node->name(name);
    }
}

void ComputeGraph::nodeParameter(id_t nodeId, std::uint32_t parameterIndex, VariantParameter::Value value) {
    auto* node = findNode(nodeId);
    if (!node || parameterIndex >= node->parameterValues().size()) {
        return;
    }
    node->parameterValues()[parameterIndex] = std::move(value);
}

void ComputeGraph::nodeParameter(id_t nodeId, const std::string& parameterName, VariantParameter::Value value) {
    auto* node = findNode(nodeId);
    if (!node) {
        return;
    }
    // The resulting index is bounds-checked by the other overload.
    nodeParameter(nodeId, node->findParameter(parameterName), std::move(value));
}

void ComputeGraph::nodePosition(id_t nodeId, const glm::dvec2& position) {
    if (auto* node = findNode(nodeId)) {
        node->move(position);
    }
}

// Starts from a fresh BuildResult each time, so no output is carried over from a call with other
// input values.
std::vector<VariantValue> ComputeGraph::evaluate(const InputValues& inputValues) const {
    BuildResult buildResult;
    return evaluate(inputValues, buildResult, id_t(0));
}

// Evaluates one node after its sources, recursing through gatherInput and sourceOutputs. A
// BuildResult passed in again still holds finished outputs, so reuse it only with the same graph
// and input values.
std::vector<VariantValue> ComputeGraph::evaluate(const InputValues& inputValues, BuildResult& buildResult,
                                                 id_t nodeId) const {
    const auto* node = findNode(nodeId);
    if (!node) {
        return {};
    }
    // Each node under way has one entry in pending, so its size is the current depth. A chain of
    // 256 nodes passes; the 257th throws before it is entered.
    if (buildResult.pending.size() >= maxEvaluationDepth) {
        throw EvaluationException("Node chain exceeds the maximum depth of " + std::to_string(maxEvaluationDepth),
                                  nodeId, ComputeNode::noIndex);
    }
    PendingGuard guard(buildResult.pending, nodeId);
    std::vector<VariantValue> inputs;
    inputs.reserve(node->inputLinks().size());
    for (std::uint32_t slot = 0; slot < node->inputLinks().size(); ++slot) {
        inputs.push_back(gatherInput(inputValues, buildResult, nodeId, *node, slot));
    }
    std::vector<TypeMatch> matches;
    // Must follow the gathering loop, because evaluating the sources records the signatures from
    // which the input types are read.
    auto signature = findNodeSignature(inputValues, buildResult, *node, matches);
    // Stored even when nothing matched, so after the exception the caller's BuildResult still
    // shows the failed node.
    buildResult.signatureIndices[nodeId] = signature;
    if (signature == ComputeNode::noIndex) {
        throw EvaluationException("No matching node signature found", nodeId, ComputeNode::noIndex);
    }
    return node->evaluate(inputs);
}

const std::vector<VariantValue>& ComputeGraph::sourceOutputs(const InputValues& inputValues,
                                                             BuildResult& buildResult, id_t nodeId,
                                                             std::uint32_t slot, id_t sourceId) const {
    // A source read by several inputs is computed once per evaluation: if nodes 1 and 2 both read
    // 3, the second finds its outputs here.
    auto found = buildResult.nodeOutputs.find(sourceId);
    if (found != buildResult.nodeOutputs.end()) {
        return found->second;
    }
    // Not finished but under way means the path has come back to this node, as in 0 -> 1 -> 0.
    // Recursing would not end.
    if (buildResult.pending.contains(sourceId)) {
        throw EvaluationException("Node graph contains a cycle through node " + std::to_string(sourceId.value()),
                                  nodeId, slot);
    }
    auto outputs = evaluate(inputValues, buildResult, sourceId);
    // Stored only after the recursion returns. The returned reference stays valid when later
    // insertions rehash the map, since unordered_map does not move its elements.
    return buildResult.nodeOutputs.insert_or_assign(sourceId, std::move(outputs)).first->second;
}

// Tries the linked node, then the effect input, then the slot's default. A link whose node or
// input is absent falls through to the default, and a default of type_none makes the evaluation
// fail.
VariantValue ComputeGraph::gatherInput(const InputValues& inputValues, BuildResult& buildResult, id_t nodeId,
                                       const ComputeNode& node, std::uint32_t slot) const {
    const auto& link = node.inputLinks()[slot];
    if (const auto* source = readsFromNode(link) ? findNode(link.node) : nullptr) {
        const auto& outputs = sourceOutputs(inputValues, buildResult, nodeId, slot, link.node);
        if (link.slot >= outputs.size() || link.slot >= source->outputSlots().size()) {
            throw EvaluationException("Node links to non-existent slot", nodeId, slot);
        }
        // Cast to the type the source's signature declares, the same type actualInputType reports
        // for this slot.
        return outputs[link.slot].cast(declaredOutputType(buildResult, link.node, *source, link.slot));
    }
    if (readsEffectInput(link)) {
        auto input = inputValues.find(id_t(link.slot));
        if (input != inputValues.end()) {
            return input->second;
        }
    }
    if (slot >= node.defaultInputs().size() || node.defaultInputs()[slot].type() == VariantValue::type_none) {
        throw EvaluationException("Input node not found", nodeId, slot);
    }
    return node.defaultInputs()[slot];
}

// Follows the same order of precedence as gatherInput. The two must change together, or signatures
// would be chosen for types other than those passed to the node.
VariantValue::Type ComputeGraph::actualInputType(const InputValues& inputValues, const BuildResult& buildResult,
                                                 const ComputeNode& node, std::uint32_t slot) const {
    const auto& link = node.inputLinks()[slot];
    if (const auto* source = readsFromNode(link) ? findNode(link.node) : nullptr) {
        return declaredOutputType(buildResult, link.node, *source, link.slot);
    }
    if (readsEffectInput(link)) {
        auto input = inputValues.find(id_t(link.slot));
        if (input != inputValues.end()) {
            return input->second.type();
        }
    }
    return slot < node.defaultInputs().size() ? node.defaultInputs()[slot].type() : VariantValue::type_none;
}

// Grades by the order of the Type enumerators: a wanted type that comes earlier is narrowing, a
// later one is widening, but only from bool, int or float. Reordering the enum would change which
// signatures are chosen.
ComputeGraph::TypeMatch ComputeGraph::matchType(VariantValue::Type actual, VariantValue::Type wanted) {
    if (actual == VariantValue::type_none || wanted == VariantValue::type_none) {
        return TypeMatch::mismatch;
    }
    if (actual == wanted) {
        return TypeMatch::exact;
    }
    if (wanted < actual) {
        return TypeMatch::narrowing;
    }
    bool scalar = actual == VariantValue::type_bool || actual == VariantValue::type_int ||
                  actual == VariantValue::type_float;
    return scalar ? TypeMatch::widening : TypeMatch::mismatch;
}

// Keeps the best signature so far and replaces it only with one that is no worse in any slot and
// better in at least one. After (widening, widening), a signature graded (exact, widening) wins;
// after (exact, widening), one graded (widening, exact) is rejected because slot 0 got worse. The
// order of the signatures therefore decides between such rivals.
std::uint32_t ComputeGraph::findNodeSignature(const InputValues& inputValues, const BuildResult& buildResult,
                                              const ComputeNode& node, std::vector<TypeMatch>& matches) const {
    const auto slotCount = node.inputLinks().size();
    std::vector<VariantValue::Type> actualTypes(slotCount);
    for (std::uint32_t slot = 0; slot < slotCount; ++slot) {
        actualTypes[slot] = actualInputType(inputValues, buildResult, node, slot);
    }
    // Starting at mismatch lets the first signature without a mismatch count as an improvement.
    std::vector<TypeMatch> best(slotCount, TypeMatch::mismatch);
    std::vector<TypeMatch> grades(slotCount);
    std::uint32_t chosen = ComputeNode::noIndex;
    const auto& signatures = node.signatures();
    for (std::uint32_t index = 0; index < signatures.size(); ++index) {
        const auto& wanted = signatures[index].inputTypes;
        if (wanted.size() != slotCount) {
            continue;
        }
        bool usable = true;
        // A node without inputs has no slot that could improve, so it needs this to get a
        // signature at all.
        bool better = slotCount == 0;
        for (std::size_t slot = 0; slot < slotCount && usable; ++slot) {
            grades[slot] = matchType(actualTypes[slot], wanted[slot]);
            // Ends the slot loop early, leaving older grades in later slots. They do no harm, as
            // grades is copied only when each slot passed.
            usable = grades[slot] != TypeMatch::mismatch && grades[slot] <= best[slot];
            better = better || grades[slot] < best[slot];
        }
        if (usable && better) {
            best = grades;
            chosen = index;
        }
    }
    matches = std::move(best);
    return chosen;
}

void to_json(nlohmann::ordered_json& j, const ComputeGraph& graph) {
    j = nlohmann::ordered_json::object();
    if (graph.nodes().empty()) {
        j["nodes"] = nullptr;
        return;
    }
    // The node map iterates in no stable order; id order makes equal graphs equal text.
    std::vector<id_t> ids;
    ids.reserve(graph.nodes().size());
    for (const auto& entry : graph.nodes()) {
        ids.push_back(entry.first);
    }
    std::sort(ids.begin(), ids.end());
    auto nodes = nlohmann::ordered_json::array();
    for (id_t nodeId : ids) {
        // The explicit array() fixes the [id, node] form, where a bare braced list would leave the
        // library to choose between array and object.
        nodes.push_back(nlohmann::ordered_json::array(
            {nlohmann::ordered_json(nodeId), nlohmann::ordered_json(*graph.nodes().at(nodeId))}));
    }
    j["nodes"] = std::move(nodes);
}

namespace {

// The counter continues one above the largest id read, so the limit keeps it off the null id after
// loading.
void checkStoredNodeId(const nlohmann::ordered_json& idJson, id_t nodeId) {
    if (!nodeId.valid() || nodeId.value() > ComputeGraph::maxStoredId) {
        throw DeserializationException("Compute node id " + describeJsonValue(idJson) + " is out of range [0, " +
                                       std::to_string(ComputeGraph::maxStoredId) + "]");
    }
}

void checkStoredLinkIds(const ComputeNode& node, id_t nodeId) {
    for (const auto& link : node.inputLinks()) {
        // Null link ids pass, as they mark links that are not in use.
        if (link.id.valid() && link.id.value() > ComputeGraph::maxStoredId) {
            throw DeserializationException("Link id " + std::to_string(link.id.value()) + " of compute node " +
                                           std::to_string(nodeId.value()) + " is out of range [0, " +
                                           std::to_string(ComputeGraph::maxStoredId) + "]");
        }
    }
}

// The type is read first because the object must exist in its concrete class before from_json can
// fill it.
std::unique_ptr<ComputeNode> readStoredNode(const nlohmann::ordered_json& nodeJson) {
    auto type = nodeJson.at("type").get<std::string>();
    auto node = ComputeGraph::nodeFactory.create(type);
    if (!node) {
        throw DeserializationException("Unknown compute node type \"" + type + "\"");
    }
    from_json(nodeJson, *node);
    return node;
}

}

void from_json(const nlohmann::ordered_json& j, ComputeGraph& graph) {
    // Anything without "nodes" reads as an empty graph instead of raising an error.
    if (!j.is_object() || !j.contains("nodes")) {
        graph = ComputeGraph();
        return;
    }
    // Nodes collect in a local map and the graph is assigned last, so an exception on the way
    // leaves it unchanged.
    ComputeGraph::NodeMap nodes;
    const auto& storedNodes = j.at("nodes");
    // Null reads as no nodes, as iterating it does; any other kind is bounded like a list.
    if (storedNodes.size() > ComputeGraph::maxStoredNodeCount) {
        throw DeserializationException("\"nodes\" holds " + std::to_string(storedNodes.size()) +
                                       " entries, more than the limit of " +
                                       std::to_string(ComputeGraph::maxStoredNodeCount));
    }
    for (const auto& element : storedNodes) {
        const auto& idJson = element.at(0);
        auto nodeId = idJson.get<id_t>();
        checkStoredNodeId(idJson, nodeId);
        auto node = readStoredNode(element.at(1));
        checkStoredLinkIds(*node, nodeId);
        // If an id occurs twice, the later entry replaces the earlier one.
        nodes[nodeId] = std::move(node);
    }
    graph = ComputeGraph(std::move(nodes));
}

}
