/*
 * Turns a whole effect asset into JSON text and back, and answers whether a name or resource id is
 * still referred to inside it. Loading passes through the text parser, the version check, the
 * section readers and the naming of unnamed objects, in that order; saving fills one document and
 * prints it. The JSON library's errors travel unchanged through to_json and from_json, and the
 * text-level functions at the end translate them into the engine's exceptions.
 */
#include "engine/asset/EffectAsset.h"

#include <cstdint>
#include <unordered_set>
#include <utility>

#include <nlohmann/json.hpp>

#include "engine/asset/AssetFileVersion.h"
#include "engine/asset/AssetText.h"
#include "engine/common/DeserializationException.h"
#include "engine/common/SerializationException.h"

namespace emberlume {

namespace {

using Json = nlohmann::ordered_json;

// The type is tested before the id, so a parameter of another kind never counts as a reference,
// whatever it holds.
bool graphUsesImage(const ShaderGraph& graph, const std::string& resourceId) {
    for (const auto& [nodeId, node] : graph.nodes()) {
        for (const auto& parameter : node.parameters()) {
            if (parameter.type() == VariantParameter::Value::type_resource_image &&
                parameter.valueResourceId() == resourceId) {
                return true;
            }
        }
    }
    return false;
}

// Hands out "Node", "Node1", "Node2", ...: for each unnamed object the first candidate not
// in use. Names are only ever added while naming, so every candidate passed over stays taken
// and the next search may start where the last one ended; that gives the same names as
// starting from the bare prefix each time, without a quadratic number of tries.
class NameSequence {
public:
    // The set is held by reference and must outlive the sequence. Sequences built on the same set
    // see each other's names, so no two of them hand out the same one.
    NameSequence(std::string prefix, std::unordered_set<std::string>& usedNames)
        : prefix(std::move(prefix)), usedNames(usedNames) {}

    // With "Node" and "Node2" in use, the first call passes over "Node" and returns "Node1"; the
    // second starts at "Node1", now taken, passes "Node2" and returns "Node3".
    std::string next() {
        std::string candidate = candidateAt(counter);
        while (usedNames.count(candidate) != 0) {
            candidate = candidateAt(++counter);
        }
        usedNames.insert(candidate);
        return candidate;
    }

private:
    // Position 0 is the bare prefix, so the numbered names begin at 1.
    std::string candidateAt(std::uint64_t position) const {
        return position == 0 ? prefix : prefix + std::to_string(position);
    }

    std::string prefix;
    std::unordered_set<std::string>& usedNames;
    std::uint64_t counter = 0;
};

// Nodes and particle types go into one set, since both draw on the same pool of names. The empty
// names of unnamed objects land in it too, which does no harm because a candidate always starts
// with a non-empty prefix.
std::unordered_set<std::string> namesInUse(const Effect& effect) {
    std::unordered_set<std::string> names;
    for (const auto& node : effect.sceneGraph()) {
        names.insert(node->name());
    }
    for (const auto& type : effect.particleTypes()) {
        names.insert(type.name());
    }
    return names;
}

// The names in use are gathered before any is given, so a generated name cannot collide with one
// that appears later in the file. A node already called "Particle" makes the first unnamed type
// "Particle1".
void nameUnnamedObjects(Effect& effect) {
    auto usedNames = namesInUse(effect);
    NameSequence nodeNames("Node", usedNames);
    for (auto& node : effect.sceneGraph()) {
        if (node->name().empty()) {
            node->name(nodeNames.next());
        }
    }
    NameSequence typeNames("Particle", usedNames);
    for (auto& type : effect.particleTypes()) {
        if (type.name().empty()) {
            type.name(typeNames.next());
        }
    }
}

// Only a missing key gives the default. A key that is present, even with a JSON null, goes to the
// reader of Value, which decides whether to accept it.
template <typename Value>
Value readSection(const Json& j, const char* key) {
    auto found = j.find(key);
    return found == j.end() ? Value() : found->template get<Value>();
}

EffectAsset readDocument(const Json& document) {
    EffectAsset asset;
    from_json(document, asset);
    return asset;
}

}

bool EffectAsset::usesName(const std::string& name) const {
    for (const auto& node : assetEffect.sceneGraph()) {
        if (node->name() == name) {
            return true;
        }
    }
    for (const auto& type : assetEffect.particleTypes()) {
        if (type.name() == name) {
            return true;
        }
    }
    return false;
}

bool EffectAsset::usesResource(const std::string& resourceId) const {
    for (const auto& node : assetEffect.sceneGraph()) {
        if (node->usesResource(resourceId)) {
            return true;
        }
    }
    for (const auto& type : assetEffect.particleTypes()) {
        if (type.usesResource(resourceId)) {
            return true;
        }
    }
    // An image may be referred to by nothing but a material's shader graph. All materials of the
    // effect are searched, including those that no node or type uses, so an image held only by
    // such a material still counts as used.
    for (const auto& [materialId, material] : assetEffect.resources().materials()) {
        if (graphUsesImage(material.shaderGraph(), resourceId)) {
            return true;
        }
    }
    return false;
}

void to_json(nlohmann::ordered_json& j, const EffectAsset& asset) {
    // Members are written in place: a JSON value built from a member whose writer throws
    // would leak what it had allocated.
    j = Json::object();
    j["version"] = EffectAsset::version;
    // Indexing creates the member as null and hands its place in the document to the writer. The
    // ordered JSON type keeps insertion order, so these lines also fix the order of the keys in
    // the file.
    to_json(j["effect"], asset.effect());
    to_json(j["image_effects"], asset.imageEffectSettings());
    to_json(j["camera"], asset.cameraSettings());
    to_json(j["render"], asset.renderSettings());
    to_json(j["preview"], asset.previewSettings());
}

void from_json(const nlohmann::ordered_json& j, EffectAsset& asset) {
    // Comes before any section is read, so a file of another version fails with the version
    // message and not with an error from some section's layout.
    checkAssetFileVersion(j, EffectAsset::version, "Unsupported effect asset version ");
    EffectAsset result;
    result.effect() = readSection<Effect>(j, "effect");
    // Needs the complete effect, because every stored name has to be known before new ones are
    // chosen.
    nameUnnamedObjects(result.effect());
    result.imageEffectSettings() = readSection<ImageEffectSettings>(j, "image_effects");
    result.cameraSettings() = readSection<CameraSettings>(j, "camera");
    result.renderSettings() = readSection<RenderSettings>(j, "render");
    result.previewSettings() = readSection<RenderSettings>(j, "preview");
    asset = std::move(result);
}

std::string serializeEffectAsset(const EffectAsset& asset, int indentation) {
    // Building the document and printing it both run inside the wrapper, as the library reports
    // invalid UTF-8 only while printing.
    return rethrowJsonErrorsAs<SerializationException>([&] {
        Json document;
        to_json(document, asset);
        return dumpAssetText(document, indentation);
    });
}

EffectAsset deserializeEffectAsset(std::istream& stream) {
    return rethrowJsonErrorsAs<DeserializationException>([&] { return readDocument(parseAssetText(stream)); });
}

EffectAsset deserializeEffectAsset(const std::string& text) {
    return deserializeEffectAsset(text.data(), text.size());
}

// Reads exactly `length` bytes, so the text needs no terminating zero.
EffectAsset deserializeEffectAsset(const char* text, unsigned long length) {
    return rethrowJsonErrorsAs<DeserializationException>([&] { return readDocument(parseAssetText(text, length)); });
}

}
