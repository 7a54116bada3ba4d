/*
 * Maps compression methods to JSON strings and back, testing for a string before get_ref, which
 * would throw on other kinds.
 */
#include "engine/common/CompressionJson.h"

#include <nlohmann/json.hpp>

namespace emberlume {

void to_json(nlohmann::ordered_json& j, const CompressionMethod& method) {
    j = method == CompressionMethod::zlib ? "zlib" : "none";
}

void from_json(const nlohmann::ordered_json& j, CompressionMethod& method) {
    method = j.is_string() && j.get_ref<const std::string&>() == "zlib" ? CompressionMethod::zlib : CompressionMethod::none;
}

}
