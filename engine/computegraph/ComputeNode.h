#pragma once

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <glm/vec2.hpp>
#include <nlohmann/json_fwd.hpp>

#include "engine/common/Id.h"
#include "engine/common/VariantParameter.h"
#include "engine/common/VariantValue.h"

namespace emberlume {

// One operation of a compute graph. The type's description (name, category, slots,
// signatures, default inputs, parameter definitions) is fixed by the node type's
// constructor; the node's own state (display name, input links, parameter values, editor
// position) is what the graph edits, copies and stores.
class ComputeNode {
public:
    static constexpr std::uint32_t noIndex = 0xFFFFFFFFu;

    // An input link lives in the reading node. It is unset (all fields null), linked to a
    // node (`node` and its output `slot`), or linked to an effect input (`node` null,
    // `slot` holding the effect input's id).
    struct Link {
        Link() = default;
        Link(id_t id, id_t node, std::uint32_t slot) : id(id), node(node), slot(slot) {}

        bool operator==(const Link& other) const = default;

        id_t id;
        id_t node;
        std::uint32_t slot = noIndex;
    };

    // One accepted typing: one type per input slot and one per output slot.
    struct Signature {
        bool operator==(const Signature& other) const = default;

        std::vector<VariantValue::Type> inputTypes;
        std::vector<VariantValue::Type> outputTypes;
    };

    // Raised when a node type's description does not fit its slot counts.
    class InputException : public std::runtime_error {
    public:
        InputException(const std::string& message, std::uint32_t index) : std::runtime_error(message), inputIndex(index) {}

        std::uint32_t index() const { return inputIndex; }

    private:
        std::uint32_t inputIndex;
    };

    ComputeNode(const std::string& type, const std::string& category, const std::vector<std::string>& inputSlots,
                const std::vector<std::string>& outputSlots, const std::vector<Signature>& signatures,
                const std::vector<VariantValue>& defaultInputs, const std::vector<VariantParameter>& parameters);
    virtual ~ComputeNode() = default;

    virtual std::vector<VariantValue> evaluate(const std::vector<VariantValue>& inputs) const = 0;
    // A default-constructed node of the same type; it copies nothing of this node.
    virtual std::unique_ptr<ComputeNode> cloneImpl() const = 0;

    const std::string& type() const { return nodeType; }
    void type(const std::string& type) { nodeType = type; }
    const std::string& category() const { return nodeCategory; }
    void category(const std::string& category) { nodeCategory = category; }
    const std::string& name() const { return displayName; }
    void name(const std::string& name) { displayName = name; }

    std::vector<std::string>& inputSlots() { return inputSlotKeys; }
    const std::vector<std::string>& inputSlots() const { return inputSlotKeys; }
    std::vector<std::string>& outputSlots() { return outputSlotKeys; }
    const std::vector<std::string>& outputSlots() const { return outputSlotKeys; }
    std::vector<Signature>& signatures() { return nodeSignatures; }
    const std::vector<Signature>& signatures() const { return nodeSignatures; }
    std::vector<VariantValue>& defaultInputs() { return defaultInputValues; }
    const std::vector<VariantValue>& defaultInputs() const { return defaultInputValues; }
    std::vector<Link>& inputLinks() { return links; }
    const std::vector<Link>& inputLinks() const { return links; }
    std::vector<VariantParameter>& parameters() { return parameterDefinitions; }
    const std::vector<VariantParameter>& parameters() const { return parameterDefinitions; }
    std::vector<VariantParameter::Value>& parameterValues() { return values; }
    const std::vector<VariantParameter::Value>& parameterValues() const { return values; }

    // Throws std::out_of_range past the last parameter value.
    const VariantParameter::Value& parameterValue(std::uint64_t index) const;

    std::uint32_t findInputSlot(const std::string& key) const;
    std::uint32_t findOutputSlot(const std::string& key) const;
    std::uint32_t findParameter(const std::string& name) const;

    void move(const glm::dvec2& position) { nodePosition = position; }
    glm::dvec2 position() const { return nodePosition; }

    // A new node of the same type carrying this node's display name, links, parameter
    // values and position.
    std::unique_ptr<ComputeNode> clone() const;

    // Brings the node's own lists back to one link per input slot and one value per
    // parameter: missing entries take the unset link or the parameter's default, surplus
    // entries are dropped. Stored nodes go through this, so evaluation and editing can
    // index the lists by slot and parameter number.
    void normalizeState();

protected:
    // Parameter value `index` for evaluation. A node whose value list was emptied by hand
    // falls back to the parameter's default, then to a default value, rather than failing
    // in the middle of a property refresh.
    const VariantParameter::Value& currentParameterValue(std::size_t index) const;

private:
    void checkDescription() const;

    std::string nodeType;
    std::string nodeCategory;
    std::string displayName;
    std::vector<std::string> inputSlotKeys;
    std::vector<std::string> outputSlotKeys;
    std::vector<Signature> nodeSignatures;
    std::vector<VariantValue> defaultInputValues;
    std::vector<Link> links;
    std::vector<VariantParameter> parameterDefinitions;
    std::vector<VariantParameter::Value> values;
    glm::dvec2 nodePosition = glm::dvec2(0.0);
};

// {"type", "name", "inputs", "parameter_values", "position"}. Reading fills a node that the
// factory made from "type"; it does not read "type" itself.
void to_json(nlohmann::ordered_json& j, const ComputeNode& node);
void from_json(const nlohmann::ordered_json& j, ComputeNode& node);

// {"id", "node", "slot"}; an empty object reads as an unset link.
void to_json(nlohmann::ordered_json& j, const ComputeNode::Link& link);
void from_json(const nlohmann::ordered_json& j, ComputeNode::Link& link);

// {"input_types", "output_types"}, each a list of type names.
void to_json(nlohmann::ordered_json& j, const ComputeNode::Signature& signature);
void from_json(const nlohmann::ordered_json& j, ComputeNode::Signature& signature);

// An array of type names (null, "bool", "int", "float", "float2", "float3", "float4"); an
// element naming no type reads as none.
std::vector<VariantValue::Type> readVariantTypeList(const nlohmann::ordered_json& j);

}
