#pragma once

#include <nlohmann/json_fwd.hpp>

#include "engine/common/Compression.h"

namespace emberlume {

// Written as "none" or "zlib" (a value outside the two writes "none"). Anything else read,
// another case or a JSON value that is not a string included, means none: payloads written
// before compression existed carry no method at all.
void to_json(nlohmann::ordered_json& j, const CompressionMethod& method);
void from_json(const nlohmann::ordered_json& j, CompressionMethod& method);

}
