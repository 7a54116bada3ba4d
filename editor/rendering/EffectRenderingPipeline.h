#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "editor/graphics/GraphicsDevice.h"
#include "editor/rendering/GraphicsResourceCollection.h"
#include "engine/asset/CameraSettings.h"
#include "engine/asset/ImageEffectSettings.h"
#include "engine/asset/RenderSettings.h"
#include "engine/effect/Effect.h"
#include "engine/engine/EffectEngine.h"

namespace lumeditor::rendering {

// Turns the current state of a running simulation into a picture in textures of its own. A
// pipeline keeps the settings last applied; callers apply only what changed.
class EffectRenderingPipeline {
public:
    struct RenderResult {
        // The finished image of the call; the invalid handle until a frame has been drawn.
        std::uint32_t finalTexture = graphics::invalidHandle;
        // Every image of the frame by name, valid until the frame targets are remade.
        std::vector<std::pair<std::string, std::uint32_t>> textures;
    };

    EffectRenderingPipeline(graphics::GraphicsDevice& device, GraphicsResourceCollection& resources)
        : device(device), resources(resources) {}
    virtual ~EffectRenderingPipeline() = default;
    EffectRenderingPipeline(const EffectRenderingPipeline&) = delete;
    EffectRenderingPipeline& operator=(const EffectRenderingPipeline&) = delete;

    virtual RenderResult render(const emberlume::EffectEngine& engine) = 0;
    virtual void applyImageEffectSettings(const emberlume::ImageEffectSettings& settings) = 0;
    virtual void applyCameraSettings(const emberlume::CameraSettings& settings) = 0;
    // Brings the frame targets in line with the settings at once.
    virtual void applyRenderSettings(const emberlume::RenderSettings& settings) = 0;
    virtual void enableGrid(bool enabled) = 0;
    virtual void enableWireframe(bool enabled) = 0;
    // Failures reach the caller as exceptions.
    virtual void rebuildMaterials(const emberlume::Effect& effect) = 0;
    virtual std::uint32_t frameWidth() const = 0;
    virtual std::uint32_t frameHeight() const = 0;

    graphics::GraphicsDevice& graphicsDevice() { return device; }
    const graphics::GraphicsDevice& graphicsDevice() const { return device; }
    GraphicsResourceCollection& graphicsResources() { return resources; }
    const GraphicsResourceCollection& graphicsResources() const { return resources; }

private:
    graphics::GraphicsDevice& device;
    GraphicsResourceCollection& resources;
};

}
