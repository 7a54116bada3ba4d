#pragma once

#include <algorithm>
#include <climits>
#include <cstddef>

namespace ImGui {

// ImGui takes a text buffer's size as an int; a larger buffer is offered up to the largest int.
inline int bufferSizeArgument(std::size_t size) { return static_cast<int>(std::min<std::size_t>(size, INT_MAX)); }

}
