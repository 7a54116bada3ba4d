#pragma once

#include <string>
#include <unordered_map>

namespace lumeditor::conversion {

// Outcome of one file of a batch conversion, as the conversion tool shows it.
enum class ConversionResult : int {
    // Read in one of the known layouts and written in the current one.
    converted = 0,
    // Could not be read in any known layout, or not written.
    failed = 1,
    // Not a regular file any more when the batch reached it, so nothing was tried.
    skipped = 2,
};

// Keyed by the source path in generic form, written as the request listed it.
using ConversionResults = std::unordered_map<std::string, ConversionResult>;

}
