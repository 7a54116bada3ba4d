#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

#include <nlohmann/json.hpp>

namespace emberlume {

// Enumerations are stored by name, one table per enumeration in value order. A value outside
// the table writes the table's first name; a JSON value equal to no name (another letter
// case, a number, null) reads as the first value, so an enumeration member never fails a read.
template <typename E, std::size_t N>
void writeEnumerationName(nlohmann::ordered_json& j, E value, const std::array<const char*, N>& names) {
    auto index = static_cast<std::int64_t>(value);
    bool listed = index >= 0 && index < static_cast<std::int64_t>(N);
    j = names[listed ? static_cast<std::size_t>(index) : 0];
}

template <typename E, std::size_t N>
E readEnumerationName(const nlohmann::ordered_json& j, const std::array<const char*, N>& names) {
    if (j.is_string()) {
        const auto& name = j.get_ref<const std::string&>();
        for (std::size_t i = 0; i < N; ++i) {
            if (name == names[i]) {
                return static_cast<E>(i);
            }
        }
    }
    return static_cast<E>(0);
}

}
