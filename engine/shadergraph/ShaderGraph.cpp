/*
 * Edits a graph of nodes held by id, looks node types up in one shared catalogue, and turns the
 * graph into JSON and back. A link is stored only at the node that receives it, in the input slot
 * it feeds, so a slot holds one link and linking again overwrites it. Two counters hand out node
 * and link ids; the constructor taking a node map derives both from the ids it finds, and the JSON
 * reader checks stored ids before going through it. The catalogue has to be filled before nodes
 * are added or linked, because both look up type names in it.
 */
#include "engine/shadergraph/ShaderGraph.h"

#include <algorithm>
#include <stdexcept>
#include <string>

#include <nlohmann/json.hpp>

#include "engine/common/BoundedJsonArray.h"
#include "engine/common/DeserializationException.h"
#include "engine/common/JsonDescription.h"
#include "engine/common/NodeCountLimit.h"
#include "engine/common/VectorJson.h"

namespace emberlume {

// Shared by every graph. Nodes refer to their type by name, and the references returned by
// nodeType point into this object, so replacing its node list leaves them dangling.
ShaderGraphLanguage ShaderGraph::graphLanguage;

namespace {

// Position of the last name equal to `name`, or `ShaderGraph::notFound`.
std::uint32_t lastIndexOf(const std::vector<std::string>& names, const std::string& name) {
    // Counts down from size() and reads i - 1, so the unsigned index never passes below zero. For
    // the names a, b, a and the name a, the first test already matches and gives 2.
    for (std::size_t i = names.size(); i > 0; --i) {
        if (names[i - 1] == name) {
            return static_cast<std::uint32_t>(i - 1);
        }
    }
    return ShaderGraph::notFound;
}

// The counters continue after the largest id in use, computed in 64 bits: after the id below
// the null id they stop at the null id (adding then fails) instead of wrapping onto id 0.
id_t counterAfter(std::uint64_t largest) {
    return id_t(static_cast<unsigned int>(std::min<std::uint64_t>(largest + 1, id_t::nullValue)));
}

// An empty map and a map holding only node 0 both give 1.
id_t nodeCounterAfter(const ShaderGraph::NodeMap& nodes) {
    std::uint64_t largest = 0;
    for (const auto& [id, node] : nodes) {
        if (!id.valid()) {
            throw std::invalid_argument("A shader graph cannot hold a node under the null id");
        }
        largest = std::max<std::uint64_t>(largest, id.value());
    }
    return counterAfter(largest);
}

// Slots with a null link id are left out: counting one would make the null id the largest, and the
// counter would be spent at once.
id_t linkCounterAfter(const ShaderGraph::NodeMap& nodes) {
    std::uint64_t largest = 0;
    for (const auto& [id, node] : nodes) {
        for (const auto& link : node.inputs()) {
            if (link.id.valid()) {
                largest = std::max<std::uint64_t>(largest, link.id.value());
            }
        }
    }
    return counterAfter(largest);
}

// With the largest accepted id, 0x7FFFFFFF, the counter continues at 0x80000000, which leaves the
// upper half of the range for later edits.
void checkStoredGraphId(id_t id, const char* what) {
    if (id.value() > ShaderGraph::maxStoredId) {
        throw DeserializationException(std::string("Shader graph ") + what + " id " + std::to_string(id.value()) +
                                       " is above the largest id " + std::to_string(ShaderGraph::maxStoredId));
    }
}

// Null ids pass, since a slot without a link is normal in a stored graph.
void checkStoredLinkIds(const ShaderNode& node) {
    for (const auto& link : node.inputs()) {
        if (link.id.valid()) {
            checkStoredGraphId(link.id, "link");
        }
    }
}

}

// As the counters are rebuilt from the nodes present, an id above the largest remaining one can be
// given out again after a graph is saved and read back.
ShaderGraph::ShaderGraph(const NodeMap& nodes)
    : graphNodes(nodes), nodeCounter(nodeCounterAfter(nodes)), linkCounter(linkCounterAfter(nodes)) {}

// Linear search in which the first type of that name wins. The index holds only as long as the
// catalogue's node list is unchanged.
std::uint32_t ShaderGraph::findNodeType(const std::string& typeName) {
    const auto& types = graphLanguage.nodes;
    for (std::size_t i = 0; i < types.size(); ++i) {
        if (types[i].name == typeName) {
            return static_cast<std::uint32_t>(i);
        }
    }
    return notFound;
}

bool ShaderGraph::containsNodeType(const std::string& typeName) {
    return findNodeType(typeName) != notFound;
}

// For callers that cannot go on without the type: an unknown name throws here, where findNodeType
// returns notFound.
const ShaderNodeType& ShaderGraph::nodeType(const std::string& typeName) {
    std::uint32_t index = findNodeType(typeName);
    if (index == notFound) {
        throw std::out_of_range("Unknown shader node type \"" + typeName + "\"");
    }
    return graphLanguage.nodes[index];
}

// Throws std::out_of_range both for an absent node and for a node whose type name is not in the
// catalogue.
const ShaderNodeType& ShaderGraph::nodeType(id_t nodeId) const {
    return nodeType(node(nodeId).type());
}

const ShaderNode& ShaderGraph::node(id_t nodeId) const {
    auto it = graphNodes.find(nodeId);
    if (it == graphNodes.end()) {
        throw std::out_of_range("No shader node with id " + std::to_string(nodeId.value()));
    }
    return it->second;
}

bool ShaderGraph::containsNode(id_t nodeId) const {
    return graphNodes.contains(nodeId);
}

// A graph that already holds `maxStoredNodeCount` nodes takes no more (std::out_of_range): no
// reader would take the graph back.
id_t ShaderGraph::addNode(const std::string& typeName) {
    std::uint32_t index = findNodeType(typeName);
    // A spent counter would hand out the null id as if it named a node.
    if (index == notFound || !nodeCounter.valid()) {
        return id_t();
    }
    // Checked before the counter moves, so a refused node uses up no id.
    requireRoomForNode(graphNodes.size(), maxStoredNodeCount);
    // The node gets the value from before the increment, so the first node of a
    // default-constructed graph is node 0.
    id_t id = nodeCounter++;
    graphNodes.insert_or_assign(id, ShaderNode(graphLanguage.nodes[index]));
    return id;
}

// Visits every node, because a source keeps no record of the inputs it feeds. The counter does not
// step back, so this graph does not hand the id out again.
void ShaderGraph::removeNode(id_t nodeId) {
    for (auto& [id, node] : graphNodes) {
        for (auto& link : node.inputs()) {
            if (link.nodeId == nodeId) {
                link = ShaderNode::Link();
            }
        }
    }
    graphNodes.erase(nodeId);
}

// A link that closes a cycle is accepted here; the build reports it when it follows the inputs.
void ShaderGraph::linkNodes(id_t sourceId, id_t targetId, std::uint32_t outputSlot, std::uint32_t inputSlot) {
    auto source = graphNodes.find(sourceId);
    auto target = graphNodes.find(targetId);
    if (source == graphNodes.end() || target == graphNodes.end() || inputSlot >= target->second.inputs().size()) {
        return;
    }
    // Inputs are bounded by the node's own list, but outputs by the catalogue type, since the link
    // lists on nodes cover inputs only.
    if (outputSlot >= nodeType(source->second.type()).outputs.size() || !linkCounter.valid()) {
        return;
    }
    target->second.inputs()[inputSlot] = ShaderNode::Link(linkCounter++, sourceId, outputSlot);
}

void ShaderGraph::linkNodes(id_t sourceId, id_t targetId, const std::string& outputName,
                            const std::string& inputName) {
    auto source = graphNodes.find(sourceId);
    auto target = graphNodes.find(targetId);
    if (source == graphNodes.end() || target == graphNodes.end()) {
        return;
    }
    const auto& sourceType = nodeType(source->second.type());
    const auto& targetType = nodeType(target->second.type());
    // When several slots share a name, the last one is linked.
    std::uint32_t outputSlot = lastIndexOf(sourceType.outputs, outputName);
    std::uint32_t inputSlot = lastIndexOf(targetType.inputs, inputName);
    if (outputSlot == notFound || inputSlot == notFound) {
        return;
    }
    // The node's own list may be shorter than its type's when it was read from a file.
    if (inputSlot >= target->second.inputs().size() || !linkCounter.valid()) {
        return;
    }
    target->second.inputs()[inputSlot] = ShaderNode::Link(linkCounter++, sourceId, outputSlot);
}

void ShaderGraph::unlinkNodes(id_t linkId) {
    for (auto& [id, node] : graphNodes) {
        for (auto& link : node.inputs()) {
            if (link.id == linkId) {
                link = ShaderNode::Link();
                return;
            }
        }
    }
}

void ShaderGraph::unlinkNodes(id_t sourceId, id_t targetId, std::uint32_t inputSlot) {
    auto target = graphNodes.find(targetId);
    if (!graphNodes.contains(sourceId) || target == graphNodes.end() || inputSlot >= target->second.inputs().size()) {
        return;
    }
    target->second.inputs()[inputSlot] = ShaderNode::Link();
}

void ShaderGraph::nodeName(id_t nodeId, const std::string& name) {
    auto it = graphNodes.find(nodeId);
    if (it != graphNodes.end()) {
        it->second.name(name);
    }
}

// The kind of the value is not compared with the definition here; a mismatch surfaces as a
// BuildException when the node is built.
void ShaderGraph::nodeParameter(id_t nodeId, std::uint32_t index, const VariantParameter::Value& value) {
    auto it = graphNodes.find(nodeId);
    if (it != graphNodes.end() && index < it->second.parameters().size()) {
        it->second.parameters()[index] = value;
    }
}

void ShaderGraph::nodeParameter(id_t nodeId, const std::string& parameterName, const VariantParameter::Value& value) {
    auto it = graphNodes.find(nodeId);
    if (it == graphNodes.end()) {
        return;
    }
    auto& parameters = it->second.parameters();
    // Names exist only in the catalogue, so values and definitions are paired by position. The
    // loop does not stop at a match: every parameter of that name is set. The bound on definitions
    // covers a stored node with more values than its type defines.
    for (std::size_t i = 0; i < parameters.size(); ++i) {
        const auto& definitions = nodeType(it->second.type()).parameters;
        if (i < definitions.size() && definitions[i].name() == parameterName) {
            parameters[i] = value;
        }
    }
}

void ShaderGraph::nodeParameterNode(id_t nodeId, bool parameterNode) {
    auto it = graphNodes.find(nodeId);
    if (it != graphNodes.end()) {
        it->second.parameterNode(parameterNode);
    }
}

void ShaderGraph::nodePosition(id_t nodeId, const glm::dvec2& position) {
    auto it = graphNodes.find(nodeId);
    if (it != graphNodes.end()) {
        it->second.position(position);
    }
}

// Nodes are written in id order, not the map's hash order, so saving one graph twice gives
// the same bytes.
void to_json(nlohmann::ordered_json& j, const ShaderGraph& graph) {
    std::vector<id_t> ids;
    ids.reserve(graph.nodes().size());
    for (const auto& entry : graph.nodes()) {
        ids.push_back(entry.first);
    }
    std::sort(ids.begin(), ids.end());
    nlohmann::ordered_json pairs = nlohmann::ordered_json::array();
    for (id_t id : ids) {
        pairs.push_back(nlohmann::ordered_json::array({id, graph.nodes().at(id)}));
    }
    j = nlohmann::ordered_json::object();
    j["nodes"] = std::move(pairs);
}

// Nodes are collected in a local map and the target is assigned last, so an exception on the way
// leaves it untouched.
void from_json(const nlohmann::ordered_json& j, ShaderGraph& graph) {
    ShaderGraph::NodeMap nodes;
    for (const auto& pair : requireBoundedArray(j.at("nodes"), "nodes", ShaderGraph::maxStoredNodeCount)) {
        if (!pair.is_array()) {
            // The library's own type error, as for any other JSON value of the wrong kind.
            (void)pair.get<std::vector<nlohmann::ordered_json>>();
        }
        // at() keeps a short pair from reading past its end.
        id_t id = pair.at(0).get<id_t>();
        // Tested ahead of the range check so that the null id gets its own message.
        if (!id.valid()) {
            throw DeserializationException("Shader graph node id " + describeJsonValue(pair.at(0)) + " is not a node id");
        }
        checkStoredGraphId(id, "node");
        // A link to a node that is not in the file is accepted; the build then treats that input
        // as unlinked.
        ShaderNode node = pair.at(1).get<ShaderNode>();
        checkStoredLinkIds(node);
        // For a repeated id the first pair is kept; the later one is still parsed and checked
        // before it is dropped.
        nodes.try_emplace(id, std::move(node));
    }
    graph = ShaderGraph(nodes);
}

}
