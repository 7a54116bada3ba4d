#pragma once

#include <cstdint>
#include <memory>

#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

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
    // All fifteen arrays live in one block from calloc: a large block is made of mapped pages
    // that the system zeroes on first touch, so building an instance of a large capacity costs
    // no time in the step that creates it, and memory is committed only as far as particles
    // are really emitted.
    //
    // Each array starts at a different offset within a 4 KiB page. Arrays that all started on
    // a page boundary would share their low address bits, and a loop that touches several of
    // them at one index would keep hitting the same cache sets and stalling on false
    // store-to-load dependencies (about four times slower in a chain of modifier passes).
    struct FreeDeleter {
        void operator()(unsigned char* storage) const noexcept;
    };

    void allocate(std::uint32_t capacity);
    void swapParticles(std::uint32_t a, std::uint32_t b);
    void checkOffset(std::uint32_t offset) const;

    std::uint32_t particleCount = 0;
    std::uint32_t particleCapacity = 0;
    std::unique_ptr<unsigned char[], FreeDeleter> storage;
    std::uint32_t* id = nullptr;
    std::uint32_t* parentId = nullptr;
    double* life = nullptr;
    double* lifespan = nullptr;
    glm::dvec3* position = nullptr;
    glm::dvec3* globalPosition = nullptr;
    glm::dvec3* velocity = nullptr;
    glm::dvec3* force = nullptr;
    glm::dvec3* rotation = nullptr;
    glm::dvec3* initialRotation = nullptr;
    glm::dvec3* angularVelocity = nullptr;
    glm::dvec3* size = nullptr;
    double* initialSize = nullptr;
    glm::dvec4* color = nullptr;
    glm::dvec4* colorVariance = nullptr;
};

}
