/*
 * Keeps particles as fifteen parallel arrays, one per attribute, carved out of a single zeroed
 * block that is allocated once at a fixed capacity and never grows. Particle i is element i of
 * each array, and the live particles are the indices below the count. Adding raises the count,
 * removing swaps the victim with the last live particle, and clearing sets the count to zero, so
 * the live range never has holes. Callers work on the data through bundles of raw pointers, which
 * stay usable while the block lives because nothing reallocates it.
 */
#include "engine/engine/ParticleCollection.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <stdexcept>
#include <type_traits>
#include <string>
#include <utility>

#include "engine/engine/HugePages.h"

namespace emberlume {

// The block comes from std::calloc, so it has to go back through std::free; delete[] on it would
// be undefined behaviour.
void ParticleCollection::FreeDeleter::operator()(unsigned char* block) const noexcept { std::free(block); }

namespace {

constexpr std::size_t pageSize = 4096;
constexpr std::size_t cacheLine = 64;
// Array k starts k * 256 bytes into a page (modulo the page), so the fifteen starts differ.
constexpr std::size_t stagger = 256;
// Must equal the number of place() calls in allocate, since it sizes the padding. A new array also
// needs its share in bytesPerParticle and a line in allocate, both move operations, both pointer
// bundles and swapParticles. Sixteen arrays still get distinct page offsets; a seventeenth would
// wrap back to offset 0.
constexpr std::size_t arrayCount = 15;

// Places arrays one after another in a block, each on a cache line at its own page offset.
class BlockLayout {
public:
    explicit BlockLayout(std::uintptr_t base) : base(base), cursor(base) {}

    // The worst case of the padding, for sizing the block before its address is known.
    static constexpr std::size_t maxPadding = arrayCount * (pageSize + cacheLine);

    // Does not check the block's end: allocate compares used() with the block size afterwards. The
    // order of calls decides each array's page offset.
    template <typename T>
    T* place(std::size_t count) {
        // With cursor 70032 and one array already placed, rounding up gives 70080, which lies 448
        // bytes into its page. The wanted offset is 256, so (256 + 4096 - 448) % 4096 = 3904 is
        // added and the array starts at 73984, again 256 bytes into a page.
        std::uintptr_t start = (cursor + cacheLine - 1) / cacheLine * cacheLine;
        const std::uintptr_t wanted = (placed * stagger) % pageSize;
        // Adding pageSize before subtracting keeps the unsigned difference from wrapping, and the
        // outer modulo turns a full page of padding into none when the offset already fits.
        start += (wanted + pageSize - start % pageSize) % pageSize;
        cursor = start + count * sizeof(T);
        ++placed;
        return reinterpret_cast<T*>(start);
    }

    // Counts from the start of the block, so it includes the padding before the first array as
    // well as between arrays.
    std::size_t used() const { return cursor - base; }

private:
    std::uintptr_t base;
    std::uintptr_t cursor;
    std::size_t placed = 0;
};

// 8 + 24 + 192 + 64 = 288 bytes. Has to match the element types placed in allocate.
constexpr std::size_t bytesPerParticle = 2 * sizeof(std::uint32_t) + 3 * sizeof(double) + 8 * sizeof(glm::dvec3) +
                                         2 * sizeof(glm::dvec4);

}

// All bits zero is 0 for the integers and 0.0 for the doubles and the glm vectors. The glm
// vectors are plain doubles without a destructor, so the zeroed block is used as they are
// rather than constructing each element, which would touch every page at once.
void ParticleCollection::allocate(std::uint32_t capacity) {
    static_assert(std::is_trivially_destructible_v<glm::dvec3> && std::is_trivially_destructible_v<glm::dvec4>);
    // At most 2^32 particles of 288 bytes: no overflow in 64 bits.
    const std::size_t bytes = std::size_t{capacity} * bytesPerParticle + BlockLayout::maxPadding;
    // A capacity of 1000 asks for 288000 + 62400 = 350400 bytes. Capacity 0 still asks for the
    // padding, so the request is never zero bytes and a null result means failure.
    storage.reset(static_cast<unsigned char*>(std::calloc(bytes, 1)));
    if (!storage) {
        throw std::bad_alloc();
    }
    adviseHugePages(storage.get(), bytes);
    BlockLayout layout(reinterpret_cast<std::uintptr_t>(storage.get()));
    id = layout.place<std::uint32_t>(capacity);
    parentId = layout.place<std::uint32_t>(capacity);
    life = layout.place<double>(capacity);
    lifespan = layout.place<double>(capacity);
    position = layout.place<glm::dvec3>(capacity);
    globalPosition = layout.place<glm::dvec3>(capacity);
    velocity = layout.place<glm::dvec3>(capacity);
    force = layout.place<glm::dvec3>(capacity);
    rotation = layout.place<glm::dvec3>(capacity);
    initialRotation = layout.place<glm::dvec3>(capacity);
    angularVelocity = layout.place<glm::dvec3>(capacity);
    size = layout.place<glm::dvec3>(capacity);
    initialSize = layout.place<double>(capacity);
    color = layout.place<glm::dvec4>(capacity);
    colorVariance = layout.place<glm::dvec4>(capacity);
    // Catches a size constant that no longer matches the arrays placed above, before any element
    // is written past the block.
    if (layout.used() > bytes) {
        throw std::logic_error("Particle arrays of capacity " + std::to_string(capacity) + " need " +
                               std::to_string(layout.used()) + " bytes, more than the " + std::to_string(bytes) +
                               " allocated");
    }
}

ParticleCollection::ParticleCollection(std::uint32_t capacity) : particleCapacity(capacity) { allocate(capacity); }

// A moved-from collection is empty with capacity 0, so it never hands out pointers into the
// arrays it gave away.
ParticleCollection::ParticleCollection(ParticleCollection&& other) noexcept
    : particleCount(std::exchange(other.particleCount, 0)),
      particleCapacity(std::exchange(other.particleCapacity, 0)),
      storage(std::move(other.storage)),
      id(std::exchange(other.id, nullptr)),
      parentId(std::exchange(other.parentId, nullptr)),
      life(std::exchange(other.life, nullptr)),
      lifespan(std::exchange(other.lifespan, nullptr)),
      position(std::exchange(other.position, nullptr)),
      globalPosition(std::exchange(other.globalPosition, nullptr)),
      velocity(std::exchange(other.velocity, nullptr)),
      force(std::exchange(other.force, nullptr)),
      rotation(std::exchange(other.rotation, nullptr)),
      initialRotation(std::exchange(other.initialRotation, nullptr)),
      angularVelocity(std::exchange(other.angularVelocity, nullptr)),
      size(std::exchange(other.size, nullptr)),
      initialSize(std::exchange(other.initialSize, nullptr)),
      color(std::exchange(other.color, nullptr)),
      colorVariance(std::exchange(other.colorVariance, nullptr)) {}

// The temporary takes over the other collection's block and leaves that collection empty. After
// the swaps it holds this collection's former block, which is freed when it goes out of scope.
ParticleCollection& ParticleCollection::operator=(ParticleCollection&& other) noexcept {
    if (this != &other) {
        ParticleCollection moved(std::move(other));
        std::swap(particleCount, moved.particleCount);
        std::swap(particleCapacity, moved.particleCapacity);
        storage.swap(moved.storage);
        std::swap(id, moved.id);
        std::swap(parentId, moved.parentId);
        std::swap(life, moved.life);
        std::swap(lifespan, moved.lifespan);
        std::swap(position, moved.position);
        std::swap(globalPosition, moved.globalPosition);
        std::swap(velocity, moved.velocity);
        std::swap(force, moved.force);
        std::swap(rotation, moved.rotation);
        std::swap(initialRotation, moved.initialRotation);
        std::swap(angularVelocity, moved.angularVelocity);
        std::swap(size, moved.size);
        std::swap(initialSize, moved.initialSize);
        std::swap(color, moved.color);
        std::swap(colorVariance, moved.colorVariance);
    }
    return *this;
}

// Only the storage owns memory; the array pointers merely point into it. No element destructors
// run, which the assertion in allocate permits.
ParticleCollection::~ParticleCollection() = default;

// Takes as many as fit and returns that number: with capacity 100 and 90 live, add(25) returns 10.
// The sum is 64 bits wide so a large n cannot wrap past the check. New slots are not reset: they
// hold zeros or what an earlier particle left there, so the caller has to fill them.
std::uint32_t ParticleCollection::add(std::uint32_t n) {
    const std::uint64_t requested = std::uint64_t{particleCount} + n;
    if (requested <= particleCapacity) {
        particleCount = static_cast<std::uint32_t>(requested);
        return n;
    }
    const std::uint32_t added = particleCapacity - particleCount;
    particleCount = particleCapacity;
    return added;
}

// Constant time, but it does not keep the order: the last live particle moves to the given index.
void ParticleCollection::remove(std::uint32_t index) {
    if (index >= particleCount) {
        throw std::out_of_range("Particle index " + std::to_string(index) + " is not below the particle count " +
                                std::to_string(particleCount));
    }
    // Decrementing first makes the count the index of the last live particle. Removing that one
    // swaps it with itself, which changes nothing.
    --particleCount;
    swapParticles(index, particleCount);
}

// A life of exactly 1.0 survives. With lives 0.5, 1.2, 0.3, 1.5, index 1 first receives 1.5, is
// removed again and receives 0.3, leaving 0.5, 0.3. Each pass either advances i or lowers the
// count, so the loop ends.
void ParticleCollection::removeDead() {
    std::uint32_t i = 0;
    while (i < particleCount) {
        if (life[i] > 1.0) {
            // Index i now holds the former last particle, which has to be tested as well.
            remove(i);
        } else {
            ++i;
        }
    }
}

void ParticleCollection::clear() { particleCount = 0; }

// The offset is bounded by the capacity, not the live count, so slots beyond the live particles
// are reachable too.
ParticleCollection::WritePtr ParticleCollection::writePtr(std::uint32_t offset) {
    checkOffset(offset);
    return WritePtr{id + offset,
                    parentId + offset,
                    life + offset,
                    lifespan + offset,
                    position + offset,
                    globalPosition + offset,
                    velocity + offset,
                    force + offset,
                    rotation + offset,
                    initialRotation + offset,
                    angularVelocity + offset,
                    size + offset,
                    initialSize + offset,
                    color + offset,
                    colorVariance + offset};
}

ParticleCollection::ReadPtr ParticleCollection::readPtr(std::uint32_t offset) const {
    checkOffset(offset);
    return ReadPtr{id + offset,
                   parentId + offset,
                   life + offset,
                   lifespan + offset,
                   position + offset,
                   globalPosition + offset,
                   velocity + offset,
                   force + offset,
                   rotation + offset,
                   initialRotation + offset,
                   angularVelocity + offset,
                   size + offset,
                   initialSize + offset,
                   color + offset,
                   colorVariance + offset};
}

// Has to swap every array; one left out would give a particle another's value after a removal.
void ParticleCollection::swapParticles(std::uint32_t a, std::uint32_t b) {
    std::swap(id[a], id[b]);
    std::swap(parentId[a], parentId[b]);
    std::swap(life[a], life[b]);
    std::swap(lifespan[a], lifespan[b]);
    std::swap(position[a], position[b]);
    std::swap(globalPosition[a], globalPosition[b]);
    std::swap(velocity[a], velocity[b]);
    std::swap(force[a], force[b]);
    std::swap(rotation[a], rotation[b]);
    std::swap(initialRotation[a], initialRotation[b]);
    std::swap(angularVelocity[a], angularVelocity[b]);
    std::swap(size[a], size[b]);
    std::swap(initialSize[a], initialSize[b]);
    std::swap(color[a], color[b]);
    std::swap(colorVariance[a], colorVariance[b]);
}

// An offset equal to the capacity passes and yields one-past-the-end pointers, which may be formed
// but not dereferenced. It also lets offset 0 through on an empty collection.
void ParticleCollection::checkOffset(std::uint32_t offset) const {
    if (offset > particleCapacity) {
        throw std::out_of_range("Particle offset " + std::to_string(offset) + " is beyond the capacity " +
                                std::to_string(particleCapacity));
    }
}

}
