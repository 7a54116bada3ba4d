/*
 * Holds the built-in node catalogue against a table written by hand and checks how a language is
 * read from and written to JSON. The describe functions turn the inputs, signatures and parameters
 * of a node type into text, and expectedCatalogue spells out the same text, so a change to a
 * format has to be made on both sides. Rows and node types are paired by position, which makes the
 * catalogue's order part of what is checked. Tests on the ShaderLanguageTest fixture read the
 * shared ShaderGraph::graphLanguage, while the ShaderGraphLanguageJson tests parse languages of
 * their own, and one of these puts an altered language in place through ScopedLanguage.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "tests/support/ShaderLanguageFixture.h"
#include "engine/common/CurveJson.h"

namespace emberlume {
namespace {

using Json = nlohmann::ordered_json;
using test::ShaderLanguageTest;

// --- Compact descriptions of node types, so the expected catalogue reads like its table ---

std::string number(double value) {
    // %g keeps six significant digits and drops trailing zeros, so 0.5 gives "0.5" and 1000000000
    // gives "1e+09", the form used in the table. Its longest results are well below 32 characters.
    char buffer[32];
    std::snprintf(buffer, sizeof(buffer), "%g", value);
    return buffer;
}

// Uses the enum value as an index, so the names must stand in the order of VariantValue::Type,
// from bool at 0 to float4 at 5. Values outside that range, such as type_none, read as "none".
std::string slotTypeName(VariantValue::Type type) {
    static const char* const names[] = {"bool", "int", "float", "float2", "float3", "float4"};
    return type >= 0 && type <= 5 ? names[type] : "none";
}

// An input of type_none prints as "linked" because it has no default and needs a link. The type is
// part of the text, so int 0 and float 0 differ. The default branch reads the value as a float4.
std::string describeDefault(const VariantValue& value) {
    switch (value.type()) {
    case VariantValue::type_none:
        return "linked";
    case VariantValue::type_bool:
        return value.valueBool() ? "bool true" : "bool false";
    case VariantValue::type_int:
        return "int " + std::to_string(value.valueInt());
    case VariantValue::type_float:
        return "float " + number(value.valueFloat());
    case VariantValue::type_float2: {
        auto v = value.valueFloat2();
        return "float2 (" + number(v.x) + ", " + number(v.y) + ")";
    }
    case VariantValue::type_float3: {
        auto v = value.valueFloat3();
        return "float3 (" + number(v.x) + ", " + number(v.y) + ", " + number(v.z) + ")";
    }
    default: {
        auto v = value.valueFloat4();
        return "float4 (" + number(v.x) + ", " + number(v.y) + ", " + number(v.z) + ", " + number(v.w) + ")";
    }
    }
}

// Gives the inputs in slot order, for example "shader_slot_a linked; shader_slot_b float 1". Each
// name is paired with the default at the same index, so defaultInputs must be at least as long as
// inputs.
std::string describeInputs(const ShaderNodeType& type) {
    std::string text;
    for (std::size_t j = 0; j < type.inputs.size(); ++j) {
        text += (j ? "; " : "") + type.inputs[j] + " " + describeDefault(type.defaultInputs[j]);
    }
    return text;
}

// Puts the separator between parts only, so one part stands alone and an empty list gives empty
// text.
std::string joined(const std::vector<std::string>& parts, const char* separator) {
    std::string text;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        text += (i ? separator : "") + parts[i];
    }
    return text;
}

// Keeps the order of the signatures, so a reordered list fails the comparison too. A split into
// two reads "(float2) to (float, float)", and a constant has empty brackets on the left, as in "()
// to (bool)".
std::string describeSignatures(const ShaderNodeType& type) {
    std::vector<std::string> parts;
    for (const auto& signature : type.signatures) {
        std::vector<std::string> ins;
        std::vector<std::string> outs;
        for (auto t : signature.inputTypes) {
            ins.push_back(slotTypeName(t));
        }
        for (auto t : signature.outputTypes) {
            outs.push_back(slotTypeName(t));
        }
        parts.push_back("(" + joined(ins, ", ") + ") to (" + joined(outs, ", ") + ")");
    }
    return joined(parts, " | ");
}

// Gives the bare value without its kind, which describeParameters puts in front. Bools and enums
// print as numbers here, so a false parameter is "0", whereas describeDefault writes "bool false"
// for an input.
std::string describeValue(const VariantParameter::Value& value) {
    using Kind = VariantParameter::Value::Type;
    switch (value.type()) {
    case Kind::type_int:
    case Kind::type_enum:
    case Kind::type_bool:
        return std::to_string(value.valueInt());
    case Kind::type_float:
        return number(value.valueFloat());
    case Kind::type_float2:
        return number(value.valueFloat2().x) + "," + number(value.valueFloat2().y);
    case Kind::type_float3:
        return number(value.valueFloat3().x) + "," + number(value.valueFloat3().y) + "," +
               number(value.valueFloat3().z);
    case Kind::type_float4:
    case Kind::type_color: {
        auto v = value.valueFloat4();
        return number(v.x) + "," + number(v.y) + "," + number(v.z) + "," + number(v.w);
    }
    case Kind::type_curve:
    case Kind::type_gradient: {
        // Curves and gradients are read back from their own JSON form, so their text also depends
        // on how to_json writes points. A straight curve gives "linear [[0.0,0.0],[1.0,1.0]]";
        // dump adds no spaces and keeps the ".0" of whole floats, and the ordered Json type keeps
        // x, y and z in the order they were written.
        Json j;
        to_json(j, value);
        Json points = j["value"]["points"];
        return j["value"]["interpolation"].get<std::string>() + " " + points.dump();
    }
    case Kind::type_resource_image:
        return "'" + value.valueResourceId() + "'";
    }
    // Reached only by a value whose type is none of the kinds above.
    return "?";
}

std::string describeParameters(const ShaderNodeType& type) {
    // Indexed by the value's type, so the names must follow the order of
    // VariantParameter::Value::Type. Unlike slotTypeName there is no range check, and a new kind
    // needs a new entry here.
    static const char* const kinds[] = {"int",   "float", "float2", "float3",   "float4",        "bool",
                                        "enum",  "color", "curve",  "gradient", "resource_image"};
    std::vector<std::string> parts;
    for (const auto& parameter : type.parameters) {
        // Name, kind, default and then the bounds, for example "shader_param_octaves int 1 [1 ..
        // 128]".
        std::string text = parameter.name() + " " + kinds[parameter.def().type()] + " " +
                           describeValue(parameter.def()) + " [" + describeValue(parameter.min()) + " .. " +
                           describeValue(parameter.max()) + "]";
        // describeValue drops the kind, so an int bound of 0 and a float bound of 0 would look
        // alike. This suffix stands in no expected row, so bounds of a different kind make the
        // comparison fail.
        if (parameter.min().type() != parameter.def().type() || parameter.max().type() != parameter.def().type()) {
            text += " (bounds of another kind)";
        }
        if (!parameter.options().empty()) {
            text += " {" + joined(parameter.options(), ", ") + "}";
        }
        parts.push_back(text);
    }
    return joined(parts, " | ");
}

// Signatures with one type T for every input and the output, for each type of the run.
std::string perType(std::vector<std::string> types, int inputs, const std::string& output = "") {
    // When output is given, it replaces T on the right side only: the types float2 and float3 with
    // two inputs and output "float" give "(float2, float2) to (float) | (float3, float3) to
    // (float)".
    std::vector<std::string> parts;
    for (const auto& t : types) {
        std::vector<std::string> ins(static_cast<std::size_t>(inputs), t);
        parts.push_back("(" + joined(ins, ", ") + ") to (" + (output.empty() ? t : output) + ")");
    }
    return joined(parts, " | ");
}

// The three runs end at float4 and differ in where they start. Nodes without an int signature use
// the second, and those that work on vectors alone use the third.
const std::vector<std::string> intToFloat4 = {"int", "float", "float2", "float3", "float4"};
const std::vector<std::string> floatToFloat4 = {"float", "float2", "float3", "float4"};
const std::vector<std::string> float2ToFloat4 = {"float2", "float3", "float4"};

// One row of the table. The last four fields hold text in the exact format of describeInputs,
// joined outputs, describeSignatures and describeParameters. The two pointers do not own their
// text; the table fills them from string literals.
struct Expected {
    const char* name;
    const char* category;
    std::string inputs;
    std::string outputs;
    std::string signatures;
    std::string parameters;
};

// Begins with a space so that it can be appended straight after a float default. The integer node
// spells its bounds out, because ints are printed in full and not as 1e+09.
const char* const bigRange = " [-1e+09 .. 1e+09]";
const std::string linearCurve = "linear [[0.0,0.0],[1.0,1.0]]";
const std::string linearGradient =
    R"(linear [[0.0,{"x":0.0,"y":0.0,"z":0.0}],[1.0,{"x":1.0,"y":1.0,"z":1.0}]])";
// The default 2 is an index into the options and means origin_tl; the bounds 0 and 3 are the first
// and last option.
const std::string texOrigin =
    "shader_param_texorigin enum 2 [0 .. 3] {origin_bl, origin_br, origin_tl, origin_tr}";

// Builds the table in catalogue order, starting with the output node at 0. The position counts:
// the comparison goes by index, and CatalogueRoundTripsThroughJson picks nodes 0, 13 and 31 by
// number, so a type inserted earlier shifts those as well.
std::vector<Expected> expectedCatalogue() {
    const std::string ab0 = "shader_slot_a float 0; shader_slot_b float 0";
    const std::string ab1 = "shader_slot_a float 1; shader_slot_b float 1";
    const std::string abLinked = "shader_slot_a linked; shader_slot_b linked";
    const std::string valueLinked = "shader_slot_value linked";
    // Shared by all the comparison nodes: two signatures, ints before floats, and none for
    // vectors.
    const std::string comparisons = "(int, int) to (bool) | (float, float) to (bool)";
    std::vector<Expected> rows = {
        {"shader_node_output", "shader_category_main",
         "shader_slot_color float4 (0, 0, 0, 1); shader_slot_emission float3 (0, 0, 0); shader_slot_roughness float "
         "0.5; shader_slot_metallic float 0",
         "", "(float4, float3, float, float) to ()", ""},
        {"shader_node_bool", "shader_category_constants", "", "shader_slot_value", "() to (bool)",
         "shader_param_value bool 0 [0 .. 1]"},
        {"shader_node_integer", "shader_category_constants", "", "shader_slot_value", "() to (int)",
         "shader_param_integer int 0 [-1000000000 .. 1000000000]"},
        {"shader_node_number", "shader_category_constants", "", "shader_slot_value", "() to (float)",
         std::string("shader_param_number float 0") + bigRange},
        {"shader_node_vector2", "shader_category_constants", "", "shader_slot_value", "() to (float2)",
         "shader_param_vector float2 0,0 [-1e+09,-1e+09 .. 1e+09,1e+09]"},
        {"shader_node_vector3", "shader_category_constants", "", "shader_slot_value", "() to (float3)",
         "shader_param_vector float3 0,0,0 [-1e+09,-1e+09,-1e+09 .. 1e+09,1e+09,1e+09]"},
        {"shader_node_vector4", "shader_category_constants", "", "shader_slot_value", "() to (float4)",
         "shader_param_vector float4 0,0,0,0 [-1e+09,-1e+09,-1e+09,-1e+09 .. 1e+09,1e+09,1e+09,1e+09]"},
        {"shader_node_color", "shader_category_constants", "", "shader_slot_value", "() to (float4)",
         "shader_param_color color 1,1,1,1 [0,0,0,0 .. 1,1,1,1]"},
    };
    // These nodes take no inputs and no parameters, so a row needs only the type name, the output
    // slot and the output type.
    const char* inputNodes[][3] = {
        {"shader_node_vertex_worldposition", "shader_slot_position", "float3"},
        {"shader_node_vertex_viewposition", "shader_slot_position", "float3"},
        {"shader_node_vertex_worldnormal", "shader_slot_normal", "float3"},
        {"shader_node_vertex_viewnormal", "shader_slot_normal", "float3"},
        {"shader_node_vertex_texturecoord", "shader_slot_uv", "float2"},
        {"shader_node_vertex_color", "shader_slot_color", "float4"},
        {"shader_node_vertex_velocity", "shader_slot_velocity", "float3"},
        {"shader_node_vertex_life", "shader_slot_life", "float"},
        {"shader_node_vertex_objectid", "shader_slot_id", "int"},
        {"shader_node_effect_time", "shader_slot_time", "float"},
        {"shader_node_object_time", "shader_slot_time", "float"},
    };
    for (const auto& row : inputNodes) {
        rows.push_back({row[0], "shader_category_inputs", "", row[1], std::string("() to (") + row[2] + ")", ""});
    }
    const char* M = "shader_category_math";
    const char* R = "shader_slot_result";
    // Appends a row for a math node whose single input is shader_slot_value without a default. It
    // captures rows by reference, so the calls have to stand where the catalogue has the node.
    auto unary = [&](const char* name, const std::vector<std::string>& types) {
        rows.push_back({name, M, valueLinked, R, perType(types, 1), ""});
    };
    rows.push_back({"shader_node_add", M, ab0, R, perType(intToFloat4, 2), ""});
    rows.push_back({"shader_node_subtract", M, ab0, R, perType(intToFloat4, 2), ""});
    rows.push_back({"shader_node_multiply", M, ab1, R, perType(intToFloat4, 2), ""});
    rows.push_back({"shader_node_divide", M, ab1, R, perType(intToFloat4, 2), ""});
    // The first operand has no default and must be linked, unlike the four nodes above, where both
    // operands have one.
    rows.push_back({"shader_node_mod", M, "shader_slot_a linked; shader_slot_b float 1", R, perType(floatToFloat4, 2), ""});
    // GLSL 3.30 has no integer pow, so the int signature is left out: int inputs widen to float.
    rows.push_back({"shader_node_pow", M, "shader_slot_a linked; shader_slot_b float 1", R, perType(floatToFloat4, 2), ""});
    unary("shader_node_exp", floatToFloat4);
    unary("shader_node_log", floatToFloat4);
    unary("shader_node_sign", intToFloat4);
    unary("shader_node_abs", intToFloat4);
    rows.push_back({"shader_node_min", M, abLinked, R, perType(intToFloat4, 2), ""});
    rows.push_back({"shader_node_max", M, abLinked, R, perType(intToFloat4, 2), ""});
    rows.push_back({"shader_node_clamp", M,
                    "shader_slot_value linked; shader_slot_min float 0; shader_slot_max float 1", R,
                    perType(intToFloat4, 3), ""});
    // Written out by hand because the factor stays a single float while the other slots widen, and
    // perType can only repeat one type across the inputs.
    rows.push_back({"shader_node_lerp", M, "shader_slot_a linked; shader_slot_b linked; shader_slot_factor float 0.5",
                    R,
                    "(float, float, float) to (float) | (float2, float2, float) to (float2) | (float3, float3, float) "
                    "to (float3) | (float4, float4, float) to (float4)",
                    ""});
    for (const char* name : {"shader_node_floor", "shader_node_ceil", "shader_node_round", "shader_node_sqrt",
                             "shader_node_sin", "shader_node_cos", "shader_node_asin", "shader_node_acos"}) {
        unary(name, floatToFloat4);
    }
    // The third argument fixes the output to float for each vector size.
    rows.push_back({"shader_node_dot", M, abLinked, R, perType(float2ToFloat4, 2, "float"), ""});
    rows.push_back({"shader_node_cross", M, abLinked, R, "(float3, float3) to (float3)", ""});
    rows.push_back({"shader_node_normalize", M, "shader_slot_vector linked", R, perType(float2ToFloat4, 1), ""});
    rows.push_back({"shader_node_veclength", M, "shader_slot_vector linked", R, perType(float2ToFloat4, 1, "float"), ""});
    rows.push_back({"shader_node_step", M, "shader_slot_value linked; shader_slot_edge float 0", R,
                    perType(floatToFloat4, 2), ""});
    rows.push_back({"shader_node_smoothstep", M,
                    "shader_slot_value linked; shader_slot_edge1 float 0; shader_slot_edge2 float 1", R,
                    perType(floatToFloat4, 3), ""});
    // Two parameters, joined with " | " as describeParameters does; each default is directly
    // followed by the shared bounds text.
    rows.push_back({"shader_node_threshold", M, valueLinked, R, "(float) to (float)",
                    std::string("shader_param_threshold float 0") + bigRange + " | shader_param_output float 0" +
                        bigRange});
    const char* C = "shader_category_comparison";
    rows.push_back({"shader_node_equal", C, abLinked, R, comparisons, ""});
    rows.push_back({"shader_node_notequal", C, abLinked, R, comparisons, ""});
    // The only comparison node here with a parameter. Its lower bound is 0, so negative tolerances
    // lie outside the range.
    rows.push_back({"shader_node_approxequal", C, abLinked, R, comparisons,
                    "shader_param_epsilon float 0.001 [0 .. 1e+09]"});
    for (const char* name : {"shader_node_less", "shader_node_lessorequal", "shader_node_greater",
                             "shader_node_greaterorequal"}) {
        rows.push_back({name, C, abLinked, R, comparisons, ""});
    }
    const char* L = "shader_category_logic";
    rows.push_back({"shader_node_negate", L, valueLinked, R, "(bool) to (bool)", ""});
    for (const char* name : {"shader_node_and", "shader_node_or", "shader_node_xor"}) {
        rows.push_back({name, L, abLinked, R, "(bool, bool) to (bool)", ""});
    }
    // The predicate stays bool while both choices and the result share one type, so the first
    // signature is "(bool, int, int) to (int)".
    std::vector<std::string> branch;
    for (const auto& t : intToFloat4) {
        branch.push_back("(bool, " + t + ", " + t + ") to (" + t + ")");
    }
    rows.push_back({"shader_node_branch", L,
                    "shader_slot_predicate bool true; shader_slot_true linked; shader_slot_false linked", R,
                    joined(branch, " | "), ""});
    const char* K = "shader_category_colors";
    const char* colour = "shader_slot_color";
    // Nine modes, so the upper bound 8 is the index of the last one, blend_coloronly. A mode added
    // to the list has to raise the bound too.
    rows.push_back({"shader_node_blend", K, abLinked, colour, "(float4, float4) to (float4)",
                    "shader_param_mode enum 0 [0 .. 8] {blend_multiply, blend_add, blend_subtract, blend_difference, "
                    "blend_screen, blend_overlay, blend_lighten, blend_darken, blend_coloronly}"});
    // A gradient has no meaningful range, and both of its bounds hold the same gradient as the
    // default. The curve node further down follows the same pattern.
    rows.push_back({"shader_node_colorramp", K, "shader_slot_value float 0", colour, "(float) to (float4)",
                    "shader_param_gradient gradient " + linearGradient + " [" + linearGradient + " .. " +
                        linearGradient + "]"});
    // The four rows differ only in the name of the second input. They are pushed without a node
    // name, which the lines after the loop fill in.
    for (const char* amount : {"brightness", "exposure", "contrast", "saturation"}) {
        rows.push_back({nullptr, K,
                        std::string("shader_slot_color linked; shader_slot_") + amount + " float 0", colour,
                        "(float4, float) to (float4)", ""});
    }
    // Counts back from the end: after the four pushes, size minus 4 is the brightness row and size
    // minus 1 the saturation row. A row pushed between the loop and these lines would give the
    // names to the wrong rows.
    rows[rows.size() - 4].name = "shader_node_brightness";
    rows[rows.size() - 3].name = "shader_node_exposure";
    rows[rows.size() - 2].name = "shader_node_contrast";
    rows[rows.size() - 1].name = "shader_node_saturation";
    rows.push_back({"shader_node_posterize", K, "shader_slot_color linked; shader_slot_number int 256", colour,
                    "(float4, int) to (float4)", ""});
    const char* T = "shader_category_textures";
    const std::string image = "shader_param_image resource_image '' ['' .. '']";
    rows.push_back({"shader_node_texture_image", T, "shader_slot_uv linked", colour, "(float2) to (float4)", image});
    // Row and column counts are parameters here, bounded to 1 .. 1024. In shader_node_spritesheet
    // below they are int inputs, which have defaults but no bounds.
    rows.push_back({"shader_node_texture_spritesheet", T, "shader_slot_uv linked; shader_slot_frame int 0", colour,
                    "(float2, int) to (float4)",
                    image + " | shader_param_rownum int 1 [1 .. 1024] | shader_param_columnnum int 1 [1 .. 1024] | " +
                        texOrigin});
    rows.push_back({"shader_node_spritesheet", T,
                    "shader_slot_uv linked; shader_slot_frame int 0; shader_slot_rownum int 1; shader_slot_columnnum "
                    "int 1",
                    "shader_slot_uv", "(float2, int, int, int) to (float2)", texOrigin});
    rows.push_back({"shader_node_tilingoffset", T,
                    "shader_slot_uv linked; shader_slot_tiling float2 (1, 1); shader_slot_offset float2 (0, 0)",
                    "shader_slot_uv", "(float2, float2, float2) to (float2)", ""});
    rows.push_back({"shader_node_twirl", T, "shader_slot_uv linked; shader_slot_amount float 0", "shader_slot_uv",
                    "(float2, float) to (float2)", ""});
    const char* P = "shader_category_procedural";
    rows.push_back({"shader_node_circlemask", P,
                    "shader_slot_uv linked; shader_slot_radius float 0.1; shader_slot_smoothness float 0.1", R,
                    "(float2, float, float) to (float)", ""});
    // Both noise nodes share these inputs, and their signatures differ only in the position, a
    // float for noise1d and a float2 for noise2d.
    const std::string noiseInputs =
        "shader_slot_position linked; shader_slot_amplitude float 1; shader_slot_frequency float 1; "
        "shader_slot_persistence float 0.5; shader_slot_lacunarity float 2";
    rows.push_back({"shader_node_noise1d", P, noiseInputs, R, "(float, float, float, float, float) to (float)",
                    "shader_param_octaves int 1 [1 .. 128]"});
    rows.push_back({"shader_node_noise2d", P, noiseInputs, R, "(float2, float, float, float, float) to (float)",
                    "shader_param_octaves int 1 [1 .. 128]"});
    const char* U = "shader_category_util";
    // Mixes float, int and bool inputs in a single signature, so linked values of another type
    // have to go through a cast.
    rows.push_back({"shader_node_frameanimation", U,
                    "shader_slot_time float 0; shader_slot_duration float 1; shader_slot_frames int 1; "
                    "shader_slot_startframe int 0; shader_slot_loop bool false",
                    "shader_slot_frame", "(float, float, int, int, bool) to (int)", ""});
    rows.push_back({"shader_node_softparticlefade", U, "shader_slot_transition float 0", "shader_slot_factor",
                    "(float) to (float)", ""});
    rows.push_back({"shader_node_distancefade", U, "shader_slot_transition float 0", "shader_slot_factor",
                    "(float) to (float)", ""});
    rows.push_back({"shader_node_curve", U, "shader_slot_value float 0", R, "(float) to (float)",
                    "shader_param_curve curve " + linearCurve + " [" + linearCurve + " .. " + linearCurve + "]"});
    // The split nodes have several outputs. Their names are joined with ", " while inputs are
    // joined with "; ", and the number of names must equal the number of types on the right of the
    // signature.
    rows.push_back({"shader_node_split2", U, "shader_slot_vector linked", "shader_slot_x, shader_slot_y",
                    "(float2) to (float, float)", ""});
    rows.push_back({"shader_node_split3", U, "shader_slot_vector linked", "shader_slot_x, shader_slot_y, shader_slot_z",
                    "(float3) to (float, float, float)", ""});
    rows.push_back({"shader_node_split4", U, "shader_slot_vector linked",
                    "shader_slot_x, shader_slot_y, shader_slot_z, shader_slot_w",
                    "(float4) to (float, float, float, float)", ""});
    rows.push_back({"shader_node_merge2", U, "shader_slot_x float 0; shader_slot_y float 0", "shader_slot_vector",
                    "(float, float) to (float2)", ""});
    rows.push_back({"shader_node_merge3", U, "shader_slot_x float 0; shader_slot_y float 0; shader_slot_z float 0",
                    "shader_slot_vector", "(float, float, float) to (float3)", ""});
    rows.push_back({"shader_node_merge4", U,
                    "shader_slot_x float 0; shader_slot_y float 0; shader_slot_z float 0; shader_slot_w float 0",
                    "shader_slot_vector", "(float, float, float, float) to (float4)", ""});
    return rows;
}

TEST_F(ShaderLanguageTest, CatalogueHoldsEveryNodeTypeInOrder) {
    auto expected = expectedCatalogue();
    const auto& nodes = ShaderGraph::graphLanguage.nodes;
    // The fixed count pins the table itself, so a type removed from both the catalogue and the
    // table is still noticed. Both size checks are ASSERTs because the loop uses one index for the
    // two lists.
    ASSERT_EQ(expected.size(), 85u);
    ASSERT_EQ(nodes.size(), expected.size());
    for (std::size_t i = 0; i < nodes.size(); ++i) {
        const auto& row = expected[i];
        const auto& type = nodes[i];
        SCOPED_TRACE(row.name);
        EXPECT_EQ(type.name, row.name);
        EXPECT_EQ(type.category, row.category);
        EXPECT_EQ(describeInputs(type), row.inputs);
        EXPECT_EQ(joined(type.outputs, ", "), row.outputs);
        EXPECT_EQ(describeSignatures(type), row.signatures);
        EXPECT_EQ(describeParameters(type), row.parameters);
        // The lookup by name must return the position in the list, which also fails for the later
        // of two types that share a name.
        EXPECT_EQ(ShaderGraph::findNodeType(row.name), i);
    }
}

TEST_F(ShaderLanguageTest, CatalogueTables) {
    const auto& language = ShaderGraph::graphLanguage;
    EXPECT_EQ(language.variablePrefix, "v_");
    EXPECT_EQ(language.parameterPrefix, "p_");
    EXPECT_EQ(language.parameterDefinition, "{type} {name};");
    // One entry per slot type, in the same order as slotTypeName: float2 is the slot name used in
    // the catalogue, vec2 the name in GLSL.
    EXPECT_EQ(language.typeNames, (std::vector<std::string>{"bool", "int", "float", "vec2", "vec3", "vec4"}));
    EXPECT_EQ(language.typeConstructors, (std::vector<std::string>{"{0}", "{0}", "{0}", "vec2({0}, {1})",
                                                                   "vec3({0}, {1}, {2})", "vec4({0}, {1}, {2}, {3})"}));
    // Indexed by parameter kind, in the order of the kinds table in describeParameters. Two kinds
    // can share a GLSL type: enum is an int like the first entry, and color a vec4.
    EXPECT_EQ(language.parameterTypeNames, (std::vector<std::string>{"int", "float", "vec2", "vec3", "vec4", "bool",
                                                                     "int", "vec4", "", "", "sampler2D"}));
    EXPECT_EQ(language.textureSamplers,
              (std::vector<std::string>{"u_Texture0", "u_Texture1", "u_Texture2", "u_Texture3", "u_Texture4",
                                        "u_Texture5", "u_Texture6", "u_Texture7"}));
    // The row is the target type and the column the source type, both in slot order. Row 3, column
    // 4 turns a vec3 into a vec2 with "{0}.xy". Scalars fill all the components of a vector, a
    // shorter vector is padded with 0.0, a longer one loses its last components, and the diagonal
    // leaves the value as it is.
    const std::vector<std::vector<std::string>> casts = {
        {"{0}", "bool({0})", "bool({0})", "bool({0}.x)", "bool({0}.x)", "bool({0}.x)"},
        {"int({0})", "{0}", "int({0})", "int({0}.x)", "int({0}.x)", "int({0}.x)"},
        {"float({0})", "float({0})", "{0}", "{0}.x", "{0}.x", "{0}.x"},
        {"vec2({0})", "vec2({0})", "vec2({0})", "{0}", "{0}.xy", "{0}.xy"},
        {"vec3({0})", "vec3({0})", "vec3({0})", "vec3({0}.x, {0}.y, 0.0)", "{0}", "{0}.xyz"},
        {"vec4({0})", "vec4({0})", "vec4({0})", "vec4({0}.x, {0}.y, 0.0, 0.0)", "vec4({0}.x, {0}.y, {0}.z, 0.0)",
         "{0}"},
    };
    EXPECT_EQ(language.typeCasts, casts);
}

// Code that walks the slots, describeInputs included, uses one index for names, defaults and
// signature types, so these lists must have equal lengths for each node type.
TEST_F(ShaderLanguageTest, CatalogueInvariants) {
    std::set<std::string> names;
    for (const auto& type : ShaderGraph::graphLanguage.nodes) {
        SCOPED_TRACE(type.name);
        // insert reports false in second when the name was already in the set. Names have to be
        // unique because graphs create nodes by name.
        EXPECT_TRUE(names.insert(type.name).second) << "duplicate name";
        EXPECT_EQ(type.defaultInputs.size(), type.inputs.size());
        for (const auto& signature : type.signatures) {
            EXPECT_EQ(signature.inputTypes.size(), type.inputs.size());
            EXPECT_EQ(signature.outputTypes.size(), type.outputs.size());
        }
    }
}

// Every "{in", "{outdef", "{out" or "{param" placeholder of a snippet: kind and number.
std::vector<std::pair<std::string, std::size_t>> placeholders(const std::string& code) {
    std::vector<std::pair<std::string, std::size_t>> found;
    // The search goes on right after the opening brace and not after the closing one, so a
    // placeholder inside a GLSL block is still found: in "{ x = {in0}; }" the outer brace is
    // rejected and the inner one gives "in" and 0.
    for (auto open = code.find('{'); open != std::string::npos; open = code.find('{', open + 1)) {
        auto close = code.find('}', open);
        // Without a closing brace the text is empty, has no digits and is skipped below.
        std::string inside = code.substr(open + 1, close == std::string::npos ? 0 : close - open - 1);
        auto digits = inside.find_first_of("0123456789");
        // Accepts only a word followed by digits up to the closing brace, so "outdef12" gives
        // "outdef" and 12. A brace, space or newline means a GLSL block, and text that starts with
        // a digit or goes on after its digits is not a placeholder of this form.
        if (inside.find_first_of("{ \n") != std::string::npos || digits == std::string::npos || digits == 0 ||
            inside.find_first_not_of("0123456789", digits) != std::string::npos) {
            continue;
        }
        found.emplace_back(inside.substr(0, digits), std::stoul(inside.substr(digits)));
    }
    return found;
}

// Each snippet uses every input and parameter, and declares each output through "{outdef"
// before it refers to it through "{out".
TEST_F(ShaderLanguageTest, SnippetsUseTheirPlaceholders) {
    for (const auto& type : ShaderGraph::graphLanguage.nodes) {
        SCOPED_TRACE(type.name);
        const std::string& code = type.code;
        for (std::size_t j = 0; j < type.inputs.size(); ++j) {
            // The closing brace belongs to the search text; without it a search for input 1 would
            // also be satisfied by "{in10}".
            EXPECT_NE(code.find("{in" + std::to_string(j) + "}"), std::string::npos) << "input " << j;
        }
        for (std::size_t p = 0; p < type.parameters.size(); ++p) {
            EXPECT_NE(code.find("{param" + std::to_string(p) + "}"), std::string::npos) << "parameter " << p;
        }
        for (std::size_t k = 0; k < type.outputs.size(); ++k) {
            auto declaration = code.find("{outdef" + std::to_string(k) + "}");
            // Has to be an ASSERT, since the next two checks use this position.
            ASSERT_NE(declaration, std::string::npos) << "output " << k;
            // A second declaration of the same output would define its variable twice in the
            // generated code.
            EXPECT_EQ(code.find("{outdef" + std::to_string(k) + "}", declaration + 1), std::string::npos);
            // If the snippet never refers to the output again, find returns npos, the largest
            // value, and the check holds. A snippet may therefore set its output in the
            // declaration itself.
            EXPECT_GT(code.find("{out" + std::to_string(k) + "}"), declaration);
        }
        for (const auto& [kind, index] : placeholders(code)) {
            // Anything other than "in" and "param" is measured against the outputs, which covers
            // both "out" and "outdef". The comparison below catches an index past the end, such as
            // "{in2}" in a node with two inputs.
            std::size_t count = kind == "in"      ? type.inputs.size()
                                : kind == "param" ? type.parameters.size()
                                                  : type.outputs.size();
            EXPECT_LT(index, count) << kind << index;
        }
    }
}

TEST_F(ShaderLanguageTest, CatalogueRoundTripsThroughJson) {
    Json parsed = Json::parse(ShaderLanguage_json);
    Json written = ShaderGraph::graphLanguage;
    // Writing, reading and writing again must give the same document, so a field lost or changed
    // by the reader shows up as a difference between the two written forms.
    ShaderGraphLanguage reread = written.get<ShaderGraphLanguage>();
    EXPECT_EQ(Json(reread), written);

    // Json is the ordered variant, which keeps keys in the order they were inserted, so this pins
    // the order in which the writer emits them and not just which keys there are.
    std::vector<std::string> keys;
    for (const auto& [key, value] : written.items()) {
        keys.push_back(key);
    }
    EXPECT_EQ(keys, (std::vector<std::string>{"nodes", "variable_prefix", "type_names", "type_constructors",
                                              "type_casts", "parameter_prefix", "parameter_definition",
                                              "parameter_type_names", "texture_samplers"}));
    keys.clear();
    for (const auto& [key, value] : written["nodes"][0].items()) {
        keys.push_back(key);
    }
    EXPECT_EQ(keys, (std::vector<std::string>{"name", "category", "code", "inputs", "outputs", "signatures",
                                              "default_inputs", "parameters"}));
    // The round trip alone would miss an error that reading and writing share, so parts of the
    // output are also held against the parsed source document. Node 0 has a default on each input,
    // and node 13, shader_node_vertex_color, has a signature without inputs.
    EXPECT_EQ(written["nodes"][0]["default_inputs"], parsed["nodes"][0]["default_inputs"]);
    EXPECT_EQ(written["nodes"][13]["signatures"], parsed["nodes"][13]["signatures"]);
    // Node 31 is shader_node_clamp, whose first input must be linked. In JSON such a default is an
    // object with both fields null and not a missing entry, so the entries after it keep their
    // slots.
    EXPECT_EQ(parsed["nodes"][31]["default_inputs"][0], Json::parse(R"({"type": null, "value": null})"));
}

// --- Reading documents ---

TEST(ShaderGraphLanguageJson, EmptyObjectIsEmptyLanguage) {
    auto language = Json::object().get<ShaderGraphLanguage>();
    EXPECT_TRUE(language.nodes.empty());
    EXPECT_EQ(language.variablePrefix, "");
    EXPECT_EQ(language.parameterDefinition, "");
    EXPECT_TRUE(language.typeCasts.empty());
    EXPECT_TRUE(language.textureSamplers.empty());
}

// The name is the one required key; ReadingFailuresAreLibraryErrors covers a node type without it.
TEST(ShaderGraphLanguageJson, NodeTypeWithOnlyName) {
    auto type = Json::parse(R"({"name": "x"})").get<ShaderNodeType>();
    EXPECT_EQ(type.name, "x");
    EXPECT_EQ(type.category, "");
    EXPECT_EQ(type.code, "");
    EXPECT_TRUE(type.inputs.empty());
    EXPECT_TRUE(type.outputs.empty());
    EXPECT_TRUE(type.signatures.empty());
    EXPECT_TRUE(type.defaultInputs.empty());
    EXPECT_TRUE(type.parameters.empty());
}

TEST(ShaderGraphLanguageJson, DefaultInputsFollowInputCount) {
    // Two inputs with one default given: the missing second one is filled in as type_none, which
    // marks an input that has to be linked.
    auto padded = Json::parse(R"({"name": "x", "inputs": ["a", "b"],
        "default_inputs": [{"type": "int", "value": 3}]})")
                      .get<ShaderNodeType>();
    ASSERT_EQ(padded.defaultInputs.size(), 2u);
    EXPECT_EQ(padded.defaultInputs[0].type(), VariantValue::type_int);
    EXPECT_EQ(padded.defaultInputs[0].valueInt(), 3);
    EXPECT_EQ(padded.defaultInputs[1].type(), VariantValue::type_none);

    // One input with three defaults given: the reader keeps the first and drops the others.
    // Together with the padding above, this keeps defaultInputs as long as inputs whatever the
    // document says.
    auto cut = Json::parse(R"({"name": "x", "inputs": ["a"], "default_inputs": [
        {"type": "float", "value": 0.5}, {"type": "int", "value": 1}, {"type": "bool", "value": true}]})")
                   .get<ShaderNodeType>();
    ASSERT_EQ(cut.defaultInputs.size(), 1u);
    // An exact comparison works because 0.5 has an exact binary form.
    EXPECT_EQ(cut.defaultInputs[0].valueFloat(), 0.5);
}

TEST(ShaderGraphLanguageJson, UnknownSlotTypeNamesReadAsNone) {
    // A misspelt name, a number, a null and a GLSL name in place of a slot name all read as
    // type_none without an exception. Each keeps its place, so five entries give five types and
    // float3 stays in slot 0.
    auto signature = Json::parse(R"({"input_types": ["float3", "flaot", 4, null, "vec3"],
        "output_types": ["bool"]})")
                         .get<ShaderNodeType::Signature>();
    EXPECT_EQ(signature.inputTypes,
              (std::vector<VariantValue::Type>{VariantValue::type_float3, VariantValue::type_none,
                                               VariantValue::type_none, VariantValue::type_none,
                                               VariantValue::type_none}));
    EXPECT_EQ(signature.outputTypes, std::vector<VariantValue::Type>{VariantValue::type_bool});
    // type_none is written as null, so the unknown name itself does not survive a read and a
    // write.
    EXPECT_EQ(Json(signature)["input_types"], Json::parse(R"(["float3", null, null, null, null])"));
}

TEST(ShaderGraphLanguageJson, SignatureNoneNeverMatches) {
    // Parses a private copy, so the change below does not touch the shared language.
    ShaderGraphLanguage language = Json::parse(ShaderLanguage_json).get<ShaderGraphLanguage>();
    // The loop below changes the last node type, so this stops the test if another type has been
    // added after merge4.
    ASSERT_EQ(language.nodes.back().name, "shader_node_merge4");
    for (auto& signature : language.nodes.back().signatures) {
        signature.inputTypes[0] = VariantValue::type_none;
    }
    // Must come before the graph, which is to add and build its node with the altered language,
    // and stays in place to the end of the test.
    test::ScopedLanguage scoped(language);
    ShaderGraph graph;
    // All four inputs of merge4 have a float default, so the node needs no links and the type_none
    // in slot 0 is what keeps its one signature from matching.
    id_t merge = graph.addNode("shader_node_merge4");
    ShaderGraph::BuildResult result;
    try {
        graph.build(result, merge);
        // Reached only if build returns without throwing.
        ADD_FAILURE() << "build succeeded";
    } catch (const ShaderGraph::BuildException& e) {
        EXPECT_STREQ(e.what(), "No matching node signature found");
    }
}

TEST(ShaderGraphLanguageJson, ReadingFailuresAreLibraryErrors) {
    struct Row {
        const char* name;
        const char* document;
        const char* message;
    };
    // The messages are the JSON library's own wording and also show how the reader goes about it:
    // value() for the optional keys of the language, at() for the node's name, and a plain
    // conversion for arrays. Changing the access in the reader can change the message expected
    // here.
    const Row rows[] = {
        {"language not an object", "[]", "cannot use value() with array"},
        {"node type without name", R"({"nodes": [{"code": ""}]})", "key 'name' not found"},
        {"node type not an object", R"({"nodes": [3]})", "cannot use at() with number"},
        {"inputs not an array", R"({"nodes": [{"name": "x", "inputs": "a"}]})", "type must be array"},
        {"signature types not an array", R"({"nodes": [{"name": "x", "signatures": [{"input_types": 1}]}]})",
         "type must be array"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        ShaderGraphLanguage language;
        // A marker for the check after the catch. None of the documents sets variable_prefix, so a
        // reader that filled the target directly and reached this field before the error would
        // replace the marker.
        language.variablePrefix = "kept";
        try {
            // Calls from_json directly because get() returns a new language and could not show
            // what happens to an existing target.
            from_json(Json::parse(row.document), language);
            ADD_FAILURE() << "read succeeded";
        } catch (const nlohmann::json::exception& e) {
            // Looks for a part of the message, since the library puts an exception name and number
            // in front of it.
            EXPECT_NE(std::string(e.what()).find(row.message), std::string::npos) << e.what();
        }
        EXPECT_EQ(language.variablePrefix, "kept") << "a failed read leaves the target as it was";
    }
    // Incomplete text fails in the parser, before from_json is involved, and so throws parse_error
    // in particular, where the rows above accept any exception of the library.
    auto truncated = [] { return Json::parse(R"({"nodes": [)"); };
    EXPECT_THROW(truncated(), nlohmann::json::parse_error);
}

}
}
