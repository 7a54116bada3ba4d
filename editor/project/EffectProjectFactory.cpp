#include "editor/project/EffectProjectFactory.h"

#include <algorithm>
#include <stdexcept>
#include <string>

#include "editor/project/DefaultResourceFiles.h"
#include "editor/project/ProjectLog.h"
#include "editor/project/ResourceHash.h"
#include "editor/rendering/BuiltInMaterialRepository.h"
#include "engine/effect/GroupNode.h"
#include "engine/effect/ParticleEmitter.h"

namespace lumeditor::project {

namespace {

using emberlume::id_t;

constexpr const char* defaultResourcesFailure = "Failed to load default resources";
constexpr const char* defaultMaterial = "SpriteUnlitAlpha";
constexpr double defaultPreviewDuration = 5.0;
constexpr double emitterDuration = 2.0;
constexpr double emitterScale = 0.1;
constexpr double emitterSpread = 20.0;
constexpr double defaultParticleCount = 100.0;

// The base name, else the base followed by the smallest number from 1 that no node or
// particle type bears.
std::string uniqueName(const emberlume::EffectAsset& asset, const std::string& base) {
    std::string candidate = base;
    for (std::uint64_t n = 1; asset.usesName(candidate); ++n) {
        candidate = base + std::to_string(n);
    }
    return candidate;
}

// The render frame keeps the chosen aspect ratio within the maximum on its long side.
void renderFrameSize(emberlume::RenderSettings& render, std::uint32_t width, std::uint32_t height) {
    const auto limit = EffectProjectFactory::maxRenderFrameSize;
    if (width <= limit && height <= limit) {
        render.frameWidth = width;
        render.frameHeight = height;
        return;
    }
    double ratio = static_cast<double>(width) / static_cast<double>(height);
    if (width > height) {
        render.frameWidth = limit;
        render.frameHeight = static_cast<std::uint32_t>(limit / ratio);
    } else {
        render.frameWidth = static_cast<std::uint32_t>(limit * ratio);
        render.frameHeight = limit;
    }
}

void enableHdr(emberlume::RenderSettings& settings) {
    settings.hdrEnabled = true;
    settings.hdrBloomIntensity = 0.2;
    settings.hdrExposure = 2.0;
}

std::string defaultTextureId(const std::filesystem::path& applicationDirectory, emberlume::ParticleRendererType type) {
    const char* file = constants::filenameDefaultSpriteTexture;
    if (type == emberlume::ParticleRendererType::trail) {
        file = constants::filenameDefaultTrailTexture;
    } else if (type == emberlume::ParticleRendererType::mesh) {
        file = constants::filenameDefaultMeshTexture;
    }
    auto path = applicationDirectory / file;
    return path.filename().generic_string() + std::to_string(assets::ResourceHash(path, false)());
}

// A new type's material: the built-in material's parameters at their defaults, its texture
// the default texture of its renderer. Without the built-in table (no renderer created yet)
// the type keeps its constructor's material.
void useBuiltInMaterial(emberlume::ParticleType& type, const std::string& name,
                        const std::filesystem::path& applicationDirectory) {
    const auto* repository = rendering::BuiltInMaterialRepository::instance;
    const auto* material = repository == nullptr ? nullptr : repository->find(name);
    if (material == nullptr) {
        return;
    }
    type.renderer(material->type());
    type.materialInstance() = emberlume::MaterialInstance(material->name(), true);
    auto& values = type.materialInstance().materialParameters();
    for (const auto& [id, definition] : material->parameters()) {
        if (definition.def().type() == emberlume::VariantParameter::Value::type_resource_image) {
            values[id] = emberlume::VariantParameter::Value::ImageResourceValue(
                defaultTextureId(applicationDirectory, material->type()));
        } else {
            values[id] = definition.def();
        }
    }
}

id_t addRootGroup(EffectProject& project) {
    auto& asset = project.effectAsset();
    auto name = uniqueName(asset, "Group");
    auto& group = asset.effect().sceneGraph().add<emberlume::GroupNode>(id_t());
    group.name(name);
    return group.id();
}

id_t addSpriteParticleType(EffectProject& project) {
    auto& asset = project.effectAsset();
    auto name = uniqueName(asset, "Particle");
    auto& types = asset.effect().particleTypes();
    auto& type = types.add();
    type.parent(id_t());
    type.name(name);
    std::uint32_t highestLayer = 0;
    for (const auto& other : types) {
        highestLayer = std::max(highestLayer, other.layer());
    }
    type.layer(highestLayer + 1);
    type.count() = emberlume::AnimatedProperty<double>(defaultParticleCount);
    useBuiltInMaterial(type, defaultMaterial, project.applicationDirectory());
    return type.id();
}

void addDefaultEmitter(EffectProject& project, id_t parent) {
    auto& asset = project.effectAsset();
    auto name = uniqueName(asset, "Emitter");
    auto& emitter = asset.effect().sceneGraph().add<emberlume::ParticleEmitter>(parent);
    emitter.name(name);
    emitter.duration(emitterDuration);
    emitter.scale() = emberlume::AnimatedProperty<glm::dvec3>(glm::dvec3(emitterScale));
    emitter.spread() = emberlume::AnimatedProperty<double>(emitterSpread);
    // Adding the type may move the node storage, so the emitter is looked up again.
    auto emitterId = emitter.id();
    auto typeId = addSpriteParticleType(project);
    dynamic_cast<emberlume::ParticleEmitter&>(asset.effect().sceneGraph().at(emitterId)).addParticleType(typeId);
}

}

void EffectProjectFactory::prepare(EffectProject& project) const {
    if (!dataDirectory.empty()) {
        project.applicationDirectory(dataDirectory);
    }
}

EffectProject EffectProjectFactory::createProjectFromEffectAsset(const emberlume::EffectAsset& asset) const {
    EffectProject project(asset);
    prepare(project);
    try {
        project.loadDefaultResources();
    } catch (const std::exception& failure) {
        projectLog(ProjectLogLevel::error, std::string(defaultResourcesFailure) + ": " + failure.what());
    }
    project.effectAsset().effect().applyInputs();
    return project;
}

EffectProject EffectProjectFactory::createEmptyProject(std::uint32_t width, std::uint32_t height, bool is3d) const {
    EffectProject project{emberlume::Effect(is3d)};
    prepare(project);
    auto& asset = project.effectAsset();
    renderFrameSize(asset.renderSettings(), width, height);
    auto& preview = asset.previewSettings();
    preview.frameWidth = width;
    preview.frameHeight = height;
    preview.duration = defaultPreviewDuration;
    preview.loop = true;
    if (is3d) {
        enableHdr(asset.renderSettings());
        enableHdr(preview);
        asset.cameraSettings().position = glm::dvec3(0.0, 1.0, 2.0);
        asset.cameraSettings().pitch = -20.0;
    } else {
        asset.renderSettings().hdrEnabled = false;
        preview.hdrEnabled = false;
    }
    try {
        project.loadDefaultResources();
    } catch (const std::exception& failure) {
        projectLog(ProjectLogLevel::error, std::string(defaultResourcesFailure) + ": " + failure.what());
        throw std::runtime_error(std::string(defaultResourcesFailure) + ": " + failure.what());
    }
    return project;
}

EffectProject EffectProjectFactory::createDefaultProject(std::uint32_t width, std::uint32_t height, bool is3d) const {
    EffectProject project = createEmptyProject(width, height, is3d);
    id_t root = addRootGroup(project);
    project.effectAsset().effect().sceneGraph().at(root).name("Root");
    addDefaultEmitter(project, root);
    return project;
}

}
