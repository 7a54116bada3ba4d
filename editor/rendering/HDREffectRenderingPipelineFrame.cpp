// Drawing one frame: renderers, uniform blocks, depth pre-pass, scene pass with grid and
// wrap-around copies, bloom, tone mapping, the image effect chain and the final pass.
#include <algorithm>
#include <cmath>
#include <unordered_set>

#include "editor/rendering/BuiltInMaterialRepository.h"
#include "editor/rendering/HDREffectRenderingPipeline.h"
#include "editor/rendering/ImageTextures.h"
#include "engine/common/Transform.h"
#include "engine/effect/LightSource.h"
#include "engine/effect/SpotLightSource.h"

namespace lumeditor::rendering {

using graphics::DrawCommand;
using graphics::FrameBufferAttachment;
using graphics::RenderState;

namespace {

// The quad must overwrite its target completely, so depth test, depth writes, blending and culling
// are all off: neither stored depth nor winding order can reject a pixel. Fill mode keeps the quad
// solid even while particles are drawn as wireframe.
RenderState screenPass() {
    RenderState state;
    state.depthTest = 0;
    state.depthMask = 0;
    state.blend = 0;
    state.cull = 0;
    state.polygonMode = static_cast<std::int32_t>(graphics::PolygonMode::fill);
    return state;
}

// The source colour is added unscaled and the target is weighted by one minus source alpha, so
// colours count as premultiplied. A source of 0.4 with alpha 0.5 over a target of 0.6 gives 0.4 +
// 0.6 * 0.5 = 0.7, and a source alpha of 0 makes the pass purely additive. The grid and the bloom
// upsampling both draw with this state.
RenderState blendOverPass() {
    RenderState state = screenPass();
    state.blend = 1;
    state.blendEquationRgb = static_cast<std::int32_t>(graphics::BlendEquation::add);
    state.blendEquationAlpha = static_cast<std::int32_t>(graphics::BlendEquation::add);
    state.blendSrcRgb = static_cast<std::int32_t>(graphics::BlendFactor::one);
    state.blendDstRgb = static_cast<std::int32_t>(graphics::BlendFactor::oneMinusSrcAlpha);
    return state;
}

glm::vec4 vec4f(const glm::dvec4& v) {
    return glm::vec4(v);
}

// The emitter's own position property (not its world transform) at the point of its lifetime
// that the engine's time falls on.
glm::dvec3 emitterPosition(const emberlume::Node& emitter, double time) {
    // The fraction restarts after each full duration. With start 1, duration 4 and time 11,
    // fmod(10, 4) is 2, which gives 0.5, the middle of the lifetime.
    double fraction = std::fmod(time - emitter.start(), emitter.duration()) / emitter.duration();
    return emitter.position().at(fraction);
}

}

// The stages hand over through textures: the scene pass fills the scene frame buffer, bloom reads
// the scene colour, tone mapping combines both into postProcessingTextureA, and
// renderPostProcessing carries on from there. Renderers and uniform blocks are filled first
// because the draws read them. The handles in the result name textures the pipeline keeps and
// draws into again on the next frame.
EffectRenderingPipeline::RenderResult HDREffectRenderingPipeline::render(const emberlume::EffectEngine& engine) {
    // The size must be settled before the camera is built, because its aspect ratio divides by the
    // height.
    if (width == 0 && height == 0) {
        resizeFrame();
    }
    RenderResult result;
    const auto& effect = engine.effect();
    auto& resources = graphicsResources();
    auto& device = graphicsDevice();
    // Has to run before any particle is drawn: renderParticles looks image textures up by name and
    // uses the default texture for a name it does not find.
    refreshImageTextures(device, resources, effect.resources().images(), imageTextureIds);
    Camera camera(cameraSettings, static_cast<double>(width) / static_cast<double>(height), effect.is3d());
    refreshRenderers(engine, camera);
    // Computed once and shared by the pre-pass, the scene pass and the wrap-around copies, so all
    // of them agree on the order.
    auto order = drawingOrder(engine, camera);
    fillGlobalBlock(camera, engine);
    fillLightSourceBlock(engine);
    globalUniformBuffer->upload(0, sizeof(globalBlock), &globalBlock);
    lightSourceUniformBuffer->upload(0, sizeof(lightSourceBlock), &lightSourceBlock);
    // These four bindings serve the whole frame. The material parameter block is missing here
    // because renderParticles binds a different buffer for each material.
    globalUniformBuffer->bind(static_cast<std::uint32_t>(UniformBindingPoint::global), 0,
                              uniformBufferSize(sizeof(GlobalUniformBlock)));
    particleTypeUniformBuffer->bind(static_cast<std::uint32_t>(UniformBindingPoint::particleType), 0,
                                    uniformBufferSize(sizeof(ParticleTypeUniformBlock)));
    lightSourceUniformBuffer->bind(static_cast<std::uint32_t>(UniformBindingPoint::lightSources), 0,
                                   uniformBufferSize(sizeof(LightSourcesUniformBlock)));
    postProcessingUniformBuffer->bind(static_cast<std::uint32_t>(UniformBindingPoint::postProcessParameters), 0,
                                      sizeof(emberlume::ImageEffectParameters));
    device.setViewport(0, 0, static_cast<int>(width), static_cast<int>(height));

    depthFrameBuffer->clearDepth(1.0f);
    // Blended particle types stay out of the pre-pass, since they must not hide what lies behind
    // them.
    for (const auto& id : order) {
        if (isOpaque(effect, effect.particleTypes().at(id.particleTypeId))) {
            renderParticles(engine, id, glm::vec3(0.0f), true);
        }
    }
    sceneFrameBuffer->clearColor(0.0f, 0.0f, 0.0f, 0.0f);
    sceneFrameBuffer->clearDepth(1.0f);
    // The grid goes in before the particles, so that blended particles are laid over it and not
    // the other way round.
    if (effect.is3d() && gridEnabled) {
        renderGrid();
    }
    for (const auto& id : order) {
        renderParticles(engine, id, glm::vec3(0.0f), false);
    }
    if (!effect.is3d() && renderSettings.seamlessRenderingEnabled) {
        // Clip space is 2 units wide and high, so a step of 2 is exactly one screen, and the eight
        // entries are the neighbours around the centre. With a centred orthographic projection 10
        // units wide, the copy {2, 0} unprojects to an offset of 10 along x. What leaves the frame
        // on one side therefore appears on the opposite side.
        glm::dmat4 inverse = glm::inverse(camera.projectionMatrix());
        static constexpr int copies[8][2] = {{-2, -2}, {0, -2}, {2, -2}, {-2, 0}, {2, 0}, {-2, 2}, {0, 2}, {2, 2}};
        for (const auto& copy : copies) {
            glm::vec4 point(glm::mat4(inverse) * glm::vec4(copy[0], copy[1], 0.0f, 1.0f));
            // Only the sideways part: the copies stay in the plane of the effect, so the
            // orthographic camera's depth range does not clip them.
            glm::vec3 offset(point.x, point.y, 0.0f);
            for (const auto& id : order) {
                renderParticles(engine, id, offset, false);
            }
        }
    }
    // Bloom needs the finished scene colour, copies included, and must be done before tone mapping
    // samples its largest level.
    if (renderSettings.hdrEnabled) {
        renderBloom();
    }

    DrawCommand quad(screenQuadMesh->geometry());
    quad.renderState = screenPass();
    // The slots of this block mean something different in each pass, so they are filled and
    // uploaded right before the draw that reads them. An intensity setting of 0.25 reaches the
    // shader as 1.0.
    postProcessingBlock.floats[0] = glm::vec4(static_cast<float>(renderSettings.hdrExposure));
    postProcessingBlock.floats[1] = glm::vec4(static_cast<float>(renderSettings.hdrBloomIntensity * 4.0));
    postProcessingBlock.ints[0] = glm::ivec4(renderSettings.hdrEnabled ? 1 : 0);
    uploadPostProcessingBlock();
    postProcessingFrameBuffer->attach(FrameBufferAttachment::Buffer::color0, FrameBufferAttachment::Target::texture,
                                      postProcessingTextureA->deviceHandle());
    postProcessingFrameBuffer->clearColor(0.0f, 0.0f, 0.0f, 0.0f);
    std::uint32_t defaultSampler = resources.deviceHandle(samplerPrefix + "default");
    quad.frameBuffer = postProcessingFrameBuffer->deviceHandle();
    quad.shader = shaderHandle("tonemapping");
    quad.textureCount = 3;
    quad.textures[0] = sceneColorTexture->deviceHandle();
    // Level 0 holds the accumulated bloom once renderBloom has finished. Without HDR or bloom
    // levels the default texture takes the unit, so the shader does not sample a leftover binding.
    quad.textures[1] = renderSettings.hdrEnabled && !bloomTextures.empty() ? bloomTextures.front()->deviceHandle()
                                                                           : resources.deviceHandle(texturePrefix + "default");
    quad.textures[2] = motionTexture->deviceHandle();
    quad.samplers[0] = quad.samplers[1] = quad.samplers[2] = defaultSampler;
    device.draw(quad);

    result.finalTexture = renderPostProcessing(quad);
    result.textures = {{"scene", sceneColorTexture->deviceHandle()},
                       {"depth", depthTexture->deviceHandle()},
                       {"motion", motionTexture->deviceHandle()}};
    // The levels are listed whether or not HDR is on; with HDR off, this frame has not drawn into
    // them.
    for (std::size_t i = 0; i < bloomTextures.size(); ++i) {
        result.textures.emplace_back("bloom-" + std::to_string(i), bloomTextures[i]->deviceHandle());
    }
    result.textures.emplace_back("final", result.finalTexture);
    return result;
}

// Runs the image effects by swapping two textures, then the final pass, and returns the texture
// drawn last. Expects the tone-mapped image in postProcessingTextureA and the viewport at frame
// size. With one visible effect the path is A to B, then B to A for the final pass, so A is
// returned; with none or two, B is returned.
std::uint32_t HDREffectRenderingPipeline::renderPostProcessing(const DrawCommand& toneMapping) {
    auto& resources = graphicsResources();
    auto& device = graphicsDevice();
    DrawCommand quad = toneMapping;
    quad.textureCount = 2;
    quad.textures[1] = motionTexture->deviceHandle();
    graphics::Texture* source = postProcessingTextureA.get();
    graphics::Texture* target = postProcessingTextureB.get();
    // Reads `source` and writes `target`, which must be different textures, since sampling the
    // texture being rendered to is undefined. The pointers are captured by reference, so a swap in
    // the loop takes effect at the next call.
    auto drawInto = [&](std::uint32_t shader) {
        postProcessingFrameBuffer->attach(FrameBufferAttachment::Buffer::color0, FrameBufferAttachment::Target::texture,
                                          target->deviceHandle());
        postProcessingFrameBuffer->clearColor(0.0f, 0.0f, 0.0f, 0.0f);
        quad.shader = shader;
        quad.textures[0] = source->deviceHandle();
        device.draw(quad);
    };
    if (renderSettings.postProcessingEnabled) {
        for (const auto& imageEffect : imageEffects) {
            std::string name = postProcessShaderPrefix + imageEffect.type();
            // A skipped effect causes no swap, so `source` still holds the newest image and the
            // next effect continues from it.
            if (!imageEffect.visible() || !resources.containsWithType<graphics::Shader>(name)) {
                continue;
            }
            // An effect without parameters draws with the block as the pass before it left it.
            if (!imageEffect.parameters().empty()) {
                emberlume::packImageEffectParameters(imageEffect.parameters(), postProcessingBlock);
                uploadPostProcessingBlock();
            }
            drawInto(resources.deviceHandle(name));
            std::swap(source, target);
        }
    }
    // Set only now because the tone mapping and the effects use the same slots: ints[0] was the
    // HDR switch and becomes the background switch here.
    postProcessingBlock.ints[0] = glm::ivec4(renderSettings.backgroundEnabled ? 1 : 0);
    postProcessingBlock.floats[0] = vec4f(renderSettings.backgroundColor);
    uploadPostProcessingBlock();
    // No swap follows the final draw, so the result is in `target`, not in `source`.
    drawInto(shaderHandle("final"));
    return target->deviceHandle();
}

void HDREffectRenderingPipeline::uploadPostProcessingBlock() {
    postProcessingUniformBuffer->upload(0, sizeof(postProcessingBlock), &postProcessingBlock);
}

// Works down the chain of levels and back up, leaving the sum in level 0. It changes the viewport
// for each level and must restore it, because the passes that follow rely on the frame size set in
// render.
void HDREffectRenderingPipeline::renderBloom() {
    if (bloomTextures.empty()) {
        return;
    }
    auto& device = graphicsDevice();
    std::uint32_t bloomSampler = graphicsResources().deviceHandle(samplerPrefix + "bloom");
    DrawCommand quad(screenQuadMesh->geometry());
    quad.renderState = screenPass();
    quad.frameBuffer = bloomFrameBuffer->deviceHandle();
    quad.shader = shaderHandle("bloom-downsample");
    quad.textureCount = 1;
    quad.samplers[0] = bloomSampler;
    quad.textures[0] = sceneColorTexture->deviceHandle();
    // Each level is drawn from the one before it: the scene goes to level 0, level 0 to level 1,
    // and so on. The source is switched after the draw, so a level is never read while it is the
    // target.
    for (const auto& level : bloomTextures) {
        bloomFrameBuffer->attach(FrameBufferAttachment::Buffer::color0, FrameBufferAttachment::Target::texture,
                                 level->deviceHandle());
        device.setViewport(0, 0, static_cast<int>(level->width()), static_cast<int>(level->height()));
        device.draw(quad);
        quad.textures[0] = level->deviceHandle();
    }
    quad.shader = shaderHandle("bloom-upsample");
    quad.renderState = blendOverPass();
    // Each level is blended onto the next larger one, without a clear, so that the downsampled
    // content there is kept. With three levels the steps are 2 onto 1, then 1 onto 0. The early
    // return for an empty list keeps the unsigned size() - 1 from wrapping, and a single level
    // skips the loop.
    for (std::size_t i = bloomTextures.size() - 1; i >= 1; --i) {
        const auto& lower = bloomTextures[i - 1];
        quad.textures[0] = bloomTextures[i]->deviceHandle();
        bloomFrameBuffer->attach(FrameBufferAttachment::Buffer::color0, FrameBufferAttachment::Target::texture,
                                 lower->deviceHandle());
        device.setViewport(0, 0, static_cast<int>(lower->width()), static_cast<int>(lower->height()));
        device.draw(quad);
    }
    device.setViewport(0, 0, static_cast<int>(width), static_cast<int>(height));
}

void HDREffectRenderingPipeline::renderGrid() {
    DrawCommand command(gridMesh->geometry());
    command.renderState = blendOverPass();
    command.renderState.blendEquationAlpha = RenderState::keep;
    command.frameBuffer = sceneFrameBuffer->deviceHandle();
    command.shader = shaderHandle("grid");
    graphicsDevice().draw(command);
}

// Matches the set of renderers to the effect, then hands each one the current particles. Has to
// precede all particle draws of the frame. Ids without a renderer or without particle storage are
// passed over, which matters because this list is not yet filtered as in drawingOrder.
void HDREffectRenderingPipeline::refreshRenderers(const emberlume::EffectEngine& engine, const Camera& camera) {
    const auto& effect = engine.effect();
    particleRenderers.update(effect);
    for (const auto& id : effect.particleRuntimeIds()) {
        auto* renderer = particleRenderers.find(id);
        const auto* particles = engine.particles(id.emitterId, id.particleTypeId);
        if (renderer != nullptr && particles != nullptr) {
            renderer->refresh(camera, effect, id, particles->readPtr(0),
                              engine.particleCount(id.emitterId, id.particleTypeId), effect.resources());
        }
    }
}

// A built-in id that the repository does not know is still looked up among the effect's own
// materials. A material found in neither place counts as not opaque, in line with renderParticles,
// which draws its fallback blended.
bool HDREffectRenderingPipeline::isOpaque(const emberlume::Effect& effect, const emberlume::ParticleType& type) const {
    const auto& instance = type.materialInstance();
    if (instance.builtInMaterial() && BuiltInMaterialRepository::instance != nullptr) {
        if (const auto* material = BuiltInMaterialRepository::instance->find(instance.materialId())) {
            return material->blendMode() == emberlume::BlendMode::off;
        }
    }
    const auto& materials = effect.resources().materials();
    auto found = materials.find(instance.materialId());
    return found != materials.end() && found->second.blendMode() == emberlume::BlendMode::off;
}

std::vector<emberlume::ParticleRuntimeId> HDREffectRenderingPipeline::drawingOrder(
    const emberlume::EffectEngine& engine, const Camera& camera) const {
    const auto& effect = engine.effect();
    auto order = effect.particleRuntimeIds();
    // An emitter may list a particle type the effect does not have (files allow it): nothing of
    // it is drawn, and nothing may look it up.
    std::erase_if(order, [&](const emberlume::ParticleRuntimeId& id) {
        return !effect.particleTypes().contains(id.particleTypeId);
    });
    double time = engine.runtimeContext().time();
    auto layer = [&](const emberlume::ParticleRuntimeId& id) { return effect.particleTypes().at(id.particleTypeId).layer(); };
    // Squared distance sorts the same way as distance and saves the square root.
    auto distance = [&](const emberlume::ParticleRuntimeId& id) {
        glm::dvec3 d = emitterPosition(effect.sceneGraph().at(id.emitterId), time) - camera.position();
        return glm::dot(d, d);
    };
    // Lower layers are drawn first and so end up underneath. Distance only decides within one
    // layer of a 3D effect, where blending needs the far emitters drawn before the near ones.
    std::sort(order.begin(), order.end(), [&](const auto& a, const auto& b) {
        auto layerA = layer(a);
        auto layerB = layer(b);
        if (layerA != layerB || !effect.is3d()) {
            return layerA < layerB;
        }
        // Farther first; NaN distances (emitters without duration) compare as equal.
        return distance(a) > distance(b);
    });
    return order;
}

void HDREffectRenderingPipeline::fillGlobalBlock(const Camera& camera, const emberlume::EffectEngine& engine) {
    globalBlock.projectionMatrix = glm::mat4(camera.projectionMatrix());
    globalBlock.viewMatrix = glm::mat4(camera.viewMatrix());
    globalBlock.viewport = glm::vec4(0.0f, 0.0f, static_cast<float>(width), static_cast<float>(height));
    globalBlock.cameraPosition = glm::vec4(glm::vec3(camera.position()), 0.0f);
    globalBlock.cameraRange = glm::vec4(static_cast<float>(camera.nearPlane()), static_cast<float>(camera.farPlane()),
                                        0.0f, 0.0f);
    globalBlock.time = static_cast<float>(engine.runtimeContext().time());
    globalBlock.effect3d = engine.effect().is3d() ? 1 : 0;
}

void HDREffectRenderingPipeline::fillLightSourceBlock(const emberlume::EffectEngine& engine) {
    const auto& effect = engine.effect();
    auto context = engine.runtimeContext();
    // Resetting the whole block clears the slots of lights that were removed or went inactive
    // since the last frame.
    lightSourceBlock = LightSourcesUniformBlock();
    lightSourceBlock.ambientLight = glm::vec4(glm::vec3(renderSettings.ambientLighting), 0.0f);
    std::size_t slot = 0;
    for (const auto& node : effect.sceneGraph().nodes()) {
        const auto* light = dynamic_cast<const emberlume::LightSource*>(node.get());
        if (light == nullptr) {
            continue;
        }
        if (slot == LightSourcesUniformBlock::maxLightSources) {
            break;
        }
        // The slot is taken before the activity check, so an inactive light keeps its place with
        // default values and counts towards the maximum. Lights after it do not change slots when
        // it switches on or off.
        auto& uniform = lightSourceBlock.lightSources[slot++];
        if (!light->active(context, true)) {
            continue;
        }
        double life = light->life(context, true);
        auto transform = effect.sceneGraph().globalTransform(light->id(), context, true);
        glm::dvec3 rotation = effect.sceneGraph().globalOrientation(light->id(), context, true) *
                              emberlume::Transform::degreesToRadians;
        double sx = std::sin(rotation.x);
        double cx = std::cos(rotation.x);
        double sy = std::sin(rotation.y);
        double cy = std::cos(rotation.y);
        double sz = std::sin(rotation.z);
        double cz = std::cos(rotation.z);
        uniform.position = glm::vec4(glm::vec3(transform.position()), 1.0f);
        // This is the local y axis turned by the three angles: with no rotation it is (0, 1, 0).
        // The result has unit length for all angles, so it needs no normalising.
        uniform.direction = glm::vec4(static_cast<float>(sy * sz * cx - cy * sx), static_cast<float>(cx * cz),
                                      static_cast<float>(sx * sy + cx * cy * sz), 0.0f);
        double position = std::clamp(life, 0.0, 1.0);
        uniform.color = vec4f(light->color().at(position));
        uniform.intensity = static_cast<float>(light->intensity().at(position));
        uniform.attenuation = static_cast<float>(light->attenuation().at(position));
        // The range follows the light's global x scale, so scaling a parent node changes it too;
        // the y and z scales have no influence.
        uniform.range = static_cast<float>(transform.scale().x);
        uniform.type = static_cast<std::int32_t>(light->lightSourceType());
        if (const auto* spot = dynamic_cast<const emberlume::SpotLightSource*>(light)) {
            uniform.spotAngle = static_cast<float>(spot->spotAngle().at(life) * emberlume::Transform::degreesToRadians);
            uniform.spotAngleAttenuation = static_cast<float>(spot->spotAngleAttenuation().at(life));
        }
    }
}

}
