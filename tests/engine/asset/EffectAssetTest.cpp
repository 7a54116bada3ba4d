/*
 * Tests how an effect asset is read from and written to JSON text: the version check, the parsing
 * rules, the naming of unnamed objects, the name and resource queries, the stability of the output
 * and what a failed read leaves behind. The input is built in the code, as short JSON literals,
 * through documentWithNames or by filling an asset directly. Several tests compare saved text with
 * defaultText(), so that one string comparison covers the whole asset. The built-in node types are
 * registered once for the suite, before any test runs.
 */
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/asset/EffectAsset.h"
#include "engine/common/CompressionException.h"
#include "engine/common/DecodingException.h"
#include "engine/common/DeserializationException.h"
#include "engine/common/SerializationException.h"
#include "engine/computegraph/ComputeGraph.h"
#include "engine/effect/GroupNode.h"
#include "engine/effect/ParticleEmitter.h"
#include "engine/effect/VectorField.h"
#include "tests/support/FailureMessage.h"

namespace emberlume {
namespace {

using Json = nlohmann::ordered_json;

class EffectAssetTest : public testing::Test {
protected:
    static void SetUpTestSuite() { ComputeGraph::nodeFactory.registerBuiltInNodes(); }

    // Made by the serializer under test, so it follows any change to the defaults or the format.
    // Only the tests that spell out literal text pin the format itself.
    static std::string defaultText() { return serializeEffectAsset(EffectAsset(), 4); }

    // Names in scene order, so that a test can compare every node with one expected list.
    static std::vector<std::string> nodeNames(const EffectAsset& asset) {
        std::vector<std::string> names;
        for (const auto& node : asset.effect().sceneGraph()) {
            names.push_back(node->name());
        }
        return names;
    }

    static std::vector<std::string> typeNames(const EffectAsset& asset) {
        std::vector<std::string> names;
        for (const auto& type : asset.effect().particleTypes()) {
            names.push_back(type.name());
        }
        return names;
    }

    // An effect document with groups and particle types of these names ("" for unnamed).
    static std::string documentWithNames(const std::vector<std::string>& nodes, const std::vector<std::string>& types) {
        // Ids are the positions in the lists. An unnamed object still has its "name" key, holding
        // an empty string.
        Json scene = Json::array();
        for (std::size_t i = 0; i < nodes.size(); ++i) {
            // A braced list whose items are all pairs starting with a string becomes a JSON
            // object, so this appends one object and not an array of arrays.
            scene.push_back({{"id", i}, {"name", nodes[i]}, {"node_type", "group"}});
        }
        Json particles = Json::array();
        for (std::size_t i = 0; i < types.size(); ++i) {
            particles.push_back({{"id", i}, {"name", types[i]}});
        }
        return Json{{"version", 9}, {"effect", {{"scene", scene}, {"particles", particles}}}}.dump();
    }
};

// --- Version ---

TEST_F(EffectAssetTest, VersionAloneReadsAsTheDefaultAsset) {
    EffectAsset asset = deserializeEffectAsset(std::string(R"({"version": 9})"));
    EXPECT_EQ(serializeEffectAsset(asset, 4), defaultText());
    EXPECT_FALSE(asset.effect().is3d());
    // Render and preview settings share one type and start from the same defaults, although they
    // are separate members of the asset.
    EXPECT_EQ(asset.renderSettings(), asset.previewSettings());
    EXPECT_EQ(asset.renderSettings(), RenderSettings());
    EXPECT_EQ(EffectAsset::version, 9u);
}

TEST_F(EffectAssetTest, OnlyTheExactVersionNineIsAccepted) {
    struct Row {
        const char* name;
        const char* document;
        const char* message;  // nullptr: accepted
    };
    // The version is compared by value and before any narrowing: 9.0 equals 9, while 4294967305,
    // which is 2^32 + 9, must not wrap round to 9. A boolean gets as far as the engine's own
    // message, whereas a string or null already fails in the conversion to a number and carries
    // the library's message.
    const Row rows[] = {
        {"integer", R"({"version": 9})", nullptr},
        {"exact floating-point nine", R"({"version": 9.0})", nullptr},
        {"older version", R"({"version": 8, "effect": {"3d": true}})", "Unsupported effect asset version 8"},
        {"newer version", R"({"version": 10})", "Unsupported effect asset version 10"},
        {"negative", R"({"version": -1})", "Unsupported effect asset version -1"},
        {"fraction", R"({"version": 9.5})", "Unsupported effect asset version 9.5"},
        {"wraps to nine in 32 bits", R"({"version": 4294967305})", "Unsupported effect asset version 4294967305"},
        {"boolean", R"({"version": true})", "Unsupported effect asset version true"},
        {"string", R"({"version": "9"})", "[json.exception.type_error.302] type must be number, but is string"},
        {"null", R"({"version": null})", "[json.exception.type_error.302] type must be number, but is null"},
        {"missing", R"({"effect": {}})", "[json.exception.out_of_range.403] key 'version' not found"},
        {"array root", R"([9])", "[json.exception.type_error.304] cannot use at() with array"},
        {"number root", R"(9)", "[json.exception.type_error.304] cannot use at() with number"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // Accepted rows hold nothing but the version, so they must read as the default asset.
        if (row.message == nullptr) {
            EXPECT_EQ(serializeEffectAsset(deserializeEffectAsset(std::string(row.document)), 4), defaultText());
            continue;
        }
        try {
            deserializeEffectAsset(std::string(row.document));
            ADD_FAILURE() << "no exception";
        } catch (const DeserializationException& error) {
            // The whole message is compared, not a fragment. An exception of another type is not
            // caught above and fails the test.
            EXPECT_EQ(std::string(error.what()), row.message);
        }
    }
}

// --- Parsing ---

TEST_F(EffectAssetTest, TextMustBeExactlyOneJsonDocument) {
    // Covers a second document, trailing text, a comment after and before the object, a missing
    // brace and empty text.
    const char* texts[] = {
        "{\"version\": 9} {\"version\": 9}", "{\"version\": 9} x", "{\"version\": 9} // comment",
        "/* comment */ {\"version\": 9}",    "{\"version\": 9",   "",
    };
    for (const char* text : texts) {
        SCOPED_TRACE(text);
        std::string message = test::errorMessageOf([&] { deserializeEffectAsset(std::string(text)); });
        // rfind with position 0 can match only at the start, so this is a prefix test. Error 101
        // is the library's syntax error.
        EXPECT_EQ(message.rfind("[json.exception.parse_error.101]", 0), 0u) << message;
    }
    // White space around the document is the one thing that may surround it.
    EXPECT_EQ(serializeEffectAsset(deserializeEffectAsset(std::string("\n {\"version\": 9} \n\t")), 4), defaultText());
}

TEST_F(EffectAssetTest, AllThreeFormsReadTheSameText) {
    std::string text = documentWithNames({"a", ""}, {"p"});
    std::istringstream stream("ignored" + text);
    // "ignored" has seven characters, so the stream now stands at the start of the document.
    // Reading has to begin there and not at the start of the stream.
    stream.seekg(7);
    std::string expected = serializeEffectAsset(deserializeEffectAsset(text), 4);
    EXPECT_EQ(serializeEffectAsset(deserializeEffectAsset(stream), 4), expected);
    EXPECT_EQ(serializeEffectAsset(deserializeEffectAsset(text.c_str(), text.size()), 4), expected);
    // The length passed below ends before the tail, so the reader must respect it; taking in
    // "garbage" would be a parse error.
    std::string withTail = text + "garbage";
    EXPECT_EQ(serializeEffectAsset(deserializeEffectAsset(withTail.c_str(), text.size()), 4), expected);
}

TEST_F(EffectAssetTest, EngineErrorsPassUnchangedAndOnlyJsonErrorsAreRewrapped) {
    // The character * is outside the base64 alphabet, so decoding fails with an engine exception
    // while the JSON itself is well formed.
    std::string badPayload = R"({"version": 9, "effect": {"resources": {"images": {"i": {"width": 1, "height": 1,
        "channels": 1, "compression": "zlib", "data": "e*"}}}}})";
    EXPECT_THROW(deserializeEffectAsset(badPayload), DecodingException);
    std::string wrongType = R"({"version": 9, "camera": {"zoom": "far"}})";
    std::string message = test::errorMessageOf([&] { deserializeEffectAsset(wrongType); });
    EXPECT_EQ(message.rfind("[json.exception.type_error.302]", 0), 0u) << message;
    // The call is repeated because errorMessageOf gives only the text: the message must stay the
    // library's while the exception type is the engine's.
    EXPECT_THROW(deserializeEffectAsset(wrongType), DeserializationException);
}

TEST_F(EffectAssetTest, ExtraTopLevelKeysAreIgnoredAndNotWrittenBack) {
    EffectAsset asset = deserializeEffectAsset(std::string(R"({"version": 9, "editor_state": {"zoom": 3}})"));
    EXPECT_EQ(serializeEffectAsset(asset, 4), defaultText());
}

TEST_F(EffectAssetTest, MissingMembersReadAsTheirDefaults) {
    // Setting frame_width for render must not carry over to preview, which keeps its own defaults.
    EffectAsset asset = deserializeEffectAsset(std::string(R"({"version": 9, "render": {"frame_width": 640}})"));
    EXPECT_EQ(asset.renderSettings().frameWidth, 640u);
    EXPECT_EQ(asset.previewSettings(), RenderSettings());
    EXPECT_EQ(asset.cameraSettings(), CameraSettings());
    EXPECT_TRUE(asset.imageEffectSettings().effects.empty());
}

// --- Naming ---

TEST_F(EffectAssetTest, UnnamedNodesAndParticleTypesAreNamedOnReading) {
    struct Row {
        const char* name;
        std::vector<std::string> nodes;
        std::vector<std::string> types;
        std::vector<std::string> expectedNodes;
        std::vector<std::string> expectedTypes;
    };
    // Candidates run Node, Node1, Node2 and so on, and names already held anywhere in the scene or
    // among the particle types are skipped. In the row with gaps, Node1 and Node3 are taken, so
    // the three unnamed nodes become Node, Node2 and Node4. A name held by a particle type blocks
    // it for nodes too, though the types follow the scene in the document. Existing duplicates are
    // not renamed.
    const Row rows[] = {
        {"three unnamed nodes", {"", "", ""}, {}, {"Node", "Node1", "Node2"}, {}},
        {"a particle type holds Node", {"", "", ""}, {"Node"}, {"Node1", "Node2", "Node3"}, {"Node"}},
        {"gaps are filled first", {"Node1", "", "", "Node3", ""}, {}, {"Node1", "Node", "Node2", "Node3", "Node4"}, {}},
        {"particle names skip node names", {"Particle"}, {"Particle1", ""}, {"Particle"}, {"Particle1", "Particle2"}},
        {"unnamed types count on their own", {""}, {"", ""}, {"Node"}, {"Particle", "Particle1"}},
        {"duplicates stay", {"Emitter", "Emitter"}, {"Emitter"}, {"Emitter", "Emitter"}, {"Emitter"}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EffectAsset asset = deserializeEffectAsset(documentWithNames(row.nodes, row.types));
        EXPECT_EQ(nodeNames(asset), row.expectedNodes);
        EXPECT_EQ(typeNames(asset), row.expectedTypes);
    }
}

TEST_F(EffectAssetTest, InputTriggerAndResourceNamesDoNotBlockAName) {
    Json document = Json::parse(documentWithNames({""}, {""}));
    // Only nodes and particle types compete for names, so both objects get the plain name without
    // a number, even though inputs, a trigger and a material already use it.
    document["effect"]["inputs"] = Json::parse(R"([[0, {"name": "Node"}], [1, {"name": "Particle"}]])");
    document["effect"]["triggers"] = Json::parse(R"([[0, {"name": "Node"}]])");
    document["effect"]["resources"] = Json::parse(R"({"materials": {"Node": {"name": "Node"}}})");
    EffectAsset asset = deserializeEffectAsset(document.dump());
    EXPECT_EQ(nodeNames(asset), std::vector<std::string>{"Node"});
    EXPECT_EQ(typeNames(asset), std::vector<std::string>{"Particle"});
}

TEST_F(EffectAssetTest, ManyUnnamedNodesGetTheNamesOfTheCandidateSequence) {
    std::vector<std::string> names(2000, "");
    // One name from the middle of the sequence is taken in advance. Indexes 1 to 9 get their own
    // number; index 10 is skipped, so index 11 gets Node10 and each later node lags by one, down
    // to Node1989 at index 1990. Index 1991 must then jump over Node1990 to Node1991, which brings
    // number and index back in step.
    names[10] = "Node1990";
    EffectAsset asset = deserializeEffectAsset(documentWithNames(names, {}));
    auto read = nodeNames(asset);
    EXPECT_EQ(read[0], "Node");
    EXPECT_EQ(read[9], "Node9");
    EXPECT_EQ(read[10], "Node1990");
    EXPECT_EQ(read[11], "Node10");
    EXPECT_EQ(read[1990], "Node1989");
    EXPECT_EQ(read[1991], "Node1991");
    EXPECT_EQ(read[1999], "Node1999");
}

TEST_F(EffectAssetTest, UnnamedObjectsAreWrittenWithEmptyNames) {
    EffectAsset asset;
    // Objects added in code keep their empty names and are saved that way; names are filled in on
    // reading, not on adding or writing.
    asset.effect().sceneGraph().add<GroupNode>(id_t());
    asset.effect().particleTypes().add();
    Json document = Json::parse(serializeEffectAsset(asset, -1));
    EXPECT_EQ(document["effect"]["scene"][0]["name"], "");
    EXPECT_EQ(document["effect"]["particles"][0]["name"], "");
}

// --- Queries ---

TEST_F(EffectAssetTest, UsesNameLooksAtNodesAndParticleTypesOnly) {
    EffectAsset asset;
    asset.effect().sceneGraph().add<GroupNode>(id_t()).name("Smoke");
    asset.effect().particleTypes().add().name("Ember");
    asset.effect().inputs()[0] = EffectInput("Wind", VariantValue());
    asset.effect().triggers()[0] = Trigger("Go");
    struct Row {
        const char* name;
        bool used;
    };
    // The comparison is case-sensitive, and the names of inputs and triggers do not count. The
    // empty name is not in use here, as both objects have been named.
    const Row rows[] = {{"Smoke", true}, {"Ember", true}, {"smoke", false}, {"Wind", false}, {"Go", false},
                        {"", false}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(asset.usesName(row.name), row.used);
    }
}

TEST_F(EffectAssetTest, UsesResourceFollowsNodesParticleTypesAndMaterialGraphs) {
    EffectAsset asset;
    asset.effect().sceneGraph().add<VectorField>(id_t()).vectorFieldResourceId("field");
    // A reference to the stored type, so the changes made through it below alter the asset itself.
    auto& type = asset.effect().particleTypes().add();
    type.meshRendererSettings().meshResourceId = "mesh";
    ShaderNode sampler("shader_node_texture_image", "", {ShaderNode::Link()},
                       {VariantParameter::Value::ImageResourceValue("graph_image")}, false, glm::dvec2(0.0));
    ShaderNode number("shader_node_number", "", {}, {VariantParameter::Value::FloatValue(1.0)}, false,
                      glm::dvec2(0.0));
    // No particle type uses this material yet, but the image named in its graph already counts as
    // used, while the material itself does not.
    asset.effect().resources().materials()["material"] =
        MaterialResource("M", BlendMode::normal, LightingMode::unlit, ShaderGraph({{0, number}, {1, sampler}}));
    asset.effect().resources().images()["stored_only"] = ImageResource();
    struct Row {
        const char* id;
        bool used;
    };
    const Row rows[] = {{"field", true},        {"mesh", true},    {"graph_image", true},
                        {"stored_only", false}, {"material", false}, {"Field", false}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.id);
        EXPECT_EQ(asset.usesResource(row.id), row.used);
    }
    // Once the particle type refers to the material, the answer for "material" turns from false to
    // true.
    type.materialInstance() = MaterialInstance("material", false);
    EXPECT_TRUE(asset.usesResource("material"));
}

// --- Writing ---

TEST_F(EffectAssetTest, WritesTheVersionAndFiveMembersInOrder) {
    Json document = Json::parse(serializeEffectAsset(EffectAsset(), 4));
    std::vector<std::string> keys;
    for (const auto& item : document.items()) {
        keys.push_back(item.key());
    }
    EXPECT_EQ(keys, (std::vector<std::string>{"version", "effect", "image_effects", "camera", "render", "preview"}));
    // The parser keeps integers and floating-point numbers apart, so this rules out 9.0, which the
    // value comparison below would accept.
    EXPECT_TRUE(document["version"].is_number_unsigned());
    EXPECT_EQ(document["version"], 9);
}

TEST_F(EffectAssetTest, IndentationIsTheCallersChoice) {
    std::string pretty = serializeEffectAsset(EffectAsset(), 4);
    EXPECT_EQ(pretty.rfind("{\n    \"version\": 9,\n    \"effect\": {\n        \"3d\": false,", 0), 0u) << pretty;
    // A negative indent makes the library write everything on one line, with no space after colons
    // and commas.
    std::string compact = serializeEffectAsset(EffectAsset(), -1);
    EXPECT_EQ(compact.find('\n'), std::string::npos);
    EXPECT_EQ(compact.rfind("{\"version\":9,\"effect\":{\"3d\":false,", 0), 0u) << compact;
}

TEST_F(EffectAssetTest, NonAsciiIsWrittenUnescapedAndInvalidUtf8IsASerializationError) {
    EffectAsset asset;
    asset.effect().sceneGraph().add<GroupNode>(id_t()).name("Funken \xC3\xBC");
    std::string text = serializeEffectAsset(asset, 4);
    EXPECT_NE(text.find("\"Funken \xC3\xBC\""), std::string::npos);
    EXPECT_EQ(nodeNames(deserializeEffectAsset(text)), std::vector<std::string>{"Funken \xC3\xBC"});

    // The byte 0xFF never occurs in valid UTF-8, so the library refuses to write the string. The
    // serializer has to turn that error into its own exception type and keep the message.
    asset.effect().sceneGraph().atIndex(0).name("bad \xFF");
    std::string message = test::errorMessageOf([&] { serializeEffectAsset(asset, 4); });
    EXPECT_EQ(message.rfind("[json.exception.type_error.316]", 0), 0u) << message;
    EXPECT_THROW(serializeEffectAsset(asset, 4), SerializationException);
}

TEST_F(EffectAssetTest, TheEnginesOwnWritingErrorsPassUnchanged) {
    EffectAsset asset;
    // A plain Node is none of the kinds the file format knows. The message names the id and the
    // name of the node, and has no library prefix.
    asset.effect().sceneGraph().add<Node>(id_t()).name("Bare");
    std::string message = test::errorMessageOf([&] { serializeEffectAsset(asset, 4); });
    EXPECT_EQ(message, "Scene node 0 (\"Bare\") is of no kind that an effect file can store");
}

TEST_F(EffectAssetTest, SavingTheSameAssetTwiceGivesIdenticalText) {
    EffectAsset first;
    EffectAsset second;
    for (unsigned int i = 0; i < 32; ++i) {
        std::string id = "image" + std::to_string(i);
        first.effect().resources().images()[id] = ImageResource(id, 1, 1, 1, ColorSpace::linear);
        first.effect().inputs()[i] = EffectInput(id, VariantValue::Int(i));
        first.effect().triggers()[i] = Trigger(id);
    }
    // Fills the second asset in the opposite order, 31 down to 0. The decrement sits in the
    // condition because an unsigned i >= 0 would always hold and the loop would not end.
    for (unsigned int i = 32; i-- > 0;) {
        std::string id = "image" + std::to_string(i);
        second.effect().resources().images()[id] = ImageResource(id, 1, 1, 1, ColorSpace::linear);
        second.effect().inputs()[i] = EffectInput(id, VariantValue::Int(i));
        second.effect().triggers()[i] = Trigger(id);
    }
    // A much larger bucket count can change the iteration order of an unordered map. The texts can
    // be relied on to match only if the writer sorts by id.
    second.effect().inputs().rehash(4096);
    second.effect().triggers().rehash(4096);
    EXPECT_EQ(serializeEffectAsset(first, 4), serializeEffectAsset(second, 4));
}

// --- Failed reads ---

TEST_F(EffectAssetTest, AFailedReadLeavesTheTargetUnchanged) {
    // The reads fail at different points: at the version, at the camera after a valid effect,
    // inside the scene, and at the preview settings, the last member written. The later failures
    // would expose a reader that fills its target as it goes.
    const char* documents[] = {
        R"({"version": 8})",
        R"({"version": 9, "effect": {"scene": [{"id": 0, "node_type": "group"}]}, "camera": {"zoom": "x"}})",
        R"({"version": 9, "effect": {"scene": [{"name": ""}]}})",
        R"({"version": 9, "preview": []})",
    };
    // Carries values that differ from the defaults, so a target that was reset shows up as well as
    // one that was partly overwritten.
    EffectAsset original;
    original.effect().sceneGraph().add<ParticleEmitter>(id_t()).name("Kept");
    original.cameraSettings().zoom = 3.0;
    original.previewSettings().frameWidth = 77;
    for (const char* document : documents) {
        SCOPED_TRACE(document);
        // A fresh copy for each document, so that one failure cannot affect the next check.
        EffectAsset asset = original;
        // get_to reads into an existing asset, whereas the deserialize functions return a new one
        // and so have no earlier state to keep. The exception types differ between the documents,
        // hence the check for any exception.
        EXPECT_ANY_THROW(Json::parse(document).get_to(asset));
        EXPECT_EQ(serializeEffectAsset(asset, 4), serializeEffectAsset(original, 4));
    }
}

}
}
