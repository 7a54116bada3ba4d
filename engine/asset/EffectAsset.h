#pragma once

#include <cstdint>
#include <iosfwd>
#include <string>

#include <nlohmann/json_fwd.hpp>

#include "engine/asset/CameraSettings.h"
#include "engine/asset/ImageEffectSettings.h"
#include "engine/asset/RenderSettings.h"
#include "engine/effect/Effect.h"

namespace emberlume {

// What an effect file holds and the editor edits: the effect with its post-processing stack,
// the editor camera, the settings of rendering and export and those of the live preview.
// A plain value; copies are deep.
class EffectAsset {
public:
    // The version that is written, and the only one that is read.
    static constexpr std::uint32_t version = 9;

    EffectAsset() = default;

    Effect& effect() { return assetEffect; }
    const Effect& effect() const { return assetEffect; }
    ImageEffectSettings& imageEffectSettings() { return imageEffects; }
    const ImageEffectSettings& imageEffectSettings() const { return imageEffects; }
    CameraSettings& cameraSettings() { return camera; }
    const CameraSettings& cameraSettings() const { return camera; }
    RenderSettings& renderSettings() { return render; }
    const RenderSettings& renderSettings() const { return render; }
    RenderSettings& previewSettings() { return preview; }
    const RenderSettings& previewSettings() const { return preview; }

    // Whether a scene node or a particle type bears exactly this name; names of inputs,
    // triggers and resources do not count.
    bool usesName(const std::string& name) const;
    // Whether a scene node, a particle type or an image parameter of a material resource's
    // shader graph refers to this resource id. Being a key of the resource collection does
    // not count: the editor drops resources for which this is false before saving.
    bool usesResource(const std::string& resourceId) const;

private:
    Effect assetEffect;
    ImageEffectSettings imageEffects;
    CameraSettings camera;
    RenderSettings render;
    RenderSettings preview;
};

// {"version": 9, "effect", "image_effects", "camera", "render", "preview"}.
void to_json(nlohmann::ordered_json& j, const EffectAsset& asset);

// Checks the version, then reads every member into a new asset (a missing key gives the
// member's default), names the unnamed nodes "Node", "Node1", ... and the unnamed particle
// types "Particle", "Particle1", ..., skipping names already in use, and replaces the
// target only once everything was read. A version other than 9 raises
// DeserializationException "Unsupported effect asset version " and the value.
void from_json(const nlohmann::ordered_json& j, EffectAsset& asset);

// The document as text, each level indented by `indentation` blanks (a negative one gives a
// single line), non-ASCII characters as they are. The JSON library's errors (a string that is
// no valid UTF-8) become SerializationException; other errors pass unchanged.
std::string serializeEffectAsset(const EffectAsset& asset, int indentation);

// Parses exactly one JSON document (no comments, nothing but white space after it) and reads
// it. The JSON library's errors become DeserializationException with the library's message;
// the engine's own errors (version, bounds, payloads) pass unchanged.
EffectAsset deserializeEffectAsset(std::istream& stream);
EffectAsset deserializeEffectAsset(const std::string& text);
EffectAsset deserializeEffectAsset(const char* text, unsigned long length);

}
