/*
 * Keeps a map from runtime id to renderer in step with the effect. `update` makes, replaces and
 * drops entries, using `create` to pick the class and `canRender` to tell whether an existing
 * renderer still fits; `find` only looks up. Pointers from `find` are owned by the map, so they
 * must not be kept across a later `update` or `clear`.
 */
#include "editor/rendering/ParticleRendererCollection.h"

#include <unordered_set>

#include "editor/rendering/ParticleMeshRenderer.h"
#include "editor/rendering/ParticleSpriteRenderer.h"
#include "editor/rendering/ParticleTrailRenderer.h"

namespace lumeditor::rendering {

ParticleRendererCollection::ParticleRendererCollection(graphics::GraphicsDevice& device,
                                                       const GraphicsResourceCollection& resources,
                                                       std::shared_ptr<emberlume::ThreadPool> threadPool)
    : device(device), resources(resources), pool(std::move(threadPool)) {}

void ParticleRendererCollection::update(const emberlume::Effect& effect) {
    std::unordered_set<emberlume::ParticleRuntimeId> current;
    for (const emberlume::ParticleRuntimeId& id : effect.particleRuntimeIds()) {
        // An id whose particle type is gone stays out of `current`, so the sweep at the end also
        // removes any renderer it had.
        if (!effect.particleTypes().contains(id.particleTypeId)) {
            continue;
        }
        current.insert(id);
        const auto type = effect.particleTypes().at(id.particleTypeId).renderer();
        // A first-seen id gets a null entry here, which the next test treats like a renderer of
        // the wrong kind.
        auto& renderer = particleRenderers[id];
        if (!renderer || !renderer->canRender(type)) {
            // The old renderer goes first, so its device data are released before new ones are made.
            renderer.reset();
            renderer = create(type);
        }
    }
    std::erase_if(particleRenderers, [&current](const auto& entry) { return !current.contains(entry.first); });
}

ParticleRenderer* ParticleRendererCollection::find(const emberlume::ParticleRuntimeId& id) const {
    const auto found = particleRenderers.find(id);
    return found == particleRenderers.end() ? nullptr : found->second.get();
}

std::unique_ptr<ParticleRenderer> ParticleRendererCollection::create(emberlume::ParticleRendererType type) const {
    switch (type) {
    case emberlume::ParticleRendererType::trail:
        return std::make_unique<ParticleTrailRenderer>(device, resources);
    case emberlume::ParticleRendererType::mesh:
        return std::make_unique<ParticleMeshRenderer>(device, resources, pool);
    default:
        return std::make_unique<ParticleSpriteRenderer>(device, resources, pool);
    }
}

}
