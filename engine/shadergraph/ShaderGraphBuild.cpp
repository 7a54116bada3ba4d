// GLSL generation from a material graph: post-order over the links from the requested node,
// one snippet per node with its placeholders filled in.

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <string>

#include "engine/common/StringUtil.h"
#include "engine/shadergraph/ShaderGraph.h"

namespace emberlume {

namespace {

using TypeMatch = ShaderGraph::TypeMatch;
using ParameterKind = VariantParameter::Value::Type;

// Slot value for a BuildException when no single input is to blame.
constexpr std::uint32_t wholeNode = id_t::nullValue;

// Kind "out" and index 0 give {out0}, an empty kind and index 2 give {2}. The closing brace keeps
// {in1} from matching the start of {in10}.
std::string placeholder(const char* kind, std::size_t index) {
    return std::string("{") + kind + std::to_string(index) + "}";
}

// A range test, so it depends on the slot types standing together in the enumeration; gradeType
// relies on the same order.
bool isSlotType(VariantValue::Type type) {
    return type >= VariantValue::type_bool && type <= VariantValue::type_float4;
}

// The order of the checks matters, since types are compared by their place in the enumeration.
// float3 into float is narrowing, float into float3 is widening, and float2 into float3 is no
// match. Types that are not slot types never match, even when they are equal.
TypeMatch gradeType(VariantValue::Type incoming, VariantValue::Type expected) {
    if (!isSlotType(incoming) || !isSlotType(expected)) {
        return TypeMatch::noMatch;
    }
    if (incoming == expected) {
        return TypeMatch::exact;
    }
    if (expected < incoming) {
        return TypeMatch::narrowing;
    }
    // Vectors are never widened into larger vectors.
    return incoming <= VariantValue::type_float ? TypeMatch::widening : TypeMatch::noMatch;
}

// A signature whose lists do not fit the node type, or whose outputs have no slot type,
// could never be written out, so it never matches.
bool signatureFitsType(const ShaderNodeType::Signature& signature, const ShaderNodeType& type) {
    // The size checks also carry the later code: grading, declaring outputs and pasting inputs
    // index the signature's lists by the slots of the node type without testing again.
    return signature.inputTypes.size() == type.inputs.size() && signature.outputTypes.size() == type.outputs.size() &&
           std::all_of(signature.outputTypes.begin(), signature.outputTypes.end(), isSlotType);
}

// Kinds that give the same GLSL type; a value of any other kind than its definition's would
// paste text of the wrong type into the snippet.
int glslKindGroup(ParameterKind kind) {
    // constantText writes enums through the int constructor and colours through the float4 one, so
    // either kind may stand in for the other of its pair.
    switch (kind) {
    case ParameterKind::type_enum:
        return ParameterKind::type_int;
    case ParameterKind::type_color:
        return ParameterKind::type_float4;
    default:
        return kind;
    }
}

// The table follows the numeric order of the kinds, so a new kind needs its name at the same
// position. A kind past the end is shown as its number.
std::string kindName(ParameterKind kind) {
    static const char* const names[] = {"int",   "float", "float2", "float3",   "float4",        "bool",
                                        "enum",  "color", "curve",  "gradient", "resource_image"};
    auto index = static_cast<std::size_t>(kind);
    return index < std::size(names) ? names[index] : std::to_string(static_cast<int>(kind));
}

// Component i takes the place of {i}: the text vec2({0}, {1}) with the components 1.000000 and
// 2.000000 becomes vec2(1.000000, 2.000000). Note that replaceString takes the new text before the
// text it searches for.
std::string fill(std::string text, const std::vector<std::string>& components) {
    for (std::size_t i = 0; i < components.size(); ++i) {
        text = replaceString(text, components[i], placeholder("", i));
    }
    return text;
}

}

// The state of one call of `ShaderGraph::build`: the result being filled and the chain of
// nodes whose code is being generated, which tells a cycle from a node built twice.
class ShaderGraph::Builder {
public:
    // Keeps references to the graph, the result and the shared catalogue, so all three must
    // outlive the builder.
    Builder(const ShaderGraph& graph, BuildResult& result)
        : graph(graph), result(result), language(ShaderGraph::graphLanguage) {}

    std::string buildNode(id_t nodeId);

private:
    // One input as pasteInputs needs it: the expression is either a variable name of the source
    // node or the text of a default, and the type picks the cast.
    struct LinkedInput {
        bool linked = false;
        std::string expression;
        VariantValue::Type type = VariantValue::type_none;
    };

    const ShaderNodeType& findType(id_t nodeId, const ShaderNode& node) const;
    void checkNodeLists(id_t nodeId, const ShaderNode& node, const ShaderNodeType& type) const;
    void enterNode(id_t nodeId);

    std::string parameterText(id_t nodeId, const ShaderNode& node, const ShaderNodeType& type, std::size_t index);
    std::string uniformText(id_t nodeId, const ShaderNodeType& type, const VariantParameter::Value& value,
                            std::size_t index);
    std::string constantText(id_t nodeId, const VariantParameter::Value& value) const;
    std::string samplerText(id_t nodeId, const VariantParameter::Value& value);
    std::string bakedCurveText(id_t nodeId, const VariantParameter::Value& value) const;
    std::string bakedGradientText(id_t nodeId, const VariantParameter::Value& value) const;
    std::string defaultText(id_t nodeId, const VariantValue& value) const;

    std::string fixed(id_t nodeId, double value) const;
    std::string integer(id_t nodeId, std::int64_t value) const;
    // Indexed by the numeric value of the slot type; at() throws std::out_of_range when the
    // catalogue has no constructor for it.
    const std::string& constructor(std::size_t slotType) const { return language.typeConstructors.at(slotType); }

    std::string followInputs(id_t nodeId, const ShaderNode& node, const ShaderNodeType& type,
                             std::vector<LinkedInput>& inputs);
    std::string declareOutputs(id_t nodeId, const ShaderNodeType::Signature& signature, std::string snippet);
    std::string pasteInputs(const ShaderNodeType::Signature& signature, const std::vector<TypeMatch>& matches,
                            const std::vector<LinkedInput>& inputs, std::string snippet) const;

    const ShaderGraph& graph;
    BuildResult& result;
    const ShaderGraphLanguage& language;
    // The path from the requested node to the one being built. A node is pushed by enterNode and
    // popped once its snippet is complete.
    std::vector<id_t> chain;
};

// Recursive through followInputs: a node fills in its parameters, lets its sources build
// themselves, picks a signature from their output types and then writes its outputs and inputs. A
// node absent from the graph gives empty text. After an exception the result keeps whatever was
// added up to then.
std::string ShaderGraph::Builder::buildNode(id_t nodeId) {
    auto it = graph.graphNodes.find(nodeId);
    if (it == graph.graphNodes.end()) {
        return std::string();
    }
    const ShaderNode& node = it->second;
    const ShaderNodeType& type = findType(nodeId, node);
    // Has to come before the loops below, which index the type's lists by the node's parameters.
    checkNodeLists(nodeId, node, type);
    enterNode(nodeId);

    std::string snippet = type.code;
    // Parameters are filled in before the inputs are followed, so a node takes its samplers and
    // declares its uniforms ahead of the nodes that feed it, although its code comes after theirs.
    for (std::size_t p = 0; p < node.parameters().size(); ++p) {
        snippet = replaceString(snippet, parameterText(nodeId, node, type, p), placeholder("param", p));
    }
    std::vector<LinkedInput> inputs;
    // Must precede findNodeSignature, which reads the signature already chosen for each linked
    // source.
    std::string upstream = followInputs(nodeId, node, type, inputs);

    std::vector<TypeMatch> matches;
    std::uint32_t signatureIndex = graph.findNodeSignature(result, node, matches);
    result.nodeSignatures[nodeId] = signatureIndex;
    if (signatureIndex == notFound) {
        throw BuildException("No matching node signature found", nodeId, wholeNode);
    }
    const auto& signature = type.signatures[signatureIndex];
    snippet = declareOutputs(nodeId, signature, std::move(snippet));
    snippet = pasteInputs(signature, matches, inputs, std::move(snippet));

    // Marked only now that its variables and signature are recorded; followInputs reads both for
    // any node marked as built.
    result.builtNodes.insert(nodeId);
    chain.pop_back();
    // Sources go first because GLSL needs a variable declared before it is used. Without sources
    // the text starts with the line break.
    std::string text = upstream + "\n" + snippet;
    if (nodeId.value() == 0) {
        result.mainCode = text;
    }
    return text;
}

// Throws a BuildException, which names the node, where the static nodeType would throw a plain
// std::out_of_range.
const ShaderNodeType& ShaderGraph::Builder::findType(id_t nodeId, const ShaderNode& node) const {
    std::uint32_t index = ShaderGraph::findNodeType(node.type());
    if (index == notFound) {
        throw BuildException("Unknown node type \"" + node.type() + "\"", nodeId, wholeNode);
    }
    return language.nodes[index];
}

// Only a graph read from a file can get here with lists that do not match the node type.
void ShaderGraph::Builder::checkNodeLists(id_t nodeId, const ShaderNode& node, const ShaderNodeType& type) const {
    // Fewer inputs than the type has are accepted, and the missing ones count as unlinked.
    // Parameters must agree in number, since each has its own placeholder and there is no fallback
    // value for a missing one.
    if (node.inputs().size() > type.inputs.size()) {
        throw BuildException("Node has " + std::to_string(node.inputs().size()) + " inputs, its type \"" + type.name +
                                 "\" has " + std::to_string(type.inputs.size()),
                             nodeId, wholeNode);
    }
    if (node.parameters().size() != type.parameters.size()) {
        throw BuildException("Node has " + std::to_string(node.parameters().size()) + " parameters, its type \"" +
                                 type.name + "\" has " + std::to_string(type.parameters.size()),
                             nodeId, wholeNode);
    }
    for (std::size_t p = 0; p < type.parameters.size(); ++p) {
        auto kind = node.parameters()[p].type();
        auto expected = type.parameters[p].def().type();
        // Compared by group: a colour passes where a float4 is defined, an int where a float is
        // defined does not.
        if (glslKindGroup(kind) != glslKindGroup(expected)) {
            throw BuildException("Parameter " + std::to_string(p) + " holds a " + kindName(kind) +
                                     " value, its definition is of type " + kindName(expected),
                                 nodeId, wholeNode);
        }
    }
}

// Bounds the recursion of buildNode. A chain of 1000 nodes is accepted; entering one more below it
// throws.
void ShaderGraph::Builder::enterNode(id_t nodeId) {
    if (chain.size() >= maxBuildDepth) {
        throw BuildException("Node chain is longer than " + std::to_string(maxBuildDepth) + " nodes", nodeId,
                             wholeNode);
    }
    chain.push_back(nodeId);
}

// Gives one of three texts: a sampler name for an image, a uniform name for an exposed parameter,
// and otherwise a literal baked into the code.
std::string ShaderGraph::Builder::parameterText(id_t nodeId, const ShaderNode& node, const ShaderNodeType& type,
                                                std::size_t index) {
    const auto& value = node.parameters()[index];
    // Only the first parameter of a parameter node is a material parameter: it is the one
    // material instances list and set. The others stay constants like any node's.
    bool exposed = node.parameterNode() && index == 0;
    // Images are handled first because they have no literal form: each takes a sampler, exposed or
    // not.
    if (value.type() == ParameterKind::type_resource_image) {
        std::string sampler = samplerText(nodeId, value);
        if (exposed) {
            result.parameterNames[nodeId] = sampler;
        }
        return sampler;
    }
    // A kind without a GLSL parameter type (curves and gradients) cannot be a uniform.
    if (exposed && !language.parameterTypeNames.at(static_cast<std::size_t>(value.type())).empty()) {
        return uniformText(nodeId, type, value, index);
    }
    return constantText(nodeId, value);
}

// The node id keeps names apart when two nodes share a type. A type named Soft Noise at node 12
// gives the catalogue's prefix followed by Soft_Noise_12_0; spaces are replaced because GLSL
// identifiers cannot contain them.
std::string ShaderGraph::Builder::uniformText(id_t nodeId, const ShaderNodeType& type,
                                              const VariantParameter::Value& value, std::size_t index) {
    std::string name = language.parameterPrefix + replaceString(type.name, "_", " ") + "_" +
                       std::to_string(nodeId.value()) + "_" + std::to_string(index);
    const auto& typeName = language.parameterTypeNames.at(static_cast<std::size_t>(value.type()));
    std::string declaration = replaceString(language.parameterDefinition, typeName, "{type}");
    declaration = replaceString(declaration, name, "{name}");
    // followInputs does not build a finished node again, so a node feeding several inputs declares
    // its uniform once.
    result.parameterCode += declaration + "\n";
    result.parameterNames[nodeId] = name;
    return name;
}

// Samplers are taken in catalogue order, so position i in textureResourceIds belongs to sampler i.
// Equal images are not merged: two nodes with the same image use two samplers.
std::string ShaderGraph::Builder::samplerText(id_t nodeId, const VariantParameter::Value& value) {
    std::size_t taken = result.textureResourceIds.size();
    if (taken >= language.textureSamplers.size()) {
        throw BuildException("No more texture samplers available", nodeId, wholeNode);
    }
    result.textureResourceIds.push_back(value.valueResourceId());
    return language.textureSamplers[taken];
}

// Numbers pass through fixed or integer, so a value that GLSL cannot express raises a
// BuildException naming this node. Images do not get this far, as parameterText has already turned
// them into samplers.
std::string ShaderGraph::Builder::constantText(id_t nodeId, const VariantParameter::Value& value) const {
    switch (value.type()) {
    case ParameterKind::type_int:
    case ParameterKind::type_enum:
        return fill(constructor(VariantValue::type_int), {integer(nodeId, value.valueInt())});
    case ParameterKind::type_float:
        return fill(constructor(VariantValue::type_float), {fixed(nodeId, value.valueFloat())});
    case ParameterKind::type_float2: {
        auto v = value.valueFloat2();
        return fill(constructor(VariantValue::type_float2), {fixed(nodeId, v.x), fixed(nodeId, v.y)});
    }
    case ParameterKind::type_float3: {
        auto v = value.valueFloat3();
        return fill(constructor(VariantValue::type_float3),
                    {fixed(nodeId, v.x), fixed(nodeId, v.y), fixed(nodeId, v.z)});
    }
    case ParameterKind::type_float4:
    case ParameterKind::type_color: {
        auto v = value.valueFloat4();
        return fill(constructor(VariantValue::type_float4),
                    {fixed(nodeId, v.x), fixed(nodeId, v.y), fixed(nodeId, v.z), fixed(nodeId, v.w)});
    }
    case ParameterKind::type_bool:
        return fill(constructor(VariantValue::type_bool), {value.valueBool() ? "true" : "false"});
    case ParameterKind::type_curve:
        return bakedCurveText(nodeId, value);
    case ParameterKind::type_gradient:
        return bakedGradientText(nodeId, value);
    default:
        return std::string();
    }
}

namespace {

// Sample k of M baked samples: the cache entry at floor((n - 1) * k / (M - 1)), without
// interpolation between entries, so the first and last samples are the cache's ends.
template <typename T>
std::vector<T> bakeCurve(const Curve<T>& curve) {
    const auto& cache = curve.cache();
    constexpr std::uint32_t count = ShaderGraph::curveInterpolationPointCount;
    std::vector<T> samples;
    samples.reserve(count);
    // With 256 cache entries, sample 50 is floor(255 * 50 / 99) = 128 and sample 99 is entry 255.
    // A cache with fewer than 100 entries repeats some: with two, samples 0 to 98 are the first
    // entry and only sample 99 is the second.
    for (std::uint32_t k = 0; k < count; ++k) {
        // An empty cache still gives 100 samples, all zero, so the length of the list does not
        // depend on the curve. It also keeps size() - 1 below from wrapping around.
        if (cache.empty()) {
            samples.push_back(T(0));
            continue;
        }
        // Both upper bounds guard against rounding: neither the fraction nor the index can pass
        // the last entry.
        double t = std::min(static_cast<double>(k) / static_cast<double>(count - 1), 1.0);
        auto index = static_cast<std::size_t>(std::floor(static_cast<double>(cache.size() - 1) * t));
        samples.push_back(cache[std::min(index, cache.size() - 1)]);
    }
    return samples;
}

// Puts the separator before every part but the first, so one part stands alone and no parts give
// an empty string.
std::string join(const std::vector<std::string>& parts) {
    std::string text;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        text += (i == 0 ? "" : ", ") + parts[i];
    }
    return text;
}

}

// Gives 100 float expressions separated by commas. A sample that is not finite stops the build
// through fixed.
std::string ShaderGraph::Builder::bakedCurveText(id_t nodeId, const VariantParameter::Value& value) const {
    std::vector<std::string> parts;
    for (double sample : bakeCurve(value.valueCurve())) {
        parts.push_back(fill(constructor(VariantValue::type_float), {fixed(nodeId, sample)}));
    }
    return join(parts);
}

// Same sampling as for curves, but each sample becomes one float3 expression of its red, green and
// blue parts.
std::string ShaderGraph::Builder::bakedGradientText(id_t nodeId, const VariantParameter::Value& value) const {
    std::vector<std::string> parts;
    for (const glm::dvec3& sample : bakeCurve(value.valueGradient())) {
        parts.push_back(fill(constructor(VariantValue::type_float3),
                             {fixed(nodeId, sample.r), fixed(nodeId, sample.g), fixed(nodeId, sample.b)}));
    }
    return join(parts);
}

// Counterpart of constantText for the default of an unlinked input, whose value has a slot type
// rather than a parameter kind. followInputs rejects type_none before calling it.
std::string ShaderGraph::Builder::defaultText(id_t nodeId, const VariantValue& value) const {
    switch (value.type()) {
    case VariantValue::type_bool:
        return fill(constructor(VariantValue::type_bool), {value.valueBool() ? "true" : "false"});
    case VariantValue::type_int:
        return fill(constructor(VariantValue::type_int), {integer(nodeId, value.valueInt())});
    case VariantValue::type_float:
        return fill(constructor(VariantValue::type_float), {fixed(nodeId, value.valueFloat())});
    case VariantValue::type_float2: {
        auto v = value.valueFloat2();
        return fill(constructor(VariantValue::type_float2), {fixed(nodeId, v.x), fixed(nodeId, v.y)});
    }
    case VariantValue::type_float3: {
        auto v = value.valueFloat3();
        return fill(constructor(VariantValue::type_float3),
                    {fixed(nodeId, v.x), fixed(nodeId, v.y), fixed(nodeId, v.z)});
    }
    case VariantValue::type_float4: {
        auto v = value.valueFloat4();
        return fill(constructor(VariantValue::type_float4),
                    {fixed(nodeId, v.x), fixed(nodeId, v.y), fixed(nodeId, v.z), fixed(nodeId, v.w)});
    }
    default:
        return std::string();
    }
}

// "%f" of the classic locale, whatever the process locale is. GLSL has no literal for NaN
// or infinity and none beyond single precision, so such values cannot be written.
std::string ShaderGraph::Builder::fixed(id_t nodeId, double value) const {
    // The finite test is needed next to the range test, because a comparison with NaN is false and
    // would let it through.
    if (!std::isfinite(value) || std::fabs(value) > static_cast<double>(std::numeric_limits<float>::max())) {
        throw BuildException("Value " + std::to_string(value) + " is outside the GLSL float range of " +
                                 std::to_string(std::numeric_limits<float>::max()),
                             nodeId, wholeNode);
    }
    // The longest accepted value, near 3.4e38, has 39 digits before the point; with sign, point
    // and six decimals that makes 47 characters, so the conversion fits.
    char buffer[64];
    // Six decimals are written every time: 0.5 becomes 0.500000, which GLSL reads as a float and
    // not as an int. Magnitudes below 0.0000005 come out as zero.
    auto [end, error] = std::to_chars(buffer, buffer + sizeof(buffer), value, std::chars_format::fixed, 6);
    return std::string(buffer, end);
}

std::string ShaderGraph::Builder::integer(id_t nodeId, std::int64_t value) const {
    // The most negative int has no GLSL literal: its magnitude alone overflows.
    constexpr std::int64_t largest = std::numeric_limits<std::int32_t>::max();
    // -2147483647 is accepted and -2147483648 is not, since GLSL reads the latter as a minus sign
    // applied to 2147483648. The 64-bit parameter lets out-of-range values arrive here unwrapped.
    if (value < -largest || value > largest) {
        throw BuildException("Value " + std::to_string(value) + " is outside the GLSL int range of -" +
                                 std::to_string(largest) + " to " + std::to_string(largest),
                             nodeId, wholeNode);
    }
    return std::to_string(value);
}

// First pass over the inputs: builds every linked node not built yet and makes the text of
// every unlinked input's default. The texts are pasted once the signature is known.
std::string ShaderGraph::Builder::followInputs(id_t nodeId, const ShaderNode& node, const ShaderNodeType& type,
                                               std::vector<LinkedInput>& inputs) {
    std::string upstream;
    // One entry per input of the type, not of the node, so the entries line up with the grades
    // from findNodeSignature.
    inputs.assign(type.inputs.size(), LinkedInput());
    for (std::size_t j = 0; j < type.inputs.size(); ++j) {
        auto slot = static_cast<std::uint32_t>(j);
        ShaderNode::Link link = j < node.inputs().size() ? node.inputs()[j] : ShaderNode::Link();
        // An empty slot and a link to a node the graph does not hold are treated alike: both fall
        // through to the default.
        if (graph.containsNode(link.nodeId)) {
            // The current node is already on the chain, so a link to itself is caught too. With
            // node 0 fed by 3, 3 by 5 and 5 by 3, the chain is 0, 3, 5 when 3 turns up again, and
            // the exception names node 5 and its slot.
            if (std::find(chain.begin(), chain.end(), link.nodeId) != chain.end()) {
                throw BuildException("Input is linked in a cycle through node " + std::to_string(link.nodeId.value()),
                                     nodeId, slot);
            }
            // A source shared by several inputs is generated once, at its first use. That places
            // it ahead of all its users in the text, and they read the same variables.
            if (!result.builtNodes.contains(link.nodeId)) {
                upstream += buildNode(link.nodeId);
            }
            const auto& variables = result.outputVariables.at(link.nodeId);
            // The output slot can only be checked here, after the source is built, because a
            // stored link may name an output its type does not have.
            if (link.slot >= variables.size()) {
                throw BuildException("Input is linked to output " + std::to_string(link.slot) + " of node " +
                                         std::to_string(link.nodeId.value()) + ", which has " +
                                         std::to_string(variables.size()) + " outputs",
                                     nodeId, slot);
            }
            const auto& source = graph.node(link.nodeId);
            auto sourceSignature = result.nodeSignatures.at(link.nodeId);
            // The type comes from the signature chosen for the source, as the same output can have
            // different types under different signatures.
            inputs[j] = {true, variables[link.slot],
                         nodeType(source.type()).signatures[sourceSignature].outputTypes[link.slot]};
            continue;
        }
        VariantValue defaultValue = j < type.defaultInputs.size() ? type.defaultInputs[j] : VariantValue();
        // An input without a default has to be linked. A list of defaults shorter than the inputs
        // leaves the remaining ones without a default.
        if (defaultValue.type() == VariantValue::type_none) {
            throw BuildException("Input node not found", nodeId, slot);
        }
        inputs[j] = {false, defaultText(nodeId, defaultValue), defaultValue.type()};
    }
    return upstream;
}

std::string ShaderGraph::Builder::declareOutputs(id_t nodeId, const ShaderNodeType::Signature& signature,
                                                 std::string snippet) {
    // Cleared because a node other than 0 can be requested again with the same result, and old
    // names would then stand before the new ones.
    auto& variables = result.outputVariables[nodeId];
    variables.clear();
    for (std::size_t k = 0; k < signature.outputTypes.size(); ++k) {
        // Starting from counter 0, two outputs get the numbers 0 and 2, and the next node
        // continues at 4. The counter lives in the result, so names stay distinct across builds
        // that share it.
        std::string name = language.variablePrefix + std::to_string(result.variableCounter);
        ++result.variableCounter;
        std::string declaration =
            language.typeNames.at(static_cast<std::size_t>(signature.outputTypes[k])) + " " + name;
        variables.push_back(name);
        snippet = replaceString(snippet, name, placeholder("out", k));
        // {outdef0} becomes the type and the name, for the place where the variable is declared;
        // {out0} is the bare name, for later uses.
        snippet = replaceString(snippet, declaration, placeholder("outdef", k));
        // Variable numbers advance by two per output, as stored materials were generated.
        ++result.variableCounter;
    }
    return snippet;
}

// Linked outputs and unlinked defaults go through the same cast table, so the text always
// has the type the chosen signature expects.
std::string ShaderGraph::Builder::pasteInputs(const ShaderNodeType::Signature& signature,
                                              const std::vector<TypeMatch>& matches,
                                              const std::vector<LinkedInput>& inputs, std::string snippet) const {
    for (std::size_t j = 0; j < inputs.size(); ++j) {
        std::string expression = inputs[j].expression;
        // The outer index is the type the signature expects, the inner one the type that arrives:
        // a float feeding a float3 input uses the float entry of the float3 row, with the
        // expression put in place of its {0}.
        if (matches[j] != TypeMatch::exact) {
            const auto& cast = language.typeCasts.at(static_cast<std::size_t>(signature.inputTypes[j]))
                                   .at(static_cast<std::size_t>(inputs[j].type));
            expression = replaceString(cast, expression, "{0}");
        }
        snippet = replaceString(snippet, expression, placeholder("in", j));
    }
    return snippet;
}

// For any node but 0 the result is extended rather than reset, so nodes built earlier are not
// generated again as sources, and samplers and variable numbers continue where they stopped.
std::string ShaderGraph::build(BuildResult& result, id_t nodeId) const {
    if (nodeId.value() == 0) {
        result = BuildResult();
    }
    Builder builder(*this, result);
    return builder.buildNode(nodeId);
}

// The result must already hold a signature for every linked source that is in the graph, otherwise
// at() throws std::out_of_range. On return, matches has one grade per input for the chosen
// signature, or only noMatch when none was found.
std::uint32_t ShaderGraph::findNodeSignature(const BuildResult& result, const ShaderNode& node,
                                             std::vector<TypeMatch>& matches) const {
    const ShaderNodeType& type = nodeType(node.type());
    matches.assign(type.inputs.size(), TypeMatch::noMatch);
    std::uint32_t best = notFound;
    // More links than the type has inputs cannot be graded against any signature.
    if (node.inputs().size() > type.inputs.size()) {
        return best;
    }
    // An input that is neither linked nor given a default keeps type_none, which matches nothing,
    // so every signature is rejected.
    std::vector<VariantValue::Type> incoming(type.inputs.size(), VariantValue::type_none);
    for (std::size_t j = 0; j < type.inputs.size(); ++j) {
        ShaderNode::Link link = j < node.inputs().size() ? node.inputs()[j] : ShaderNode::Link();
        auto source = graphNodes.find(link.nodeId);
        // An existing source wins over the default; the default counts only when no linked node is
        // found.
        if (source != graphNodes.end()) {
            std::uint32_t chosen = result.nodeSignatures.at(link.nodeId);
            const auto& signatures = nodeType(source->second.type()).signatures;
            if (chosen < signatures.size() && link.slot < signatures[chosen].outputTypes.size()) {
                incoming[j] = signatures[chosen].outputTypes[link.slot];
            }
        } else if (j < type.defaultInputs.size()) {
            incoming[j] = type.defaultInputs[j].type();
        }
    }
    // A signature replaces the best one only if no input gets a worse grade and at least one gets
    // a better one. After exact and narrowing, a candidate with widening and exact is refused for
    // its first input. Equal grades keep the earlier signature, so the order in the catalogue
    // matters.
    for (std::size_t i = 0; i < type.signatures.size(); ++i) {
        const auto& signature = type.signatures[i];
        if (!signatureFitsType(signature, type)) {
            continue;
        }
        std::vector<TypeMatch> grades(type.inputs.size());
        bool rejected = false;
        // Without inputs there is nothing to improve on, so each fitting signature is accepted and
        // the last one remains.
        bool better = type.inputs.empty();
        for (std::size_t j = 0; j < grades.size(); ++j) {
            grades[j] = gradeType(incoming[j], signature.inputTypes[j]);
            rejected = rejected || grades[j] == TypeMatch::noMatch || grades[j] > matches[j];
            better = better || grades[j] < matches[j];
        }
        if (!rejected && better) {
            matches = std::move(grades);
            best = static_cast<std::uint32_t>(i);
        }
    }
    return best;
}

namespace {

// Curves and gradients are baked into the generated code, never set as uniforms, so offering
// them for editing would promise an edit that has no effect.
bool isBaked(const VariantParameter& parameter) {
    const auto kind = parameter.def().type();
    return kind == VariantParameter::Value::type_curve || kind == VariantParameter::Value::type_gradient;
}

}

// Keyed by node id like parameterNames in the build result, so a definition can be paired with the
// name it has in the code. Throws std::out_of_range if a node's type is not in the catalogue, even
// for nodes that are not parameter nodes.
std::unordered_map<id_t, VariantParameter> ShaderGraph::shaderParameters() const {
    std::unordered_map<id_t, VariantParameter> parameters;
    for (const auto& [id, node] : graphNodes) {
        const auto& type = nodeType(node.type());
        // The test for an empty list has to stand before front(), which must not be called on an
        // empty vector.
        if (node.parameterNode() && !type.parameters.empty() && !isBaked(type.parameters.front())) {
            parameters.emplace(id, type.parameters.front());
        }
    }
    return parameters;
}

}
