#pragma once

#include <string>

#include <nlohmann/json_fwd.hpp>

namespace emberlume {

// A stored value as an error message quotes it: numbers, booleans and null as their JSON text,
// anything else by its JSON type ("a string", "an array", "an object"), so that a message
// never copies a value of unknown size or prints one of unknown depth.
std::string describeJsonValue(const nlohmann::ordered_json& j);

}
