#include "editor/project/EffectProjectFactory.h"

#include <exception>
#include <string>

#include "editor/project/ProjectLog.h"

namespace lumeditor::project {

namespace {

using emberlume::id_t;

constexpr const char* defaultResourcesFailure = "Failed to load default resources";
constexpr double defaultPreviewDuration = 5.0;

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

// A damaged installation must not keep the user from opening or starting work: the project
// goes on without the defaults (loading them is all or nothing), and the log names the file.
void loadDefaultResourcesOrLog(EffectProject& project) {
    try {
        project.loadDefaultResources();
    } catch (const std::exception& failure) {
        projectLog(ProjectLogLevel::error, std::string(defaultResourcesFailure) + ": " + failure.what());
    }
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
    loadDefaultResourcesOrLog(project);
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
    loadDefaultResourcesOrLog(project);
    return project;
}

EffectProject EffectProjectFactory::createDefaultProject(std::uint32_t width, std::uint32_t height, bool is3d) const {
    EffectProject project = createEmptyProject(width, height, is3d);
    id_t root = project.addGroupNode(id_t());
    project.effectAsset().effect().sceneGraph().at(root).name("Root");
    project.addDefaultParticleEmitter(root);
    return project;
}

}
