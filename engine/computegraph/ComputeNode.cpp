/*
 * Builds nodes from a type description, keeps their editable state in step with it, and converts
 * nodes, links and signatures to and from JSON. Construction checks the description's counts, then
 * creates one unset link per input slot and one default value per parameter. Loading works on a
 * node that already has its description: the slot and parameter counts bound how much of the JSON
 * lists is read, and normalizeState fills in what was short. Cloning asks the virtual cloneImpl
 * for a fresh node and then copies the editable state onto it.
 */
#include "engine/computegraph/ComputeNode.h"

#include <algorithm>
#include <array>

#include <nlohmann/json.hpp>

#include "engine/common/VectorJson.h"
#include "engine/computegraph/JsonIndex.h"

namespace emberlume {

namespace {

// Linear search in which the first match wins, so a duplicate key later in the list is never
// found. Callers must compare the result with noIndex before using it as an index.
template <typename List>
std::uint32_t findKey(const List& list, const std::string& key) {
    for (std::size_t index = 0; index < list.size(); ++index) {
        if (list[index] == key) {
            return static_cast<std::uint32_t>(index);
        }
    }
    return ComputeNode::noIndex;
}

// Written as JSON null for none; the rest by name.
constexpr std::array<const char*, 6> signatureTypeNames = {"bool", "int", "float", "float2", "float3", "float4"};

// The enumeration's number is the position in signatureTypeNames, here and in typeFromJson, so the
// table and the enumeration must keep the same order. Position 3, for example, writes "float2",
// and "float2" reads back as 3. A number outside the table becomes null.
nlohmann::ordered_json typeToJson(VariantValue::Type type) {
    auto index = static_cast<std::int32_t>(type);
    if (index < 0 || index >= static_cast<std::int32_t>(signatureTypeNames.size())) {
        return nullptr;
    }
    return signatureTypeNames[static_cast<std::size_t>(index)];
}

// A JSON value that is not a string compares unequal to every name, so a number or an object ends
// up as type_none instead of raising an error.
VariantValue::Type typeFromJson(const nlohmann::ordered_json& j) {
    for (std::size_t index = 0; index < signatureTypeNames.size(); ++index) {
        if (j == signatureTypeNames[index]) {
            return static_cast<VariantValue::Type>(index);
        }
    }
    return VariantValue::type_none;
}

// The first `count` elements of the array `key` (none when it is missing); the node's type
// keeps no more than that, so the rest are never read: a long list in a file must not cost
// memory for entries that are cut off anyway.
template <typename Element>
std::vector<Element> readLeadingElements(const nlohmann::ordered_json& j, const char* key, std::size_t count) {
    auto found = j.find(key);
    if (found == j.end()) {
        return {};
    }
    // A key that is present but holds something other than an array is an error, unlike a missing
    // key. The exception is the library's own type error, so callers can handle it like a failed
    // get.
    if (!found->is_array()) {
        throw nlohmann::ordered_json::type_error::create(
            302, std::string("type must be array, but is ") + found->type_name(), &*found);
    }
    std::vector<Element> elements;
    // Bounded by both sizes: with a count of 2 and a stored list of a million entries, room is
    // made for 2 and only 2 are converted.
    elements.reserve(std::min(count, found->size()));
    for (std::size_t index = 0; index < count && index < found->size(); ++index) {
        elements.push_back((*found)[index].template get<Element>());
    }
    return elements;
}

nlohmann::ordered_json typeListToJson(const std::vector<VariantValue::Type>& types) {
    auto j = nlohmann::ordered_json::array();
    for (auto type : types) {
        j.push_back(typeToJson(type));
    }
    return j;
}

}

ComputeNode::ComputeNode(const std::string& type, const std::string& category,
                         const std::vector<std::string>& inputSlots, const std::vector<std::string>& outputSlots,
                         const std::vector<Signature>& signatures, const std::vector<VariantValue>& defaultInputs,
                         const std::vector<VariantParameter>& parameters)
    : nodeType(type),
      nodeCategory(category),
      inputSlotKeys(inputSlots),
      outputSlotKeys(outputSlots),
      nodeSignatures(signatures),
      defaultInputValues(defaultInputs),
      parameterDefinitions(parameters) {
    // Runs before any state is built; a throw here leaves the constructor, so no node with
    // mismatched lists comes into being.
    checkDescription();
    links.resize(inputSlotKeys.size());
    values.reserve(parameterDefinitions.size());
    for (const auto& parameter : parameterDefinitions) {
        values.push_back(parameter.def());
    }
}

// Compares counts only, not the types themselves, and an empty signature list passes. The
// exceptions carry noIndex because a wrong count belongs to no single input.
void ComputeNode::checkDescription() const {
    if (defaultInputValues.size() != inputSlotKeys.size()) {
        throw InputException("Number of default input values does not match number of input slots", noIndex);
    }
    for (const auto& signature : nodeSignatures) {
        if (signature.inputTypes.size() != inputSlotKeys.size()) {
            throw InputException("Number of input types of a signature does not match number of input slots", noIndex);
        }
        if (signature.outputTypes.size() != outputSlotKeys.size()) {
            throw InputException("Number of output types of a signature does not match number of output slots",
                                 noIndex);
        }
    }
}

const VariantParameter::Value& ComputeNode::parameterValue(std::uint64_t index) const { return values.at(index); }

const VariantParameter::Value& ComputeNode::currentParameterValue(std::size_t index) const {
    // Static because the function returns a reference, which must outlive the call.
    static const VariantParameter::Value fallback;
    if (index < values.size()) {
        return values[index];
    }
    if (index < parameterDefinitions.size()) {
        return parameterDefinitions[index].def();
    }
    return fallback;
}

std::uint32_t ComputeNode::findInputSlot(const std::string& key) const { return findKey(inputSlotKeys, key); }

std::uint32_t ComputeNode::findOutputSlot(const std::string& key) const { return findKey(outputSlotKeys, key); }

std::uint32_t ComputeNode::findParameter(const std::string& name) const {
    for (std::size_t index = 0; index < parameterDefinitions.size(); ++index) {
        if (parameterDefinitions[index].name() == name) {
            return static_cast<std::uint32_t>(index);
        }
    }
    return noIndex;
}

// The description comes from the fresh node's own constructor, so changes made to this node's
// slots, signatures or parameters through the mutable accessors are not carried over. Links are
// copied as they are, with the same ids and targets.
std::unique_ptr<ComputeNode> ComputeNode::clone() const {
    auto copy = cloneImpl();
    copy->displayName = displayName;
    copy->links = links;
    copy->values = values;
    copy->nodePosition = nodePosition;
    return copy;
}

// Corrects lengths only; entries that stay are not checked against their parameter. With three
// parameters, one stored value keeps its place and the other two take their defaults, while five
// stored values lose the last two. Growing is done by hand because resize would add
// default-constructed values instead of the parameters' defaults.
void ComputeNode::normalizeState() {
    links.resize(inputSlotKeys.size());
    if (values.size() > parameterDefinitions.size()) {
        values.resize(parameterDefinitions.size());
    }
    for (std::size_t index = values.size(); index < parameterDefinitions.size(); ++index) {
        values.push_back(parameterDefinitions[index].def());
    }
}

void to_json(nlohmann::ordered_json& j, const ComputeNode& node) {
    j = nlohmann::ordered_json::object();
    j["type"] = node.type();
    j["name"] = node.name();
    j["inputs"] = node.inputLinks();
    j["parameter_values"] = node.parameterValues();
    j["position"] = node.position();
}

// Everything is read into locals first, so a conversion error leaves the node as it was. A missing
// name reads as empty and a missing position as the origin.
void from_json(const nlohmann::ordered_json& j, ComputeNode& node) {
    auto name = j.value("name", std::string());
    auto links = readLeadingElements<ComputeNode::Link>(j, "inputs", node.inputSlots().size());
    auto values = readLeadingElements<VariantParameter::Value>(j, "parameter_values", node.parameters().size());
    auto position = j.value("position", glm::dvec2(0.0));
    node.name(name);
    node.inputLinks() = std::move(links);
    node.parameterValues() = std::move(values);
    node.move(position);
    // Must come last: the lists just assigned may be shorter than the node's slots and parameters.
    node.normalizeState();
}

void to_json(nlohmann::ordered_json& j, const ComputeNode::Link& link) {
    j = nlohmann::ordered_json::object();
    j["id"] = link.id;
    j["node"] = link.node;
    j["slot"] = link.slot;
}

void from_json(const nlohmann::ordered_json& j, ComputeNode::Link& link) {
    // Members are read in place: a copy of a member of unknown kind could be any size.
    auto slotJson = j.find("slot");
    auto slot = slotJson == j.end() ? ComputeNode::noIndex : readIndex32(*slotJson, "slot");
    auto node = j.value("node", id_t());
    auto id = j.value("id", id_t());
    link = ComputeNode::Link(id, node, slot);
}

void to_json(nlohmann::ordered_json& j, const ComputeNode::Signature& signature) {
    j = nlohmann::ordered_json::object();
    j["input_types"] = typeListToJson(signature.inputTypes);
    j["output_types"] = typeListToJson(signature.outputTypes);
}

// Filled through a local, so an error in either list leaves the target untouched. A missing key
// gives an empty list; the lengths are not compared with any node's slots here.
void from_json(const nlohmann::ordered_json& j, ComputeNode::Signature& signature) {
    ComputeNode::Signature result;
    if (auto found = j.find("input_types"); found != j.end()) {
        result.inputTypes = readVariantTypeList(*found);
    }
    if (auto found = j.find("output_types"); found != j.end()) {
        result.outputTypes = readVariantTypeList(*found);
    }
    signature = std::move(result);
}

// An unknown name is kept as type_none rather than skipped, because an element's position is its
// slot number and later entries would otherwise shift.
std::vector<VariantValue::Type> readVariantTypeList(const nlohmann::ordered_json& j) {
    if (!j.is_array()) {
        throw nlohmann::ordered_json::type_error::create(302, std::string("type must be array, but is ") + j.type_name(),
                                                         &j);
    }
    std::vector<VariantValue::Type> types;
    types.reserve(j.size());
    for (const auto& element : j) {
        types.push_back(typeFromJson(element));
    }
    return types;
}

}
