/*
 * Moves an id up by an offset in 64-bit arithmetic and hands back the narrow id only if it still
 * lies below the null id.
 */
#include "editor/project/IdOffset.h"

#include <stdexcept>

namespace lumeditor::project {

emberlume::id_t offsetId(std::uint64_t id, std::uint64_t offset, const std::string& kind) {
    constexpr std::uint64_t largest = emberlume::id_t::nullValue - 1ull;
    std::uint64_t sum = id + offset;
    // Each operand is tested too, because the 64-bit sum itself can wrap round to a small number.
    if (id > largest || offset > largest || sum > largest) {
        throw std::overflow_error(kind + " id " + std::to_string(id) + " moved up by " + std::to_string(offset) +
                                  " exceeds the largest id " + std::to_string(largest));
    }
    return static_cast<unsigned int>(sum);
}

}
