#include "editor/filebrowser/FileOperations.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <system_error>

#include "editor/events/ErrorEvent.h"

namespace lumeditor::ui {
namespace {

// "<path>": <reason>, appended piece by piece: GCC 12 at -O3 takes a literal prepended to a
// temporary string for an overlapping copy and warns (-Wrestrict) where there is none.
std::string failureText(const std::filesystem::path& path, const std::string& reason) {
    std::string text(1, '"');
    text += path.string();
    text += "\": ";
    text += reason;
    return text;
}

bool refuseName(const char* title, const std::string& name) {
    raiseError(title, "\"" + name + "\" is not a valid name");
    return false;
}

}

bool isAcceptableEntryName(const std::string& name) {
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
           name.find('\0') == std::string::npos;
}

bool createEmptyFile(const std::filesystem::path& directory, const std::string& name) {
    constexpr const char* title = "Failed to create file";
    if (!isAcceptableEntryName(name)) {
        return refuseName(title, name);
    }
    const std::filesystem::path path = directory / name;
    // O_EXCL: a file of that name is left as it is, never emptied.
    const int file = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (file < 0) {
        raiseError(title, failureText(path, std::strerror(errno)));
        return false;
    }
    ::close(file);
    return true;
}

bool createDirectory(const std::filesystem::path& directory, const std::string& name) {
    constexpr const char* title = "Failed to create directory";
    if (!isAcceptableEntryName(name)) {
        return refuseName(title, name);
    }
    const std::filesystem::path path = directory / name;
    if (::mkdir(path.c_str(), 0755) != 0) {
        raiseError(title, failureText(path, std::strerror(errno)));
        return false;
    }
    return true;
}

bool removeEntry(const std::filesystem::path& path) {
    std::error_code error;
    // remove_all removes a link itself, not what it points to.
    std::filesystem::remove_all(path, error);
    if (error) {
        raiseError("Failed to delete file", failureText(path, error.message()));
        return false;
    }
    return true;
}

}
