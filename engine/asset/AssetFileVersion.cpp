#include "engine/asset/AssetFileVersion.h"

#include <nlohmann/json.hpp>

#include "engine/common/DeserializationException.h"

namespace emberlume {

namespace {

// A version written as a floating-point number still names a version when it is exactly one.
bool namesVersion(const nlohmann::ordered_json& version, std::uint32_t expected) {
    if (version.is_number_unsigned()) {
        return version.get<std::uint64_t>() == expected;
    }
    if (version.is_number_integer()) {
        return version.get<std::int64_t>() == static_cast<std::int64_t>(expected);
    }
    if (version.is_number_float()) {
        return version.get<double>() == static_cast<double>(expected);
    }
    return false;
}

}

void checkAssetFileVersion(const nlohmann::ordered_json& document, std::uint32_t expected,
                           const std::string& unsupportedMessage) {
    const auto& version = document.at("version");
    if (!version.is_number() && !version.is_boolean()) {
        // The library's own type error, as for any other value of the wrong JSON kind.
        (void)version.get<std::uint32_t>();
    }
    if (!namesVersion(version, expected)) {
        throw DeserializationException(unsupportedMessage + version.dump());
    }
}

}
