#pragma once

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include "editor/rendering/ParticleRenderer.h"
#include "engine/common/Curve.h"

namespace lumeditor::rendering {

// Draws the particles of a runtime instance as ribbons: the particles that share a parent
// particle (or all primary particles, whose parent id is null) form one trail, a line strip
// from the newest to the oldest particle, optionally smoothed by splines and resampled. The
// trail geometry stage widens each segment into a band. Trails do not sort and take no pool.
class ParticleTrailRenderer final : public ParticleRenderer {
public:
    struct ParticleTrail {
        std::uint32_t count = 0;
        double length = 0.0;
        std::vector<glm::dvec3> positions;
        std::vector<glm::dvec3> sizes;
        std::vector<glm::dvec4> colors;
        std::vector<glm::dvec3> velocities;
        std::vector<double> life;
        std::vector<glm::dvec3> directions;
        std::vector<glm::dvec3> directionsToEdge;
        std::vector<double> index;
        std::unique_ptr<Mesh> mesh;
    };

    // Points closer than this count as this far apart, so a direction is never 0 / 0.
    static constexpr double minimumSegmentLength = 1e-6;

    ParticleTrailRenderer(graphics::GraphicsDevice& device, const GraphicsResourceCollection& resources);

    // Reads id, parent id, life, global position, velocity, size and colour; not the camera
    // or the resources.
    void refresh(const Camera& camera, const emberlume::Effect& effect, const emberlume::ParticleRuntimeId& runtimeId,
                 const emberlume::ParticleCollection::ReadPtr& particles, std::uint32_t particleCount,
                 const emberlume::ResourceCollection& effectResources) override;
    void render(const RenderOptions& options, std::uint32_t frameBuffer, std::uint32_t shader,
                const std::vector<std::uint32_t>& textures, const std::vector<std::uint32_t>& samplers,
                graphics::BufferObject& particleTypeBuffer, const emberlume::Effect& effect,
                const emberlume::ParticleRuntimeId& runtimeId, const emberlume::RuntimeContext& context) override;
    bool canRender(emberlume::ParticleRendererType type) const override;

    // Point i at relative position i with the value of particle particleIndices[i].
    template <typename T>
    static std::vector<typename emberlume::Curve<T>::Point> orderedPoints(const std::vector<double>& relativePositions,
                                                                          const T* values,
                                                                          const std::uint32_t* particleIndices,
                                                                          std::uint32_t count) {
        std::vector<typename emberlume::Curve<T>::Point> points(count);
        for (std::uint32_t i = 0; i < count; ++i) {
            points[i] = {relativePositions[i], values[particleIndices[i]]};
        }
        return points;
    }

    // Directions, sideways vectors, relative indices and length from the trail's positions.
    static void computeGeometry(ParticleTrail& trail);

    // Trails by parent particle id.
    const std::unordered_map<std::uint32_t, ParticleTrail>& trails() const { return trailMap; }

private:
    void fillPoints(ParticleTrail& trail, const emberlume::ParticleCollection::ReadPtr& particles,
                    const std::uint32_t* group, const emberlume::ParticleTrailRendererSettings& settings);
    void fillSmoothedPoints(ParticleTrail& trail, const emberlume::ParticleCollection::ReadPtr& particles,
                            const std::uint32_t* group, std::uint32_t samples);
    void uploadTrail(ParticleTrail& trail);

    std::unordered_map<std::uint32_t, ParticleTrail> trailMap;
    // Reused from frame to frame: the particle order, the relative positions of a group and the
    // single-precision copies of a trail's lists.
    std::vector<std::uint32_t> order;
    std::vector<double> relativePositions;
    std::vector<float> uploadScratch[8];
};

}
