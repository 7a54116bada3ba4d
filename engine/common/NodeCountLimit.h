#pragma once

#include <cstddef>
#include <stdexcept>
#include <string>

namespace emberlume {

// Refuses with std::out_of_range a node added to a graph that already holds `count` nodes when
// the readers take at most `limit`: the edit would make a graph that saves but never opens.
inline void requireRoomForNode(std::size_t count, std::size_t limit) {
    if (count >= limit) {
        throw std::out_of_range("The graph would hold " + std::to_string(count + 1) +
                                " nodes, more than the limit of " + std::to_string(limit));
    }
}

}
