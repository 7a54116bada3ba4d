/*
 * Stores a trigger as an object holding its name and reads it by assigning a newly built Trigger.
 */
#include "engine/effect/Trigger.h"

#include <nlohmann/json.hpp>

namespace emberlume {

void to_json(nlohmann::ordered_json& j, const Trigger& trigger) {
    j = nlohmann::ordered_json::object();
    j["name"] = trigger.name();
}

void from_json(const nlohmann::ordered_json& j, Trigger& trigger) { trigger = Trigger(j.value("name", std::string())); }

}
