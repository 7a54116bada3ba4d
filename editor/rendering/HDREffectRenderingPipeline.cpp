/*
 * Prepares what drawing a frame in high dynamic range needs: shaders, uniform buffers and frame
 * targets. Construction puts the shaders and default resources into the shared collection under
 * prefixed names, where a second pipeline on the same collection finds and reuses them, while
 * buffers, meshes and targets belong to one pipeline. No frame targets exist until render settings
 * are applied; each later change of frame size or bloom chain remakes them together. Image effect
 * and camera settings are merely stored.
 */
#include "editor/rendering/HDREffectRenderingPipeline.h"

#include <algorithm>
#include <cmath>

#include <spdlog/spdlog.h>

#include "editor/graphics/Sampler.h"
#include "editor/rendering/BuiltInMaterialRepository.h"
#include "editor/rendering/MeshFactory.h"
#include "editor/rendering/ShaderSources.h"
#include "editor/rendering/TextureFactory.h"
#include "editor/rendering/UniformBuffers.h"
#include "engine/effect/LightSource.h"
#include "engine/effect/ParticleEmitter.h"
#include "engine/effect/SpotLightSource.h"

namespace lumeditor::rendering {

using graphics::DataType;
using graphics::DrawCommand;
using graphics::FrameBuffer;
using graphics::FrameBufferAttachment;
using graphics::PixelFormat;
using graphics::RenderBuffer;
using graphics::RenderState;
using graphics::Sampler;
using graphics::Shader;
using graphics::Texture;
using graphics::TextureDataFormat;

// Image effects have a prefix of their own, so an effect type named "final" becomes
// "ppshader-final" and cannot collide with the pass shader "shader-final".
const std::string HDREffectRenderingPipeline::shaderPrefix = "shader-";
const std::string HDREffectRenderingPipeline::postProcessShaderPrefix = "ppshader-";
const std::string HDREffectRenderingPipeline::texturePrefix = "texture-";
const std::string HDREffectRenderingPipeline::samplerPrefix = "sampler-";

namespace {

// The buffers are sized from the C++ structs, so the layout of each struct has to match the
// uniform block that the shaders declare.
constexpr std::uint32_t globalBlockSize = sizeof(GlobalUniformBlock);
constexpr std::uint32_t particleTypeBlockSize = sizeof(ParticleTypeUniformBlock);
constexpr std::uint32_t lightSourceBlockSize = sizeof(LightSourcesUniformBlock);
constexpr std::uint32_t postProcessingBlockSize = sizeof(emberlume::ImageEffectParameters);

// The fallback shaders list the first two of these names in the same order, so a block keeps its
// index whichever particle shader is in use.
const std::vector<std::string> particleBlocks{"ub_Global", "ub_ParticleType", "ub_LightSources",
                                              "ub_MaterialParameters"};

// Derives the data type and pixel format from the texture format: depth24 gives float32 and depth,
// rgba8 gives uint8 and rgba, and rgba16f gives float32 and rgba. The null pointer means that
// there are no initial pixels.
std::unique_ptr<Texture> frameTexture(graphics::GraphicsDevice& device, TextureDataFormat format,
                                      std::uint32_t w, std::uint32_t h) {
    bool depth = format == TextureDataFormat::depth24;
    return std::make_unique<Texture>(device, format, w, h,
                                     format == TextureDataFormat::rgba8 ? DataType::uint8 : DataType::float32,
                                     depth ? PixelFormat::depth : PixelFormat::rgba, false, nullptr);
}

}

std::string HDREffectRenderingPipeline::fallbackShaderSuffix(emberlume::ParticleRendererType type) {
    switch (type) {
    case emberlume::ParticleRendererType::trail:
        return "fallback-trail";
    case emberlume::ParticleRendererType::mesh:
        return "fallback-mesh";
    default:
        return "fallback-sprite";
    }
}

std::string HDREffectRenderingPipeline::particleVertexSource(emberlume::ParticleRendererType type) {
    switch (type) {
    case emberlume::ParticleRendererType::trail:
        return generateShaderCode(trailVertexShaderSource, "", "");
    case emberlume::ParticleRendererType::mesh:
        return generateShaderCode(meshVertexShaderSource, "", "");
    default:
        return generateShaderCode(spriteVertexShaderSource, "", "");
    }
}

std::string HDREffectRenderingPipeline::particleGeometrySource(emberlume::ParticleRendererType type) {
    if (type == emberlume::ParticleRendererType::trail) {
        return generateShaderCode(trailGeometryShaderSource, "", "");
    }
    return "";
}

// The pool is copied into the particle renderers and only then moved into the member. That order
// comes from the declarations in the class, where particleRenderers precedes threadPool; swapping
// them there would hand the renderers an empty pointer.
HDREffectRenderingPipeline::HDREffectRenderingPipeline(graphics::GraphicsDevice& device,
                                                       GraphicsResourceCollection& resources,
                                                       std::shared_ptr<emberlume::ThreadPool> pool)
    : EffectRenderingPipeline(device, resources),
      particleRenderers(device, resources, pool),
      threadPool(std::move(pool)) {
    screenQuadMesh = createScreenQuadMesh(device);
    gridMesh = createGridMesh(device, 0.08f, -50.0f, 50.0f, 1.0f);
    globalUniformBuffer = uniformBuffer(device, globalBlockSize);
    particleTypeUniformBuffer = uniformBuffer(device, particleTypeBlockSize);
    lightSourceUniformBuffer = uniformBuffer(device, lightSourceBlockSize);
    postProcessingUniformBuffer = uniformBuffer(device, postProcessingBlockSize);

    // The factory returns a finished texture, so the name is checked first to avoid making one
    // just to throw it away. The default is opaque black.
    if (!resources.contains(texturePrefix + "default")) {
        resources.add(texturePrefix + "default", createColorTexture(device, 16, 16, 0, 0, 0, 255));
    }
    resources.createIfNotExist<Sampler>(samplerPrefix + "default", device, graphics::TextureFilter::linear,
                                        graphics::TextureWrapMode::repeat, false);
    // Clamping keeps the bloom filter from blending in pixels of the opposite edge of the frame,
    // as the repeating default sampler would.
    resources.createIfNotExist<Sampler>(samplerPrefix + "bloom", device, graphics::TextureFilter::linear,
                                        graphics::TextureWrapMode::clamp, false);
    createPassShaders();
    createFallbackShaders();
    createBuiltInMaterialShaders();
    createImageEffectShaders();
}

// The frame targets and renderers go before the device objects they draw with; the members'
// reverse order of declaration already does that.
HDREffectRenderingPipeline::~HDREffectRenderingPipeline() = default;

void HDREffectRenderingPipeline::createPassShaders() {
    auto& resources = graphicsResources();
    auto& device = graphicsDevice();
    // The empty names keep ub_PostProcessParameters at index 4, the index it also has in the image
    // effect shaders, where ub_Global takes index 0.
    const std::vector<std::string> postProcessBlocks{"", "", "", "", "ub_PostProcessParameters"};
    resources.createIfNotExist<Shader>(shaderPrefix + "tonemapping", device, passthroughVertexShaderSource,
                                       toneMappingFragmentShaderSource, "", "", postProcessBlocks,
                                       std::vector<std::string>{"s_HdrTexture", "s_BloomTexture"});
    resources.createIfNotExist<Shader>(shaderPrefix + "final", device, passthroughVertexShaderSource,
                                       finalFragmentShaderSource, "", "", postProcessBlocks,
                                       std::vector<std::string>{"s_Texture0"});
    resources.createIfNotExist<Shader>(shaderPrefix + "bloom-downsample", device,
                                       passthroughVertexShaderSource,
                                       bloomDownsamplingFragmentShaderSource, "", "",
                                       std::vector<std::string>{}, std::vector<std::string>{"s_Texture0"});
    resources.createIfNotExist<Shader>(shaderPrefix + "bloom-upsample", device,
                                       passthroughVertexShaderSource,
                                       bloomUpsamplingFragmentShaderSource, "", "",
                                       std::vector<std::string>{}, std::vector<std::string>{"s_Texture0"});
    resources.createIfNotExist<Shader>(shaderPrefix + "grid", device, lineVertexShaderSource,
                                       lineFragmentShaderSource, "", "",
                                       std::vector<std::string>{"ub_Global"}, std::vector<std::string>{});
}

void HDREffectRenderingPipeline::createFallbackShaders() {
    // One fallback per renderer type is needed because the vertex stage differs, and trails add a
    // geometry stage. The fragment stage is shared and uses neither light sources, material
    // parameters nor textures, so only two blocks are listed.
    for (auto type : {emberlume::ParticleRendererType::sprite, emberlume::ParticleRendererType::trail,
                      emberlume::ParticleRendererType::mesh}) {
        graphicsResources().createIfNotExist<Shader>(
            shaderPrefix + fallbackShaderSuffix(type), graphicsDevice(), particleVertexSource(type),
            fallbackFragmentShaderSource, particleGeometrySource(type), "",
            std::vector<std::string>{"ub_Global", "ub_ParticleType"}, std::vector<std::string>{});
    }
}

// Compiles each built-in material for its renderer type and records how its parameters map to
// uniforms. The shader may come from another pipeline on the same collection, but
// materialRenderData belongs to this one, so it is filled in either case.
void HDREffectRenderingPipeline::createBuiltInMaterialShaders() {
    // The repository is a process-wide table; a pipeline made before it exists has none.
    if (BuiltInMaterialRepository::instance == nullptr) {
        return;
    }
    for (const auto& material : BuiltInMaterialRepository::instance->materials()) {
        std::string name = generateShaderId(material.name(), material.type());
        auto& shader = graphicsResources().createIfNotExist<Shader>(
            name, graphicsDevice(), particleVertexSource(material.type()),
            generateShaderCode(material.shaderCode(), "", ""), particleGeometrySource(material.type()), "",
            particleBlocks, std::vector<std::string>{"u_DepthTexture"});
        // A shader that did not compile ends the construction of the pipeline. It stays registered
        // under its name, so another pipeline on the same collection finds it and stops here too.
        if (!shader) {
            spdlog::error("Failed to create built-in shader \"{0}\". Reason: {1}", name, shader.log());
            throw std::runtime_error("Failed to create built-in shader");
        }
        auto& entry = materialRenderData[name];
        std::uint32_t size = shader.uniformBlockSize("ub_MaterialParameters");
        // A block size of 0 means that the shader has no material block to fill; the buffer then
        // stays null, which users of the entry have to check.
        entry.parameterBuffer = size > 0 ? uniformBuffer(graphicsDevice(), size) : nullptr;
        // Only image parameters take a slot. For a colour, an image, a number and a second image,
        // in that order, the images get slots 0 and 1 and texture units 1 and 2, because unit 0
        // belongs to u_DepthTexture.
        std::uint32_t slot = 0;
        for (const auto& [id, definition] : material.parameters()) {
            std::string member = "u_" + definition.name();
            // Image parameters are entered here as well, so an id leads to its uniform name
            // whatever its type. A parameter named "Tint" maps to "u_Tint".
            entry.parameterNames[id] = member;
            if (definition.def().type() == emberlume::VariantParameter::Value::type_resource_image) {
                entry.textureSlots[member] = slot;
                shader.bindSampler(member, slot + 1);
                ++slot;
            }
        }
    }
}

void HDREffectRenderingPipeline::createImageEffectShaders() {
    // The list of effect types is static, so every known effect is compiled up front, whether or
    // not the current settings use it. Each type supplies only its main code, which is placed into
    // the common template.
    for (const auto& type : emberlume::ImageEffectSettings::effectCollection.effectTypes()) {
        std::string name = postProcessShaderPrefix + type.name;
        auto& shader = graphicsResources().createIfNotExist<Shader>(
            name, graphicsDevice(), passthroughVertexShaderSource,
            generateShaderCode(postProcessShaderTemplate, type.code, ""), "", "",
            std::vector<std::string>{"ub_Global", "", "", "", "ub_PostProcessParameters"},
            std::vector<std::string>{"s_Texture0", "s_Texture1"});
        if (!shader) {
            spdlog::error("Failed to create post-processing shader \"{0}\". Reason: {1}", type.name, shader.log());
            throw std::runtime_error("Failed to create post-processing shader");
        }
    }
}

// The renderer type is part of the name because the same material is compiled with a different
// vertex stage for each type, and each result needs its own entry in the collection.
std::string HDREffectRenderingPipeline::generateShaderId(const std::string& materialId,
                                                         emberlume::ParticleRendererType rendererType) {
    switch (rendererType) {
    case emberlume::ParticleRendererType::trail:
        return shaderPrefix + materialId + "-trail";
    case emberlume::ParticleRendererType::mesh:
        return shaderPrefix + materialId + "-mesh";
    default:
        return shaderPrefix + materialId + "-sprite";
    }
}

std::string HDREffectRenderingPipeline::generateShaderCode(const std::string& source, const std::string& mainCode,
                                                           const std::string& parameterCode) {
    return ShaderSources::generateShaderCode(source, mainCode, parameterCode);
}

void HDREffectRenderingPipeline::applyImageEffectSettings(const emberlume::ImageEffectSettings& settings) {
    imageEffects = settings.effects;
}

void HDREffectRenderingPipeline::applyCameraSettings(const emberlume::CameraSettings& settings) {
    cameraSettings = settings;
}

void HDREffectRenderingPipeline::applyRenderSettings(const emberlume::RenderSettings& settings) {
    renderSettings = settings;
    // The resize reads renderSettings, so the new settings have to be stored before this call.
    resizeFrame();
}

std::vector<glm::uvec2> HDREffectRenderingPipeline::bloomLevelSizes(std::uint32_t w, std::uint32_t h) {
    // The factor is 6 / 1024, so the level count grows with the longer side: 800 x 600 gives
    // 4.6875, rounded to 5 levels from 400 x 300 down to 25 x 18. At 1920 x 1080 the product 11.25
    // is clamped to 8 levels, from 960 x 540 down to 7 x 4.
    float product = static_cast<float>(std::max(w, h)) * 0.005859375f;
    auto count = static_cast<std::uint32_t>(
        std::clamp(std::round(product), static_cast<float>(minBloomLevels), static_cast<float>(maxBloomLevels)));
    std::vector<glm::uvec2> sizes;
    for (std::uint32_t i = 0; i < count; ++i) {
        // Each level is shifted from the full frame size and rounds down, so 1080 gives 135 at
        // level 2 and 67 at level 3. A small frame can end below the minimum count: 2 x 2 yields
        // the single level 1 x 1, and a side of 1 pixel yields none.
        glm::uvec2 size(w >> (i + 1), h >> (i + 1));
        // A level of zero pixels cannot be a framebuffer attachment: the chain ends before it.
        if (size.x == 0 || size.y == 0) {
            break;
        }
        sizes.push_back(size);
    }
    return sizes;
}

// Remakes the frame targets as one set when the frame size or the bloom chain changes. Texture
// handles given out earlier are dead after that.
void HDREffectRenderingPipeline::resizeFrame() {
    std::uint32_t w = renderSettings.frameWidth;
    std::uint32_t h = renderSettings.frameHeight;
    auto bloomSizes = renderSettings.hdrEnabled ? bloomLevelSizes(w, h) : std::vector<glm::uvec2>{};
    // Comparing the number of bloom levels is enough, since their sizes follow from the frame size
    // alone; the number differs when HDR is switched on or off. The check of sceneFrameBuffer
    // forces the first build.
    if (w == width && h == height && sceneFrameBuffer && bloomSizes.size() == bloomTextures.size()) {
        return;
    }
    auto& device = graphicsDevice();
    width = w;
    height = h;
    // Half-float pixels let colours above 1 survive until tone mapping; an 8-bit target would cut
    // them off. The motion target needs its sign and fractions kept in the same way.
    sceneColorTexture = frameTexture(device, TextureDataFormat::rgba16f, w, h);
    depthTexture = frameTexture(device, TextureDataFormat::depth24, w, h);
    motionTexture = frameTexture(device, TextureDataFormat::rgba16f, w, h);
    // The scene has a depth buffer of its own, apart from depthTexture. Particle shaders can then
    // sample depthTexture while the scene is drawn; sampling a texture that is attached to the
    // bound framebuffer is undefined.
    sceneDepthRenderBuffer = std::make_unique<RenderBuffer>(device, TextureDataFormat::depth24, w, h);
    using Buffer = FrameBufferAttachment::Buffer;
    using Target = FrameBufferAttachment::Target;
    // The attachments carry bare device handles and own nothing, so the textures and the render
    // buffer have to exist first and must be replaced together with this framebuffer.
    sceneFrameBuffer = std::make_unique<FrameBuffer>(
        device, std::vector<FrameBufferAttachment>{
                    {Buffer::color0, Target::texture, sceneColorTexture->deviceHandle()},
                    {Buffer::color1, Target::texture, motionTexture->deviceHandle()},
                    {Buffer::depth, Target::renderBuffer, sceneDepthRenderBuffer->deviceHandle()}});
    // A framebuffer writes only to its first colour attachment by default, so without this call
    // the motion texture would receive nothing.
    sceneFrameBuffer->setDrawBuffers({Buffer::color0, Buffer::color1});
    depthFrameBuffer = std::make_unique<FrameBuffer>(device, Buffer::depth, *depthTexture);
    // The framebuffer refers to the first bloom texture, so it goes before the textures do. With
    // HDR off it stays null and the chain stays empty.
    bloomFrameBuffer.reset();
    bloomTextures.clear();
    for (const auto& size : bloomSizes) {
        bloomTextures.push_back(frameTexture(device, TextureDataFormat::rgba16f, size.x, size.y));
    }
    // This check also covers a frame too small for any level, where front() on the empty list
    // would be undefined.
    if (!bloomTextures.empty()) {
        bloomFrameBuffer = std::make_unique<FrameBuffer>(device, Buffer::color0, *bloomTextures.front());
    }
    // Two targets are needed because an effect cannot read the texture it is writing to: one holds
    // the input while the other takes the output. The framebuffer starts out on A.
    postProcessingTextureA = frameTexture(device, TextureDataFormat::rgba8, w, h);
    postProcessingTextureB = frameTexture(device, TextureDataFormat::rgba8, w, h);
    postProcessingFrameBuffer = std::make_unique<FrameBuffer>(device, Buffer::color0, *postProcessingTextureA);
}

// Takes the name without its prefix, so "fallback-mesh" looks up "shader-fallback-mesh". An
// unregistered name gives the invalid handle, not an exception.
std::uint32_t HDREffectRenderingPipeline::shaderHandle(const std::string& suffix) const {
    return graphicsResources().deviceHandle(shaderPrefix + suffix);
}

}
