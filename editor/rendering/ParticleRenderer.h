#pragma once

#include <cstdint>
#include <vector>

#include <glm/vec3.hpp>

#include "editor/graphics/BufferObject.h"
#include "editor/graphics/GraphicsDevice.h"
#include "editor/rendering/Camera.h"
#include "editor/rendering/GraphicsResourceCollection.h"
#include "editor/rendering/Mesh.h"
#include "editor/rendering/PipelineUniformBlocks.h"
#include "engine/effect/Effect.h"
#include "engine/effect/MaterialResource.h"
#include "engine/effect/ParticleRuntimeId.h"
#include "engine/effect/ParticleType.h"
#include "engine/effect/ResourceCollection.h"
#include "engine/effect/RuntimeContext.h"
#include "engine/engine/ParticleCollection.h"

namespace lumeditor::rendering {

// Turns the particles of one runtime instance into device geometry once per frame (`refresh`)
// and draws it with the shader, textures and options the pipeline chooses (`render`), as
// often as the frame needs (depth pre-pass, scene pass, wrap-around copies).
class ParticleRenderer {
public:
    struct RenderOptions {
        emberlume::BlendMode blendMode = emberlume::BlendMode::normal;
        // Added to every particle position (the wrap-around copies of seamless rendering).
        glm::dvec3 offset = glm::dvec3(0.0);
        // The depth test is on exactly for 3D effects.
        bool effect3d = false;
        bool wireframe = false;
    };

    ParticleRenderer(graphics::GraphicsDevice& device, const GraphicsResourceCollection& resources);
    virtual ~ParticleRenderer() = default;
    ParticleRenderer(const ParticleRenderer&) = delete;
    ParticleRenderer& operator=(const ParticleRenderer&) = delete;

    virtual void refresh(const Camera& camera, const emberlume::Effect& effect,
                         const emberlume::ParticleRuntimeId& runtimeId,
                         const emberlume::ParticleCollection::ReadPtr& particles, std::uint32_t particleCount,
                         const emberlume::ResourceCollection& effectResources) = 0;

    // Raises std::out_of_range when the effect no longer holds the runtime id's particle type
    // or emitter.
    virtual void render(const RenderOptions& options, std::uint32_t frameBuffer, std::uint32_t shader,
                        const std::vector<std::uint32_t>& textures, const std::vector<std::uint32_t>& samplers,
                        graphics::BufferObject& particleTypeBuffer, const emberlume::Effect& effect,
                        const emberlume::ParticleRuntimeId& runtimeId, const emberlume::RuntimeContext& context) = 0;

    virtual bool canRender(emberlume::ParticleRendererType type) const = 0;

    // The values of ub_ParticleType for a draw of this runtime instance (trail id 0).
    static ParticleTypeUniformBlock particleTypeBlock(const RenderOptions& options, const emberlume::Effect& effect,
                                                      const emberlume::ParticleRuntimeId& runtimeId,
                                                      const emberlume::RuntimeContext& context);
    // Blending, depth, culling and polygon mode of a particle draw.
    static graphics::RenderState renderState(const RenderOptions& options, bool cullBackFaces);

protected:
    // Uploads the block at offset 0 of the buffer and binds it to the particle type's binding point.
    void uploadParticleTypeBlock(const ParticleTypeUniformBlock& block, graphics::BufferObject& buffer);
    // One draw of the mesh's geometry with the given target, program, textures and samplers
    // (at most 16 of each are bound).
    void drawMesh(const Mesh& mesh, const RenderOptions& options, bool cullBackFaces, std::uint32_t frameBuffer,
                  std::uint32_t shader, const std::vector<std::uint32_t>& textures,
                  const std::vector<std::uint32_t>& samplers);

    graphics::GraphicsDevice& device;
    const GraphicsResourceCollection& resources;
};

}
