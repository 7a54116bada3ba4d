/*
 * Checks how compute and shader graph nodes are drawn: which display method and icon each node
 * type gets, and which shape and colour each pin gets. The node types come from two process-wide
 * sources, the compute node factory and the shader language catalogue, which helper functions fill
 * on demand so that the tests can run alone or in any order. One helper compares a display table
 * with such a type list in both directions and returns the differences, so both table tests share
 * the same logic. The remaining tests use tables of expected values for named types and type sets,
 * then sweep over every pin of every type.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "editor/ui/Icons.h"
#include "editor/ui/graph/ComputeNodeAppearance.h"
#include "editor/ui/graph/NodeDisplayRows.h"
#include "editor/ui/graph/ShaderNodeAppearance.h"
#include "engine/computegraph/ComputeGraph.h"
#include "engine/shadergraph/ShaderGraph.h"
#include "engine/shadergraph/ShaderLanguageJson.h"

namespace lumeditor::ui {
namespace {

using emberlume::VariantValue;
using Method = NodeDisplayMetadata::DisplayMethod;
using nodeeditor::PinShape;

// Expected pin colours, opaque and packed by ImGui. With its default layout red is the lowest byte
// and alpha the highest, so magenta (229, 76, 229) becomes 0xffe54ce5. The hexadecimal colours in
// the tables below use that same layout.
constexpr ImU32 grey = IM_COL32(153, 153, 153, 255);
constexpr ImU32 black = IM_COL32(0, 0, 0, 255);
constexpr ImU32 magenta = IM_COL32(229, 76, 229, 255);

// Registers the built-in nodes on every call, so a caller needs no setup of its own and may also
// call this just to make sure the factory can create nodes.
std::vector<std::string> computeTypes() {
    emberlume::ComputeGraph::nodeFactory.registerBuiltInNodes();
    return emberlume::ComputeGraph::nodeFactory.registeredTypes();
}

const std::vector<emberlume::ShaderNodeType>& shaderTypes() {
    // The catalogue is parsed only while it is empty. Later calls leave the shared object alone,
    // so references returned earlier stay valid; parsing again would replace the vector they refer
    // to.
    if (emberlume::ShaderGraph::graphLanguage.nodes.empty()) {
        emberlume::ShaderGraph::graphLanguage =
            nlohmann::ordered_json::parse(emberlume::ShaderLanguage_json).get<emberlume::ShaderGraphLanguage>();
    }
    return emberlume::ShaderGraph::graphLanguage.nodes;
}

// Copies the names in catalogue order, giving factsOf the same plain list of strings that the
// compute side supplies.
std::vector<std::string> shaderTypeNames() {
    std::vector<std::string> names;
    for (const auto& type : shaderTypes()) {
        names.push_back(type.name);
    }
    return names;
}

// The code point of a one-glyph UTF-8 text, or 0 when it is not one three-byte sequence.
unsigned int codePoint(const char* text) {
    const auto* b = reinterpret_cast<const unsigned char*>(text);
    // The tests run left to right and stop at the first mismatch, so a shorter text is never read
    // past its terminator: an empty one already fails on its first byte. The text must not be
    // null. The last test rejects anything that follows the single glyph.
    if ((b[0] & 0xF0) != 0xE0 || (b[1] & 0xC0) != 0x80 || (b[2] & 0xC0) != 0x80 || b[3] != 0) {
        return 0;
    }
    // Joins 4, 6 and 6 payload bits. For the bytes E2 82 AC that is 0x2000 | 0x80 | 0x2C = 0x20AC.
    return ((b[0] & 0x0Fu) << 12) | ((b[1] & 0x3Fu) << 6) | (b[2] & 0x3Fu);
}

// What a display table and a type list disagree on. The mismatches are kept by name rather than
// counted, so a failed expectation shows which types or rows are to blame.
struct TableFacts {
    std::set<std::string> typesWithoutRow;
    std::set<std::string> rowsWithoutType;
    // Holds an entry only for methods that at least one row uses, so an unused method is absent
    // rather than 0.
    std::map<Method, int> rowsByMethod;
    // Table keys of the offending rows, not the icon texts.
    std::vector<std::string> iconsNotInTheFont;
};

// Uses EXPECT and not ASSERT inside, because a fatal assertion needs a function that returns void,
// and because the full set of facts should be gathered even after a mismatch.
TableFacts factsOf(const NodeDisplayTable& table, const std::vector<std::string>& types,
                   NodeDisplayMetadata (*lookup)(const std::string&)) {
    TableFacts facts;
    for (const std::string& type : types) {
        // A type may lack a row, but the lookup must then still answer with the fallback look:
        // titled and without an icon.
        if (!table.contains(type)) {
            facts.typesWithoutRow.insert(type);
            const NodeDisplayMetadata drawn = lookup(type);
            EXPECT_EQ(drawn.displayMethod, Method::titled) << type;
            EXPECT_EQ(drawn.icon, nullptr) << type;
        }
    }
    for (const auto& [key, row] : table) {
        if (std::find(types.begin(), types.end(), key) == types.end()) {
            facts.rowsWithoutType.insert(key);
        }
        ++facts.rowsByMethod[row.displayMethod];
        // A row without an icon is given a code point inside the range so that it passes. A text
        // that is not a single three-byte glyph gives 0, which is reported as long as the range
        // starts above 0.
        const unsigned int glyph = row.icon == nullptr ? icons::firstCodePoint : codePoint(row.icon);
        if (glyph < icons::firstCodePoint || glyph > icons::lastCodePoint) {
            facts.iconsNotInTheFont.push_back(key);
        }
    }
    return facts;
}

// The values other parts of the editor exchange: a titled node is 0, a compact one with its
// name 1, a compact one with only its icon 2.
TEST(NodeAppearanceTest, DisplayMethodsHaveTheirExchangedValues) {
    struct Row {
        const char* name;
        Method method;
        std::uint32_t value;
    };
    const Row rows[] = {
        {"title bar", Method::titled, 0},
        {"name between the pins", Method::compactWithName, 1},
        {"icon only", Method::compact, 2},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(static_cast<std::uint32_t>(row.method), row.value);
    }
    // A default-constructed entry has to be titled as well.
    EXPECT_EQ(NodeDisplayMetadata().displayMethod, Method::titled);
}

TEST(NodeAppearanceTest, EveryComputeNodeTypeHasARowButTheOutputAndTheFourInterpolations) {
    const TableFacts facts =
        factsOf(ComputeNodeAppearance::nodeDisplayMetadata(), computeTypes(), &ComputeNodeAppearance::displayMetadata);
    // Adding a node type without a row fails here, and adding one with a row changes the counts
    // below. The expected figures imply 23 + 18 + 16 = 57 rows and, with these five types, 62 type
    // names.
    EXPECT_EQ(facts.typesWithoutRow, (std::set<std::string>{"compute_node_output", "compute_node_clamp", "compute_node_lerp",
                                                            "compute_node_step", "compute_node_smoothstep"}));
    // The streamed message is evaluated only when the expectation fails, which is when the set has
    // a first element to dereference.
    EXPECT_TRUE(facts.rowsWithoutType.empty()) << "a row names no registered type: " << *facts.rowsWithoutType.begin();
    EXPECT_EQ(facts.rowsByMethod, (std::map<Method, int>{{Method::titled, 23}, {Method::compactWithName, 18}, {Method::compact, 16}}));
    EXPECT_TRUE(facts.iconsNotInTheFont.empty()) << facts.iconsNotInTheFont.front();
}

TEST(NodeAppearanceTest, EveryShaderNodeTypeOfTheCatalogueHasARowButTheOutputAndTheInterpolations) {
    const TableFacts facts =
        factsOf(ShaderNodeAppearance::nodeDisplayMetadata(), shaderTypeNames(), &ShaderNodeAppearance::displayMetadata);
    EXPECT_EQ(facts.typesWithoutRow,
              (std::set<std::string>{"shader_node_output", "shader_node_clamp", "shader_node_lerp", "shader_node_step",
                                     "shader_node_smoothstep", "shader_node_threshold"}));
    EXPECT_TRUE(facts.rowsWithoutType.empty()) << "a row names no type of the catalogue: " << *facts.rowsWithoutType.begin();
    // 34 + 29 + 16 = 79 rows, which together with the six types above makes 85 names in the
    // catalogue.
    EXPECT_EQ(facts.rowsByMethod, (std::map<Method, int>{{Method::titled, 34}, {Method::compactWithName, 29}, {Method::compact, 16}}));
    EXPECT_TRUE(facts.iconsNotInTheFont.empty()) << facts.iconsNotInTheFont.front();
}

TEST(NodeAppearanceTest, RowsNamedInTheDesignDrawAsDescribed) {
    struct Case {
        const char* type;
        Method method;
        const char* icon;
    };
    const Case cases[] = {
        {"compute_node_clamp", Method::titled, nullptr},
        {"compute_node_add", Method::compact, icons::plusThick},
        {"compute_node_boolean", Method::titled, icons::check},
        {"compute_node_vectorlength", Method::compactWithName, icons::tallyMark1},
        {"compute_node_mod", Method::compactWithName, nullptr},
        {"shader_node_clamp", Method::titled, nullptr},
        {"shader_node_output", Method::titled, nullptr},
        {"shader_node_add", Method::compact, icons::plusThick},
        {"shader_node_mod", Method::compactWithName, nullptr},
        {"shader_node_bool", Method::titled, icons::check},
        {"shader_node_veclength", Method::compactWithName, icons::tallyMark1},
        {"shader_node_vertex_life", Method::compactWithName, icons::timelapse},
        {"shader_node_softparticlefade", Method::titled, icons::circleOpacity},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.type);
        const std::string type = row.type;
        // The prefix picks the table; any name that does not begin with "compute" is looked up
        // among the shader nodes.
        const NodeDisplayMetadata drawn = type.starts_with("compute") ? ComputeNodeAppearance::displayMetadata(type)
                                                                      : ShaderNodeAppearance::displayMetadata(type);
        EXPECT_EQ(drawn.displayMethod, row.method);
        // Compares pointers, not characters, so a row has to name the same icon constant as the
        // table; equal text stored elsewhere need not match.
        EXPECT_EQ(drawn.icon, row.icon);
    }
}

// No type, or only the type none, gives black. Exactly one real type gives that type's own colour,
// and two or more give grey. The shape stays a circle up to five types and turns into a quad only
// when all six can flow, as the last two rows show by differing in bool alone.
TEST(NodeAppearanceTest, APinsShapeAndColourFollowTheTypesThatCanFlowThroughIt) {
    using T = VariantValue::Type;
    struct Case {
        const char* name;
        SlotTypeSet types;
        PinAppearance expected;
    };
    const Case cases[] = {
        {"nothing", {}, {PinShape::circleFilled, black}},
        {"the type none", {T::type_none}, {PinShape::circleFilled, black}},
        {"bool", {T::type_bool}, {PinShape::circleFilled, magenta}},
        {"int", {T::type_int}, {PinShape::circleFilled, 0xffe54c4c}},
        {"float", {T::type_float}, {PinShape::circleFilled, 0xffe5e54c}},
        {"float2", {T::type_float2}, {PinShape::circleFilled, 0xff4ce54c}},
        {"float3", {T::type_float3}, {PinShape::circleFilled, 0xff4ce5e5}},
        {"float4", {T::type_float4}, {PinShape::circleFilled, 0xff4c4ce5}},
        {"two types", {T::type_int, T::type_float}, {PinShape::circleFilled, grey}},
        {"five types", {T::type_int, T::type_float, T::type_float2, T::type_float3, T::type_float4},
         {PinShape::circleFilled, grey}},
        {"all six", {T::type_bool, T::type_int, T::type_float, T::type_float2, T::type_float3, T::type_float4},
         {PinShape::quadFilled, grey}},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(pinAppearance(row.types), row.expected);
    }
}

TEST(NodeAppearanceTest, PinsOfNamedNodeTypesLookAsDescribed) {
    struct Case {
        const char* type;
        bool input;
        // Zero-based position among the pins of the chosen side.
        std::uint32_t slot;
        PinAppearance expected;
    };
    const Case cases[] = {
        {"compute_node_add", true, 0, {PinShape::circleFilled, grey}},
        {"compute_node_add", true, 1, {PinShape::circleFilled, grey}},
        {"compute_node_add", false, 0, {PinShape::circleFilled, grey}},
        {"compute_node_boolean", false, 0, {PinShape::circleFilled, magenta}},
        {"compute_node_number", false, 0, {PinShape::circleFilled, 0xffe5e54c}},
        {"compute_node_color", false, 0, {PinShape::circleFilled, 0xff4c4ce5}},
        // A position no signature describes.
        {"compute_node_boolean", false, 5, {PinShape::circleFilled, black}},
        {"shader_node_add", true, 0, {PinShape::circleFilled, grey}},
        {"shader_node_bool", false, 0, {PinShape::circleFilled, magenta}},
        {"shader_node_vertex_life", false, 0, {PinShape::circleFilled, 0xffe5e54c}},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(std::string(row.type) + (row.input ? " input " : " output ") + std::to_string(row.slot));
        const std::string type = row.type;
        PinAppearance actual;
        if (type.starts_with("compute")) {
            // Called for its side effect: the factory must know the built-in types before it can
            // create one.
            computeTypes();
            const auto node = emberlume::ComputeGraph::nodeFactory.create(type);
            // Fatal, since the node is dereferenced next. It ends the whole test, so later rows
            // are not checked.
            ASSERT_TRUE(node);
            actual = row.input ? ComputeNodeAppearance::inputPinAppearance(*node, row.slot)
                               : ComputeNodeAppearance::outputPinAppearance(*node, row.slot);
        } else {
            const auto& types = shaderTypes();
            const auto it = std::find_if(types.begin(), types.end(), [&](const auto& t) { return t.name == type; });
            // Guards the dereference of the iterator below when the catalogue has no type of that
            // name.
            ASSERT_NE(it, types.end());
            actual = row.input ? ShaderNodeAppearance::inputPinAppearance(*it, row.slot)
                               : ShaderNodeAppearance::outputPinAppearance(*it, row.slot);
        }
        EXPECT_EQ(actual, row.expected);
    }
}

// Every pin of every type fits in the ten pin numbers a graph window gives each side of a node,
// and some typing describes it, so no pin of a real node type is drawn black.
TEST(NodeAppearanceTest, EveryPinOfEveryNodeTypeFitsAndHasATypedColour) {
    constexpr std::uint32_t maxSlotsPerSide = 10;
    for (const std::string& type : computeTypes()) {
        SCOPED_TRACE(type);
        const auto node = emberlume::ComputeGraph::nodeFactory.create(type);
        ASSERT_TRUE(node);
        // Not fatal, so the pins of a node that exceeds the limit still have their colours
        // checked.
        EXPECT_LE(node->inputSlots().size(), maxSlotsPerSide);
        EXPECT_LE(node->outputSlots().size(), maxSlotsPerSide);
        for (std::uint32_t s = 0; s < node->inputSlots().size(); ++s) {
            // Only black is ruled out. Grey passes, because a pin that accepts several types is
            // still described by its typings.
            EXPECT_NE(ComputeNodeAppearance::inputPinAppearance(*node, s).color, black) << "input " << s;
        }
        for (std::uint32_t s = 0; s < node->outputSlots().size(); ++s) {
            EXPECT_NE(ComputeNodeAppearance::outputPinAppearance(*node, s).color, black) << "output " << s;
        }
    }
    // Shader types are plain catalogue entries, so the same checks run on them directly without
    // creating a node.
    for (const auto& type : shaderTypes()) {
        SCOPED_TRACE(type.name);
        EXPECT_LE(type.inputs.size(), maxSlotsPerSide);
        EXPECT_LE(type.outputs.size(), maxSlotsPerSide);
        for (std::uint32_t s = 0; s < type.inputs.size(); ++s) {
            EXPECT_NE(ShaderNodeAppearance::inputPinAppearance(type, s).color, black) << "input " << s;
        }
        for (std::uint32_t s = 0; s < type.outputs.size(); ++s) {
            EXPECT_NE(ShaderNodeAppearance::outputPinAppearance(type, s).color, black) << "output " << s;
        }
    }
}

}
}
