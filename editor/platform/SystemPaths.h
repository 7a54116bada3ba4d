#pragma once

#include <filesystem>

namespace lumeditor::platform {

// The user's home folder: $HOME when set (even when empty), else the password database entry
// of the real user, else the current working directory.
std::filesystem::path userHomeDirectory();

// Absolute canonical path of the running executable, or an empty path when it can not be
// resolved. The editor keeps its own files next to it.
std::filesystem::path executablePath();

}
