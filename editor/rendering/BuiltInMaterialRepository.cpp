/*
 * Registers ready-made particle materials in a vector and finds them again by name or renderer
 * type. Two static tables, from parameter name to id and from name to definition, feed `add`,
 * which joins them into the id-keyed map of a material. The constructor pairs shader texts, blend
 * modes and parameter name lists, then publishes the object through `instance`. The tables are
 * filled during static initialisation, so a repository has to be built after that phase.
 */
#include "editor/rendering/BuiltInMaterialRepository.h"

#include <stdexcept>

#include "editor/rendering/ShaderSources.h"

namespace lumeditor::rendering {

namespace {

using emberlume::BlendMode;
using emberlume::ParticleRendererType;
using emberlume::VariantParameter;

// The same sixteen names must stand here and in `parameterDefinitions`: `add` looks names up in
// both tables with `at`, so one missing from either throws std::out_of_range. Two names sharing an
// id would overwrite each other in a material's parameter map.
std::unordered_map<std::string, emberlume::id_t> parameterIds() {
    return {
        {"MainTexture", emberlume::id_t(0)},
        {"ColorBlendMode", emberlume::id_t(10)},
        {"Emission", emberlume::id_t(20)},
        {"Roughness", emberlume::id_t(21)},
        {"Metallic", emberlume::id_t(22)},
        {"SpriteSheetRowNumber", emberlume::id_t(30)},
        {"SpriteSheetColumnNumber", emberlume::id_t(31)},
        {"SpriteSheetOrigin", emberlume::id_t(32)},
        {"SpriteAnimationNumFrames", emberlume::id_t(33)},
        {"SpriteAnimationStartFrame", emberlume::id_t(34)},
        {"SpriteAnimationDuration", emberlume::id_t(35)},
        {"SpriteAnimationLoop", emberlume::id_t(36)},
        {"SoftParticles", emberlume::id_t(40)},
        {"SoftParticleTransition", emberlume::id_t(41)},
        {"DistanceFade", emberlume::id_t(42)},
        {"DistanceFadeTransition", emberlume::id_t(43)},
    };
}

std::unordered_map<std::string, VariantParameter> parameterDefinitions() {
    const glm::dvec3 noEmission(0.0);
    const glm::dvec3 maximumEmission(1000.0);
    // Collected in a list first, so that each key below comes from the definition itself and
    // cannot differ from its name.
    std::vector<VariantParameter> definitions{
        VariantParameter::ImageResourceParameter("MainTexture"),
        VariantParameter::EnumParameter("ColorBlendMode", 0,
                                        {"blend_multiply", "blend_add", "blend_subtract", "blend_difference",
                                         "blend_screen", "blend_overlay", "blend_lighten", "blend_darken",
                                         "blend_coloronly"}),
        VariantParameter::Float3Parameter("Emission", noEmission, noEmission, maximumEmission),
        VariantParameter::FloatParameter("Roughness", 0.5, 0.0, 1.0),
        VariantParameter::FloatParameter("Metallic", 0.0, 0.0, 1.0),
        VariantParameter::IntParameter("SpriteSheetRowNumber", 1, 1, 1000),
        VariantParameter::IntParameter("SpriteSheetColumnNumber", 1, 1, 1000),
        VariantParameter::EnumParameter("SpriteSheetOrigin", 0, {"origin_bl", "origin_br", "origin_tl", "origin_tr"}),
        VariantParameter::IntParameter("SpriteAnimationNumFrames", 1, 1, 1000),
        VariantParameter::IntParameter("SpriteAnimationStartFrame", 0, 0, 1000),
        VariantParameter::FloatParameter("SpriteAnimationDuration", 1.0, 0.0, 1000.0),
        VariantParameter::BoolParameter("SpriteAnimationLoop", false),
        VariantParameter::BoolParameter("SoftParticles", false),
        VariantParameter::FloatParameter("SoftParticleTransition", 0.1, 0.0, 1.0),
        VariantParameter::BoolParameter("DistanceFade", false),
        VariantParameter::FloatParameter("DistanceFadeTransition", 0.1, 0.0, 10.0),
    };
    std::unordered_map<std::string, VariantParameter> table;
    for (auto& definition : definitions) {
        // The pair builds its key before its value, so the name is copied before the definition is
        // moved from. A second definition of the same name would be dropped, since `emplace` keeps
        // the row already present.
        table.emplace(definition.name(), std::move(definition));
    }
    return table;
}

// The parameter lists the materials expose; lit lists add the surface parameters.
struct ParameterLists {
    // `withSurface` relies on MainTexture and Emission being the first two entries here and in
    // `depthFadingUnlit`. Beyond that the order has no effect, because `add` puts the parameters
    // into an unordered map.
    std::vector<std::string> spriteUnlit{"MainTexture",
                                         "Emission",
                                         "ColorBlendMode",
                                         "SpriteSheetRowNumber",
                                         "SpriteSheetColumnNumber",
                                         "SpriteSheetOrigin",
                                         "SpriteAnimationNumFrames",
                                         "SpriteAnimationStartFrame",
                                         "SpriteAnimationDuration",
                                         "SpriteAnimationLoop",
                                         "SoftParticles",
                                         "SoftParticleTransition",
                                         "DistanceFade",
                                         "DistanceFadeTransition"};
    std::vector<std::string> depthFadingUnlit{"MainTexture",   "Emission",     "ColorBlendMode",
                                              "SoftParticles", "SoftParticleTransition", "DistanceFade",
                                              "DistanceFadeTransition"};
    std::vector<std::string> opaqueUnlit{"MainTexture", "Emission", "ColorBlendMode"};
    // Written out in full, yet equal to what `withSurface` gives for `opaqueUnlit`; a change to
    // the surface parameters has to be made in both places.
    std::vector<std::string> opaqueLit{"MainTexture", "Emission", "Roughness", "Metallic", "ColorBlendMode"};

    // Roughness and Metallic follow Emission.
    static std::vector<std::string> withSurface(std::vector<std::string> names) {
        // The list needs at least two names, or the insert position lies past its end.
        // MainTexture, Emission, ColorBlendMode becomes MainTexture, Emission, Roughness,
        // Metallic, ColorBlendMode. The argument is a copy, so the caller's unlit list stays as it
        // was.
        names.insert(names.begin() + 2, {"Roughness", "Metallic"});
        return names;
    }
};

}

BuiltInMaterialRepository* BuiltInMaterialRepository::instance = nullptr;
const std::unordered_map<std::string, emberlume::id_t> BuiltInMaterialRepository::builtInMaterialParameterIds =
    parameterIds();
const std::unordered_map<std::string, VariantParameter> BuiltInMaterialRepository::builtInMaterialParameters =
    parameterDefinitions();

BuiltInMaterialRepository::BuiltInMaterialRepository() {
    if (instance != nullptr) {
        throw std::runtime_error("Built-in material repository is already initialized");
    }
    const ParameterLists lists;
    const auto spriteLit = ParameterLists::withSurface(lists.spriteUnlit);
    const auto depthFadingLit = ParameterLists::withSurface(lists.depthFadingUnlit);
    const auto& spriteUnlitText = ShaderSources::spriteUnlitMaterialShaderSource;
    const auto& trailUnlitText = ShaderSources::trailUnlitMaterialShaderSource;
    const auto& meshUnlitText = ShaderSources::meshUnlitMaterialShaderSource;
    const auto& spriteLitText = ShaderSources::spriteLitMaterialShaderSource;
    const auto& litText = ShaderSources::litMaterialShaderSource;

    // The first line for each renderer type decides what `firstOfType` returns: SpriteUnlitAlpha
    // for sprites, TrailUnlitAlpha for trails and MeshUnlit for meshes. Registering a material of
    // the same type above one of these changes that default.
    add("SpriteUnlitAlpha", ParticleRendererType::sprite, BlendMode::normal, spriteUnlitText, lists.spriteUnlit);
    add("SpriteUnlitAdditive", ParticleRendererType::sprite, BlendMode::additive, spriteUnlitText, lists.spriteUnlit);
    add("TrailUnlitAlpha", ParticleRendererType::trail, BlendMode::normal, trailUnlitText, lists.depthFadingUnlit);
    add("TrailUnlitAdditive", ParticleRendererType::trail, BlendMode::additive, trailUnlitText,
        lists.depthFadingUnlit);
    // Blend mode off goes with the opaque lists, which leave out soft particles and distance fade;
    // MeshUnlitAlpha uses the same shader text but exposes those parameters too.
    add("MeshUnlit", ParticleRendererType::mesh, BlendMode::off, meshUnlitText, lists.opaqueUnlit);
    add("MeshUnlitAlpha", ParticleRendererType::mesh, BlendMode::normal, meshUnlitText, lists.depthFadingUnlit);
    add("SpriteLitAlpha", ParticleRendererType::sprite, BlendMode::normal, spriteLitText, spriteLit);
    add("SpriteLitAdditive", ParticleRendererType::sprite, BlendMode::additive, spriteLitText, spriteLit);
    add("TrailLitAlpha", ParticleRendererType::trail, BlendMode::normal, litText, depthFadingLit);
    add("TrailLitAdditive", ParticleRendererType::trail, BlendMode::additive, litText, depthFadingLit);
    add("MeshLit", ParticleRendererType::mesh, BlendMode::off, litText, lists.opaqueLit);
    add("MeshLitAlpha", ParticleRendererType::mesh, BlendMode::normal, litText, depthFadingLit);

    // Registered last, so a constructor that throws never leaves a dangling instance.
    instance = this;
}

// The slot is cleared again so that a later repository (a restarted application, the next
// test) can register itself instead of finding a pointer to a destroyed one.
BuiltInMaterialRepository::~BuiltInMaterialRepository() {
    // `instance` is a public slot, so it is cleared only while it still points at this object;
    // another repository put there stays reachable.
    if (instance == this) {
        instance = nullptr;
    }
}

// Scans in registration order, and `add` does not reject a repeated name, so the earlier of two
// equal names wins. The pointer leads into the vector and holds only until `add` makes it
// reallocate or the repository is destroyed.
const BuiltInMaterial* BuiltInMaterialRepository::find(const std::string& name) const {
    for (const auto& material : registered) {
        if (material.name() == name) {
            return &material;
        }
    }
    return nullptr;
}

const BuiltInMaterial* BuiltInMaterialRepository::firstOfType(emberlume::ParticleRendererType type) const {
    for (const auto& material : registered) {
        if (material.type() == type) {
            return &material;
        }
    }
    return nullptr;
}

// The parameter map is completed in a local before `registered` is touched, so a failed lookup
// leaves the materials as they were. A name listed twice still yields one entry, and an empty list
// gives a material without parameters.
void BuiltInMaterialRepository::add(const std::string& name, emberlume::ParticleRendererType type,
                                    emberlume::BlendMode blendMode, const std::string& shaderCode,
                                    const std::vector<std::string>& parameterNames) {
    BuiltInMaterial::ParameterMap parameters;
    for (const auto& parameterName : parameterNames) {
        parameters[builtInMaterialParameterIds.at(parameterName)] = builtInMaterialParameters.at(parameterName);
    }
    registered.emplace_back(name, type, blendMode, shaderCode, parameters);
}

}
