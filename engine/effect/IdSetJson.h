#pragma once

#include <set>

#include <nlohmann/json_fwd.hpp>

#include "engine/common/Id.h"

namespace emberlume {

// The exclusion sets of force fields and colliders: an array of ids in ascending order.
nlohmann::ordered_json idSetToJson(const std::set<id_t>& ids);
// The set stored under `key`, or the empty set when the key is missing. A present value must
// be an array (the JSON library's type error 302 otherwise); each element is read as an id,
// so a value that is no unsigned number gives the null id, and equal ids become one.
std::set<id_t> readIdSet(const nlohmann::ordered_json& j, const char* key);

}
