#pragma once

#include <cstdint>
#include <vector>

#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include "editor/sorting/StableBucketSort.h"
#include "editor/util/HugePageAllocator.h"
#include "engine/engine/ParticleCollection.h"

namespace lumeditor::rendering {

class ParticleInstanceData;

// The instance values of the particles, carried through the drawing order's sort: each particle
// is converted to single precision while the sort reads the particles nearly in their order, and
// its record written to the slot of its bucket; a sorted bucket's records, in the cache by then,
// go into the instance arrays in drawing order. Nothing is read from a random place in memory.
// The records keep their storage from frame to frame.
class ParticleInstanceRecords final : public sorting::StableBucketSort::Payload {
public:
    // The particles the next sort reads and the instance arrays it fills (sized for the count).
    void bind(const emberlume::ParticleCollection::ReadPtr& particles, ParticleInstanceData& instances);

    void reserve(std::uint32_t n) override;
    void store(const sorting::StableBucketSort::Entry* entries, const std::uint32_t* slots, std::uint32_t n) override;
    void load(std::uint32_t begin, std::uint32_t n, sorting::StableBucketSort::Entry* entries) const override;
    void place(std::uint32_t begin, const std::uint32_t* slots, std::uint32_t n) override;

private:
    // One particle's instance values with its coarse key and index: 80 bytes, all of a record
    // written by one store, so each bucket is a single stream of writes.
    struct Record {
        glm::vec3 position;
        glm::vec3 size;
        glm::vec3 rotation;
        glm::vec4 color;
        glm::vec3 velocity;
        float life;
        std::uint32_t id;
        std::uint32_t key;
        std::uint32_t index;
    };
    static_assert(sizeof(Record) == 80, "packed floats and integers");

    std::vector<Record, util::HugePageAllocator<Record>> records;
    emberlume::ParticleCollection::ReadPtr source{};
    ParticleInstanceData* target = nullptr;
};

}
