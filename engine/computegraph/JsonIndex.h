#pragma once

#include <cstdint>

#include <nlohmann/json_fwd.hpp>

namespace emberlume {

// An unsigned 32-bit slot or index from a stored document. Numbers outside [0, 0xFFFFFFFF]
// (and NaN) raise a DeserializationException naming `name` and the value, so no such value
// reaches an integer conversion; a fraction is cut off, a boolean gives 0 or 1, and other
// JSON kinds raise the JSON library's type error.
std::uint32_t readIndex32(const nlohmann::ordered_json& j, const char* name);

}
