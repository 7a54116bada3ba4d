/*
 * Reads a JSON boolean or number as a 64-bit integer within given bounds. Each stored kind has its
 * own branch, so that its value is compared before a conversion could distort it.
 */
#include "engine/common/BoundedJsonInteger.h"

#include <cmath>

#include <nlohmann/json.hpp>

#include "engine/common/DeserializationException.h"

namespace emberlume {

namespace {

[[noreturn]] void throwOutOfBounds(const nlohmann::ordered_json& j, const std::string& name, std::int64_t minimum,
                                   std::int64_t maximum) {
    throw DeserializationException("Value " + j.dump() + " of \"" + name + "\" is outside the range [" +
                                   std::to_string(minimum) + ", " + std::to_string(maximum) + "]");
}

}

std::int64_t readBoundedInteger(const nlohmann::ordered_json& j, const std::string& name, std::int64_t minimum,
                                std::int64_t maximum) {
    if (j.is_boolean()) {
        std::int64_t value = j.get<bool>() ? 1 : 0;
        if (value < minimum || value > maximum) {
            throwOutOfBounds(j, name, minimum, maximum);
        }
        return value;
    }
    // Must come before is_number_integer, which is also true for unsigned values; reading 2^63 as
    // signed would turn it negative.
    if (j.is_number_unsigned()) {
        auto value = j.get<std::uint64_t>();
        if (value > static_cast<std::uint64_t>(maximum) || static_cast<std::int64_t>(value) < minimum) {
            throwOutOfBounds(j, name, minimum, maximum);
        }
        return static_cast<std::int64_t>(value);
    }
    if (j.is_number_integer()) {
        auto value = j.get<std::int64_t>();
        if (value < minimum || value > maximum) {
            throwOutOfBounds(j, name, minimum, maximum);
        }
        return value;
    }
    if (j.is_number_float()) {
        // The fraction goes before the comparison, so 10.9 passes a maximum of 10 as 10, and -0.5
        // passes a minimum of 0.
        double value = std::trunc(j.get<double>());
        // Negated so that NaN, for which both comparisons are false, is refused before the cast.
        if (!(value >= static_cast<double>(minimum) && value <= static_cast<double>(maximum))) {
            throwOutOfBounds(j, name, minimum, maximum);
        }
        return static_cast<std::int64_t>(value);
    }
    throw nlohmann::ordered_json::type_error::create(302, std::string("type must be number, but is ") + j.type_name(),
                                                     &j);
}

}
