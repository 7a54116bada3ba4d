#pragma once

#include <cstddef>
#include <memory>
#include <unordered_map>

#include "editor/rendering/ParticleRenderer.h"
#include "engine/engine/ThreadPool.h"

namespace lumeditor::rendering {

// One particle renderer per runtime instance of the effect being drawn, of the kind its particle
// type asks for. Renderers are made on first sight of a runtime id, replaced when the type's
// renderer changes, and released with their device data as soon as the effect no longer has the
// runtime id, so that nothing uploaded for an instance outlives it or is drawn for a new
// instance that happens to get the same ids. `clear` drops everything, for a project that is
// replaced.
class ParticleRendererCollection {
public:
    ParticleRendererCollection(graphics::GraphicsDevice& device, const GraphicsResourceCollection& resources,
                               std::shared_ptr<emberlume::ThreadPool> threadPool);

    // Brings the renderers in line with the effect's runtime ids and particle types.
    void update(const emberlume::Effect& effect);
    void clear() { particleRenderers.clear(); }

    // Null when the runtime id has no renderer.
    ParticleRenderer* find(const emberlume::ParticleRuntimeId& id) const;
    std::size_t size() const { return particleRenderers.size(); }

    // A new renderer for the type: trail, mesh, and sprites for every other value.
    std::unique_ptr<ParticleRenderer> create(emberlume::ParticleRendererType type) const;

private:
    graphics::GraphicsDevice& device;
    const GraphicsResourceCollection& resources;
    std::shared_ptr<emberlume::ThreadPool> pool;
    std::unordered_map<emberlume::ParticleRuntimeId, std::unique_ptr<ParticleRenderer>> particleRenderers;
};

}
