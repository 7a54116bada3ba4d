#include "editor/rendering/ParticleInstanceData.h"

#include <algorithm>
#include <limits>
#include <stdexcept>
#include <string>

#include "editor/rendering/ChunkTasks.h"
#include "editor/rendering/SortedParticleCollectionView.h"
#include "engine/engine/MultiThreadedEffectEngine.h"

namespace lumeditor::rendering {

void ParticleInstanceData::fill(const emberlume::ParticleCollection::ReadPtr& particles, std::uint32_t count,
                                emberlume::ThreadPool* pool, std::uint32_t minimumChunkSize) {
    fill(particles, {}, count, pool, minimumChunkSize);
}

void ParticleInstanceData::fill(const emberlume::ParticleCollection::ReadPtr& particles,
                                const std::vector<SortedParticleCollectionView::SortEntry>& order,
                                std::uint32_t count, emberlume::ThreadPool* pool, std::uint32_t minimumChunkSize) {
    if (!order.empty() && order.size() != count) {
        throw std::invalid_argument("Drawing order of " + std::to_string(order.size()) + " particles given for " +
                                    std::to_string(count) + " particles");
    }
    const SortedParticleCollectionView::SortEntry* entries = order.empty() ? nullptr : order.data();
    particleCount = count;
    positions.resize(count);
    sizes.resize(count);
    rotations.resize(count);
    colors.resize(count);
    velocities.resize(count);
    life.resize(count);
    ids.resize(count);
    const std::uint32_t chunks =
        pool != nullptr ? SortedParticleCollectionView::chunkCount(count, minimumChunkSize, pool->workerCount()) : 1;
    const std::uint32_t used = std::max<std::uint32_t>(chunks, 1);
    runChunkTasks(pool, used, [this, &particles, entries, count, used](std::uint32_t k) {
        const auto range = emberlume::MultiThreadedEffectEngine::chunk(count, used, k);
        convert(particles, entries, range.offset, range.offset + range.size);
    });
}

void ParticleInstanceData::convert(const emberlume::ParticleCollection::ReadPtr& particles,
                                   const SortedParticleCollectionView::SortEntry* order, std::uint32_t begin,
                                   std::uint32_t end) {
    // Read ahead when the reads jump around the arrays, so the gather does not wait for memory
    // once per array and particle.
    constexpr std::uint32_t prefetchDistance = 16;
    for (std::uint32_t i = begin; i < end; ++i) {
        if (order != nullptr && i + prefetchDistance < end) {
            const std::uint32_t ahead = order[i + prefetchDistance].index;
            __builtin_prefetch(particles.globalPosition + ahead);
            __builtin_prefetch(particles.size + ahead);
            __builtin_prefetch(particles.rotation + ahead);
            __builtin_prefetch(particles.color + ahead);
            __builtin_prefetch(particles.velocity + ahead);
            __builtin_prefetch(particles.life + ahead);
            __builtin_prefetch(particles.id + ahead);
        }
        const std::uint32_t p = order != nullptr ? order[i].index : i;
        positions[i] = glm::vec3(particles.globalPosition[p]);
        sizes[i] = glm::vec3(particles.size[p]);
        rotations[i] = glm::vec3(particles.rotation[p]);
        colors[i] = glm::vec4(particles.color[p]);
        velocities[i] = glm::vec3(particles.velocity[p]);
        life[i] = static_cast<float>(particles.life[p]);
        ids[i] = particles.id[p];
    }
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
            const std::uint64_t grown = std::max<std::uint64_t>(bytes, current + current / 2ull);
            device.resizeBuffer(buffer, static_cast<std::uint32_t>(
                                            std::min<std::uint64_t>(grown, std::numeric_limits<std::uint32_t>::max())));
        }
        device.uploadBufferData(buffer, 0, bytes, data(k));
    }
}

void ParticleInstanceData::describe(graphics::VertexLayoutDescription& layout, std::uint32_t first) {
    static constexpr std::uint32_t components[arrayCount] = {3, 3, 3, 4, 3, 1, 1};
    for (std::uint32_t k = 0; k < arrayCount; ++k) {
        auto& attribute = layout.attributes.at(first + k);
        attribute.bufferIndex = first + k;
        attribute.location = first + k;
        attribute.elementCount = components[k];
        attribute.dataType = k == arrayCount - 1 ? graphics::DataType::uint32 : graphics::DataType::float32;
        attribute.stride = 0;
        attribute.offset = 0;
        attribute.divisor = 1;
    }
    layout.attributeCount = std::max(layout.attributeCount, first + arrayCount);
}

}
