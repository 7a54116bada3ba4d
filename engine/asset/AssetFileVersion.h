#pragma once

#include <cstdint>
#include <string>

#include <nlohmann/json_fwd.hpp>

namespace emberlume {

// Checks the required "version" of an effect or material file against the one version that
// is read. Only the exact number is accepted: a fraction, a negative number, a boolean or a
// number wider than 32 bits is refused with `unsupportedMessage` followed by the value as
// written, rather than being cut or wrapped into a version that happens to match. A root
// that is no object, a missing key and a version of another JSON kind raise the JSON
// library's errors.
void checkAssetFileVersion(const nlohmann::ordered_json& document, std::uint32_t expected,
                           const std::string& unsupportedMessage);

}
