#include "editor/project/EffectProjectFactory.h"

#include <exception>
#include <string>

#include <fmt/format.h>

#include "editor/project/ProjectLog.h"
#include "editor/util/Constants.h"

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

// High dynamic range is on in 3D, with more bloom and exposure than the defaults, and off in 2D.
void dimensionHdr(emberlume::RenderSettings& settings, bool is3d) {
    settings.hdrEnabled = is3d;
    if (is3d) {
        settings.hdrBloomIntensity = 0.2;
        settings.hdrExposure = 2.0;
    }
}

// The settings of rendering and export that a new effect of the chosen frame size starts with.
emberlume::RenderSettings newRenderSettings(std::uint32_t width, std::uint32_t height, bool is3d) {
    emberlume::RenderSettings render;
    renderFrameSize(render, width, height);
    dimensionHdr(render, is3d);
    return render;
}

// The live preview of a new effect shows the chosen frame size and loops.
emberlume::RenderSettings newPreviewSettings(std::uint32_t width, std::uint32_t height, bool is3d) {
    emberlume::RenderSettings preview;
    preview.frameWidth = width;
    preview.frameHeight = height;
    preview.duration = defaultPreviewDuration;
    preview.loop = true;
    dimensionHdr(preview, is3d);
    return preview;
}

// A file that stores no render or preview settings reads them as the record's defaults, whose
// 1 x 1 frame shows nothing and whose preview ends after a second. Such a record is given what
// a new effect of the same dimension gets at the New effect dialog's size; a record with a
// usable frame stays exactly as stored.
bool usableFrame(const emberlume::RenderSettings& settings) {
    return settings.frameWidth >= constants::minFrameSize && settings.frameHeight >= constants::minFrameSize;
}

void giveUsableFrames(emberlume::EffectAsset& asset) {
    const bool is3d = asset.effect().is3d();
    const std::uint32_t side = constants::defaultFrameSize;
    auto give = [&](emberlume::RenderSettings& settings, emberlume::RenderSettings replacement, const char* name) {
        if (usableFrame(settings)) {
            return;
        }
        projectLog(ProjectLogLevel::info,
                   fmt::format("The file stores no usable {} settings (frame {} x {}): using those of a new {} "
                               "effect, frame {} x {}",
                               name, settings.frameWidth, settings.frameHeight, is3d ? "3D" : "2D",
                               replacement.frameWidth, replacement.frameHeight));
        settings = replacement;
    };
    give(asset.renderSettings(), newRenderSettings(side, side, is3d), "render");
    give(asset.previewSettings(), newPreviewSettings(side, side, is3d), "preview");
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
    giveUsableFrames(project.effectAsset());
    loadDefaultResourcesOrLog(project);
    project.effectAsset().effect().applyInputs();
    return project;
}

EffectProject EffectProjectFactory::createEmptyProject(std::uint32_t width, std::uint32_t height, bool is3d) const {
    EffectProject project{emberlume::Effect(is3d)};
    prepare(project);
    auto& asset = project.effectAsset();
    asset.renderSettings() = newRenderSettings(width, height, is3d);
    asset.previewSettings() = newPreviewSettings(width, height, is3d);
    if (is3d) {
        asset.cameraSettings().position = glm::dvec3(0.0, 1.0, 2.0);
        asset.cameraSettings().pitch = -20.0;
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
