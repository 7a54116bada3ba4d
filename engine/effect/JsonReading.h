#pragma once

#include <string>

#include <nlohmann/json.hpp>

#include "engine/common/Id.h"

// Helpers shared by the readers of stored effect documents.
namespace emberlume::jsonreading {

// An id as error messages quote it: its number, or "null" for the null id.
inline std::string describeId(id_t id) { return id.valid() ? std::to_string(id.value()) : std::string("null"); }

// A value that is no array raises the JSON library's own type error 302, so that a malformed
// list reports as any other malformed document does.
inline void requireArray(const nlohmann::ordered_json& j) {
    if (!j.is_array()) {
        throw nlohmann::ordered_json::type_error::create(
            302, std::string("type must be array, but is ") + j.type_name(), &j);
    }
}

}
