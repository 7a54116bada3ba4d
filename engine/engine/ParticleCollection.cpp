#include "engine/engine/ParticleCollection.h"

#include <cstdlib>
#include <new>
#include <stdexcept>
#include <type_traits>
#include <string>
#include <utility>

namespace emberlume {

void ParticleCollection::FreeDeleter::operator()(void* storage) const noexcept { std::free(storage); }

// All bits zero is 0 for the integers and 0.0 for the doubles and the glm vectors. The glm
// vectors are plain doubles without a destructor, so the zeroed block is used as they are
// rather than constructing each element, which would touch every page at once.
template <typename T>
ParticleCollection::Array<T> ParticleCollection::zeroedArray(std::uint32_t capacity) {
    static_assert(std::is_standard_layout_v<T> && std::is_trivially_destructible_v<T>);
    // calloc checks the product of count and size for overflow itself. One element at least,
    // so a null result always means failure.
    void* storage = std::calloc(capacity == 0 ? 1 : capacity, sizeof(T));
    if (!storage) {
        throw std::bad_alloc();
    }
    return Array<T>(static_cast<T*>(storage));
}

ParticleCollection::ParticleCollection(std::uint32_t capacity)
    : particleCapacity(capacity),
      id(zeroedArray<std::uint32_t>(capacity)),
      parentId(zeroedArray<std::uint32_t>(capacity)),
      life(zeroedArray<double>(capacity)),
      lifespan(zeroedArray<double>(capacity)),
      position(zeroedArray<glm::dvec3>(capacity)),
      globalPosition(zeroedArray<glm::dvec3>(capacity)),
      velocity(zeroedArray<glm::dvec3>(capacity)),
      force(zeroedArray<glm::dvec3>(capacity)),
      rotation(zeroedArray<glm::dvec3>(capacity)),
      initialRotation(zeroedArray<glm::dvec3>(capacity)),
      angularVelocity(zeroedArray<glm::dvec3>(capacity)),
      size(zeroedArray<glm::dvec3>(capacity)),
      initialSize(zeroedArray<double>(capacity)),
      color(zeroedArray<glm::dvec4>(capacity)),
      colorVariance(zeroedArray<glm::dvec4>(capacity)) {}

// A moved-from collection is empty with capacity 0, so it never hands out pointers into the
// arrays it gave away.
ParticleCollection::ParticleCollection(ParticleCollection&& other) noexcept
    : particleCount(std::exchange(other.particleCount, 0)),
      particleCapacity(std::exchange(other.particleCapacity, 0)),
      id(std::move(other.id)),
      parentId(std::move(other.parentId)),
      life(std::move(other.life)),
      lifespan(std::move(other.lifespan)),
      position(std::move(other.position)),
      globalPosition(std::move(other.globalPosition)),
      velocity(std::move(other.velocity)),
      force(std::move(other.force)),
      rotation(std::move(other.rotation)),
      initialRotation(std::move(other.initialRotation)),
      angularVelocity(std::move(other.angularVelocity)),
      size(std::move(other.size)),
      initialSize(std::move(other.initialSize)),
      color(std::move(other.color)),
      colorVariance(std::move(other.colorVariance)) {}

ParticleCollection& ParticleCollection::operator=(ParticleCollection&& other) noexcept {
    if (this != &other) {
        ParticleCollection moved(std::move(other));
        std::swap(particleCount, moved.particleCount);
        std::swap(particleCapacity, moved.particleCapacity);
        id.swap(moved.id);
        parentId.swap(moved.parentId);
        life.swap(moved.life);
        lifespan.swap(moved.lifespan);
        position.swap(moved.position);
        globalPosition.swap(moved.globalPosition);
        velocity.swap(moved.velocity);
        force.swap(moved.force);
        rotation.swap(moved.rotation);
        initialRotation.swap(moved.initialRotation);
        angularVelocity.swap(moved.angularVelocity);
        size.swap(moved.size);
        initialSize.swap(moved.initialSize);
        color.swap(moved.color);
        colorVariance.swap(moved.colorVariance);
    }
    return *this;
}

ParticleCollection::~ParticleCollection() = default;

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

void ParticleCollection::remove(std::uint32_t index) {
    if (index >= particleCount) {
        throw std::out_of_range("Particle index " + std::to_string(index) + " is not below the particle count " +
                                std::to_string(particleCount));
    }
    --particleCount;
    swapParticles(index, particleCount);
}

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

ParticleCollection::WritePtr ParticleCollection::writePtr(std::uint32_t offset) {
    checkOffset(offset);
    return WritePtr{id.get() + offset,
                    parentId.get() + offset,
                    life.get() + offset,
                    lifespan.get() + offset,
                    position.get() + offset,
                    globalPosition.get() + offset,
                    velocity.get() + offset,
                    force.get() + offset,
                    rotation.get() + offset,
                    initialRotation.get() + offset,
                    angularVelocity.get() + offset,
                    size.get() + offset,
                    initialSize.get() + offset,
                    color.get() + offset,
                    colorVariance.get() + offset};
}

ParticleCollection::ReadPtr ParticleCollection::readPtr(std::uint32_t offset) const {
    checkOffset(offset);
    return ReadPtr{id.get() + offset,
                   parentId.get() + offset,
                   life.get() + offset,
                   lifespan.get() + offset,
                   position.get() + offset,
                   globalPosition.get() + offset,
                   velocity.get() + offset,
                   force.get() + offset,
                   rotation.get() + offset,
                   initialRotation.get() + offset,
                   angularVelocity.get() + offset,
                   size.get() + offset,
                   initialSize.get() + offset,
                   color.get() + offset,
                   colorVariance.get() + offset};
}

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

void ParticleCollection::checkOffset(std::uint32_t offset) const {
    if (offset > particleCapacity) {
        throw std::out_of_range("Particle offset " + std::to_string(offset) + " is beyond the capacity " +
                                std::to_string(particleCapacity));
    }
}

}
