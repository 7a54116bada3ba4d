#pragma once

#include <chrono>
#include <functional>

namespace lumeditor::commands {

// Where the history reads the current time. Merging depends on wall-clock gaps between
// edits, so tests hand in a clock they move themselves.
using CommandClock = std::function<std::chrono::system_clock::time_point()>;

inline CommandClock systemCommandClock() {
    return [] { return std::chrono::system_clock::now(); };
}

}
