#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>

#include "editor/assets/CachedAssetLoader.h"
#include "engine/asset/EffectAsset.h"
#include "engine/engine/EffectEngine.h"

namespace lumeditor::graphics {
class GraphicsDevice;
}

namespace lumeditor::rendering {
class EffectRenderingPipeline;
class GraphicsResourceCollection;
}

namespace lumeditor::ui {

// A tooltip in which a hovered effect preset plays as a small looping animation. It simulates
// the preset with an engine of its own and renders it with a pipeline of its own, on the main
// thread inside the interface frame. Hovering the same file again continues its animation;
// another file starts afresh. The animation advances in whole steps of simulated time,
// independent of the frame rate, and after a pause catches up at most a second at once.
class EffectPreviewTooltip {
public:
    using Clock = std::function<std::chrono::system_clock::time_point()>;

    static constexpr double stepTime = 0.02;
    static constexpr double maxCatchUpTime = 1.0;
    static constexpr double loopTime = 4.0;
    static constexpr std::uint32_t frameSize = 160;
    static constexpr std::uint32_t particleCapacity = 1024;
    static constexpr float sideInFontSizes = 8.0f;

    // Building the pipeline may throw; the failure reaches the owner. The clock is the wall
    // clock unless a test hands in its own.
    EffectPreviewTooltip(graphics::GraphicsDevice& device, rendering::GraphicsResourceCollection& resources,
                         assets::CachedAssetLoader<emberlume::EffectAsset>& loader, Clock clock = systemClock);
    ~EffectPreviewTooltip();
    EffectPreviewTooltip(const EffectPreviewTooltip&) = delete;
    EffectPreviewTooltip& operator=(const EffectPreviewTooltip&) = delete;

    // Shows the tooltip for that file in this frame. A file that fails to load is logged once
    // per change of path and shown as an opaque black square.
    void display(const std::filesystem::path& path);

    // For tests and diagnostics: what the tooltip holds now.
    const emberlume::EffectEngine* engine() const { return effectEngine.get(); }
    const std::filesystem::path& path() const { return shownPath; }
    std::uint32_t frameTexture() const { return texture; }

    static std::chrono::system_clock::time_point systemClock() { return std::chrono::system_clock::now(); }

private:
    void show(const std::filesystem::path& path);
    void load();
    // Steps owed since the last call; true when at least one was taken.
    bool catchUp();
    void renderIfStepped();

    std::filesystem::path shownPath;
    assets::CachedAssetLoader<emberlume::EffectAsset>& loader;
    emberlume::EffectAsset asset;
    std::unique_ptr<emberlume::EffectEngine> effectEngine;
    Clock clock;
    std::chrono::system_clock::time_point lastTime;
    double accumulatedTime = 0.0;
    std::unique_ptr<rendering::EffectRenderingPipeline> pipeline;
    std::uint32_t texture;
};

}
