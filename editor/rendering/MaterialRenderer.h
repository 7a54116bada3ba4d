#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

#include "editor/graphics/BufferObject.h"
#include "editor/graphics/FrameBuffer.h"
#include "editor/graphics/GraphicsDevice.h"
#include "editor/graphics/RenderBuffer.h"
#include "editor/graphics/Texture.h"
#include "editor/rendering/GraphicsResourceCollection.h"
#include "editor/rendering/Mesh.h"
#include "editor/rendering/ShaderSources.h"
#include "engine/asset/MaterialAsset.h"
#include "engine/shadergraph/ShaderGraph.h"

namespace lumeditor::rendering {

// The live preview of the material editor: a grey ground fading into a light-blue background
// with a camera-facing sprite or a sphere drawn with the edited material, rendered into an
// 8-bit texture of its own. Shares only the device and the named objects of the collection
// with the effect pipeline. Main thread only.
class MaterialRenderer {
public:
    enum class MeshMode : std::uint32_t {
        sprite = 0,
        sphere = 1,
    };

    static const std::string shaderPrefix;
    static const std::string texturePrefix;
    static const std::string samplerPrefix;
    static const std::string vertexShaderSource;
    static const std::string staticModelVertexShaderSource;
    static const std::string staticModelFragmentShaderSource;
    // The texts shared with the effect pipeline.
    static constexpr const std::string& passthroughVertexShaderSource = ShaderSources::passthroughVertexShaderSource;
    static constexpr const std::string& finalFragmentShaderSource = ShaderSources::finalFragmentShaderSource;
    static constexpr const std::string& commonShaderSource = ShaderSources::commonShaderSource;
    static constexpr const std::string& unlitShaderTemplate = ShaderSources::unlitShaderTemplate;
    static constexpr const std::string& litShaderTemplate = ShaderSources::litShaderTemplate;

    MaterialRenderer(graphics::GraphicsDevice& device, GraphicsResourceCollection& resources, std::uint32_t width,
                     std::uint32_t height);
    ~MaterialRenderer();
    MaterialRenderer(const MaterialRenderer&) = delete;
    MaterialRenderer& operator=(const MaterialRenderer&) = delete;

    // Installs a material and its graph build; raises the device's shader error when the
    // generated shader does not compile (the previous preview shader then stays).
    void set(const emberlume::MaterialAsset& asset, const emberlume::ShaderGraph::BuildResult& build);
    // The output texture, or the invalid handle while there is no preview shader.
    std::uint32_t render();

    void meshMode(MeshMode mode) { mode_ = mode; }
    MeshMode meshMode() const { return mode_; }

    graphics::GraphicsDevice& graphicsDevice() { return device; }
    const graphics::GraphicsDevice& graphicsDevice() const { return device; }
    GraphicsResourceCollection& graphicsResources() { return resources; }
    const GraphicsResourceCollection& graphicsResources() const { return resources; }

    void renderMesh(const Mesh& mesh, const graphics::RenderState& state, const std::string& shaderName,
                    const std::vector<std::string>& textureIds);
    void applyGammaCorrection();

private:
    void fillUniformBlocks();
    void fillMaterialParameters();

    graphics::GraphicsDevice& device;
    GraphicsResourceCollection& resources;
    std::uint32_t width;
    std::uint32_t height;
    MeshMode mode_ = MeshMode::sprite;
    emberlume::MaterialAsset materialAsset;
    emberlume::ShaderGraph::BuildResult buildResult;
    std::unique_ptr<Mesh> groundMesh;
    std::unique_ptr<Mesh> spriteMesh;
    std::unique_ptr<Mesh> sphereMesh;
    std::unique_ptr<Mesh> screenQuadMesh;
    std::unique_ptr<graphics::FrameBuffer> sceneFrameBuffer;
    std::unique_ptr<graphics::FrameBuffer> outputFrameBuffer;
    std::unique_ptr<graphics::RenderBuffer> depthRenderBuffer;
    std::unique_ptr<graphics::Texture> sceneTexture;
    std::unique_ptr<graphics::Texture> outputTexture;
    std::unique_ptr<graphics::BufferObject> globalBuffer;
    std::unique_ptr<graphics::BufferObject> particleTypeBuffer;
    std::unique_ptr<graphics::BufferObject> lightSourceBuffer;
    std::unique_ptr<graphics::BufferObject> materialParameterBuffer;
    // The gamma pass reads binding point 4; the preview binds its own block there (background
    // off) instead of reading whatever another pass left bound.
    std::unique_ptr<graphics::BufferObject> postProcessingBuffer;
    std::chrono::steady_clock::time_point startTime;
    // Image resource ids of the material whose textures the preview made or refreshed.
    std::unordered_set<std::string> imageTextureIds;
};

}
