#pragma once

#include <string>
#include <vector>

namespace lumeditor::log {

// Loaders return what they noticed about a file that still loaded as a list of texts; their
// callers hand the list here, which logs each text unchanged at warning level on spdlog's
// default logger.
void logWarnings(const std::vector<std::string>& warnings);

}
