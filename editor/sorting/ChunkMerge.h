#pragma once

#include <algorithm>
#include <cstddef>
#include <vector>

namespace lumeditor::sorting {

// Merges sorted consecutive chunks of `values` into one sorted sequence in which equal keys
// come from later chunks first: the order of merging the chunks from left to right, each time
// taking an element of the merged prefix only when it compares strictly before the element of
// the next chunk. Neighbouring blocks are merged pairwise instead (the later block winning
// ties), which gives the same sequence: every run of equal keys ends up ordered by descending
// chunk, each chunk's own order kept. That costs log2(k) passes over the values instead of k.
// `chunkEnds` holds the end offset of every chunk in order; `buffer` is reused by callers from
// one merge to the next and may come back holding the other half of the ping-pong.
template <typename T, typename Compare>
void mergeChunks(std::vector<T>& values, const std::vector<std::size_t>& chunkEnds, std::vector<T>& buffer,
                 Compare before) {
    if (chunkEnds.size() < 2) {
        return;
    }
    buffer.resize(values.size());
    std::vector<std::size_t> ends = chunkEnds;
    std::vector<std::size_t> mergedEnds;
    std::vector<T>* from = &values;
    std::vector<T>* to = &buffer;
    while (ends.size() > 1) {
        mergedEnds.clear();
        std::size_t begin = 0;
        for (std::size_t i = 0; i < ends.size(); i += 2) {
            const auto source = from->begin();
            const auto target = to->begin() + static_cast<std::ptrdiff_t>(begin);
            const auto first = source + static_cast<std::ptrdiff_t>(begin);
            const auto middle = source + static_cast<std::ptrdiff_t>(ends[i]);
            if (i + 1 == ends.size()) {
                std::copy(first, middle, target);
                mergedEnds.push_back(ends[i]);
                break;
            }
            const auto last = source + static_cast<std::ptrdiff_t>(ends[i + 1]);
            // std::merge takes from its second range only when that element is strictly before
            // the element of the first range: the later block goes first so ties favour it.
            std::merge(middle, last, first, middle, target, before);
            mergedEnds.push_back(ends[i + 1]);
            begin = ends[i + 1];
        }
        std::swap(from, to);
        ends.swap(mergedEnds);
    }
    if (from != &values) {
        values.swap(buffer);
    }
}

}
