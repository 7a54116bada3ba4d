#pragma once

#include <filesystem>

#include "editor/settings/UserSettings.h"

namespace lumeditor {

// The editor from start to end, for `main`: locale, log, crash handler and preferences, then
// the window, the graphics device and the application frame loop until the window closes.
// Returns 0 after a normal close and 1 when start-up or a frame failed.
int runProgram(int argumentCount, char** arguments);

// The preferences at start: the file's when it can be read, the defaults otherwise (logged as
// "Failed to load user settings: {0}"). A file that exists but can not be read is moved aside
// to a free name beside it ("preferences.json.damaged", then ".damaged-2", ...), so that the
// defaults written at exit do not destroy what it held.
settings::UserSettings loadStartupSettings(const std::filesystem::path& path);

}
