#pragma once

#include <cstddef>

namespace emberlume {

// Blocks of at least this size ask the system for large pages.
inline constexpr std::size_t hugePageThreshold = std::size_t{32} << 20;
// The size of a large page on the machines we run on, the alignment that lets a block use them fully.
inline constexpr std::size_t hugePageSize = std::size_t{2} << 20;

// A large block that is streamed through every frame or step: on large pages the processor's
// prefetchers are not stopped at every 4 KiB boundary, and the address translations of many
// streams at once fit its buffers. The pages are still committed only when first touched (2 MiB
// at a time, a small share of a block this large). Only advice: blocks below the threshold, or a
// system without large pages, change nothing.
void adviseHugePages(void* block, std::size_t bytes);

}
