#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include <glm/vec2.hpp>
#include <nlohmann/json_fwd.hpp>

#include "engine/common/Id.h"
#include "engine/common/VariantParameter.h"
#include "engine/shadergraph/ShaderNodeType.h"

namespace emberlume {

// One node of a material graph. It refers to its node type by name only, holds one input
// link per input slot and one value per parameter of that type. Links are stored on the
// input they feed.
class ShaderNode {
public:
    // Most inputs or parameter values a stored node may hold; the language's node types have
    // at most five, and each parameter value costs kilobytes.
    static constexpr std::size_t maxStoredListSize = 16;

    // The output slot of a source node that feeds one input. An unlinked input has a null
    // link id, a null node id and slot 0.
    struct Link {
        id_t id;
        id_t nodeId;
        std::uint32_t slot = 0;

        Link() = default;
        Link(id_t id, id_t nodeId, std::uint32_t slot) : id(id), nodeId(nodeId), slot(slot) {}

        bool operator==(const Link& other) const = default;
    };

    ShaderNode() = default;
    explicit ShaderNode(const ShaderNodeType& type);
    ShaderNode(const std::string& type, const std::string& name, const std::vector<Link>& inputs,
               const std::vector<VariantParameter::Value>& parameters, bool parameterNode, const glm::dvec2& position);

    const std::string& type() const { return nodeType; }

    const std::string& name() const { return nodeName; }
    void name(const std::string& name) { nodeName = name; }

    std::vector<Link>& inputs() { return inputLinks; }
    const std::vector<Link>& inputs() const { return inputLinks; }

    std::vector<VariantParameter::Value>& parameters() { return parameterValues; }
    const std::vector<VariantParameter::Value>& parameters() const { return parameterValues; }

    bool parameterNode() const { return exposed; }
    void parameterNode(bool parameterNode) { exposed = parameterNode; }

    const glm::dvec2& position() const { return canvasPosition; }
    void position(const glm::dvec2& position) { canvasPosition = position; }

    bool operator==(const ShaderNode& other) const = default;

private:
    std::string nodeType;
    std::string nodeName;
    std::vector<Link> inputLinks;
    std::vector<VariantParameter::Value> parameterValues;
    bool exposed = false;
    glm::dvec2 canvasPosition = glm::dvec2(0.0);
};

// {"id", "node", "slot"}: "id" and "node" are required, "slot" defaults to 0 and must fit
// an unsigned 32-bit number (otherwise `DeserializationException`).
void to_json(nlohmann::ordered_json& j, const ShaderNode::Link& link);
void from_json(const nlohmann::ordered_json& j, ShaderNode::Link& link);

// {"type", "name", "inputs", "parameters", "parameter_node", "position"}; only "type" is
// required. A failed read leaves the target as it was.
void to_json(nlohmann::ordered_json& j, const ShaderNode& node);
void from_json(const nlohmann::ordered_json& j, ShaderNode& node);

}
