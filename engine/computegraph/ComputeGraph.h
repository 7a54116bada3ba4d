#pragma once

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include <glm/vec2.hpp>
#include <nlohmann/json_fwd.hpp>

#include "engine/common/Id.h"
#include "engine/common/VariantParameter.h"
#include "engine/common/VariantValue.h"
#include "engine/computegraph/ComputeNode.h"
#include "engine/computegraph/ComputeNodeFactory.h"

namespace emberlume {

// Computes one value from the effect's named inputs. Node 0 is the output node:
// evaluation starts there and pulls values backwards through the input links, choosing
// for each node the signature that best fits the types arriving at its inputs.
class ComputeGraph {
public:
    using NodeMap = std::unordered_map<id_t, std::unique_ptr<ComputeNode>>;
    using InputValues = std::unordered_map<id_t, VariantValue>;

    // Longest chain of nodes that one evaluation follows; deeper chains fail instead of
    // exhausting the stack of the evaluating thread.
    static constexpr std::size_t maxEvaluationDepth = 256;

    // Node ids from this value on are never stored: the counter would step onto the null id.
    static constexpr unsigned int maxStoredId = 0xFFFFFFFDu;
    // Most nodes a stored graph may hold; property graphs hold a few dozen, and every node
    // costs kilobytes however short its text.
    static constexpr std::size_t maxStoredNodeCount = 4096;

    class EvaluationException : public std::runtime_error {
    public:
        EvaluationException(const std::string& message, id_t nodeId, std::uint32_t slotIndex)
            : std::runtime_error(message), failedNode(nodeId), failedSlot(slotIndex) {}

        id_t nodeId() const { return failedNode; }
        std::uint32_t slotIndex() const { return failedSlot; }

    private:
        id_t failedNode;
        std::uint32_t failedSlot;
    };

    // Working state of one evaluation.
    struct BuildResult {
        std::unordered_map<id_t, std::uint32_t> signatureIndices;
        std::unordered_map<id_t, std::vector<VariantValue>> nodeOutputs;
        // Nodes whose evaluation is under way, to tell a cycle from a shared source.
        std::unordered_set<id_t> pending;
    };

    enum class TypeMatch : std::int32_t {
        exact = 0,
        widening = 1,
        narrowing = 2,
        mismatch = 3,
    };

    static ComputeNodeFactory nodeFactory;

    ComputeGraph() = default;
    // Copies of the given nodes under the same ids; the counters continue after the
    // largest ids in use.
    // A null id or an empty owner raises std::invalid_argument.
    explicit ComputeGraph(const NodeMap& nodes);
    explicit ComputeGraph(NodeMap&& nodes);
    ComputeGraph(const ComputeGraph& other);
    ComputeGraph(ComputeGraph&& other) noexcept = default;
    ComputeGraph& operator=(const ComputeGraph& other);
    ComputeGraph& operator=(ComputeGraph&& other) noexcept = default;
    ~ComputeGraph() = default;

    // An unknown type name adds nothing and does not advance the id counter.
    id_t addNode(const std::string& type);
    template <typename T>
    id_t addNode() {
        return insertNode(std::make_unique<T>());
    }
    void removeNode(id_t nodeId);
    bool containsNode(id_t nodeId) const { return graphNodes.contains(nodeId); }
    // Throws std::out_of_range for an absent id.
    const ComputeNode& node(id_t nodeId) const;
    const NodeMap& nodes() const { return graphNodes; }
    // No node, or a single node without any linked input.
    bool empty() const;

    id_t nextNodeId() const { return nodeCounter; }
    id_t nextLinkId() const { return linkCounter; }

    void linkNodes(id_t sourceId, id_t targetId, std::uint32_t sourceSlot, std::uint32_t targetSlot);
    void linkNodes(id_t sourceId, id_t targetId, const std::string& sourceSlot, const std::string& targetSlot);
    void linkNodeToInput(id_t nodeId, std::uint32_t slot, id_t inputId);
    void unlinkNodes(id_t linkId);
    void unlinkNodes(id_t sourceId, id_t targetId, std::uint32_t targetSlot);
    void unlinkRemovedInputs(const InputValues& inputValues);
    // Whether unlinkRemovedInputs would clear any link.
    bool readsRemovedInputs(const InputValues& inputValues) const;

    void nodeName(id_t nodeId, const std::string& name);
    void nodeParameter(id_t nodeId, std::uint32_t parameterIndex, VariantParameter::Value value);
    void nodeParameter(id_t nodeId, const std::string& parameterName, VariantParameter::Value value);
    void nodePosition(id_t nodeId, const glm::dvec2& position);

    // The outputs of node 0; empty when the graph has no node 0.
    std::vector<VariantValue> evaluate(const InputValues& inputValues) const;
    std::vector<VariantValue> evaluate(const InputValues& inputValues, BuildResult& buildResult, id_t nodeId) const;
    std::uint32_t findNodeSignature(const InputValues& inputValues, const BuildResult& buildResult,
                                    const ComputeNode& node, std::vector<TypeMatch>& matches) const;

    static TypeMatch matchType(VariantValue::Type actual, VariantValue::Type wanted);

private:
    id_t insertNode(std::unique_ptr<ComputeNode> node);
    ComputeNode* findNode(id_t nodeId) const;
    void copyNodes(const NodeMap& nodes);
    void countIds();
    static void checkNodeMap(const NodeMap& nodes);

    VariantValue gatherInput(const InputValues& inputValues, BuildResult& buildResult, id_t nodeId,
                             const ComputeNode& node, std::uint32_t slot) const;
    const std::vector<VariantValue>& sourceOutputs(const InputValues& inputValues, BuildResult& buildResult,
                                                   id_t nodeId, std::uint32_t slot, id_t sourceId) const;
    VariantValue::Type actualInputType(const InputValues& inputValues, const BuildResult& buildResult,
                                       const ComputeNode& node, std::uint32_t slot) const;

    NodeMap graphNodes;
    id_t nodeCounter = 0;
    id_t linkCounter = 0;
};

// {"nodes": [[id, node], ...]}, "nodes" null for a graph without nodes. Reading refuses
// node ids that are null or at least 0xFFFFFFFE, link ids at least 0xFFFFFFFE, and node
// types that the factory does not know, with a DeserializationException.
void to_json(nlohmann::ordered_json& j, const ComputeGraph& graph);
void from_json(const nlohmann::ordered_json& j, ComputeGraph& graph);

}
