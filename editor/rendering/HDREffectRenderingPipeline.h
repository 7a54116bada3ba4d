#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include "editor/graphics/BufferObject.h"
#include "editor/graphics/FrameBuffer.h"
#include "editor/graphics/RenderBuffer.h"
#include "editor/graphics/Shader.h"
#include "editor/graphics/Texture.h"
#include "editor/rendering/Camera.h"
#include "editor/rendering/EffectRenderingPipeline.h"
#include "editor/rendering/Mesh.h"
#include "editor/rendering/ParticleRendererCollection.h"
#include "editor/rendering/PipelineUniformBlocks.h"
#include "editor/rendering/ShaderSources.h"
#include "engine/asset/ImageEffectParameters.h"
#include "engine/engine/ThreadPool.h"

namespace lumeditor::rendering {

// Draws particles into half-float targets, adds bloom, tone-maps, runs the image effect chain
// through two 8-bit targets and composes the result over an optional background.
class HDREffectRenderingPipeline final : public EffectRenderingPipeline {
public:
    struct MaterialRenderData {
        std::unique_ptr<graphics::BufferObject> parameterBuffer;
        // Material parameter id -> member of ub_MaterialParameters.
        std::unordered_map<emberlume::id_t, std::string> parameterNames;
        // Sampler uniform -> slot k, bound to texture unit k + 1 (unit 0 is the depth texture).
        std::unordered_map<std::string, std::uint32_t> textureSlots;
        // Image resource per slot when the material instance names none.
        std::vector<std::string> textureNames;
    };

    static const std::string shaderPrefix;
    static const std::string postProcessShaderPrefix;
    static const std::string texturePrefix;
    static const std::string samplerPrefix;

    // The GLSL texts the pipeline compiles; the material preview shares them.
    static constexpr const std::string& passthroughVertexShaderSource = ShaderSources::passthroughVertexShaderSource;
    static constexpr const std::string& lineVertexShaderSource = ShaderSources::lineVertexShaderSource;
    static constexpr const std::string& spriteVertexShaderSource = ShaderSources::spriteVertexShaderSource;
    static constexpr const std::string& trailVertexShaderSource = ShaderSources::trailVertexShaderSource;
    static constexpr const std::string& trailGeometryShaderSource = ShaderSources::trailGeometryShaderSource;
    static constexpr const std::string& meshVertexShaderSource = ShaderSources::meshVertexShaderSource;
    static constexpr const std::string& fallbackFragmentShaderSource = ShaderSources::fallbackFragmentShaderSource;
    static constexpr const std::string& lineFragmentShaderSource = ShaderSources::lineFragmentShaderSource;
    static constexpr const std::string& toneMappingFragmentShaderSource =
        ShaderSources::toneMappingFragmentShaderSource;
    static constexpr const std::string& finalFragmentShaderSource = ShaderSources::finalFragmentShaderSource;
    static constexpr const std::string& bloomDownsamplingFragmentShaderSource =
        ShaderSources::bloomDownsamplingFragmentShaderSource;
    static constexpr const std::string& bloomUpsamplingFragmentShaderSource =
        ShaderSources::bloomUpsamplingFragmentShaderSource;
    static constexpr const std::string& commonShaderSource = ShaderSources::commonShaderSource;
    static constexpr const std::string& unlitShaderTemplate = ShaderSources::unlitShaderTemplate;
    static constexpr const std::string& litShaderTemplate = ShaderSources::litShaderTemplate;
    static constexpr const std::string& postProcessShaderTemplate = ShaderSources::postProcessShaderTemplate;

    // Bloom levels stop before one would be smaller than a pixel on either side.
    static constexpr std::uint32_t minBloomLevels = 2;
    static constexpr std::uint32_t maxBloomLevels = 8;

    // The thread pool may be null; the particle renderers then sort on the calling thread.
    HDREffectRenderingPipeline(graphics::GraphicsDevice& device, GraphicsResourceCollection& resources,
                               std::shared_ptr<emberlume::ThreadPool> threadPool);
    ~HDREffectRenderingPipeline() override;

    RenderResult render(const emberlume::EffectEngine& engine) override;
    void applyImageEffectSettings(const emberlume::ImageEffectSettings& settings) override;
    void applyCameraSettings(const emberlume::CameraSettings& settings) override;
    void applyRenderSettings(const emberlume::RenderSettings& settings) override;
    void enableGrid(bool enabled) override { gridEnabled = enabled; }
    void enableWireframe(bool enabled) override { wireframeEnabled = enabled; }
    void rebuildMaterials(const emberlume::Effect& effect) override;
    std::uint32_t frameWidth() const override { return width; }
    std::uint32_t frameHeight() const override { return height; }

    // The sizes of the bloom chain of a w x h frame, level 0 first (empty for HDR off).
    static std::vector<glm::uvec2> bloomLevelSizes(std::uint32_t w, std::uint32_t h);
    // "shader-" + material id + "-trail", "-mesh" or "-sprite" (any other renderer value).
    static std::string generateShaderId(const std::string& materialId, emberlume::ParticleRendererType rendererType);
    static std::string generateShaderCode(const std::string& source, const std::string& mainCode,
                                          const std::string& parameterCode);
    // "fallback-trail", "fallback-mesh" or "fallback-sprite".
    static std::string fallbackShaderSuffix(emberlume::ParticleRendererType type);
    // The renderer type's particle stages with the common code filled in; the geometry stage
    // is empty except for trails.
    static std::string particleVertexSource(emberlume::ParticleRendererType type);
    static std::string particleGeometrySource(emberlume::ParticleRendererType type);

private:
    void createPassShaders();
    void createFallbackShaders();
    void createBuiltInMaterialShaders();
    void createImageEffectShaders();
    void resizeFrame();

    void refreshRenderers(const emberlume::EffectEngine& engine, const Camera& camera);
    std::vector<emberlume::ParticleRuntimeId> drawingOrder(const emberlume::EffectEngine& engine,
                                                           const Camera& camera) const;
    bool isOpaque(const emberlume::Effect& effect, const emberlume::ParticleType& type) const;
    void fillGlobalBlock(const Camera& camera, const emberlume::EffectEngine& engine);
    void fillLightSourceBlock(const emberlume::EffectEngine& engine);
    void renderParticles(const emberlume::EffectEngine& engine, const emberlume::ParticleRuntimeId& id,
                         const glm::vec3& offset, bool depthOnly);
    void renderGrid();
    void renderBloom();
    std::uint32_t renderPostProcessing(const graphics::DrawCommand& screenQuad);
    void uploadPostProcessingBlock();
    std::uint32_t shaderHandle(const std::string& suffix) const;

    std::vector<emberlume::ImageEffect> imageEffects;
    emberlume::CameraSettings cameraSettings;
    emberlume::RenderSettings renderSettings;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    bool gridEnabled = false;
    bool wireframeEnabled = false;
    ParticleRendererCollection particleRenderers;
    std::unordered_map<std::string, MaterialRenderData> materialRenderData;
    // Image resource ids whose textures this pipeline made or refreshed; a texture goes when its
    // image leaves the effect.
    std::unordered_set<std::string> imageTextureIds;
    std::shared_ptr<emberlume::ThreadPool> threadPool;
    std::unique_ptr<Mesh> screenQuadMesh;
    std::unique_ptr<Mesh> gridMesh;
    std::unique_ptr<graphics::FrameBuffer> sceneFrameBuffer;
    std::unique_ptr<graphics::FrameBuffer> depthFrameBuffer;
    std::unique_ptr<graphics::FrameBuffer> bloomFrameBuffer;
    std::unique_ptr<graphics::FrameBuffer> postProcessingFrameBuffer;
    std::unique_ptr<graphics::RenderBuffer> sceneDepthRenderBuffer;
    std::unique_ptr<graphics::Texture> sceneColorTexture;
    std::unique_ptr<graphics::Texture> depthTexture;
    std::unique_ptr<graphics::Texture> motionTexture;
    std::vector<std::unique_ptr<graphics::Texture>> bloomTextures;
    std::unique_ptr<graphics::Texture> postProcessingTextureA;
    std::unique_ptr<graphics::Texture> postProcessingTextureB;
    std::unique_ptr<graphics::BufferObject> globalUniformBuffer;
    std::unique_ptr<graphics::BufferObject> particleTypeUniformBuffer;
    std::unique_ptr<graphics::BufferObject> lightSourceUniformBuffer;
    std::unique_ptr<graphics::BufferObject> postProcessingUniformBuffer;

    GlobalUniformBlock globalBlock;
    LightSourcesUniformBlock lightSourceBlock;
    emberlume::ImageEffectParameters postProcessingBlock;
};

}
