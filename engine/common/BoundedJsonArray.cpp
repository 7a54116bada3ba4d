/*
 * Checks the kind and length of a JSON array and returns the same reference, so that a caller can
 * read straight from the checked value.
 */
#include "engine/common/BoundedJsonArray.h"

#include <nlohmann/json.hpp>

#include "engine/common/DeserializationException.h"

namespace emberlume {

const nlohmann::ordered_json& requireBoundedArray(const nlohmann::ordered_json& j, const std::string& name,
                                                  std::size_t maximum) {
    // Must precede the size test: size() is 0 for null and 1 for a number or string.
    if (!j.is_array()) {
        throw nlohmann::ordered_json::type_error::create(302, std::string("type must be array, but is ") + j.type_name(),
                                                         &j);
    }
    if (j.size() > maximum) {
        throw DeserializationException("\"" + name + "\" holds " + std::to_string(j.size()) +
                                       " entries, more than the limit of " + std::to_string(maximum));
    }
    return j;
}

}
