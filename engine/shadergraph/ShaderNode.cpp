/*
 * Builds graph nodes, either fresh from a node type or from stored JSON, and writes them back. A
 * fresh node takes its list sizes from the type, while a stored one takes them from the file,
 * bounded in length but not compared with the type it names. Reading a node reads its links and
 * parameter values through their own converters, so an error in one of them ends the whole read.
 */
#include "engine/shadergraph/ShaderNode.h"

#include <limits>

#include <nlohmann/json.hpp>

#include "engine/common/BoundedJsonArray.h"
#include "engine/common/DeserializationException.h"
#include "engine/common/NumberConversion.h"
#include "engine/common/VectorJson.h"

namespace emberlume {

namespace {

std::vector<ShaderNode::Link> unlinkedInputs(std::size_t count) {
    return std::vector<ShaderNode::Link>(count, ShaderNode::Link());
}

std::vector<VariantParameter::Value> defaultParameters(const std::vector<VariantParameter>& definitions) {
    std::vector<VariantParameter::Value> values;
    values.reserve(definitions.size());
    for (const auto& definition : definitions) {
        values.push_back(definition.def());
    }
    return values;
}

template <typename Element>
std::vector<Element> readBoundedList(const nlohmann::ordered_json& j, const char* key) {
    // A missing key gives an empty list. A key that is present passes the length check before the
    // conversion, so an oversized array is refused before its elements are built.
    auto found = j.find(key);
    if (found == j.end()) {
        return {};
    }
    return requireBoundedArray(*found, key, ShaderNode::maxStoredListSize).template get<std::vector<Element>>();
}

std::uint32_t readSlot(const nlohmann::ordered_json& j) {
    if (!j.contains("slot")) {
        return 0;
    }
    const auto& slotJson = j.at("slot");
    // The range is checked on the 64-bit value, before the narrowing cast: 4294967296 would
    // otherwise wrap to 0 and silently link to the first output slot.
    std::int64_t slot = readTruncatedInt(slotJson);
    if (slot < 0 || slot > static_cast<std::int64_t>(std::numeric_limits<std::uint32_t>::max())) {
        throw DeserializationException("Shader link slot " + slotJson.dump() + " is outside 0 to " +
                                       std::to_string(std::numeric_limits<std::uint32_t>::max()));
    }
    return static_cast<std::uint32_t>(slot);
}

}

// The new node has no name, sits at the origin and is not a parameter node. Links and values
// follow the order of the type's inputs and parameters, so index i means the same in both.
ShaderNode::ShaderNode(const ShaderNodeType& type)
    : nodeType(type.name), inputLinks(unlinkedInputs(type.inputs.size())),
      parameterValues(defaultParameters(type.parameters)) {}

ShaderNode::ShaderNode(const std::string& type, const std::string& name, const std::vector<Link>& inputs,
                       const std::vector<VariantParameter::Value>& parameters, bool parameterNode,
                       const glm::dvec2& position)
    : nodeType(type), nodeName(name), inputLinks(inputs), parameterValues(parameters), exposed(parameterNode),
      canvasPosition(position) {}

void to_json(nlohmann::ordered_json& j, const ShaderNode::Link& link) {
    j = nlohmann::ordered_json::object();
    j["id"] = link.id;
    j["node"] = link.nodeId;
    j["slot"] = link.slot;
}

void from_json(const nlohmann::ordered_json& j, ShaderNode::Link& link) {
    // The required ids are read first and the target is assigned last, so a missing key or a bad
    // slot throws with the link unchanged.
    id_t id = j.at("id").get<id_t>();
    id_t nodeId = j.at("node").get<id_t>();
    link = ShaderNode::Link(id, nodeId, readSlot(j));
}

void to_json(nlohmann::ordered_json& j, const ShaderNode& node) {
    j = nlohmann::ordered_json::object();
    j["type"] = node.type();
    j["name"] = node.name();
    j["inputs"] = node.inputs();
    j["parameters"] = node.parameters();
    j["parameter_node"] = node.parameterNode();
    j["position"] = node.position();
}

void from_json(const nlohmann::ordered_json& j, ShaderNode& node) {
    auto type = j.at("type").get<std::string>();
    auto name = j.value("name", std::string());
    auto inputs = readBoundedList<ShaderNode::Link>(j, "inputs");
    auto parameters = readBoundedList<VariantParameter::Value>(j, "parameters");
    bool parameterNode = j.value("parameter_node", false);
    auto position = j.value("position", glm::dvec2(0.0));
    node = ShaderNode(type, name, inputs, parameters, parameterNode, position);
}

}
