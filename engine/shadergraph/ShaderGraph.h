#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include <glm/vec2.hpp>
#include <nlohmann/json_fwd.hpp>

#include "engine/common/Id.h"
#include "engine/common/VariantParameter.h"
#include "engine/shadergraph/ShaderGraphLanguage.h"
#include "engine/shadergraph/ShaderNode.h"

namespace emberlume {

// The node graph of a custom particle material. Node 0 is the material's output node: the
// editor adds the output node type first, and the code generation starts from it.
//
// Editing operations never report an invalid request (an absent id, slot or name): they
// leave the graph and its id counters unchanged. Only a successful `addNode` advances the
// node counter and only a successful link the link counter.
class ShaderGraph {
public:
    using NodeMap = std::unordered_map<id_t, ShaderNode>;

    // Raised by the code generation; names the node at which it failed and the input slot
    // concerned, or `id_t::nullValue` when the failure concerns the node as a whole.
    class BuildException : public std::runtime_error {
    public:
        BuildException(const std::string& message, id_t node, std::uint32_t slot)
            : std::runtime_error(message), failedNode(node), failedSlot(slot) {}

        id_t node() const { return failedNode; }
        std::uint32_t slot() const { return failedSlot; }

    private:
        id_t failedNode;
        std::uint32_t failedSlot;
    };

    // What a build produces. The renderer reads the code, the image resources in sampler
    // order and the uniform names; the rest is the build's own bookkeeping.
    struct BuildResult {
        std::string mainCode;
        std::string parameterCode;
        std::unordered_map<id_t, std::vector<std::string>> outputVariables;
        std::unordered_map<id_t, std::uint32_t> nodeSignatures;
        std::unordered_set<id_t> builtNodes;
        std::vector<std::string> textureResourceIds;
        std::unordered_map<id_t, std::string> parameterNames;
        std::uint32_t variableCounter = 0;
    };

    // How well an incoming slot type fits a signature's input type; lower is better.
    enum class TypeMatch : std::uint32_t {
        exact = 0,
        widening = 1,
        narrowing = 2,
        noMatch = 3,
    };

    static ShaderGraphLanguage graphLanguage;
    static constexpr std::uint32_t curveInterpolationPointCount = 100;
    static constexpr std::uint32_t notFound = 0xFFFFFFFFu;
    // Longest chain of nodes that one build follows before it gives up; real materials stay
    // far below it, and it keeps a hand-made file from exhausting the stack.
    static constexpr std::size_t maxBuildDepth = 1000;
    // Largest node or link id a stored graph may hold. The counters continue after the
    // largest id read, so ids near the top of the range would run them into the null id.
    static constexpr std::uint32_t maxStoredId = 0x7FFFFFFFu;
    // Most nodes a stored graph may hold; materials hold a few hundred at most, and every
    // node costs far more memory than its shortest text.
    static constexpr std::size_t maxStoredNodeCount = 4096;

    ShaderGraph() = default;
    // The counters continue after the largest ids in use; a node under the null id raises
    // std::invalid_argument.
    explicit ShaderGraph(const NodeMap& nodes);

    static std::uint32_t findNodeType(const std::string& typeName);
    static bool containsNodeType(const std::string& typeName);
    static const ShaderNodeType& nodeType(const std::string& typeName);
    const ShaderNodeType& nodeType(id_t nodeId) const;

    const NodeMap& nodes() const { return graphNodes; }
    const ShaderNode& node(id_t nodeId) const;
    bool containsNode(id_t nodeId) const;
    id_t nextNodeId() const { return nodeCounter; }
    id_t nextLinkId() const { return linkCounter; }

    id_t addNode(const std::string& typeName);
    void removeNode(id_t nodeId);
    void linkNodes(id_t sourceId, id_t targetId, std::uint32_t outputSlot, std::uint32_t inputSlot);
    void linkNodes(id_t sourceId, id_t targetId, const std::string& outputName, const std::string& inputName);
    void unlinkNodes(id_t linkId);
    void unlinkNodes(id_t sourceId, id_t targetId, std::uint32_t inputSlot);
    void nodeName(id_t nodeId, const std::string& name);
    void nodeParameter(id_t nodeId, std::uint32_t index, const VariantParameter::Value& value);
    void nodeParameter(id_t nodeId, const std::string& parameterName, const VariantParameter::Value& value);
    void nodeParameterNode(id_t nodeId, bool parameterNode);
    void nodePosition(id_t nodeId, const glm::dvec2& position);

    // Generates the GLSL of the node and of every node upstream of it that the result has
    // not built yet, and returns that text. Building node 0 starts from an empty result
    // and also stores the text as `mainCode`.
    std::string build(BuildResult& result, id_t nodeId) const;
    std::uint32_t findNodeSignature(const BuildResult& result, const ShaderNode& node,
                                    std::vector<TypeMatch>& matches) const;
    // The first parameter definition of every parameter node, as the catalogue defines it;
    // curve and gradient parameters stay baked into the code and are left out.
    std::unordered_map<id_t, VariantParameter> shaderParameters() const;

private:
    class Builder;

    NodeMap graphNodes;
    id_t nodeCounter = 0;
    id_t linkCounter = 0;
};

// {"nodes": [[id, node], ...]}. The counters are not written; reading sets them past the
// largest ids read. A failed read leaves the target as it was.
void to_json(nlohmann::ordered_json& j, const ShaderGraph& graph);
void from_json(const nlohmann::ordered_json& j, ShaderGraph& graph);

}
