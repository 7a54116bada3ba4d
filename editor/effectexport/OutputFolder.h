#pragma once

#include <filesystem>

namespace lumeditor::effectexport {

// Throws a runtime error naming the folder and the system's reason ("Not a directory", "No
// such file or directory", "Permission denied", ...) when the folder that is to hold the
// export's output does not exist or can not be written. Asked before the first frame: an
// export whose file can not be written would otherwise render every frame first.
// A path without a folder part is written into the working folder. A target that is a symbolic
// link is written where the link points, and so that folder is asked about.
void requireWritableOutputFolder(const std::filesystem::path& outputPath);

}
