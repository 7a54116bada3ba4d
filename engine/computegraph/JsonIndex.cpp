/*
 * Reads a JSON value as an unsigned 32-bit index, narrowing it only after the range check.
 */
#include "engine/computegraph/JsonIndex.h"

#include <string>

#include <nlohmann/json.hpp>

#include "engine/common/BoundedJsonInteger.h"

namespace emberlume {

std::uint32_t readIndex32(const nlohmann::ordered_json& j, const char* name) {
    return static_cast<std::uint32_t>(readBoundedInteger(j, name, 0, 0xFFFFFFFF));
}

}
