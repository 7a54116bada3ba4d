#pragma once

#include <cstdint>
#include <vector>

#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include "editor/graphics/GraphicsDevice.h"
#include "editor/rendering/Camera.h"
#include "editor/rendering/Mesh.h"
#include "editor/rendering/ParticleInstanceRecords.h"
#include "editor/rendering/SortedParticleCollectionView.h"
#include "engine/engine/ParticleCollection.h"
#include "engine/engine/ThreadPool.h"

namespace lumeditor::rendering {

// The per-particle inputs of the sprite and mesh vertex stages in single precision, the
// precision the shaders compute in: half the bytes of the engine's doubles to copy and to
// send. The arrays keep their storage from frame to frame.
class ParticleInstanceData {
public:
    static constexpr std::uint32_t arrayCount = 7;
    // Bytes per particle of the seven arrays, in upload order.
    static constexpr std::uint32_t bytesPerParticle[arrayCount] = {12, 12, 12, 16, 12, 4, 4};
    static constexpr std::uint32_t chunksPerWorker = 4;

    // Converts `count` particles from the eight arrays the sorted view carries, in up to
    // chunksPerWorker chunks per worker of the pool, of at least minimumChunkSize particles.
    void fill(const emberlume::ParticleCollection::ReadPtr& particles, std::uint32_t count,
              emberlume::ThreadPool* pool, std::uint32_t minimumChunkSize);
    // Resets `view` to the criterion's order and fills the instances in that order: the view's
    // sort carries the converted particles along (see ParticleInstanceRecords).
    void fill(const emberlume::ParticleCollection::ReadPtr& particles, std::uint32_t count,
              SortedParticleCollectionView& view, emberlume::ParticleSortCriterion criterion, const Camera& camera,
              emberlume::ThreadPool* pool, std::uint32_t minimumChunkSize);
    // The same with instance i taken from particle order[i].index. An empty order takes the
    // particles as they are.
    void fill(const emberlume::ParticleCollection::ReadPtr& particles,
              const std::vector<SortedParticleCollectionView::SortEntry>& order, std::uint32_t count,
              emberlume::ThreadPool* pool, std::uint32_t minimumChunkSize);

    std::uint32_t count() const { return particleCount; }
    // Array k (0 global position, 1 size, 2 rotation, 3 colour, 4 velocity, 5 life, 6 id).
    const void* data(std::uint32_t k) const;
    // Bytes of array k for the current count; raises std::length_error past 4 GiB.
    std::uint32_t byteSize(std::uint32_t k) const;

    // The buffer data of a mesh build: the seven arrays as dynamic buffers.
    std::vector<Mesh::BufferData> bufferData() const;
    // Streams the seven arrays into the mesh's attribute buffers firstBuffer .. firstBuffer + 6.
    // A buffer too small grows by half again at least, so a count that creeps up frame by frame
    // does not reallocate every frame; buffers never shrink.
    void upload(graphics::GraphicsDevice& device, Mesh& mesh, std::uint32_t firstBuffer) const;

    // Vertex layout entries for the seven arrays at locations (and buffers) first .. first + 6:
    // six float inputs and the id as an integer input, one element per instance.
    static void describe(graphics::VertexLayoutDescription& layout, std::uint32_t first);

    std::vector<glm::vec3> positions;
    std::vector<glm::vec3> sizes;
    std::vector<glm::vec3> rotations;
    std::vector<glm::vec4> colors;
    std::vector<glm::vec3> velocities;
    std::vector<float> life;
    std::vector<std::uint32_t> ids;

private:
    // Instance i from particle `from`, in single precision.
    void convert(const emberlume::ParticleCollection::ReadPtr& particles, std::uint32_t from, std::uint32_t i);
    void resizeArrays(std::uint32_t count);
    // Runs work(begin, end) over `count` particles in chunks on the pool.
    template <typename Work>
    static void forEachChunk(emberlume::ThreadPool* pool, std::uint32_t count, std::uint32_t minimumChunkSize,
                             Work work);

    // What the view's sort carries along, kept from frame to frame.
    ParticleInstanceRecords records;
    std::uint32_t particleCount = 0;
};

}
