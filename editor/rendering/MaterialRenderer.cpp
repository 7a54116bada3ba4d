/*
 * Draws a small fixed scene in two passes: ground and material mesh go into a scene texture with a
 * depth buffer, then a full-screen pass turns that texture into the output texture handed to the
 * caller. `set` compiles the material's shader and sizes its parameter buffer; `render` refreshes
 * textures, fills and binds the uniform blocks, draws, and runs the gamma pass last because it
 * reads the finished scene. Shaders, image textures and the default sampler are looked up by
 * prefixed name in the shared collection at draw time, while meshes, targets and uniform buffers
 * belong to the renderer.
 */
#include "editor/rendering/MaterialRenderer.h"

#include <spdlog/spdlog.h>

#include "editor/graphics/Sampler.h"
#include "editor/graphics/Shader.h"
#include "editor/rendering/ImageTextures.h"
#include "editor/rendering/MaterialParameterWriter.h"
#include "editor/rendering/MeshFactory.h"
#include "editor/rendering/PipelineUniformBlocks.h"
#include "editor/rendering/ShaderSources.h"
#include "editor/rendering/TextureFactory.h"
#include "editor/rendering/UniformBuffers.h"
#include "engine/asset/ImageEffectParameters.h"

namespace lumeditor::rendering {

using graphics::BufferType;
using graphics::DataType;
using graphics::FrameBufferAttachment;
using graphics::PixelFormat;
using graphics::RenderState;
using graphics::Shader;
using graphics::TextureDataFormat;

const std::string MaterialRenderer::shaderPrefix = "shader-";
const std::string MaterialRenderer::texturePrefix = "texture-";
const std::string MaterialRenderer::samplerPrefix = "sampler-";

namespace {

// The global block of the pipeline's uniform buffers, laid out as the buffer is filled.
const std::string globalBlockSource = R"(
layout(std140) uniform ub_Global {
    mat4 u_ProjectionMatrix;
    mat4 u_ViewMatrix;
    vec4 u_Viewport;
    vec4 u_CameraPosition;
    vec4 u_CameraRange;
    float u_Time;
    int u_Effect3d;
};
)";

}

// Joined at start-up from `globalBlockSource`, which must stay defined above it, since strings in
// one source file are initialised in order of definition. In alignment mode 1 the mesh's x and y
// are laid along the camera's right and up axes, the first two rows of the view matrix, so the
// quad faces the camera. The remaining outputs stand in for particle data: life runs from 0 to 1
// every second, velocity is smooth noise over time, and the previous clip position lies a sixtieth
// of that velocity back.
const std::string MaterialRenderer::vertexShaderSource = R"(#version 330 core
layout(location = 0) in vec3 in_Position;
layout(location = 1) in vec3 in_Normal;
layout(location = 2) in vec2 in_TextureCoord;
)" + globalBlockSource + R"(
layout(std140) uniform ub_ParticleType {
    vec4 u_Offset;
    vec4 u_Pivot;
    vec4 u_EmitterPosition;
    vec4 u_EmitterOrientation;
    int u_AlignmentMode;
    int u_TrailId;
    int u_TrailTextureRotation;
    float u_TrailTextureTiling;
    float u_EffectTime;
    float u_EmitterTime;
};

out vec3 v_WorldPosition;
out vec3 v_WorldNormal;
out vec2 v_TextureCoord;
out vec4 v_Color;
out vec3 v_Velocity;
out vec4 v_CurrClipPosition;
out vec4 v_PrevClipPosition;
out float v_Life;
flat out int v_Id;

float previewRand(float n) {
    return fract(sin(n) * 43758.5453123);
}

float previewNoise(float p) {
    return mix(previewRand(floor(p)), previewRand(floor(p) + 1.0), fract(p));
}

void main() {
    vec4 worldPosition = vec4(in_Position, 1.0);
    if (u_AlignmentMode == 1) {
        vec3 cameraRight = vec3(u_ViewMatrix[0][0], u_ViewMatrix[1][0], u_ViewMatrix[2][0]);
        vec3 cameraUp = vec3(u_ViewMatrix[0][1], u_ViewMatrix[1][1], u_ViewMatrix[2][1]);
        worldPosition = vec4(cameraRight * in_Position.x + cameraUp * in_Position.y, 1.0);
    }
    float t = u_Time;
    v_WorldPosition = worldPosition.xyz;
    v_WorldNormal = normalize(in_Normal);
    v_TextureCoord = in_TextureCoord;
    v_Color = vec4(1.0);
    v_Id = 0;
    v_Life = mod(t, 1.0);
    v_Velocity = vec3(previewNoise(t + 1.0), previewNoise(t + 2.0), previewNoise(t + 3.0));
    v_CurrClipPosition = u_ProjectionMatrix * u_ViewMatrix * worldPosition;
    v_PrevClipPosition = u_ProjectionMatrix * u_ViewMatrix * vec4(worldPosition.xyz - v_Velocity / 60.0, 1.0);
    gl_Position = v_CurrClipPosition;
}
)";

// Passes the untransformed position on, since the ground is already in world space and the
// fragment shader measures its distance to the camera.
const std::string MaterialRenderer::staticModelVertexShaderSource = R"(#version 330 core
layout(location = 0) in vec3 in_Position;
)" + globalBlockSource + R"(
out vec3 v_Position;

void main() {
    v_Position = in_Position;
    gl_Position = u_ProjectionMatrix * u_ViewMatrix * vec4(in_Position, 1.0);
}
)";

// The fog rises linearly: a distance of 0.75 gives 1 - 0.25 / 0.5 = 0.5, an even mix of both
// colours. The far colour has to equal `backgroundColor`, otherwise the ground's edge would show
// against the cleared background.
const std::string MaterialRenderer::staticModelFragmentShaderSource = R"(#version 330 core
)" + globalBlockSource + R"(
in vec3 v_Position;
layout(location = 0) out vec4 out_Color;

// Grey ground up to half a unit from the camera, the background colour from one unit on.
void main() {
    float d = distance(u_CameraPosition.xyz, v_Position);
    float fog = clamp(1.0 - (1.0 - d) / (1.0 - 0.5), 0.0, 1.0);
    out_Color = mix(vec4(0.50, 0.50, 0.50, 1.0), vec4(0.56, 0.74, 0.86, 1.0), fog);
}
)";

namespace {

// Microseconds to seconds: 2500000 becomes 2.5.
constexpr float previewTimeScale = 1.0e-6f;
// Repeated as the far colour in the ground's fragment shader; change both together.
const glm::vec4 backgroundColor(0.56f, 0.74f, 0.86f, 1.0f);

// Names without prefix; the collection holds the material's shader as "shader-matpreview-main".
const std::string mainShaderName = "matpreview-main";
const std::string staticModelShaderName = "matpreview-static-model";

}

// Builds all that does not depend on a material. The material's own shader is left to `set`, so
// `render` has nothing to draw with before the first successful call.
MaterialRenderer::MaterialRenderer(graphics::GraphicsDevice& device, GraphicsResourceCollection& resources,
                                   std::uint32_t width, std::uint32_t height)
    : device(device), resources(resources), width(width), height(height), startTime(std::chrono::steady_clock::now()) {
    // Two colour targets are needed because the gamma pass samples the first while writing the
    // second; reading a texture that is also the render target is undefined.
    sceneTexture = std::make_unique<graphics::Texture>(device, TextureDataFormat::rgba8, width, height, DataType::uint8,
                                                       PixelFormat::rgba, false, nullptr);
    outputTexture = std::make_unique<graphics::Texture>(device, TextureDataFormat::rgba8, width, height,
                                                        DataType::uint8, PixelFormat::rgba, false, nullptr);
    depthRenderBuffer = std::make_unique<graphics::RenderBuffer>(device, TextureDataFormat::depth24, width, height);
    // Takes raw handles, so the colour texture and depth buffer above must exist first and stay
    // alive as long as the frame buffer is drawn to.
    sceneFrameBuffer = std::make_unique<graphics::FrameBuffer>(
        device, std::vector<FrameBufferAttachment>{
                    {FrameBufferAttachment::Buffer::color0, FrameBufferAttachment::Target::texture,
                     sceneTexture->deviceHandle()},
                    {FrameBufferAttachment::Buffer::depth, FrameBufferAttachment::Target::renderBuffer,
                     depthRenderBuffer->deviceHandle()}});
    outputFrameBuffer =
        std::make_unique<graphics::FrameBuffer>(device, FrameBufferAttachment::Buffer::color0, *outputTexture);
    globalBuffer = uniformBuffer(device, sizeof(GlobalUniformBlock));
    particleTypeBuffer = uniformBuffer(device, sizeof(ParticleTypeUniformBlock));
    lightSourceBuffer = uniformBuffer(device, sizeof(LightSourcesUniformBlock));
    // Default parameters, uploaded once here; later the buffer is only bound.
    emberlume::ImageEffectParameters noBackground;
    postProcessingBuffer = std::make_unique<graphics::BufferObject>(device, BufferType::uniform,
                                                                    sizeof(noBackground), &noBackground);
    groundMesh = createGroundMesh(device);
    spriteMesh = createSpriteMesh(device, 0.2f, 0.2f);
    sphereMesh = createSphereMesh(device, 0.2f, 24, 24);
    screenQuadMesh = createScreenQuadMesh(device);
    // Opaque black. Like the other shared objects below, it is made only when the collection lacks
    // it, so a second renderer or another user of the name keeps the existing one.
    if (!resources.contains(texturePrefix + "default")) {
        resources.add(texturePrefix + "default", createColorTexture(device, 16, 16, 0, 0, 0, 255));
    }
    resources.createIfNotExist<graphics::Sampler>(samplerPrefix + "default", device, graphics::TextureFilter::linear,
                                                  graphics::TextureWrapMode::repeat, false);
    resources.createIfNotExist<Shader>(shaderPrefix + staticModelShaderName, device, staticModelVertexShaderSource,
                                       staticModelFragmentShaderSource, "", "", std::vector<std::string>{"ub_Global"},
                                       std::vector<std::string>{});
    // A block's place in the list is its binding point: the four empty names put
    // ub_PostProcessParameters at index 4, where `applyGammaCorrection` binds its buffer.
    resources.createIfNotExist<Shader>(shaderPrefix + "final", device, passthroughVertexShaderSource,
                                       finalFragmentShaderSource, "", "",
                                       std::vector<std::string>{"", "", "", "", "ub_PostProcessParameters"},
                                       std::vector<std::string>{"s_Texture0"});
}

MaterialRenderer::~MaterialRenderer() = default;

// The new shader is built completely before anything in the collection changes. If its constructor
// throws, the old shader and the parameter buffer sized for it remain together, although the asset
// and build are already the new ones.
void MaterialRenderer::set(const emberlume::MaterialAsset& asset, const emberlume::ShaderGraph::BuildResult& build) {
    materialAsset = asset;
    buildResult = build;
    bool lit = asset.material().lightingMode() == emberlume::LightingMode::lit;
    std::string fragmentSource =
        ShaderSources::generateShaderCode(lit ? litShaderTemplate : unlitShaderTemplate,
                                          build.mainCode, build.parameterCode);
    // The vertex stage takes no code from the graph, hence the two empty insertions.
    std::string vertexSource = ShaderSources::generateShaderCode(vertexShaderSource, "", "");
    // The list order gives the texture units: the depth sampler is unit 0 and the graph's samplers
    // start at unit 1, the same layout that `renderMesh` fills. Inserting a name in front would
    // shift every material texture.
    std::vector<std::string> samplers{"u_DepthTexture"};
    const auto& textureSamplers = emberlume::ShaderGraph::graphLanguage.textureSamplers;
    samplers.insert(samplers.end(), textureSamplers.begin(), textureSamplers.end());
    std::string name = shaderPrefix + mainShaderName;
    spdlog::debug("Creating graphics resource \"{0}\"...", name);
    auto shader = std::make_unique<Shader>(
        device, vertexSource, fragmentSource, "", "",
        std::vector<std::string>{"ub_Global", "ub_ParticleType", "ub_LightSources", "ub_MaterialParameters"}, samplers);
    // Read before the move below empties `shader`. A size of 0 means the material has no parameter
    // block; the buffer is then null and `fillMaterialParameters` returns at once.
    std::uint32_t size = shader->uniformBlockSize("ub_MaterialParameters");
    // Its creating message is logged above; registering it adds no second one.
    resources.replace(name, std::move(shader));
    materialParameterBuffer = size > 0 ? uniformBuffer(device, size) : nullptr;
    refreshImageTextures(device, resources, asset.images(), imageTextureIds);
}

std::uint32_t MaterialRenderer::render() {
    // Also guarantees the type that `fillMaterialParameters` relies on for its cast.
    if (!resources.containsWithType<Shader>(shaderPrefix + mainShaderName)) {
        return graphics::invalidHandle;
    }
    // The effect pipeline shares the texture names and may have replaced or released one of
    // the material's images since `set`.
    refreshImageTextures(device, resources, materialAsset.images(), imageTextureIds);
    // Both fill steps upload and bind before the first draw, which reads the bound blocks.
    fillUniformBlocks();
    fillMaterialParameters();
    device.setViewport(0, 0, static_cast<int>(width), static_cast<int>(height));
    sceneFrameBuffer->clearDepth(1.0f);
    sceneFrameBuffer->clearColor(backgroundColor.r, backgroundColor.g, backgroundColor.b, backgroundColor.a);

    // The ground goes first and without a depth test, so it lies over the clear colour and the
    // material can blend with it.
    RenderState ground;
    ground.depthTest = 0;
    ground.depthMask = 1;
    ground.reserved = 0;
    ground.blend = 0;
    ground.cull = 0;
    renderMesh(*groundMesh, ground, staticModelShaderName, {});

    // The material is tested against depth but writes none, so its own surfaces do not hide one
    // another.
    RenderState material;
    material.depthTest = 1;
    material.depthMask = 0;
    material.reserved = 0;
    using graphics::BlendEquation;
    using graphics::BlendFactor;
    // The source factor one treats the shader's colour as already multiplied by its alpha. With
    // colour 0.25 and alpha 0.5 over a ground of 0.5, normal gives 0.25 + 0.5 * 0.5 = 0.5 and
    // additive gives 0.25 + 0.5 = 0.75.
    switch (materialAsset.material().blendMode()) {
    case emberlume::BlendMode::off:
        material.blend = 0;
        break;
    case emberlume::BlendMode::normal:
    case emberlume::BlendMode::additive:
        material.blend = 1;
        material.blendEquationRgb = material.blendEquationAlpha = static_cast<std::int32_t>(BlendEquation::add);
        material.blendSrcRgb = static_cast<std::int32_t>(BlendFactor::one);
        material.blendDstRgb = static_cast<std::int32_t>(
            materialAsset.material().blendMode() == emberlume::BlendMode::normal ? BlendFactor::oneMinusSrcAlpha
                                                                                 : BlendFactor::one);
        break;
    // Reverse subtraction takes the source from the weighted destination: colour 0.2 with alpha
    // 0.25 over 0.8 gives 0.8 * 0.75 - 0.2 = 0.4. Alpha has both factors at one, so it becomes
    // destination alpha minus source alpha.
    case emberlume::BlendMode::subtractive:
        material.blend = 1;
        material.blendEquationRgb = material.blendEquationAlpha =
            static_cast<std::int32_t>(BlendEquation::reverseSubtract);
        material.blendSrcRgb = static_cast<std::int32_t>(BlendFactor::one);
        material.blendDstRgb = static_cast<std::int32_t>(BlendFactor::oneMinusSrcAlpha);
        material.blendSrcAlpha = material.blendDstAlpha = static_cast<std::int32_t>(BlendFactor::one);
        break;
    }
    // Every sampler of the language gets a texture, the default one beyond the build's list: an
    // unbound unit would sample whatever the last draw or read-back left there.
    std::vector<std::string> textureIds = buildResult.textureResourceIds;
    const auto samplerCount = emberlume::ShaderGraph::graphLanguage.textureSamplers.size();
    // With three samplers and one id from the build, the list becomes that id, "default",
    // "default". A longer list is not cut here.
    if (textureIds.size() < samplerCount) {
        textureIds.resize(samplerCount, "default");
    }
    // The sphere is closed, and without depth writes its far side would blend through the near
    // one, so back faces are culled. The flat sprite is drawn from both sides.
    if (mode_ == MeshMode::sphere) {
        material.cull = 1;
        material.cullFace = static_cast<std::int32_t>(graphics::Face::back);
        renderMesh(*sphereMesh, material, mainShaderName, textureIds);
    } else {
        material.cull = 0;
        renderMesh(*spriteMesh, material, mainShaderName, textureIds);
    }
    applyGammaCorrection();
    return outputTexture->deviceHandle();
}

// Fills CPU copies of the three blocks, uploads them, and binds them anew for each frame, as other
// passes on the same device may use the same binding points.
void MaterialRenderer::fillUniformBlocks() {
    float time = static_cast<float>(std::chrono::duration_cast<std::chrono::microseconds>(
                                        std::chrono::steady_clock::now() - startTime)
                                        .count()) *
                 previewTimeScale;
    GlobalUniformBlock global;
    // Columns of a perspective projection with a 60 degree field of view (1 / tan 30° = 1.732) and
    // planes at 0.1 and 100: -100.1 / 99.9 = -1.002002 and -20 / 99.9 = -0.2002002. The equal x
    // and y scales suit a square target. `cameraRange` repeats the planes.
    global.projectionMatrix = glm::mat4(glm::vec4(1.7320509f, 0, 0, 0), glm::vec4(0, 1.7320509f, 0, 0),
                                        glm::vec4(0, 0, -1.002002f, -1), glm::vec4(0, 0, -0.2002002f, 0));
    // Looks from `cameraPosition` at the origin. The distance is sqrt(0.05² + 0.25²) = 0.25495,
    // and 0.25 and 0.05 divided by it give 0.98058 and 0.19612. Moving the camera means changing
    // both this matrix and the position.
    global.viewMatrix = glm::mat4(glm::vec4(1, 0, 0, 0), glm::vec4(0, 0.98058069f, 0.19611613f, 0),
                                  glm::vec4(0, -0.19611613f, 0.98058069f, 0), glm::vec4(0, 0, -0.25495097f, 1));
    global.viewport = glm::vec4(0.0f, 0.0f, static_cast<float>(width), static_cast<float>(height));
    global.cameraPosition = glm::vec4(0.0f, 0.05f, 0.25f, 0.0f);
    global.cameraRange = glm::vec4(0.1f, 100.0f, 0.0f, 0.0f);
    global.time = time;
    global.effect3d = 1;
    ParticleTypeUniformBlock particleType;
    // Mode 1 selects the camera-facing branch of the vertex shader; the sphere keeps its own
    // positions.
    particleType.alignmentMode = mode_ == MeshMode::sprite ? 1 : 0;
    particleType.trailTextureTiling = 1.0f;
    particleType.effectTime = time;
    particleType.emitterTime = time;
    LightSourcesUniformBlock lights;
    // A tenth of the background colour, so the ambient tint matches the surroundings.
    lights.ambientLight = glm::vec4(0.056f, 0.074f, 0.086f, 0.0f);
    auto& sun = lights.lightSources[0];
    // The vector (0.4, -1, 0) scaled to unit length.
    sun.direction = glm::vec4(0.3713907f, -0.92847675f, 0.0f, 0.0f);
    sun.color = glm::vec4(1.0f);
    sun.intensity = 3.0f;
    sun.position = glm::vec4(0.0f, 0.0f, 0.0f, 1.0f);
    sun.range = 0.0f;
    sun.attenuation = 0.0f;
    sun.spotAngleAttenuation = 0.0f;
    globalBuffer->upload(0, sizeof(global), &global);
    particleTypeBuffer->upload(0, sizeof(particleType), &particleType);
    lightSourceBuffer->upload(0, sizeof(lights), &lights);
    globalBuffer->bind(static_cast<std::uint32_t>(UniformBindingPoint::global), 0,
                       uniformBufferSize(sizeof(GlobalUniformBlock)));
    particleTypeBuffer->bind(static_cast<std::uint32_t>(UniformBindingPoint::particleType), 0,
                             uniformBufferSize(sizeof(ParticleTypeUniformBlock)));
    lightSourceBuffer->bind(static_cast<std::uint32_t>(UniformBindingPoint::lightSources), 0,
                            uniformBufferSize(sizeof(LightSourcesUniformBlock)));
}

// Builds the whole parameter block in memory and uploads it in one go. Values come from the asset
// copy stored by `set`, so a later edit of the caller's asset shows only after another `set`.
void MaterialRenderer::fillMaterialParameters() {
    if (!materialParameterBuffer) {
        return;
    }
    // The unchecked cast holds because `render` has verified the resource's type before calling.
    auto& shader = static_cast<Shader&>(*resources.deviceObject(shaderPrefix + mainShaderName));
    // Starts zeroed, so a member that no parameter writes reads as 0.
    std::vector<unsigned char> image(shader.uniformBlockSize("ub_MaterialParameters"), 0);
    const auto& graph = materialAsset.material().shaderGraph();
    using Value = emberlume::VariantParameter::Value;
    for (const auto& [nodeId, definition] : graph.shaderParameters()) {
        // Parameters the build gave no member name are skipped, as are nodes that are gone or have
        // no value. The order of the tests matters: the node is looked up only once it is known to
        // exist, and `front` on an empty list would be undefined.
        auto member = buildResult.parameterNames.find(nodeId);
        if (member == buildResult.parameterNames.end() || !graph.containsNode(nodeId) ||
            graph.node(nodeId).parameters().empty() || image.empty()) {
            continue;
        }
        const Value& value = graph.node(nodeId).parameters().front();
        writeMaterialParameter(shader, member->second, value, value.type(), image);
    }
    if (!image.empty()) {
        materialParameterBuffer->upload(0, static_cast<std::uint32_t>(image.size()), image.data());
        materialParameterBuffer->bind(static_cast<std::uint32_t>(UniformBindingPoint::materialParameters), 0,
                                      static_cast<std::uint32_t>(image.size()));
    }
}

// Draws into the scene frame buffer, with the shader found by name so that a replacement made by
// `set` takes effect at the next draw.
void MaterialRenderer::renderMesh(const Mesh& mesh, const RenderState& state, const std::string& shaderName,
                                  const std::vector<std::string>& textureIds) {
    graphics::DrawCommand command(mesh.geometry());
    command.renderState = state;
    command.frameBuffer = sceneFrameBuffer->deviceHandle();
    command.shader = resources.deviceHandle(shaderPrefix + shaderName);
    std::uint32_t defaultTexture = resources.deviceHandle(texturePrefix + "default");
    std::uint32_t defaultSampler = resources.deviceHandle(samplerPrefix + "default");
    // Unit 0 is the material shader's depth sampler; the preview supplies the default texture
    // there.
    command.textures[0] = defaultTexture;
    command.samplers[0] = defaultSampler;
    std::uint32_t count = 1;
    for (const auto& id : textureIds) {
        // Tested before the arrays are written, so ids beyond the last unit are dropped. Two ids
        // fill units 1 and 2 and leave a count of 3.
        if (count == graphics::maxTextureUnits) {
            break;
        }
        // An id without a texture falls back to the default one, and the ids after it keep their
        // units.
        bool present = resources.containsWithType<graphics::Texture>(texturePrefix + id);
        command.textures[count] = present ? resources.deviceHandle(texturePrefix + id) : defaultTexture;
        command.samplers[count] = defaultSampler;
        ++count;
    }
    command.textureCount = count;
    device.draw(command);
}

// Must follow the scene's draws, whose result it samples. Depth test, blending and culling are
// off, so the quad simply overwrites the output texture.
void MaterialRenderer::applyGammaCorrection() {
    postProcessingBuffer->bind(static_cast<std::uint32_t>(UniformBindingPoint::postProcessParameters), 0,
                               sizeof(emberlume::ImageEffectParameters));
    graphics::DrawCommand command(screenQuadMesh->geometry());
    command.renderState.depthTest = 0;
    command.renderState.depthMask = 0;
    command.renderState.reserved = 0;
    command.renderState.blend = 0;
    command.renderState.cull = 0;
    command.renderState.polygonMode = static_cast<std::int32_t>(graphics::PolygonMode::fill);
    command.frameBuffer = outputFrameBuffer->deviceHandle();
    command.shader = resources.deviceHandle(shaderPrefix + "final");
    // Unit 0 is s_Texture0, the final shader's only sampler.
    command.textures[0] = sceneTexture->deviceHandle();
    command.samplers[0] = resources.deviceHandle(samplerPrefix + "default");
    command.textureCount = 1;
    device.draw(command);
}

}
