#pragma once

#include <cstdint>
#include <vector>

namespace lumeditor::assets {

// Reverses the row order of a pixel buffer in place (width x height pixels of `channels`
// bytes). The image libraries offer this as a process-wide switch, which would change the
// result of decodes and encodes running on other threads.
void flipRows(std::vector<std::uint8_t>& pixels, std::uint32_t width, std::uint32_t height, std::uint32_t channels);

}
