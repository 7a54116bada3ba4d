/*
 * Converts the engine's particle arrays to single precision and streams them to a mesh as
 * per-instance attributes. A fill comes first and sets the count that byteSize, bufferData and
 * upload rely on. Without a sorting criterion, or with a given order, the particles are converted
 * in chunks on the pool; with one, the view's sort writes the arrays through the bound records.
 * The array numbers 0 to 6 connect data, bytesPerParticle and describe, so a new or moved array
 * has to change in all three.
 */
#include "editor/rendering/ParticleInstanceData.h"

#include <algorithm>
#include <limits>
#include <stdexcept>
#include <string>

#include "editor/rendering/SortedParticleCollectionView.h"
#include "editor/util/ChunkTasks.h"
#include "engine/engine/MultiThreadedEffectEngine.h"

namespace lumeditor::rendering {

void ParticleInstanceData::fill(const emberlume::ParticleCollection::ReadPtr& particles, std::uint32_t count,
                                emberlume::ThreadPool* pool, std::uint32_t minimumChunkSize) {
    fill(particles, {}, count, pool, minimumChunkSize);
}

template <typename Work>
void ParticleInstanceData::forEachChunk(emberlume::ThreadPool* pool, std::uint32_t count,
                                        std::uint32_t minimumChunkSize, Work work) {
    // More chunks than workers: a worker that the system holds up delays the frame by less,
    // as the others take the remaining chunks.
    const std::uint32_t chunks =
        pool != nullptr
            ? SortedParticleCollectionView::chunkCount(count, minimumChunkSize, pool->workerCount() * chunksPerWorker)
            : 1;
    const std::uint32_t used = std::max<std::uint32_t>(chunks, 1);
    // The tasks hold work by reference, so they must have finished before this function returns.
    util::runChunkTasks(pool, used, [count, used, &work](std::uint32_t k) {
        const auto range = emberlume::MultiThreadedEffectEngine::chunk(count, used, k);
        work(range.offset, range.offset + range.size);
    });
}

void ParticleInstanceData::resizeArrays(std::uint32_t count) {
    // The arrays get their full length before conversion starts, as the chunks write by index and
    // must not cause a reallocation.
    particleCount = count;
    positions.resize(count);
    sizes.resize(count);
    rotations.resize(count);
    colors.resize(count);
    velocities.resize(count);
    life.resize(count);
    ids.resize(count);
}

void ParticleInstanceData::fill(const emberlume::ParticleCollection::ReadPtr& particles, std::uint32_t count,
                                SortedParticleCollectionView& view, emberlume::ParticleSortCriterion criterion,
                                const Camera& camera, emberlume::ThreadPool* pool, std::uint32_t minimumChunkSize) {
    // Has to precede the sort: ParticleInstanceRecords::reserve throws if the bound arrays do not
    // already have the sort's count.
    resizeArrays(count);
    // Nothing to sort: the view is still reset, but the particles are converted directly in their
    // own order. The pool and chunk size passed in matter on this path alone.
    if (!SortedParticleCollectionView::orders(criterion, count)) {
        view.resetOrder(particles, count, criterion, camera);
        fill(particles, {}, count, pool, minimumChunkSize);
        return;
    }
    // Bound anew for each sort, since the records keep the particle pointers and this object's
    // address from the last bind.
    records.bind(particles, *this);
    view.resetOrder(particles, count, criterion, camera, &records);
}

void ParticleInstanceData::fill(const emberlume::ParticleCollection::ReadPtr& particles,
                                const std::vector<SortedParticleCollectionView::SortEntry>& order,
                                std::uint32_t count, emberlume::ThreadPool* pool, std::uint32_t minimumChunkSize) {
    // Checked before resizing, so a rejected order leaves the previous instances intact.
    if (!order.empty() && order.size() != count) {
        throw std::invalid_argument("Drawing order of " + std::to_string(order.size()) + " particles given for " +
                                    std::to_string(count) + " particles");
    }
    resizeArrays(count);
    forEachChunk(pool, count, minimumChunkSize, [this, &particles, &order](std::uint32_t begin, std::uint32_t end) {
        for (std::uint32_t i = begin; i < end; ++i) {
            // With the order 2, 0, 1, instance 0 comes from particle 2. A chunk writes just its
            // own range of i, so chunks need no locking.
            convert(particles, order.empty() ? i : order[i].index, i);
        }
    });
}

void ParticleInstanceData::convert(const emberlume::ParticleCollection::ReadPtr& particles, std::uint32_t from,
                                   std::uint32_t i) {
    // ParticleInstanceRecords::store converts the same seven values for the sorted path; a change
    // to one needs the same change in the other.
    positions[i] = glm::vec3(particles.globalPosition[from]);
    sizes[i] = glm::vec3(particles.size[from]);
    rotations[i] = glm::vec3(particles.rotation[from]);
    colors[i] = glm::vec4(particles.color[from]);
    velocities[i] = glm::vec3(particles.velocity[from]);
    life[i] = static_cast<float>(particles.life[from]);
    ids[i] = particles.id[from];
}

const void* ParticleInstanceData::data(std::uint32_t k) const {
    switch (k) {
    case 0:
        return positions.data();
    case 1:
        return sizes.data();
    case 2:
        return rotations.data();
    case 3:
        return colors.data();
    case 4:
        return velocities.data();
    case 5:
        return life.data();
    case 6:
        return ids.data();
    default:
        throw std::out_of_range("Particle instance array " + std::to_string(k) + " beyond the last of " +
                                std::to_string(arrayCount));
    }
}

std::uint32_t ParticleInstanceData::byteSize(std::uint32_t k) const {
    // For the colours at 16 bytes, 268435455 particles still fit, while one more makes 2^32 bytes
    // and throws.
    const std::uint64_t bytes = static_cast<std::uint64_t>(particleCount) * bytesPerParticle[k];
    if (bytes > std::numeric_limits<std::uint32_t>::max()) {
        throw std::length_error("Particle instance array of " + std::to_string(bytes) + " bytes for " +
                                std::to_string(particleCount) + " particles exceeds the buffer limit of " +
                                std::to_string(std::numeric_limits<std::uint32_t>::max()) + " bytes");
    }
    return static_cast<std::uint32_t>(bytes);
}

std::vector<Mesh::BufferData> ParticleInstanceData::bufferData() const {
    std::vector<Mesh::BufferData> buffers;
    for (std::uint32_t k = 0; k < arrayCount; ++k) {
        // Points into the arrays without copying, so the result is valid until the next fill
        // resizes them.
        buffers.push_back({data(k), byteSize(k), true});
    }
    return buffers;
}

void ParticleInstanceData::upload(graphics::GraphicsDevice& device, Mesh& mesh, std::uint32_t firstBuffer) const {
    for (std::uint32_t k = 0; k < arrayCount; ++k) {
        const std::uint32_t bytes = byteSize(k);
        const std::uint32_t buffer = mesh.geometry().attributeBuffers.at(firstBuffer + k);
        if (bytes == 0 || buffer == graphics::invalidHandle) {
            continue;
        }
        const std::uint32_t current = device.getBufferSize(buffer);
        if (current < bytes) {
            // 100 positions take 1200 bytes; the 101st needs 1212, and the buffer grows to 1800,
            // room for 150. The sum is taken in 64 bits and capped at the 32-bit maximum, which is
            // never below bytes.
            const std::uint64_t grown = std::max<std::uint64_t>(bytes, current + current / 2ull);
            device.resizeBuffer(buffer, static_cast<std::uint32_t>(
                                            std::min<std::uint64_t>(grown, std::numeric_limits<std::uint32_t>::max())));
        }
        // The whole array is sent, so nothing depends on the contents surviving a resize. Bytes
        // beyond it may be left from a larger frame, so the draw's instance count must not exceed
        // the current count.
        device.uploadBufferData(buffer, 0, bytes, data(k));
    }
}

void ParticleInstanceData::describe(graphics::VertexLayoutDescription& layout, std::uint32_t first) {
    // Times four bytes, these are the entries of bytesPerParticle.
    static constexpr std::uint32_t components[arrayCount] = {3, 3, 3, 4, 3, 1, 1};
    for (std::uint32_t k = 0; k < arrayCount; ++k) {
        auto& attribute = layout.attributes.at(first + k);
        attribute.bufferIndex = first + k;
        attribute.location = first + k;
        attribute.elementCount = components[k];
        attribute.dataType = k == arrayCount - 1 ? graphics::DataType::uint32 : graphics::DataType::float32;
        attribute.stride = 0;
        attribute.offset = 0;
        // Advances once per instance instead of once per vertex.
        attribute.divisor = 1;
    }
    // Raises the count but never lowers it, so attributes described earlier stay included: first =
    // 3 gives 10, covering a mesh's own three.
    layout.attributeCount = std::max(layout.attributeCount, first + arrayCount);
}

}
