#pragma once

#include <cstddef>
#include <cstdlib>

namespace emberlume::test {

// Allocates a block and loses its address, for a probe's exit leak check to report. In a frame of
// its own, so that no live slot of the caller's frame still holds the address.
[[gnu::noinline]] inline void dropABlock(std::size_t size) {
    [[maybe_unused]] void* volatile dropped = std::malloc(size);
    dropped = nullptr;
}

}
