#pragma once

#include <cstddef>
#include <vector>

// Storage that a modifier refills every step, kept between steps so that it is reused.
namespace emberlume::modifierstorage {

// Drops every element after the first `used`, which this step filled.
template <typename Element>
void keepFirst(std::vector<Element>& elements, std::size_t used) {
    elements.erase(elements.begin() + static_cast<std::ptrdiff_t>(used), elements.end());
}

}
