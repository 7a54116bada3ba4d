#pragma once

#include <algorithm>
#include <cstddef>
#include <vector>

namespace lumeditor::sorting {

// Merges sorted consecutive chunks of `values` from left to right: the merged prefix and the
// next chunk go into `buffer`, which is copied back. On equal keys the element of the later
// chunk comes first, so a prefix element is taken only when it compares strictly before.
// `chunkEnds` holds the end offset of every chunk in order; the buffer is reused by callers
// from one merge to the next.
template <typename T, typename Compare>
void mergeChunks(std::vector<T>& values, const std::vector<std::size_t>& chunkEnds, std::vector<T>& buffer,
                 Compare before) {
    if (chunkEnds.size() < 2) {
        return;
    }
    buffer.resize(values.size());
    for (std::size_t i = 1; i < chunkEnds.size(); ++i) {
        const auto prefixEnd = values.begin() + static_cast<std::ptrdiff_t>(chunkEnds[i - 1]);
        const auto chunkEnd = values.begin() + static_cast<std::ptrdiff_t>(chunkEnds[i]);
        // std::merge takes from its second range only when that element is strictly before
        // the element of the first range: the chunk goes first so ties favour it.
        auto end = std::merge(prefixEnd, chunkEnd, values.begin(), prefixEnd, buffer.begin(), before);
        std::copy(buffer.begin(), end, values.begin());
    }
}

}
