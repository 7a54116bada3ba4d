#pragma once

#include <cstdint>

#include <nlohmann/json_fwd.hpp>

namespace emberlume {

// Truncates toward zero without undefined behaviour: NaN gives 0, values beyond the signed
// 64-bit range saturate.
std::int64_t truncateToInt(double value);

// Any JSON number as a signed 64-bit integer, a fractional one truncated toward zero and one
// beyond the signed range saturated; other JSON kinds raise the JSON library's type error.
std::int64_t readTruncatedInt(const nlohmann::ordered_json& j);

}
