/*
 * Exercises the reading and writing of whole material assets as JSON text: the version gate, the
 * kinds of error and their messages, the layout of the output and a full round trip. Most tests
 * build an asset with texturedAsset() or start from a short document, then compare serialized
 * text, which stands in for comparing the assets member by member. Errors inside the JSON library
 * are expected as the engine's own exception types with the library's message kept.
 */
#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/asset/MaterialAsset.h"
#include "engine/common/DecodingException.h"
#include "engine/common/DeserializationException.h"
#include "engine/common/SerializationException.h"
#include "tests/support/FailureMessage.h"

namespace emberlume {
namespace {

using Json = nlohmann::ordered_json;

// Shared by the asset builder and the round trip test, which compares the inputs and parameters it
// reads with those of a fresh node.
ShaderNode samplerNode(const std::string& imageId) {
    return ShaderNode("shader_node_texture_image", "Sampler", {ShaderNode::Link(4, 2, 0)},
                      {VariantParameter::Value::ImageResourceValue(imageId)}, true, glm::dvec2(10.0, -20.0));
}

// Builds a graph of three nodes under the keys 0, 1 and 2 and two images. The second numbers of
// the links, 1 and 2, match the keys of the sampler and the coordinates node. "spark" is inserted
// before "gray", so a writer that kept insertion order would fail the sorting test.
MaterialAsset texturedAsset() {
    MaterialAsset asset;
    ShaderNode output("shader_node_output", "", {ShaderNode::Link(5, 1, 0)}, {}, false, glm::dvec2(300.0, 0.0));
    ShaderNode coordinates("shader_node_vertex_texturecoord", "", {}, {}, false, glm::dvec2(0.0));
    asset.material() = MaterialResource("Glow", BlendMode::additive, LightingMode::lit,
                                        ShaderGraph({{0, output}, {1, samplerNode("spark")}, {2, coordinates}}));
    // Eight bytes suit both images: 2 x 1 pixels with 4 channels and 4 x 2 pixels with 1 channel
    // each need exactly 8.
    const std::uint8_t pixels[] = {1, 2, 3, 4, 5, 6, 7, 8};
    asset.images()["spark"] = ImageResource("Spark", 2, 1, 4, ColorSpace::srgb, pixels);
    asset.images()["gray"] = ImageResource("Gray", 4, 2, 1, ColorSpace::linear, pixels);
    return asset;
}

// Text of an untouched asset, the yardstick for documents that should read as the default.
std::string defaultText() { return serializeMaterialAsset(MaterialAsset(), 4); }

// --- Version and parsing ---

TEST(MaterialAssetTest, VersionAloneReadsAsTheDefaultMaterialWithoutImages) {
    MaterialAsset asset = deserializeMaterialAsset(std::string(R"({"version": 9})"));
    EXPECT_EQ(asset.material().name(), MaterialResource().name());
    EXPECT_EQ(asset.material().blendMode(), BlendMode::normal);
    EXPECT_TRUE(asset.material().shaderGraph().nodes().empty());
    EXPECT_TRUE(asset.images().empty());
    EXPECT_EQ(serializeMaterialAsset(asset, 4), defaultText());
    EXPECT_EQ(MaterialAsset::version, 9u);
}

TEST(MaterialAssetTest, OnlyTheExactVersionNineIsAccepted) {
    struct Row {
        const char* name;
        const char* document;
        const char* message;  // nullptr: accepted
    };
    // The version is judged by its exact value before anything else is read. The row with version
    // 8 has a material of the wrong type, yet the version error must win. 4294967305 is 2^32 + 9,
    // which would become 9 if it were cut to 32 bits, and 8.9 must not be rounded up to 9.
    const Row rows[] = {
        {"integer", R"({"version": 9})", nullptr},
        {"exact floating-point nine", R"({"version": 9.0})", nullptr},
        {"older version before the material", R"({"version": 8, "material": 5})", "Unsupported material asset version 8"},
        {"negative", R"({"version": -9})", "Unsupported material asset version -9"},
        {"fraction", R"({"version": 8.9})", "Unsupported material asset version 8.9"},
        {"wraps to nine in 32 bits", R"({"version": 4294967305})", "Unsupported material asset version 4294967305"},
        {"string", R"({"version": "9"})", "[json.exception.type_error.302] type must be number, but is string"},
        {"missing", R"({"material": {}})", "[json.exception.out_of_range.403] key 'version' not found"},
        {"array root", R"([])", "[json.exception.type_error.304] cannot use at() with array"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        if (row.message == nullptr) {
            EXPECT_EQ(serializeMaterialAsset(deserializeMaterialAsset(std::string(row.document)), 4), defaultText());
            continue;
        }
        // The catch block compares the whole message, which EXPECT_THROW cannot do. An exception
        // of another type is not caught here and fails the test, while a read that succeeds
        // reaches ADD_FAILURE.
        try {
            deserializeMaterialAsset(std::string(row.document));
            ADD_FAILURE() << "no exception";
        } catch (const DeserializationException& error) {
            EXPECT_EQ(std::string(error.what()), row.message);
        }
    }
}

TEST(MaterialAssetTest, TextMustBeExactlyOneJsonDocument) {
    // Three texts hold a complete document followed by something else: a second object, a stray
    // character, a comment. The last one breaks off early. A parser that stopped after the first
    // value would accept the first three.
    const char* texts[] = {"{\"version\": 9} {}", "{\"version\": 9} ;", "{\"version\": 9} # note", "{\"version\""};
    for (const char* text : texts) {
        SCOPED_TRACE(text);
        std::string message = test::errorMessageOf([&] { deserializeMaterialAsset(std::string(text)); });
        // rfind with position 0 can match only at the start, so this is a prefix test; the rest of
        // the message, which depends on the text, is left open.
        EXPECT_EQ(message.rfind("[json.exception.parse_error.101]", 0), 0u) << message;
    }
}

TEST(MaterialAssetTest, WrongJsonTypesAreDeserializationErrorsAndPayloadErrorsPassUnchanged) {
    struct Row {
        const char* name;
        const char* document;
        const char* prefix;
    };
    const Row rows[] = {
        {"images not an object", R"({"version": 9, "images": []})",
         "[json.exception.type_error.302] type must be object, but is array"},
        {"image without data", R"({"version": 9, "images": {"a": {"width": 1}}})", "[json.exception.out_of_range.403]"},
        {"material name a number", R"({"version": 9, "material": {"name": 1}})", "[json.exception.type_error.302]"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        std::string message = test::errorMessageOf([&] { deserializeMaterialAsset(std::string(row.document)); });
        EXPECT_EQ(message.rfind(row.prefix, 0), 0u) << message;
        // Reads the document again because errorMessageOf yields only the message, and the
        // exception's type needs a check of its own.
        EXPECT_THROW(deserializeMaterialAsset(std::string(row.document)), DeserializationException);
    }
    // "A-==" has the right length for the single byte of a 1 x 1 image with one channel, but '-'
    // is not in the standard base64 alphabet. The failure must arrive as DecodingException, not
    // turned into a DeserializationException.
    EXPECT_THROW(deserializeMaterialAsset(std::string(
                     R"({"version": 9, "images": {"a": {"width": 1, "height": 1, "channels": 1, "data": "A-=="}}})")),
                 DecodingException);
}

// --- Writing and reading back ---

TEST(MaterialAssetTest, WritesVersionMaterialAndImagesSortedById) {
    std::string text = serializeMaterialAsset(texturedAsset(), 4);
    // Compares raw text, since parsing would lose the indentation. It pins the four-space indent
    // and the start of the document down to the material's name.
    EXPECT_EQ(text.rfind("{\n    \"version\": 9,\n    \"material\": {\n        \"name\": \"Glow\",", 0), 0u) << text;
    Json document = Json::parse(text);
    std::vector<std::string> keys;
    for (const auto& item : document.items()) {
        keys.push_back(item.key());
    }
    EXPECT_EQ(keys, (std::vector<std::string>{"version", "material", "images"}));
    std::vector<std::string> imageIds;
    for (const auto& item : document["images"].items()) {
        imageIds.push_back(item.key());
    }
    EXPECT_EQ(imageIds, (std::vector<std::string>{"gray", "spark"}));
    // An indent of -1 asks for compact output. Line breaks inside strings are escaped in JSON, so
    // a raw one could come only from formatting.
    EXPECT_EQ(serializeMaterialAsset(texturedAsset(), -1).find('\n'), std::string::npos);
}

TEST(MaterialAssetTest, RoundTripKeepsMaterialGraphAndPixels) {
    MaterialAsset original = texturedAsset();
    std::string text = serializeMaterialAsset(original, 4);
    std::istringstream stream(text);
    // Runs the same checks on the string, stream and pointer-with-length overloads. The three
    // assets are built before the loop body starts, so the stream is consumed once.
    for (const MaterialAsset& read : {deserializeMaterialAsset(text), deserializeMaterialAsset(stream),
                                      deserializeMaterialAsset(text.c_str(), text.size())}) {
        EXPECT_EQ(read.material().name(), "Glow");
        EXPECT_EQ(read.material().blendMode(), BlendMode::additive);
        EXPECT_EQ(read.material().lightingMode(), LightingMode::lit);
        // Ends the test on a wrong count, before node 1 is looked up.
        ASSERT_EQ(read.material().shaderGraph().nodes().size(), 3u);
        const ShaderNode& sampler = read.material().shaderGraph().node(1);
        EXPECT_EQ(sampler.type(), "shader_node_texture_image");
        EXPECT_EQ(sampler.inputs(), samplerNode("spark").inputs());
        EXPECT_EQ(sampler.parameters(), samplerNode("spark").parameters());
        EXPECT_TRUE(sampler.parameterNode());
        EXPECT_EQ(sampler.position(), glm::dvec2(10.0, -20.0));
        EXPECT_EQ(read.images(), original.images());
        // Writing the asset again covers what the checks above do not name, such as the other two
        // nodes.
        EXPECT_EQ(serializeMaterialAsset(read, 4), text);
    }
}

TEST(MaterialAssetTest, NonAsciiIsWrittenUnescapedAndInvalidUtf8IsASerializationError) {
    MaterialAsset asset;
    asset.material().name("Gl\xC3\xBChen");
    EXPECT_NE(serializeMaterialAsset(asset, 4).find("\"Gl\xC3\xBChen\""), std::string::npos);
    // C3 opens a two-byte sequence but nothing follows it, which makes this image id invalid
    // UTF-8. The library notices while writing the text, and its error must come out as
    // SerializationException.
    asset.images()["bad \xC3"] = ImageResource();
    std::string message = test::errorMessageOf([&] { serializeMaterialAsset(asset, 4); });
    EXPECT_EQ(message.rfind("[json.exception.type_error.316]", 0), 0u) << message;
    EXPECT_THROW(serializeMaterialAsset(asset, 4), SerializationException);
}

TEST(MaterialAssetTest, AFailedReadLeavesTheTargetUnchanged) {
    // The second document has a valid new name and fails later, in the images. A reader that
    // filled the target as it went along would leave the name "New" behind.
    const char* documents[] = {
        R"({"version": 7})",
        R"({"version": 9, "material": {"name": "New"}, "images": {"a": 5}})",
        R"({"version": 9, "material": {"shader_graph": {"nodes": [[0, {}]]}}})",
    };
    MaterialAsset original = texturedAsset();
    for (const char* document : documents) {
        SCOPED_TRACE(document);
        MaterialAsset asset = original;
        // get_to reads into an existing asset, whereas the deserialize functions return a new one
        // and could not show a partial change. The kind of exception is left open because the
        // documents fail for different reasons.
        EXPECT_ANY_THROW(Json::parse(document).get_to(asset));
        EXPECT_EQ(serializeMaterialAsset(asset, 4), serializeMaterialAsset(original, 4));
    }
}

}
}
