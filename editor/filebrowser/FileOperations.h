#pragma once

#include <filesystem>
#include <string>

namespace lumeditor::ui {

// What the file panel's context menu does to the file system. Each raises an error event with
// the reason when it fails and returns false; the caller lists the folder again either way.

// A name of one entry of the folder: not empty, no "/", no NUL, not "." or "..".
bool isAcceptableEntryName(const std::string& name);

// Creates an empty file; a name that is taken is refused, never truncated.
bool createEmptyFile(const std::filesystem::path& directory, const std::string& name);
bool createDirectory(const std::filesystem::path& directory, const std::string& name);
// Removes a file, a link (not its target) or a folder with everything in it.
bool removeEntry(const std::filesystem::path& path);

}
