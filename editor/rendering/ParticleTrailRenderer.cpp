/*
 * Joins particles that share a parent into trails and draws each trail as a line strip. `refresh`
 * sorts and counts the particles by parent, then takes each group through `fillPoints`,
 * `computeGeometry` and `uploadTrail`, in that order, since each step reads what the one before it
 * wrote. The trail map lives on between frames so that a parent's mesh can be reused, while the
 * sort order, curve positions and float arrays are scratch space shared by all trails. `render`
 * draws the trails with a nonzero count.
 */
#include "editor/rendering/ParticleTrailRenderer.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>
#include <stdexcept>
#include <string>
#include <type_traits>

namespace lumeditor::rendering {

namespace {

// Float components per vertex attribute, in the order `uploadTrail` fills its scratch arrays:
// position, size, colour, velocity, direction, direction to edge, index, life. The two orders must
// match, or the device reads the arrays with the wrong stride.
constexpr std::uint32_t trailAttributeComponents[8] = {3, 3, 4, 3, 3, 3, 1, 1};

// Callers pass one sample count for all attributes of a trail, so that the sampled arrays line up
// point by point.
template <typename T>
emberlume::Curve<T> resampled(const std::vector<typename emberlume::Curve<T>::Point>& points, std::uint32_t samples) {
    emberlume::Curve<T> curve(emberlume::CurveInterpolation::spline);
    curve.adaptiveCache(false);
    curve.resizeCache(samples);
    curve.points(points);
    return curve;
}

// Appends the components of every value as single-precision floats.
template <typename T>
void appendFloats(std::vector<float>& target, const std::vector<T>& values) {
    // Old contents are dropped but the capacity stays, so the scratch arrays can be refilled
    // without allocating each time.
    target.clear();
    // A plain double has no `length()` or components, so it needs its own branch, chosen at
    // compile time.
    if constexpr (std::is_same_v<T, double>) {
        target.assign(values.begin(), values.end());
    } else {
        for (const T& value : values) {
            for (int c = 0; c < T::length(); ++c) {
                target.push_back(static_cast<float>(value[c]));
            }
        }
    }
}

std::uint32_t byteSize(const std::vector<float>& values) {
    // The product is formed in 64 bits because it could wrap in 32: 1,073,741,824 floats take
    // 4,294,967,296 bytes, one more than the limit, and would otherwise come out as 0.
    const std::uint64_t bytes = static_cast<std::uint64_t>(values.size()) * sizeof(float);
    if (bytes > std::numeric_limits<std::uint32_t>::max()) {
        throw std::length_error("Trail array of " + std::to_string(bytes) + " bytes exceeds the buffer limit of " +
                                std::to_string(std::numeric_limits<std::uint32_t>::max()) + " bytes");
    }
    return static_cast<std::uint32_t>(bytes);
}

}

ParticleTrailRenderer::ParticleTrailRenderer(graphics::GraphicsDevice& device,
                                             const GraphicsResourceCollection& resources)
    : ParticleRenderer(device, resources) {}

void ParticleTrailRenderer::refresh(const Camera&, const emberlume::Effect& effect,
                                    const emberlume::ParticleRuntimeId& runtimeId,
                                    const emberlume::ParticleCollection::ReadPtr& particles,
                                    std::uint32_t particleCount, const emberlume::ResourceCollection&) {
    // Only the counts are reset; the entries stay so that parents seen again keep their meshes.
    for (auto& [parent, trail] : trailMap) {
        trail.count = 0;
    }
    // One particle cannot form a segment. The entries survive this return with a count of 0, which
    // makes `render` skip their old geometry.
    if (particleCount < 2) {
        return;
    }
    const auto& settings = effect.particleTypes().at(runtimeId.particleTypeId).trailRendererSettings();
    // Groups of one parent contiguous, primary particles (null parent, the largest value) first,
    // the newest particle (highest id) first within a group.
    order.resize(particleCount);
    std::iota(order.begin(), order.end(), 0u);
    // Only indices are sorted, never the particle data. With parents {7, 7, null} and ids {1, 4,
    // 2} the order becomes {2, 1, 0}. The final comparison by index makes the result the same on
    // every run even if ids repeat.
    std::sort(order.begin(), order.end(), [&particles](std::uint32_t a, std::uint32_t b) {
        if (particles.parentId[a] != particles.parentId[b]) {
            return particles.parentId[a] > particles.parentId[b];
        }
        if (particles.id[a] != particles.id[b]) {
            return particles.id[a] > particles.id[b];
        }
        return a < b;
    });
    // The counts must be complete before the second pass, which uses them both as group lengths
    // and as its stride.
    for (std::uint32_t i = 0; i < particleCount;) {
        const std::uint32_t parent = particles.parentId[order[i]];
        ParticleTrail& trail = trailMap[parent];
        for (; i < particleCount && particles.parentId[order[i]] == parent; ++i) {
            ++trail.count;
        }
    }
    // Trails whose parent has no particles left go now, before meshes for new trails are made.
    std::erase_if(trailMap, [](const auto& entry) { return entry.second.count == 0; });
    for (std::uint32_t i = 0; i < particleCount;) {
        ParticleTrail& trail = trailMap.at(particles.parentId[order[i]]);
        fillPoints(trail, particles, order.data() + i, settings);
        computeGeometry(trail);
        uploadTrail(trail);
        i += trail.count;
    }
}

void ParticleTrailRenderer::fillPoints(ParticleTrail& trail, const emberlume::ParticleCollection::ReadPtr& particles,
                                       const std::uint32_t* group,
                                       const emberlume::ParticleTrailRendererSettings& settings) {
    using Smoothing = emberlume::ParticleTrailRendererSettings::SmoothingMethod;
    // A setting of 0 is raised to 1, so the curve is never asked for an empty cache.
    const std::uint32_t samples = std::max<std::uint32_t>(settings.smoothingSegments, 1);
    // A single particle has no curve to resample: it stays one point, which draws nothing.
    if (settings.smoothingMethod == Smoothing::spline && trail.count > 1) {
        fillSmoothedPoints(trail, particles, group, samples);
        return;
    }
    const std::uint32_t m = trail.count;
    trail.positions.resize(m);
    trail.sizes.resize(m);
    trail.colors.resize(m);
    trail.velocities.resize(m);
    trail.life.resize(m);
    for (std::uint32_t k = 0; k < m; ++k) {
        // `group` points into the sorted order, so k runs from the newest particle to the oldest
        // while p is its place in the particle arrays.
        const std::uint32_t p = group[k];
        trail.positions[k] = particles.globalPosition[p];
        trail.sizes[k] = particles.size[p];
        trail.colors[k] = particles.color[p];
        trail.velocities[k] = particles.velocity[p];
        trail.life[k] = particles.life[p];
    }
}

void ParticleTrailRenderer::fillSmoothedPoints(ParticleTrail& trail,
                                               const emberlume::ParticleCollection::ReadPtr& particles,
                                               const std::uint32_t* group, std::uint32_t samples) {
    const std::uint32_t k = trail.count;
    // Curve positions are the distance travelled along the trail, scaled to 0..1. Points at x = 0,
    // 1 and 4 give 0, 1, 4 and then 0, 0.25, 1, so unevenly spaced particles keep their spacing on
    // the curve.
    relativePositions.assign(k, 0.0);
    for (std::uint32_t i = 1; i < k; ++i) {
        relativePositions[i] = relativePositions[i - 1] +
                               glm::distance(particles.globalPosition[group[i - 1]], particles.globalPosition[group[i]]);
    }
    // Read before the loop, which overwrites the last element. The caller guarantees at least two
    // particles, so k - 1 is not zero below.
    const double total = relativePositions[k - 1];
    for (std::uint32_t i = 1; i < k; ++i) {
        // Particles that all sit on one spot (or are not numbers) have no length to measure
        // along: spread them evenly rather than divide 0 by 0.
        relativePositions[i] = total > 0.0 && std::isfinite(total)
                                   ? relativePositions[i] / total
                                   : static_cast<double>(i) / static_cast<double>(k - 1);
    }
    // Each curve is a temporary that lives until the end of its statement, long enough for its
    // samples to be assigned to the trail.
    trail.positions =
        resampled<glm::dvec3>(orderedPoints(relativePositions, particles.globalPosition, group, k), samples).cache();
    trail.sizes = resampled<glm::dvec3>(orderedPoints(relativePositions, particles.size, group, k), samples).cache();
    trail.colors = resampled<glm::dvec4>(orderedPoints(relativePositions, particles.color, group, k), samples).cache();
    trail.velocities =
        resampled<glm::dvec3>(orderedPoints(relativePositions, particles.velocity, group, k), samples).cache();
    trail.life = resampled<double>(orderedPoints(relativePositions, particles.life, group, k), samples).cache();
}

// Derives, for each point, the direction to the next point, a sideways direction for the edge and
// its relative distance along the trail. Points at x = 0, 1 and 4 have segments of 1 and 3, so the
// length is 4 and the index ends as 0, 0.25, 1.
void ParticleTrailRenderer::computeGeometry(ParticleTrail& trail) {
    const std::size_t m = trail.positions.size();
    trail.directions.assign(m, glm::dvec3(0.0));
    trail.directionsToEdge.assign(m, glm::dvec3(0.0));
    trail.index.assign(m, 0.0);
    trail.length = 0.0;
    if (m < 2) {
        return;
    }
    for (std::size_t j = 0; j + 1 < m; ++j) {
        const glm::dvec3 d = trail.positions[j + 1] - trail.positions[j];
        // Coincident points get a zero direction instead of a division of 0 by 0. The constant
        // comes first on purpose of the comparison: `std::max` returns its first argument when the
        // second is not a number, so the length stays a number.
        const double s = std::max(minimumSegmentLength, glm::length(d));
        trail.directions[j] = d / s;
        trail.index[j] = trail.length;
        trail.length += s;
    }
    // The last point has no successor and repeats the direction before it. Its bend is therefore
    // zero, and it takes the straight branch below.
    trail.directions[m - 1] = trail.directions[m - 2];
    trail.index[m - 1] = trail.length;
    // The decrement inside the test makes j run from m - 2 down to 0 without the unsigned index
    // wrapping in the body.
    for (std::size_t j = m - 1; j-- > 0;) {
        const glm::dvec3& t = trail.directions[j + 1];
        const glm::dvec3 bend = trail.directions[j + 1] - trail.directions[j];
        const double bendLength = glm::length(bend);
        if (bendLength < minimumSegmentLength) {
            // Without a bend there is no normal to use, so the direction is turned a quarter in
            // the xy plane: (1, 0, 0) becomes (0, 1, 0).
            trail.directionsToEdge[j + 1] = glm::dvec3(-t.y, t.x, t.z);
        } else {
            const glm::dvec3 n = bend / bendLength;
            // z of the cross product of the bend and the direction: which side the bend opens to.
            const double side = t.y * n.x - t.x * n.y;
            // The sign keeps the edge on the left of the travel direction in the xy plane, so it
            // does not flip between turns. From +x to +y, n is about (-0.71, 0.71) and side is
            // -0.71, so n is kept; from +x to -y, n is (-0.71, -0.71) and side is 0.71, so it is
            // negated to (0.71, 0.71).
            trail.directionsToEdge[j + 1] = side < 0.0 ? n : -n;
        }
    }
    // The first point has no incoming segment to bend from, so it borrows its neighbour's edge.
    trail.directionsToEdge[0] = trail.directionsToEdge[1];
    for (double& value : trail.index) {
        value /= trail.length;
    }
}

void ParticleTrailRenderer::uploadTrail(ParticleTrail& trail) {
    appendFloats(uploadScratch[0], trail.positions);
    appendFloats(uploadScratch[1], trail.sizes);
    appendFloats(uploadScratch[2], trail.colors);
    appendFloats(uploadScratch[3], trail.velocities);
    appendFloats(uploadScratch[4], trail.directions);
    appendFloats(uploadScratch[5], trail.directionsToEdge);
    appendFloats(uploadScratch[6], trail.index);
    appendFloats(uploadScratch[7], trail.life);
    // A mesh from an earlier frame only gets new contents, in the buffer order it was built with.
    if (trail.mesh) {
        for (std::uint32_t k = 0; k < 8; ++k) {
            trail.mesh->uploadAttributeBufferData(uploadScratch[k].data(), byteSize(uploadScratch[k]), k);
        }
    } else if (!trail.positions.empty()) {
        std::vector<Mesh::BufferData> buffers;
        graphics::VertexLayoutDescription layout;
        for (std::uint32_t k = 0; k < 8; ++k) {
            // These pointers refer to the scratch arrays, which must not be refilled until the
            // mesh has been constructed.
            buffers.push_back({uploadScratch[k].data(), byteSize(uploadScratch[k]), true});
            auto& attribute = layout.attributes[k];
            attribute.bufferIndex = k;
            attribute.location = k;
            attribute.elementCount = trailAttributeComponents[k];
            attribute.dataType = graphics::DataType::float32;
        }
        layout.attributeCount = 8;
        trail.mesh = std::make_unique<Mesh>(device, Mesh::BufferData{}, buffers, layout, Mesh::Type::arrays,
                                            Mesh::Primitive::lineStrip);
    }
    if (trail.mesh) {
        // The vertex count is the number of points after smoothing, which can differ from the
        // particle count in `trail.count`.
        trail.mesh->configure(static_cast<std::uint32_t>(trail.positions.size()), 0, 0, 0);
    }
}

void ParticleTrailRenderer::render(const RenderOptions& options, std::uint32_t frameBuffer, std::uint32_t shader,
                                   const std::vector<std::uint32_t>& textures,
                                   const std::vector<std::uint32_t>& samplers,
                                   graphics::BufferObject& particleTypeBuffer, const emberlume::Effect& effect,
                                   const emberlume::ParticleRuntimeId& runtimeId,
                                   const emberlume::RuntimeContext& context) {
    // The block is the same for all trails except for the trail id, so it is computed once, and it
    // throws for a stale id even when there are no trails.
    ParticleTypeUniformBlock block = particleTypeBlock(options, effect, runtimeId, context);
    for (const auto& [parent, trail] : trailMap) {
        if (!trail.mesh || trail.count == 0) {
            continue;
        }
        // The cast maps the null parent, the largest 32-bit value, to -1.
        block.trailId = static_cast<std::int32_t>(parent);
        // All trails share one uniform buffer, so it is rewritten before each draw.
        uploadParticleTypeBlock(block, particleTypeBuffer);
        drawMesh(*trail.mesh, options, false, frameBuffer, shader, textures, samplers);
    }
}

bool ParticleTrailRenderer::canRender(emberlume::ParticleRendererType type) const {
    return type == emberlume::ParticleRendererType::trail;
}

}
