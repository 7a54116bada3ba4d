#pragma once

#include <cstddef>
#include <string>

#include <nlohmann/json_fwd.hpp>

namespace emberlume {

// A list from a stored document, bounded before anything is read from it: a value that is no
// array raises the JSON library's type error 302, one of more than `maximum` elements a
// DeserializationException naming `name`, the count and the limit.
const nlohmann::ordered_json& requireBoundedArray(const nlohmann::ordered_json& j, const std::string& name,
                                                  std::size_t maximum);

}
