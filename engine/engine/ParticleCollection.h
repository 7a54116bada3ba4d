#pragma once

#include <cstdint>
#include <memory>

#include <glm/glm.hpp>

namespace emberlume {

// The particles of one runtime instance as a structure of arrays with a capacity fixed at
// construction. Every renderer, sorted view and exporter reads this layout, so the fifteen
// arrays and their order are part of the interface. The arrays are allocated once and never
// reallocated: pointers taken with readPtr or writePtr stay valid for the life of the storage,
// also after the collection has been moved.
class ParticleCollection {
public:
    // Pointers into all fifteen arrays at one particle index; element k of every pointer is
    // particle (offset + k). They own nothing and check no bounds, so worker tasks can be
    // handed disjoint index ranges of one collection.
    struct WritePtr {
        std::uint32_t* id;
        std::uint32_t* parentId;
        double* life;
        double* lifespan;
        glm::dvec3* position;
        glm::dvec3* globalPosition;
        glm::dvec3* velocity;
        glm::dvec3* force;
        glm::dvec3* rotation;
        glm::dvec3* initialRotation;
        glm::dvec3* angularVelocity;
        glm::dvec3* size;
        double* initialSize;
        glm::dvec4* color;
        glm::dvec4* colorVariance;
    };

    struct ReadPtr {
        const std::uint32_t* id;
        const std::uint32_t* parentId;
        const double* life;
        const double* lifespan;
        const glm::dvec3* position;
        const glm::dvec3* globalPosition;
        const glm::dvec3* velocity;
        const glm::dvec3* force;
        const glm::dvec3* rotation;
        const glm::dvec3* initialRotation;
        const glm::dvec3* angularVelocity;
        const glm::dvec3* size;
        const double* initialSize;
        const glm::dvec4* color;
        const glm::dvec4* colorVariance;
    };

    // Allocates every array with `capacity` zeroed elements; a capacity of 0 is allowed.
    explicit ParticleCollection(std::uint32_t capacity);

    ParticleCollection(ParticleCollection&& other) noexcept;
    ParticleCollection& operator=(ParticleCollection&& other) noexcept;
    ParticleCollection(const ParticleCollection&) = delete;
    ParticleCollection& operator=(const ParticleCollection&) = delete;
    ~ParticleCollection();

    // Appends up to n slots and returns how many fit. The slots keep their stale contents;
    // the caller initialises them.
    std::uint32_t add(std::uint32_t n);

    // Swaps the particle with the last one and drops it, so removal is constant time at the
    // price of particle order. The removed data stays just past the live range. Throws
    // std::out_of_range when index is not below count().
    void remove(std::uint32_t index);

    // Removes every particle whose life is above 1 (exactly 1 survives, so does NaN).
    void removeDead();

    // Drops every particle; the arrays keep their contents.
    void clear();

    // Pointers at element `offset` of every array. Offsets up to capacity() are accepted
    // (capacity() itself gives past-the-end pointers); larger ones throw std::out_of_range.
    WritePtr writePtr(std::uint32_t offset);
    ReadPtr readPtr(std::uint32_t offset) const;

    std::uint32_t count() const { return particleCount; }
    std::uint32_t capacity() const { return particleCapacity; }

private:
    void swapParticles(std::uint32_t a, std::uint32_t b);
    void checkOffset(std::uint32_t offset) const;

    std::uint32_t particleCount = 0;
    std::uint32_t particleCapacity = 0;
    std::unique_ptr<std::uint32_t[]> id;
    std::unique_ptr<std::uint32_t[]> parentId;
    std::unique_ptr<double[]> life;
    std::unique_ptr<double[]> lifespan;
    std::unique_ptr<glm::dvec3[]> position;
    std::unique_ptr<glm::dvec3[]> globalPosition;
    std::unique_ptr<glm::dvec3[]> velocity;
    std::unique_ptr<glm::dvec3[]> force;
    std::unique_ptr<glm::dvec3[]> rotation;
    std::unique_ptr<glm::dvec3[]> initialRotation;
    std::unique_ptr<glm::dvec3[]> angularVelocity;
    std::unique_ptr<glm::dvec3[]> size;
    std::unique_ptr<double[]> initialSize;
    std::unique_ptr<glm::dvec4[]> color;
    std::unique_ptr<glm::dvec4[]> colorVariance;
};

}
