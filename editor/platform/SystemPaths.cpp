/*
 * Finds the user's home folder and the running executable from the environment, the password
 * database and /proc. An empty path from the database lookup sends the home search on to the
 * working directory.
 */
#include "editor/platform/SystemPaths.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <system_error>
#include <vector>

namespace lumeditor::platform {
namespace {

std::filesystem::path passwordDatabaseHome() {
    long suggested = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(suggested > 0 ? static_cast<std::size_t>(suggested) : 16384);
    passwd entry{};
    passwd* found = nullptr;
    // The reentrant form: the editor's file jobs may ask from other threads.
    while (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) == ERANGE &&
           buffer.size() < (std::size_t{1} << 20)) {
        // ERANGE means the entry did not fit; from 16384 bytes, six doublings reach the 1 MiB
        // limit.
        buffer.resize(buffer.size() * 2);
    }
    if (found != nullptr && found->pw_dir != nullptr && found->pw_dir[0] != '\0') {
        // The returned path copies the text, which lies in the local buffer.
        return found->pw_dir;
    }
    return {};
}

}

std::filesystem::path userHomeDirectory() {
    if (const char* home = std::getenv("HOME")) {
        return home;
    }
    auto fromDatabase = passwordDatabaseHome();
    if (!fromDatabase.empty()) {
        return fromDatabase;
    }
    std::error_code error;
    return std::filesystem::current_path(error);
}

std::filesystem::path executablePath() {
    std::error_code error;
    auto path = std::filesystem::canonical("/proc/self/exe", error);
    return error ? std::filesystem::path() : path;
}

}
