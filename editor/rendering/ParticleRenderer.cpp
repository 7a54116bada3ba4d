/*
 * Holds the steps that the particle renderers share: working out the uniform values of a draw,
 * choosing its blend, depth and culling state, and issuing it. A derived `render` gets a block
 * from `particleTypeBlock`, sends it with `uploadParticleTypeBlock` and then calls `drawMesh`,
 * which takes its state from `renderState`. The upload has to come before the draw that reads it,
 * since the buffer is passed in by the caller and can be rewritten for the next draw.
 */
#include "editor/rendering/ParticleRenderer.h"

#include <algorithm>

#include "engine/common/Transform.h"

namespace lumeditor::rendering {

ParticleRenderer::ParticleRenderer(graphics::GraphicsDevice& device, const GraphicsResourceCollection& resources)
    : device(device), resources(resources) {}

ParticleTypeUniformBlock ParticleRenderer::particleTypeBlock(const RenderOptions& options,
                                                             const emberlume::Effect& effect,
                                                             const emberlume::ParticleRuntimeId& runtimeId,
                                                             const emberlume::RuntimeContext& context) {
    // Both lookups throw for a stale id, and they run before the block is uploaded, so a failed
    // call leaves the uniform buffer as it was.
    const emberlume::ParticleType& type = effect.particleTypes().at(runtimeId.particleTypeId);
    const emberlume::Node& emitter = effect.sceneGraph().at(runtimeId.emitterId);
    const emberlume::Transform transform = effect.sceneGraph().globalTransform(runtimeId.emitterId, context, true);
    const auto& trail = type.trailRendererSettings();
    ParticleTypeUniformBlock block;
    // The offset is narrowed from double to single precision here, and each vector gets a zero w
    // to fill its four-component field.
    block.offset = glm::vec4(glm::vec3(options.offset), 0.0f);
    block.pivot = glm::vec4(glm::vec3(type.pivot().result()), 0.0f);
    block.emitterPosition = glm::vec4(glm::vec3(transform.position()), 0.0f);
    block.emitterOrientation =
        glm::vec4(glm::vec3(effect.sceneGraph().globalOrientation(runtimeId.emitterId, context, true)), 0.0f);
    block.alignmentMode = static_cast<std::int32_t>(type.alignmentMode());
    block.trailId = 0;
    block.trailTextureRotation = static_cast<std::int32_t>(trail.textureRotation);
    block.trailTextureTiling = static_cast<float>(trail.textureUVFactor);
    block.effectTime = static_cast<float>(context.time());
    block.emitterTime = static_cast<float>(emitter.timeSinceStart(context, true));
    return block;
}

graphics::RenderState ParticleRenderer::renderState(const RenderOptions& options, bool cullBackFaces) {
    using graphics::BlendEquation;
    using graphics::BlendFactor;
    auto value = [](auto e) { return static_cast<std::int32_t>(e); };
    graphics::RenderState state;
    switch (options.blendMode) {
    case emberlume::BlendMode::normal:
    case emberlume::BlendMode::additive:
    case emberlume::BlendMode::subtractive: {
        const bool subtractive = options.blendMode == emberlume::BlendMode::subtractive;
        const bool additive = options.blendMode == emberlume::BlendMode::additive;
        // A source factor of one expects colours already multiplied by their alpha. For a source
        // of 0.5 with alpha 0.5 over a destination of 1.0, normal gives 0.5 + 1.0 * 0.5 = 1.0,
        // additive gives 0.5 + 1.0 = 1.5, and subtractive gives 1.0 * 0.5 - 0.5 = 0.
        state.blend = 1;
        state.blendEquationRgb = value(subtractive ? BlendEquation::reverseSubtract : BlendEquation::add);
        state.blendEquationAlpha = state.blendEquationRgb;
        state.blendSrcRgb = value(BlendFactor::one);
        state.blendDstRgb = value(additive ? BlendFactor::one : BlendFactor::oneMinusSrcAlpha);
        state.blendSrcAlpha = value(BlendFactor::one);
        state.blendDstAlpha = value(BlendFactor::oneMinusSrcAlpha);
        break;
    }
    default:
        // Off, and any value from a damaged file: opaque.
        state.blend = 0;
        break;
    }
    const bool opaque = state.blend == 0;
    state.depthTest = options.effect3d ? 1 : 0;
    // Blended particles do not write depth, so one drawn earlier cannot hide another that lies
    // behind it.
    state.depthMask = opaque ? 1 : 0;
    state.depthFunction = -1;
    state.reserved = 0;
    state.cull = cullBackFaces ? 1 : 0;
    state.cullFace = cullBackFaces ? value(graphics::Face::back) : -1;
    state.polygonMode = value(options.wireframe ? graphics::PolygonMode::line : graphics::PolygonMode::fill);
    return state;
}

void ParticleRenderer::uploadParticleTypeBlock(const ParticleTypeUniformBlock& block, graphics::BufferObject& buffer) {
    buffer.upload(0, sizeof(block), &block);
    // The bound range is the whole buffer as the device reports it, not just the bytes written
    // above.
    buffer.bind(static_cast<std::uint32_t>(UniformBindingPoint::particleType), 0,
                device.getBufferSize(buffer.deviceHandle()));
}

void ParticleRenderer::drawMesh(const Mesh& mesh, const RenderOptions& options, bool cullBackFaces,
                                std::uint32_t frameBuffer, std::uint32_t shader,
                                const std::vector<std::uint32_t>& textures,
                                const std::vector<std::uint32_t>& samplers) {
    graphics::DrawCommand command(mesh.geometry());
    command.renderState = renderState(options, cullBackFaces);
    command.frameBuffer = frameBuffer;
    command.shader = shader;
    // Entries beyond the limit are dropped, because the command's arrays have no room for them:
    // with a limit of 16, a list of 20 textures binds its first 16.
    const std::size_t textureCount = std::min<std::size_t>(textures.size(), graphics::maxTextureUnits);
    std::copy_n(textures.begin(), textureCount, command.textures.begin());
    command.textureCount = static_cast<std::uint32_t>(textureCount);
    std::copy_n(samplers.begin(), std::min<std::size_t>(samplers.size(), graphics::maxTextureUnits),
                command.samplers.begin());
    device.draw(command);
}

}
