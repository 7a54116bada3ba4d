/*
 * Reads and writes ids through one pair of templates, so ordered_json and json documents treat
 * them alike.
 */
#include "engine/common/Id.h"

#include <nlohmann/json.hpp>

namespace emberlume {

namespace {

template <typename Json>
void writeId(Json& j, id_t id) {
    if (id.valid()) {
        j = id.value();
    } else {
        j = nullptr;
    }
}

template <typename Json>
id_t readId(const Json& j) {
    if (j.is_number_unsigned()) {
        // The mask keeps the low 32 bits: 4294967296 gives id 0, and 4294967295 gives the null id.
        return id_t(static_cast<unsigned int>(j.template get<std::uint64_t>() & 0xFFFFFFFFu));
    }
    // Documents built in C++ hold non-negative integers as signed numbers.
    if (j.is_number_integer()) {
        // Unsigned numbers also pass is_number_integer, so they are handled first; 2^63 read as
        // signed would turn negative and give null.
        std::int64_t value = j.template get<std::int64_t>();
        if (value >= 0) {
            return id_t(static_cast<unsigned int>(static_cast<std::uint64_t>(value) & 0xFFFFFFFFu));
        }
    }
    return id_t();
}

}

void to_json(nlohmann::ordered_json& j, const id_t& id) { writeId(j, id); }
void to_json(nlohmann::json& j, const id_t& id) { writeId(j, id); }
void from_json(const nlohmann::ordered_json& j, id_t& id) { id = readId(j); }
void from_json(const nlohmann::json& j, id_t& id) { id = readId(j); }

}
