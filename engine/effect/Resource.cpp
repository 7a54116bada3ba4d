/*
 * Constructs the shared base of a resource from its display name.
 */
#include "engine/effect/Resource.h"

namespace emberlume {

Resource::Resource(const std::string& name) : resourceName(name) {}

}
