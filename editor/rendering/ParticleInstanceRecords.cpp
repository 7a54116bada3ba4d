#include "editor/rendering/ParticleInstanceRecords.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>

#include "editor/rendering/ParticleInstanceData.h"

namespace lumeditor::rendering {

void ParticleInstanceRecords::bind(const emberlume::ParticleCollection::ReadPtr& particles,
                                   ParticleInstanceData& instances) {
    source = particles;
    target = &instances;
}

void ParticleInstanceRecords::reserve(std::uint32_t n) {
    if (target == nullptr || target->count() != n) {
        throw std::logic_error("Instance records for " + std::to_string(n) +
                               " particles bound to instance arrays of " +
                               std::to_string(target == nullptr ? 0 : target->count()));
    }
    records.resize(n);
}

void ParticleInstanceRecords::store(const sorting::StableBucketSort::Entry* entries, const std::uint32_t* slots,
                                    std::uint32_t n) {
    for (std::uint32_t k = 0; k < n; ++k) {
        const std::uint32_t i = entries[k].index;
        records[slots[k]] = {glm::vec3(source.globalPosition[i]),
                             glm::vec3(source.size[i]),
                             glm::vec3(source.rotation[i]),
                             glm::vec4(source.color[i]),
                             glm::vec3(source.velocity[i]),
                             static_cast<float>(source.life[i]),
                             source.id[i],
                             entries[k].key,
                             i};
        // The bucket's next record is written a round of all buckets later: asking for its lines
        // now hides the memory's latency, where the processor cannot follow thousands of streams.
        const auto next = reinterpret_cast<std::uintptr_t>(records.data() + slots[k]) + sizeof(Record);
        __builtin_prefetch(reinterpret_cast<const void*>(next), 1);
        __builtin_prefetch(reinterpret_cast<const void*>(next + sizeof(Record) - 1), 1);
    }
}

void ParticleInstanceRecords::load(std::uint32_t begin, std::uint32_t n,
                                   sorting::StableBucketSort::Entry* entries) const {
    for (std::uint32_t k = 0; k < n; ++k) {
        const Record& record = records[begin + k];
        entries[k] = {record.key, record.index};
    }
    // The next bucket, about as large, is read next: asking for it now lets the memory deliver it
    // while this one is sorted and placed, which takes no memory bandwidth of its own.
    const std::size_t end = std::min<std::size_t>(records.size(), std::size_t{begin} + 2 * std::size_t{n});
    const auto first = reinterpret_cast<std::uintptr_t>(records.data() + begin + n);
    const auto last = reinterpret_cast<std::uintptr_t>(records.data() + end);
    for (std::uintptr_t line = first; line < last; line += 64) {
        __builtin_prefetch(reinterpret_cast<const void*>(line));
    }
}

void ParticleInstanceRecords::place(std::uint32_t begin, const std::uint32_t* slots, std::uint32_t n) {
    ParticleInstanceData& out = *target;
    for (std::uint32_t k = 0; k < n; ++k) {
        const Record& record = records[slots[k]];
        const std::uint32_t i = begin + k;
        out.positions[i] = record.position;
        out.sizes[i] = record.size;
        out.rotations[i] = record.rotation;
        out.colors[i] = record.color;
        out.velocities[i] = record.velocity;
        out.life[i] = record.life;
        out.ids[i] = record.id;
    }
}

}
