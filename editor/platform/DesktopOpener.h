#pragma once

#include <filesystem>
#include <string>

namespace lumeditor::platform {

// Hand a web address or a file to the desktop's default opener ("xdg-open", found on PATH)
// and wait for it. The opener is started with an argument vector, never through a shell, so
// the target reaches it as exactly one literal argument whatever characters it holds.
// Throws "Failed to execute command "<command>" (<exit code>)" when the opener can not be
// started, exits with a non-zero code or is ended by a signal.
void openURL(const std::string& url);
void openFile(const std::filesystem::path& path);

}
