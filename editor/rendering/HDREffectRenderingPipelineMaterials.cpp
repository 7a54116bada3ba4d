// The material side of the pipeline: graph material shaders and the drawing of one runtime
// instance with its material's shader, parameter block and textures.
#include <algorithm>

#include <spdlog/spdlog.h>

#include "editor/graphics/GraphicsDeviceException.h"
#include "editor/rendering/BuiltInMaterialRepository.h"
#include "editor/rendering/HDREffectRenderingPipeline.h"
#include "editor/rendering/MaterialParameterWriter.h"
#include "editor/rendering/ShaderSources.h"
#include "engine/shadergraph/ShaderGraph.h"

namespace lumeditor::rendering {

using Value = emberlume::VariantParameter::Value;

// Builds a shader for each pairing of a graph material with a renderer type that the effect's
// particle types use, and records in materialRenderData what renderParticles needs to feed it.
// Built-in materials are not handled here. A compile failure is rethrown, so shaders built before
// it stay registered and the remaining ones are not built.
void HDREffectRenderingPipeline::rebuildMaterials(const emberlume::Effect& effect) {
    spdlog::debug("Rebuilding materials...");
    const auto& materials = effect.resources().materials();
    std::vector<std::pair<std::string, emberlume::ParticleRendererType>> pairs;
    for (std::uint32_t i = 0; i < effect.particleTypes().count(); ++i) {
        const auto& type = effect.particleTypes().atIndex(i);
        const auto& instance = type.materialInstance();
        // A material id the effect does not contain is dropped here, so `materials.at` in the loop
        // below cannot fail. Its particles are drawn with the fallback shader.
        if (!instance.builtInMaterial() && materials.contains(instance.materialId())) {
            pairs.emplace_back(instance.materialId(), type.renderer());
        }
    }
    const auto& samplers = emberlume::ShaderGraph::graphLanguage.textureSamplers;
    // The depth texture comes first because it occupies unit 0; the graph's samplers follow from
    // unit 1.
    std::vector<std::string> samplerNames{"u_DepthTexture"};
    samplerNames.insert(samplerNames.end(), samplers.begin(), samplers.end());
    for (const auto& [materialId, rendererType] : pairs) {
        const auto& material = materials.at(materialId);
        emberlume::ShaderGraph::BuildResult build;
        material.shaderGraph().build(build, emberlume::id_t(0));
        std::string fragmentSource = generateShaderCode(
            material.lightingMode() == emberlume::LightingMode::lit ? ShaderSources::litShaderTemplate
                                                                     : ShaderSources::unlitShaderTemplate,
            build.mainCode, build.parameterCode);
        // The renderer type is part of the name because vertex and geometry stages differ by
        // renderer: one material used by two renderer types needs two shaders. renderParticles
        // builds the same name to find them again.
        std::string name = generateShaderId(materialId, rendererType);
        spdlog::debug("Creating graphics resource \"{0}\"...", name);
        std::unique_ptr<graphics::Shader> shader;
        try {
            shader = std::make_unique<graphics::Shader>(graphicsDevice(), particleVertexSource(rendererType),
                                                        fragmentSource, particleGeometrySource(rendererType), "",
                                                        std::vector<std::string>{"ub_Global", "ub_ParticleType",
                                                                                 "ub_LightSources",
                                                                                 "ub_MaterialParameters"},
                                                        samplerNames);
        } catch (const graphics::GraphicsDeviceException& failure) {
            // The generated text (some 300 lines) is only worth reading next to the compiler's
            // complaint about it; every material edit rebuilds it, so it stays out of the log
            // otherwise.
            spdlog::error("Failed to build the shader of material \"{0}\": {1}\nGenerated shader source:\n{2}",
                          materialId, failure.what(), fragmentSource);
            throw;
        }
        // The collection takes ownership, so from here on the shader is reached only through this
        // reference.
        auto& registered = static_cast<graphics::Shader&>(*graphicsResources().add(name, std::move(shader)));
        if (!registered) {
            spdlog::error("Failed to create shader for material \"{0}\"", materialId);
            continue;
        }
        // A size of 0 means the shader has no such block, for instance because no parameter is
        // used. The buffer then stays null and renderParticles skips the upload.
        std::uint32_t size = registered.uniformBlockSize("ub_MaterialParameters");
        auto& entry = materialRenderData[name];
        entry.parameterBuffer = size > 0 ? std::make_unique<graphics::BufferObject>(
                                               graphicsDevice(), graphics::BufferType::uniform,
                                               uniformBufferSize(size), nullptr)
                                         : nullptr;
        entry.parameterNames = build.parameterNames;
        entry.textureNames = build.textureResourceIds;
        // Slots count from 0 but units from 1, since unit 0 is the depth texture. The second image
        // (k = 1) is sampled from unit 2, which is where renderParticles puts it in its texture
        // list. Images beyond the available samplers get no slot.
        for (std::uint32_t k = 0; k < build.textureResourceIds.size() && k < samplers.size(); ++k) {
            entry.textureSlots[samplers[k]] = k;
            registered.bindSampler(samplers[k], k + 1);
        }
    }
}

// Draws one emitter and particle type pair, either into the depth buffer or into the scene,
// shifted by `offset` for the wrap-around copies. There are three cases: depth only, a material
// with a built shader, and the fallback. Needs the renderer to have been refreshed for this frame;
// invisible types and ids without a renderer draw nothing.
void HDREffectRenderingPipeline::renderParticles(const emberlume::EffectEngine& engine,
                                                 const emberlume::ParticleRuntimeId& id, const glm::vec3& offset,
                                                 bool depthOnly) {
    const auto& effect = engine.effect();
    const auto& type = effect.particleTypes().at(id.particleTypeId);
    effect.sceneGraph().at(id.emitterId);
    auto* renderer = particleRenderers.find(id);
    if (!type.visible() || renderer == nullptr) {
        return;
    }
    auto& resources = graphicsResources();
    std::uint32_t defaultSampler = resources.deviceHandle(samplerPrefix + "default");
    ParticleRenderer::RenderOptions options;
    options.offset = glm::dvec3(offset);
    options.effect3d = effect.is3d();
    options.wireframe = wireframeEnabled;
    std::vector<std::uint32_t> textures;
    std::vector<std::uint32_t> samplers;
    std::uint32_t shader = graphics::invalidHandle;
    const auto& instance = type.materialInstance();
    std::string shaderName = generateShaderId(instance.materialId(), type.renderer());
    auto entry = materialRenderData.find(shaderName);
    // The depth pass needs only the shape, so it uses the fallback shader without textures and
    // leaves the material's parameters alone.
    if (depthOnly) {
        shader = shaderHandle(fallbackShaderSuffix(type.renderer()));
        options.blendMode = emberlume::BlendMode::off;
    } else if (entry != materialRenderData.end() && resources.containsWithType<graphics::Shader>(shaderName)) {
        const std::unordered_map<emberlume::id_t, emberlume::VariantParameter>* definitions = nullptr;
        // Lives outside the branches because `definitions` may point to it until the parameter
        // loop is done.
        std::unordered_map<emberlume::id_t, emberlume::VariantParameter> graphDefinitions;
        if (instance.builtInMaterial()) {
            const auto* material = BuiltInMaterialRepository::instance != nullptr
                                       ? BuiltInMaterialRepository::instance->find(instance.materialId())
                                       : nullptr;
            if (material == nullptr) {
                return;
            }
            options.blendMode = material->blendMode();
            definitions = &material->parameters();
        } else {
            auto found = effect.resources().materials().find(instance.materialId());
            if (found == effect.resources().materials().end()) {
                return;
            }
            options.blendMode = found->second.blendMode();
            graphDefinitions = found->second.shaderGraph().shaderParameters();
            definitions = &graphDefinitions;
        }
        auto& materialShader = static_cast<graphics::Shader&>(*resources.deviceObject(shaderName));
        auto& data = entry->second;
        // A zeroed copy of the uniform block, filled member by member and uploaded in one go.
        // Parameters the instance does not set therefore reach the shader as zero, not as values
        // from the previous draw.
        std::vector<unsigned char> image(materialShader.uniformBlockSize("ub_MaterialParameters"), 0);
        std::vector<std::string> names = data.textureNames;
        // Every slot the shader samples gets a texture at every draw: a built-in material's list
        // starts empty and an instance need not give an image, and an unbound unit samples
        // whatever the last draw or read-back left there (after reading the scene target back,
        // the target being drawn into).
        std::uint32_t slotCount = 0;
        // The highest slot counts, not the number of slots: with slots 0 and 2 in use the list
        // needs three entries, or slot 2 would have no texture.
        for (const auto& [member, slot] : data.textureSlots) {
            slotCount = std::max(slotCount, slot + 1);
        }
        if (names.size() < slotCount) {
            names.resize(slotCount, "default");
        }
        for (const auto& [parameterId, value] : instance.materialParameters()) {
            // An instance may carry values for parameters the built shader does not use; they have
            // no member name and are ignored.
            auto member = data.parameterNames.find(parameterId);
            if (member == data.parameterNames.end()) {
                continue;
            }
            // The type comes from the material's definition, not from the instance's value. `at`
            // throws for an unknown id, so each parameter with a member name must also have a
            // definition.
            const auto& definition = definitions->at(parameterId);
            if (definition.def().type() == Value::type_resource_image) {
                // Two lookups lead to the unit: parameter id to sampler name, then sampler name to
                // slot. The instance's image replaces the one the graph named for that slot.
                std::uint32_t slot = data.textureSlots.at(member->second);
                if (names.size() <= slot) {
                    names.resize(slot + 1, "default");
                }
                std::string resourceId = value.valueResourceId();
                names[slot] = resources.containsWithType<graphics::Texture>(texturePrefix + resourceId) ? resourceId
                                                                                                          : "default";
            } else if (!image.empty()) {
                writeMaterialParameter(materialShader, member->second, value, definition.def().type(), image);
            }
        }
        // The buffer is shared by all instances with this material and renderer type, so it has to
        // be refilled before each draw.
        if (data.parameterBuffer && !image.empty()) {
            data.parameterBuffer->upload(0, static_cast<std::uint32_t>(image.size()), image.data());
            data.parameterBuffer->bind(static_cast<std::uint32_t>(UniformBindingPoint::materialParameters), 0,
                                       static_cast<std::uint32_t>(image.size()));
        }
        // Must stay the first entry: the position in this list is the texture unit, and the
        // material's images were bound from unit 1 on.
        textures.push_back(depthTexture->deviceHandle());
        samplers.push_back(defaultSampler);
        std::uint32_t defaultTexture = resources.deviceHandle(texturePrefix + "default");
        for (const auto& textureName : names) {
            // A slot whose image was never registered gets the default texture, never whatever
            // the unit held from an earlier draw.
            std::uint32_t handle = resources.deviceHandle(texturePrefix + textureName);
            textures.push_back(handle != graphics::invalidHandle ? handle : defaultTexture);
            samplers.push_back(defaultSampler);
        }
        shader = materialShader.deviceHandle();
    } else {
        // A material whose shader was never built (or failed) is drawn in the magenta fallback.
        shader = shaderHandle(fallbackShaderSuffix(type.renderer()));
        options.blendMode = emberlume::BlendMode::normal;
        textures.push_back(depthTexture->deviceHandle());
        samplers.push_back(defaultSampler);
    }
    renderer->render(options, depthOnly ? depthFrameBuffer->deviceHandle() : sceneFrameBuffer->deviceHandle(), shader,
                     textures, samplers, *particleTypeUniformBuffer, effect, id, engine.runtimeContext());
}

}
