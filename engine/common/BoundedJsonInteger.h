#pragma once

#include <cstdint>
#include <string>

#include <nlohmann/json_fwd.hpp>

namespace emberlume {

// A size or count from a stored document, bounded before it sizes anything. A fraction is cut
// toward zero and a boolean gives 0 or 1; a result outside [minimum, maximum] (NaN included)
// raises a DeserializationException naming `name`, the value and the bounds. Other JSON kinds
// raise the JSON library's type error 302.
std::int64_t readBoundedInteger(const nlohmann::ordered_json& j, const std::string& name, std::int64_t minimum,
                                std::int64_t maximum);

}
