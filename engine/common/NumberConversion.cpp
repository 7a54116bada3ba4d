#include "engine/common/NumberConversion.h"

#include <cmath>
#include <limits>

#include <nlohmann/json.hpp>

namespace emberlume {

std::int64_t truncateToInt(double value) {
    if (std::isnan(value)) {
        return 0;
    }
    // 2^63 is exactly representable; every double below it and at or above -2^63 truncates
    // into range.
    constexpr double limit = 9223372036854775808.0;
    if (value >= limit) {
        return std::numeric_limits<std::int64_t>::max();
    }
    if (value < -limit) {
        return std::numeric_limits<std::int64_t>::min();
    }
    return static_cast<std::int64_t>(value);
}

std::int64_t readTruncatedInt(const nlohmann::ordered_json& j) {
    if (j.is_number_float()) {
        return truncateToInt(j.get<double>());
    }
    if (j.is_number_unsigned()) {
        // Unsigned numbers past the signed range saturate like doubles do, rather than wrap to
        // negative values.
        auto value = j.get<std::uint64_t>();
        constexpr auto limit = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
        return static_cast<std::int64_t>(value > limit ? limit : value);
    }
    return j.get<std::int64_t>();
}

}
