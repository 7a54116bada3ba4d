#pragma once

#include <algorithm>
#include <iterator>

namespace lumeditor::sorting {

// Insertion sort with a sentinel: the earliest of the smallest elements is swapped to the
// front first, so the inner loop needs no bounds test. Elements that compare equal keep
// their order behind the sentinel; the element swapped out of the front moves to the
// sentinel's old place, so the sort as a whole is not stable. Quadratic: it defines the
// drawing order that the sorted particle view reproduces in O(n log n) (the sentinel swap,
// then a stable sort of the rest, which is exactly what the insertions do).
template <typename Iterator, typename Compare>
void insertionSort(Iterator first, Iterator last, Compare before) {
    if (first == last) {
        return;
    }
    std::iter_swap(first, std::min_element(first, last, before));
    for (Iterator current = std::next(first); current != last; ++current) {
        auto value = std::move(*current);
        Iterator hole = current;
        for (Iterator previous = std::prev(hole); before(value, *previous); --previous) {
            *hole = std::move(*previous);
            hole = previous;
        }
        *hole = std::move(value);
    }
}

}
