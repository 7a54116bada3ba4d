#pragma once

#include <bitset>
#include <cstdint>

namespace lumeditor::project {

// What a recorded edit asks of the history and of the frame loop. The values are bit
// positions in a CommandFlags set.
enum class CommandFlag : std::uint32_t {
    // The command may merge into the newest one of the same name.
    merge = 0,
    // The effect must re-apply its inputs to its properties.
    propertyUpdate = 1,
    // The rendering pipeline must be rebuilt.
    rendererUpdate = 2,
};

using CommandFlags = std::bitset<3>;

// The set holding this one flag. A value outside the three raises std::out_of_range, before
// any edit starts.
CommandFlags operator+(CommandFlag flag);
CommandFlags operator|(CommandFlag a, CommandFlag b);

inline bool contains(const CommandFlags& flags, CommandFlag flag) {
    return flags.test(static_cast<std::size_t>(flag));
}

}
