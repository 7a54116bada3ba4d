/*
 * Turns id sets into JSON arrays and back, with std::set supplying both order and uniqueness.
 */
#include "engine/effect/IdSetJson.h"

#include <nlohmann/json.hpp>

namespace emberlume {

nlohmann::ordered_json idSetToJson(const std::set<id_t>& ids) {
    // Made an array at once, so that an empty set writes [] and not null.
    nlohmann::ordered_json array = nlohmann::ordered_json::array();
    for (id_t id : ids) {
        array.push_back(id);
    }
    return array;
}

std::set<id_t> readIdSet(const nlohmann::ordered_json& j, const char* key) {
    return j.value(key, std::set<id_t>());
}

}
