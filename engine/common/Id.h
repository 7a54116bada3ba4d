#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

#include <nlohmann/json_fwd.hpp>

namespace emberlume {

// Identifier of scene nodes, particle types, effect inputs, triggers and graph nodes and
// links. 0 is a valid id; 0xFFFFFFFF is the null id, which means "no object" and sorts
// after every valid id.
class id_t {
public:
    static constexpr unsigned int nullValue = 0xFFFFFFFFu;

    constexpr id_t() = default;
    constexpr id_t(unsigned int value) : raw(value) {}

    constexpr unsigned int value() const { return raw; }
    constexpr operator unsigned int() const { return raw; }
    constexpr bool valid() const { return raw != nullValue; }
    constexpr explicit operator bool() const { return valid(); }

    // Post-increment and post-decrement as the id counters of the collections use them:
    // a null id stays null, and stepping past either end gives the null id.
    constexpr id_t operator++(int) {
        id_t before = *this;
        if (valid()) {
            ++raw;
        }
        return before;
    }
    constexpr id_t operator--(int) {
        id_t before = *this;
        if (valid()) {
            raw = raw == 0 ? nullValue : raw - 1;
        }
        return before;
    }

private:
    unsigned int raw = nullValue;
};

constexpr bool operator==(id_t a, id_t b) { return a.value() == b.value(); }
constexpr bool operator!=(id_t a, id_t b) { return a.value() != b.value(); }
constexpr bool operator<(id_t a, id_t b) { return a.value() < b.value(); }
constexpr bool operator>(id_t a, id_t b) { return a.value() > b.value(); }
constexpr bool operator<=(id_t a, id_t b) { return a.value() <= b.value(); }
constexpr bool operator>=(id_t a, id_t b) { return a.value() >= b.value(); }

// The null id is written as null, every other id as an unsigned integer.
void to_json(nlohmann::ordered_json& j, const id_t& id);
void to_json(nlohmann::json& j, const id_t& id);

// Reading never fails: a non-negative JSON integer gives the id of its low 32 bits, every
// other JSON value (null, negative, floating-point, string, ...) gives the null id.
void from_json(const nlohmann::ordered_json& j, id_t& id);
void from_json(const nlohmann::json& j, id_t& id);

}

template <>
struct std::hash<emberlume::id_t> {
    std::size_t operator()(emberlume::id_t id) const noexcept { return static_cast<std::size_t>(id.value()); }
};
