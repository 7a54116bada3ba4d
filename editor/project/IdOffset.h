#pragma once

#include <cstdint>
#include <string>

#include "engine/common/Id.h"

namespace lumeditor::project {

// The id moved up by the offset. The sum is taken in 64 bits and refused with
// std::overflow_error, naming the kind, the id, the offset and the limit, when it would reach
// the null id or wrap onto a small id that another object already holds.
emberlume::id_t offsetId(std::uint64_t id, std::uint64_t offset, const std::string& kind);

// One above the largest id in use, at least 1, refused like offsetId when it would reach the
// null id.
template <typename Ids>
emberlume::id_t idBase(const Ids& ids, const std::string& kind) {
    std::uint64_t base = 1;
    for (emberlume::id_t id : ids) {
        if (id.valid() && id.value() + std::uint64_t(1) > base) {
            base = id.value() + std::uint64_t(1);
        }
    }
    return offsetId(base, 0, kind);
}

}
