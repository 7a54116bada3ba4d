/*
 * Passes each text as an argument of "{}", so braces in it stay literal.
 */
#include "editor/log/LogWarnings.h"

#include <spdlog/spdlog.h>

namespace lumeditor::log {

void logWarnings(const std::vector<std::string>& warnings) {
    for (const auto& warning : warnings) {
        spdlog::warn("{}", warning);
    }
}

}
