#pragma once

#include <memory>

#include "editor/rendering/ParticleInstanceData.h"
#include "editor/rendering/ParticleRenderer.h"
#include "editor/rendering/SortedParticleCollectionView.h"

namespace lumeditor::rendering {

// Draws every particle as an instance of one unit quad in the plane z = 0, oriented in the
// vertex stage by the particle type's alignment mode; the particles are sorted first when the
// type asks for it.
class ParticleSpriteRenderer final : public ParticleRenderer {
public:
    static constexpr std::uint32_t minimumChunkSize = 64;

    ParticleSpriteRenderer(graphics::GraphicsDevice& device, const GraphicsResourceCollection& resources,
                           std::shared_ptr<emberlume::ThreadPool> threadPool);

    void refresh(const Camera& camera, const emberlume::Effect& effect, const emberlume::ParticleRuntimeId& runtimeId,
                 const emberlume::ParticleCollection::ReadPtr& particles, std::uint32_t particleCount,
                 const emberlume::ResourceCollection& effectResources) override;
    void render(const RenderOptions& options, std::uint32_t frameBuffer, std::uint32_t shader,
                const std::vector<std::uint32_t>& textures, const std::vector<std::uint32_t>& samplers,
                graphics::BufferObject& particleTypeBuffer, const emberlume::Effect& effect,
                const emberlume::ParticleRuntimeId& runtimeId, const emberlume::RuntimeContext& context) override;
    bool canRender(emberlume::ParticleRendererType type) const override;

    // The CPU side of a frame, without the device: sorting and filling the instance data.
    void prepare(const Camera& camera, const emberlume::Effect& effect, const emberlume::ParticleRuntimeId& runtimeId,
                 const emberlume::ParticleCollection::ReadPtr& particles, std::uint32_t particleCount);

    const Mesh* mesh() const { return quadMesh.get(); }
    const SortedParticleCollectionView& view() const { return sortedView; }
    const ParticleInstanceData& instanceData() const { return instances; }

private:
    void buildMesh();

    std::shared_ptr<emberlume::ThreadPool> pool;
    std::unique_ptr<Mesh> quadMesh;
    SortedParticleCollectionView sortedView;
    ParticleInstanceData instances;
};

}
