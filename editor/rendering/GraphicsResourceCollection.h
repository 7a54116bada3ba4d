#pragma once

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <utility>

#include "editor/graphics/GraphicsDeviceObject.h"
#include "engine/effect/ImageResource.h"

namespace lumeditor::rendering {

// Device objects that several renderers share, kept under a name ("shader-...", "texture-...",
// "sampler-..."). The collection owns what it holds: removing or replacing a name, or
// destroying the collection, destroys the object and so releases its device handle. It must
// therefore go before the graphics device. Main thread only.
class GraphicsResourceCollection {
public:
    using ObjectPointer = std::unique_ptr<graphics::GraphicsDeviceObject>;

    // Also true for a name registered with an empty entry.
    bool contains(const std::string& name) const;

    // True when the name holds a non-empty object of type T.
    template <typename T>
    bool containsWithType(const std::string& name) const {
        auto found = objects.find(name);
        return found != objects.end() && found->second && *found->second &&
               dynamic_cast<const T*>(found->second.get()) != nullptr;
    }

    // Raises std::out_of_range for a name that is not registered.
    graphics::GraphicsDeviceObject* deviceObject(const std::string& name);
    const graphics::GraphicsDeviceObject* deviceObject(const std::string& name) const;

    // The invalid handle for a name that is not registered or holds no object; never throws.
    std::uint32_t deviceHandle(const std::string& name) const;

    // Registers the object, destroying any object registered under the name before.
    graphics::GraphicsDeviceObject* add(const std::string& name, ObjectPointer object);
    // As `add`, without its message: for a caller that logged its own creating message.
    graphics::GraphicsDeviceObject* replace(const std::string& name, ObjectPointer object);
    // Keeps an object already registered under the name; the offered one is then destroyed
    // with the caller's argument.
    graphics::GraphicsDeviceObject* addIfNotExist(const std::string& name, ObjectPointer&& object);
    void remove(const std::string& name);

    // The image a registered texture was made from, kept sharing its pixels (no copy), so
    // that every renderer on the collection can tell a changed image resource from the one on
    // the device without comparing pixels each frame. Replacing or removing the name forgets
    // it; null when the name holds no such texture.
    void imageSource(const std::string& name, const emberlume::ImageResource& image);
    const emberlume::ImageResource* imageSource(const std::string& name) const;

    // Constructs and registers a T when the name is not registered, or is registered without
    // an object; returns the registered object as a T. A name that holds an object of another
    // type raises std::logic_error. A constructor that throws leaves the collection unchanged.
    template <typename T, typename... Arguments>
    T& createIfNotExist(const std::string& name, Arguments&&... arguments) {
        auto found = objects.find(name);
        if (found == objects.end() || !found->second) {
            logCreation(name);
            auto object = std::make_unique<T>(std::forward<Arguments>(arguments)...);
            if (found == objects.end()) {
                found = objects.emplace(name, std::move(object)).first;
            } else {
                found->second = std::move(object);
            }
        }
        auto* registered = dynamic_cast<T*>(found->second.get());
        if (registered == nullptr) {
            throw std::logic_error("Graphics resource \"" + name + "\" holds an object of another type");
        }
        return *registered;
    }

private:
    // The debug message of createIfNotExist, logged here so that the header stays free of the
    // logging library.
    static void logCreation(const std::string& name);

    std::unordered_map<std::string, ObjectPointer> objects;
    std::unordered_map<std::string, emberlume::ImageResource> imageSources;
};

}
