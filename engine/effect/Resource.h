#pragma once

#include <string>

namespace emberlume {

// Common part of the resource kinds (images, meshes, vector fields, materials). Resources
// are held by value in maps of their own kind and never through a base pointer, so the
// base has no virtual functions.
class Resource {
public:
    explicit Resource(const std::string& name);

    // The display name; it is neither the resource id nor unique.
    const std::string& name() const { return resourceName; }
    void name(const std::string& name) { resourceName = name; }

    bool operator==(const Resource& other) const = default;

private:
    std::string resourceName;
};

}
