#pragma once

#include <memory>
#include <cstdint>
#include <string>

#include "editor/rendering/ParticleInstanceData.h"
#include "editor/rendering/ParticleRenderer.h"
#include "editor/rendering/SortedParticleCollectionView.h"
#include "engine/effect/MeshResource.h"

namespace lumeditor::rendering {

// Draws every particle as an instance of a mesh resource of the effect: one indexed,
// instanced draw in which each particle places, sizes, rotates and tints one copy.
//
// The device geometry follows the resource: it is rebuilt when the particle type names another
// resource and also when the resource under the same id changes (a re-import), and it is
// released when the resource is missing or unusable, so that nothing stale is ever drawn.
class ParticleMeshRenderer final : public ParticleRenderer {
public:
    static constexpr std::uint32_t minimumChunkSize = 64;

    ParticleMeshRenderer(graphics::GraphicsDevice& device, const GraphicsResourceCollection& resources,
                         std::shared_ptr<emberlume::ThreadPool> threadPool);

    void refresh(const Camera& camera, const emberlume::Effect& effect, const emberlume::ParticleRuntimeId& runtimeId,
                 const emberlume::ParticleCollection::ReadPtr& particles, std::uint32_t particleCount,
                 const emberlume::ResourceCollection& effectResources) override;
    void render(const RenderOptions& options, std::uint32_t frameBuffer, std::uint32_t shader,
                const std::vector<std::uint32_t>& textures, const std::vector<std::uint32_t>& samplers,
                graphics::BufferObject& particleTypeBuffer, const emberlume::Effect& effect,
                const emberlume::ParticleRuntimeId& runtimeId, const emberlume::RuntimeContext& context) override;
    bool canRender(emberlume::ParticleRendererType type) const override;

    const Mesh* mesh() const { return particleMesh.get(); }
    const std::string& meshResourceId() const { return builtResourceId; }
    const SortedParticleCollectionView& view() const { return sortedView; }

private:
    void buildMesh(const emberlume::MeshResource& resource);
    void releaseMesh();

    std::shared_ptr<emberlume::ThreadPool> pool;
    std::unique_ptr<Mesh> particleMesh;
    std::string builtResourceId;
    // The revision of the resource the device geometry was built from (0: none), to notice a
    // resource that changed under its id.
    std::uint64_t builtRevision = 0;
    SortedParticleCollectionView sortedView;
    ParticleInstanceData instances;
};

}
