#include "engine/computegraph/JsonIndex.h"

#include <cmath>
#include <string>

#include "engine/common/DeserializationException.h"

namespace emberlume {

namespace {

constexpr double maxIndex = 4294967295.0;

[[noreturn]] void throwOutOfRange(const char* name, const std::string& value) {
    throw DeserializationException(std::string("Value ") + value + " of \"" + name + "\" is out of range [0, 4294967295]");
}

}

std::uint32_t readIndex32(const nlohmann::ordered_json& j, const char* name) {
    if (j.is_number_unsigned()) {
        auto value = j.get<std::uint64_t>();
        if (value > 0xFFFFFFFFu) {
            throwOutOfRange(name, std::to_string(value));
        }
        return static_cast<std::uint32_t>(value);
    }
    if (j.is_number_integer()) {
        auto value = j.get<std::int64_t>();
        if (value < 0 || value > 0xFFFFFFFF) {
            throwOutOfRange(name, std::to_string(value));
        }
        return static_cast<std::uint32_t>(value);
    }
    if (j.is_number_float()) {
        double value = std::trunc(j.get<double>());
        if (!(value >= 0.0 && value <= maxIndex)) {
            throwOutOfRange(name, j.dump());
        }
        return static_cast<std::uint32_t>(value);
    }
    return j.get<std::uint32_t>();
}

}
