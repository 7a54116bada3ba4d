// Every build that reports success must compile: each node type is built once per
// signature with its inputs fed from constant nodes of the signature's types, once with
// every defaulted input left unlinked, and once as a parameter node, and the generated
// code is compiled by glslangValidator inside a minimal material fragment shader.

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "tests/engine/shadergraph/GlslValidator.h"
#include "tests/support/ShaderLanguageFixture.h"

namespace emberlume {
namespace {

using BuildResult = ShaderGraph::BuildResult;

// Loads the language itself because the parameter generator below runs while gtest registers its
// tests, before any fixture's SetUp. With an empty language there would be no names and so no
// per-type tests.
std::vector<std::string> catalogueTypeNames() {
    test::loadCompiledLanguage();
    std::vector<std::string> names;
    for (const auto& type : ShaderGraph::graphLanguage.nodes) {
        names.push_back(type.name);
    }
    return names;
}

// Maps a slot type to the catalogue node whose single output has that type. The default branch
// takes type_float4 and also anything else, type_none included.
const char* constantNodeOf(VariantValue::Type type) {
    switch (type) {
    case VariantValue::type_bool:
        return "shader_node_bool";
    case VariantValue::type_int:
        return "shader_node_integer";
    case VariantValue::type_float:
        return "shader_node_number";
    case VariantValue::type_float2:
        return "shader_node_vector2";
    case VariantValue::type_float3:
        return "shader_node_vector3";
    default:
        return "shader_node_vector4";
    }
}

// The two ways to feed a node. With defaultsUnlinked, an input whose default is type_none still
// gets a link, because it has no value to fall back on.
enum class Feeding { allLinked, defaultsUnlinked };

// The settings of one build; signature is an index into type.signatures. The text from describe
// serves both as the trace of a failed build and as the name of the shader in the compile report.
struct Variant {
    std::uint32_t signature;
    Feeding feeding;
    bool parameterNode;

    std::string describe() const {
        return "signature " + std::to_string(signature) +
               (feeding == Feeding::allLinked ? ", all inputs linked" : ", defaults unlinked") +
               (parameterNode ? ", parameter node" : "");
    }
};

// The tested node and one constant node per input it needs; returns the tested node's id.
id_t makeGraph(ShaderGraph& graph, const ShaderNodeType& type, const Variant& variant) {
    id_t tested = graph.addNode(type.name);
    graph.nodeParameterNode(tested, variant.parameterNode);
    for (std::size_t p = 0; p < type.parameters.size(); ++p) {
        // Each image parameter gets a resource id of its own, built from its index: parameter 0
        // gets "image0".
        if (type.parameters[p].def().type() == VariantParameter::Value::type_resource_image) {
            graph.nodeParameter(tested, static_cast<std::uint32_t>(p),
                                VariantParameter::Value::ImageResourceValue("image" + std::to_string(p)));
        }
    }
    const auto& inputTypes = type.signatures[variant.signature].inputTypes;
    for (std::size_t j = 0; j < type.inputs.size(); ++j) {
        bool hasDefault = type.defaultInputs[j].type() != VariantValue::type_none;
        if (variant.feeding == Feeding::defaultsUnlinked && hasDefault) {
            continue;
        }
        // The constant has exactly the type that the chosen signature asks for at slot j, so no
        // cast is needed. Constant nodes have one output, hence output 0.
        id_t source = graph.addNode(constantNodeOf(inputTypes[j]));
        graph.linkNodes(source, tested, 0, static_cast<std::uint32_t>(j));
    }
    return tested;
}

// The generated code of a test's builds, each named, compiled together once the test has
// built them all: one run of the validator for all of them.
class CompiledTogether {
public:
    // The shader text is assembled from code before code is moved into the list, so these lines
    // must keep their order. The three vectors grow together, and index i means the same build in
    // each of them.
    void add(std::string name, const BuildResult& result, std::string code) {
        shaders.push_back(test::materialFragmentShader(result.parameterCode, code));
        names.push_back(std::move(name));
        codes.push_back(std::move(code));
    }

    // Relies on result i belonging to shader i. EXPECT rather than ASSERT lets one run report all
    // the shaders that fail, each with its own log and code.
    void expectAllCompile() const {
        const std::vector<test::GlslCheck> checks = test::compileFragmentShaders(shaders);
        for (std::size_t i = 0; i < checks.size(); ++i) {
            EXPECT_TRUE(checks[i].compiled) << names[i] << ":\n"
                                            << checks[i].log << "\n--- generated code ---\n"
                                            << codes[i];
        }
    }

private:
    std::vector<std::string> shaders;
    std::vector<std::string> names;
    std::vector<std::string> codes;
};

class NodeTypeCompiles : public ::testing::TestWithParam<std::string> {
protected:
    void SetUp() override { test::loadCompiledLanguage(); }
};

TEST_P(NodeTypeCompiles, EverySignature) {
    const ShaderNodeType& type = ShaderGraph::nodeType(GetParam());
    // A type without signatures would skip the loops below and pass without having built anything.
    ASSERT_FALSE(type.signatures.empty());
    CompiledTogether compiled;
    for (std::uint32_t s = 0; s < type.signatures.size(); ++s) {
        for (Feeding feeding : {Feeding::allLinked, Feeding::defaultsUnlinked}) {
            for (bool parameterNode : {false, true}) {
                // Parameter nodes are tried with all inputs linked and only where the type has
                // parameters. A signature therefore gets three builds with parameters and two
                // without: the five signatures of shader_node_add, which has none, make ten.
                if (parameterNode && (type.parameters.empty() || feeding != Feeding::allLinked)) {
                    continue;
                }
                Variant variant{s, feeding, parameterNode};
                SCOPED_TRACE(variant.describe());
                ShaderGraph graph;
                id_t tested = makeGraph(graph, type, variant);
                BuildResult result;
                std::string code;
                try {
                    code = graph.build(result, tested);
                } catch (const ShaderGraph::BuildException& e) {
                    // Inputs fed with the signature's own types must always build.
                    ADD_FAILURE() << "build failed: " << e.what() << " (slot " << e.slot() << ")";
                    continue;
                }
                // With exact types on all inputs the build must settle on this very signature.
                // With defaults unlinked the types come from the defaults instead: shader_node_add
                // has float defaults, so its int signature cannot be expected there.
                if (feeding == Feeding::allLinked) {
                    EXPECT_EQ(result.nodeSignatures.at(tested), s);
                }
                compiled.add(variant.describe(), result, code);
            }
        }
    }
    compiled.expectAllCompile();
}

// Mixed slot types meet at every input: the node fed from outputs of every slot type in
// turn, through the casts the build chooses.
TEST_P(NodeTypeCompiles, EveryIncomingTypeIntoEveryInput) {
    const ShaderNodeType& type = ShaderGraph::nodeType(GetParam());
    const VariantValue::Type sources[] = {VariantValue::type_bool,   VariantValue::type_int,
                                          VariantValue::type_float,  VariantValue::type_float2,
                                          VariantValue::type_float3, VariantValue::type_float4};
    CompiledTogether compiled;
    for (std::size_t j = 0; j < type.inputs.size(); ++j) {
        for (auto sourceType : sources) {
            const std::string name = "input " + std::to_string(j) + " from " + constantNodeOf(sourceType);
            SCOPED_TRACE(name);
            ShaderGraph graph;
            // All inputs start out linked as signature 0 asks. Input j is then linked again, to a
            // source of the type under test, so that the others keep fitting types and just one
            // input varies; the case counts on the later link taking the slot.
            id_t tested = makeGraph(graph, type, Variant{0, Feeding::allLinked, false});
            id_t source = graph.addNode(constantNodeOf(sourceType));
            graph.linkNodes(source, tested, 0, static_cast<std::uint32_t>(j));
            BuildResult result;
            std::string code;
            try {
                code = graph.build(result, tested);
            } catch (const ShaderGraph::BuildException& e) {
                // Some types have no signature that accepts the source, and that is a valid
                // outcome. Any other build error still fails the test.
                EXPECT_STREQ(e.what(), "No matching node signature found");
                continue;
            }
            compiled.add(name, result, code);
        }
    }
    compiled.expectAllCompile();
}

// The last argument makes the node type name the test name. gtest accepts only unique names made
// of letters, digits and underscores, so catalogue names have to keep to that.
INSTANTIATE_TEST_SUITE_P(Catalogue, NodeTypeCompiles, ::testing::ValuesIn(catalogueTypeNames()),
                         [](const ::testing::TestParamInfo<std::string>& info) { return info.param; });

// Random materials: any node type, links between arbitrary slots, some parameter nodes.
// Whatever builds has to compile.
class RandomMaterials : public test::ShaderLanguageTest {};

TEST_F(RandomMaterials, CompileWheneverTheyBuild) {
    // The fixed seed repeats the same run each time with a given standard library. The engine's
    // sequence is standardised but the mapping of uniform_int_distribution is not, so another
    // library may pick other node types.
    std::mt19937 random(20261213);
    const auto& types = ShaderGraph::graphLanguage.nodes;
    std::size_t built = 0;
    CompiledTogether compiled;
    for (int round = 0; round < 400; ++round) {
        ShaderGraph graph;
        // Added first because the build below starts from id 0.
        graph.addNode("shader_node_output");
        // Starts at 1 to leave out catalogue entry 0, the output node, so a graph has just the one
        // added above.
        std::uniform_int_distribution<std::size_t> pickType(1, types.size() - 1);
        // Gives 2 to 9 nodes besides the output, with ids 1 to nodeCount.
        int nodeCount = 2 + static_cast<int>(random() % 8);
        for (int n = 0; n < nodeCount; ++n) {
            id_t id = graph.addNode(types[pickType(random)].name);
            graph.nodeParameterNode(id, random() % 3 == 0);
        }
        // Links only run from higher to lower ids, so no cycle is made.
        for (std::uint32_t target = 0; target <= static_cast<std::uint32_t>(nodeCount); ++target) {
            const auto& targetType = graph.nodeType(target);
            for (std::uint32_t slot = 0; slot < targetType.inputs.size(); ++slot) {
                if (random() % 4 == 0) {
                    continue;
                }
                // The number of nodes with a higher id than the target. With nodeCount 5 and
                // target 3 it is 2, and source becomes 4 or 5. The last node has none, and the
                // check below keeps the modulo from dividing by zero.
                std::uint32_t range = static_cast<std::uint32_t>(nodeCount) - target;
                if (range == 0) {
                    continue;
                }
                std::uint32_t source = target + 1 + static_cast<std::uint32_t>(random() % range);
                const auto& sourceType = graph.nodeType(source);
                if (sourceType.outputs.empty()) {
                    continue;
                }
                auto output = static_cast<std::uint32_t>(random() % sourceType.outputs.size());
                graph.linkNodes(source, target, output, slot);
            }
        }
        BuildResult result;
        try {
            graph.build(result, 0);
        } catch (const ShaderGraph::BuildException&) {
            // Random links may join types that no signature accepts or leave a required input
            // open, so a refused build is no failure here.
            continue;
        }
        compiled.add("round " + std::to_string(round), result, result.mainCode);
        ++built;
    }
    // Guards against a run in which nearly all of the 400 rounds are refused and the compile check
    // proves next to nothing.
    EXPECT_GT(built, 50u);
    compiled.expectAllCompile();
}

// Shows that the validator can reject at all; one that accepted everything would let the tests
// above pass. GLSL has no implicit conversion from float to int, so the assignment is an error.
TEST(GlslValidatorTest, RejectsBrokenShader) {
    auto check = test::compileFragmentShader(test::materialFragmentShader("", "int broken = 0.5;"));
    EXPECT_FALSE(check.compiled);
    EXPECT_NE(check.log.find("ERROR"), std::string::npos) << check.log;
}

// Compiled together, a broken shader fails alone with its own log, and the others compile.
TEST(GlslValidatorTest, ABrokenShaderAmongOthersFailsAlone) {
    const std::string good = test::materialFragmentShader("", "out_Color = vec4(1.0);");
    const std::string broken = test::materialFragmentShader("", "int broken = 0.5;");
    // The broken shader stands in the middle, so a result shifted by one place or an error leaking
    // into a neighbour's log would show on one side or the other.
    const std::vector<test::GlslCheck> checks = test::compileFragmentShaders({good, broken, good});
    ASSERT_EQ(checks.size(), 3u);
    EXPECT_TRUE(checks[0].compiled) << checks[0].log;
    EXPECT_FALSE(checks[1].compiled);
    EXPECT_NE(checks[1].log.find("cannot convert"), std::string::npos) << checks[1].log;
    EXPECT_TRUE(checks[2].compiled) << checks[2].log;
    EXPECT_EQ(checks[2].log.find("ERROR"), std::string::npos) << checks[2].log;
}

}
}
