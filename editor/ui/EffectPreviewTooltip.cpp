/*
 * Plays an effect file inside a tooltip by simulating it in fixed time steps and drawing the
 * rendered texture. Each display call first switches files if the path changed, then takes the
 * steps owed by the clock and renders only if there was one. The engine pointer also serves as the
 * state: null means there is nothing to play, and a black square is drawn. The engine works on the
 * effect inside the asset member, so it is dropped before that asset is replaced.
 */
#include "editor/ui/EffectPreviewTooltip.h"

#include <algorithm>
#include <exception>
#include <utility>

#include <imgui.h>
#include <spdlog/spdlog.h>

#include "editor/graphics/GraphicsDevice.h"
#include "editor/rendering/HDREffectRenderingPipeline.h"
#include "engine/engine/SingleThreadedEffectEngine.h"

namespace lumeditor::ui {

// The clock parameter is moved into the member first, so the start time has to be read through
// this->clock. That relies on the clock being declared before lastTime.
EffectPreviewTooltip::EffectPreviewTooltip(graphics::GraphicsDevice& device,
                                           rendering::GraphicsResourceCollection& resources,
                                           assets::CachedAssetLoader<emberlume::EffectAsset>& loader, Clock clock)
    : loader(loader), clock(std::move(clock)), lastTime(this->clock()),
      pipeline(std::make_unique<rendering::HDREffectRenderingPipeline>(device, resources, nullptr)),
      texture(graphics::invalidHandle) {}

// The engine goes before the asset whose effect it simulates.
EffectPreviewTooltip::~EffectPreviewTooltip() {
    pipeline.reset();
    effectEngine.reset();
}

void EffectPreviewTooltip::show(const std::filesystem::path& path) {
    // The path of a failed file stays remembered too, so hovering it again does not repeat the
    // load.
    if (path == shownPath) {
        return;
    }
    shownPath = path;
    effectEngine.reset();
    asset = emberlume::EffectAsset();
    if (path.empty()) {
        return;
    }
    try {
        load();
    } catch (const std::exception& failure) {
        spdlog::error("Failed to load effect \"{0}\" for effect preview: {1}", path.generic_string(), failure.what());
        effectEngine.reset();
    }
    // The clock restarts after loading, so the time spent loading is not played back as animation.
    accumulatedTime = 0.0;
    lastTime = clock();
}

void EffectPreviewTooltip::load() {
    asset = loader.load(shownPath);
    emberlume::RenderSettings& preview = asset.previewSettings();
    preview.frameWidth = frameSize;
    preview.frameHeight = frameSize;
    preview.hdrEnabled = false;
    asset.effect().applyInputs();
    effectEngine = std::make_unique<emberlume::SingleThreadedEffectEngine>(asset.effect(), particleCapacity);
    pipeline->applyRenderSettings(preview);
    pipeline->applyCameraSettings(asset.cameraSettings());
    pipeline->rebuildMaterials(asset.effect());
}

bool EffectPreviewTooltip::catchUp() {
    auto now = clock();
    auto elapsed = std::chrono::duration_cast<std::chrono::microseconds>(now - lastTime);
    // With nothing left over, 0.05 s elapsed gives two steps of 0.02 and carries 0.01 to the next
    // call. A pause of 3 s adds just 1.0, about 50 steps.
    accumulatedTime += std::min(static_cast<double>(elapsed.count()) * 1e-6, maxCatchUpTime);
    lastTime = now;
    bool stepped = false;
    while (accumulatedTime > stepTime) {
        accumulatedTime -= stepTime;
        effectEngine->advance(stepTime);
        if (effectEngine->runtimeContext().time() > loopTime) {
            effectEngine->restart(true);
        }
        stepped = true;
    }
    return stepped;
}

// A preview that can not be drawn is logged once and shown black until another file is shown,
// rather than failing the whole interface frame after frame.
void EffectPreviewTooltip::renderIfStepped() {
    if (!catchUp()) {
        return;
    }
    try {
        texture = pipeline->render(*effectEngine).finalTexture;
    } catch (const std::exception& failure) {
        spdlog::error("Failed to render effect \"{0}\" for effect preview: {1}", shownPath.generic_string(),
                      failure.what());
        // Without an engine, display falls through to the black square in this same frame.
        effectEngine.reset();
    }
}

void EffectPreviewTooltip::display(const std::filesystem::path& path) {
    show(path);
    // At a font size of 20 the side is 160, matching the rendered frame; other sizes scale the
    // picture.
    const float side = sideInFontSizes * ImGui::GetFontSize();
    ImGui::SetNextWindowSize(ImVec2(side, side));
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0.0f, 0.0f));
    ImGui::BeginTooltip();
    ImVec2 min = ImGui::GetCursorScreenPos();
    ImVec2 available = ImGui::GetContentRegionAvail();
    ImVec2 max(min.x + available.x, min.y + available.y);
    void* image = nullptr;
    if (effectEngine != nullptr) {
        renderIfStepped();
    }
    // Checked a second time because a failed render has just dropped the engine.
    if (effectEngine != nullptr) {
        image = pipeline->graphicsDevice().getInternalTextureId(texture);
    }
    if (image != nullptr) {
        // Render targets are stored bottom row first: flipped so the picture stands upright.
        ImGui::GetWindowDrawList()->AddImage(image, min, max, ImVec2(0.0f, 1.0f), ImVec2(1.0f, 0.0f), IM_COL32_WHITE);
    } else {
        ImGui::GetWindowDrawList()->AddRectFilled(min, max, IM_COL32_BLACK);
    }
    ImGui::EndTooltip();
    ImGui::PopStyleVar();
}

}
