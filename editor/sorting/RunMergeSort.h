#pragma once

#include <algorithm>
#include <cstddef>

namespace lumeditor::sorting {

// Elements in one run that an insertion sort takes on its own before the runs are merged.
inline constexpr std::ptrdiff_t insertionRunLength = 32;

// A stable insertion sort of first .. last - 1: about one comparison per element when the
// elements are nearly in order, quadratic when they are not.
template <typename T, typename Compare>
void stableInsertionSort(T* first, T* last, Compare before) {
    for (T* current = first + 1; current < last; ++current) {
        const T value = *current;
        T* hole = current;
        for (; hole > first && before(value, hole[-1]); --hole) {
            *hole = hole[-1];
        }
        *hole = value;
    }
}

// A stable sort of first .. last - 1 through scratch space of the same length that allocates
// nothing: insertion in runs of insertionRunLength, then bottom-up merges (std::merge takes the
// first range's element on ties, so it stays stable). Short and nearly sorted ranges, the common
// case, cost little more than one comparison per element.
template <typename T, typename Compare>
void runMergeSort(T* first, T* last, T* scratch, Compare before) {
    const std::ptrdiff_t n = last - first;
    for (T* run = first; run < last; run += std::min(insertionRunLength, last - run)) {
        stableInsertionSort(run, run + std::min(insertionRunLength, last - run), before);
    }
    T* from = first;
    T* to = scratch;
    for (std::ptrdiff_t width = insertionRunLength; width < n; width *= 2) {
        for (std::ptrdiff_t start = 0; start < n; start += 2 * width) {
            const std::ptrdiff_t middle = std::min(start + width, n);
            const std::ptrdiff_t end = std::min(start + 2 * width, n);
            std::merge(from + start, from + middle, from + middle, from + end, to + start, before);
        }
        std::swap(from, to);
    }
    if (from != first) {
        std::copy(from, from + n, first);
    }
}

}
