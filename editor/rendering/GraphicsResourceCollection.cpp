/*
 * Keeps two maps under the same names: the owned device objects, and the images that textures were
 * made from. Objects given to `add` pass through `replace`, which drops the recorded image before
 * it swaps the object, so the image of an old texture is not taken for that of the new one.
 * Lookups hand out raw pointers that are valid only until the name is replaced or removed.
 */
#include "editor/rendering/GraphicsResourceCollection.h"

#include <spdlog/spdlog.h>

namespace lumeditor::rendering {

void GraphicsResourceCollection::logCreation(const std::string& name) {
    spdlog::debug("Creating graphics resource \"{0}\"...", name);
}

bool GraphicsResourceCollection::contains(const std::string& name) const {
    return objects.contains(name);
}

graphics::GraphicsDeviceObject* GraphicsResourceCollection::deviceObject(const std::string& name) {
    return objects.at(name).get();
}

const graphics::GraphicsDeviceObject* GraphicsResourceCollection::deviceObject(const std::string& name) const {
    return objects.at(name).get();
}

std::uint32_t GraphicsResourceCollection::deviceHandle(const std::string& name) const {
    auto found = objects.find(name);
    if (found == objects.end() || !found->second) {
        return graphics::invalidHandle;
    }
    return found->second->deviceHandle();
}

graphics::GraphicsDeviceObject* GraphicsResourceCollection::add(const std::string& name, ObjectPointer object) {
    spdlog::debug("Adding graphics resource \"{0}\"...", name);
    return replace(name, std::move(object));
}

graphics::GraphicsDeviceObject* GraphicsResourceCollection::replace(const std::string& name, ObjectPointer object) {
    // This only warns: an empty object is stored all the same, so `contains` turns true, while
    // `deviceHandle` gives the invalid handle for a null pointer.
    if (!object || !*object) {
        spdlog::warn("Graphics resource \"{0}\" is null", name);
    }
    imageSources.erase(name);
    auto& entry = objects[name];
    // The previous object goes only after the new one is in place, so a destructor that looks
    // the collection up never sees a half-replaced entry.
    ObjectPointer previous = std::exchange(entry, std::move(object));
    return entry.get();
}

graphics::GraphicsDeviceObject* GraphicsResourceCollection::addIfNotExist(
    const std::string& name, ObjectPointer&& object) {
    auto found = objects.find(name);
    if (found != objects.end()) {
        // The offered object has not been moved from at this point. An entry registered without an
        // object counts as existing and yields null.
        return found->second.get();
    }
    return add(name, std::move(object));
}

void GraphicsResourceCollection::remove(const std::string& name) {
    spdlog::debug("Removing graphics resource \"{0}\"...", name);
    imageSources.erase(name);
    objects.erase(name);
}

void GraphicsResourceCollection::imageSource(const std::string& name, const emberlume::ImageResource& image) {
    // An image is recorded only for a registered name, so the texture has to be added first;
    // otherwise the call does nothing.
    if (objects.contains(name)) {
        imageSources.insert_or_assign(name, image);
    }
}

const emberlume::ImageResource* GraphicsResourceCollection::imageSource(const std::string& name) const {
    auto found = imageSources.find(name);
    return found != imageSources.end() ? &found->second : nullptr;
}

}
