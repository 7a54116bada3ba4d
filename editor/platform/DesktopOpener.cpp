#include "editor/platform/DesktopOpener.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <vector>

extern char** environ;

namespace lumeditor::platform {
namespace {

constexpr const char* opener = "xdg-open";

std::string commandText(const std::string& target) {
    return std::string(opener) + " \"" + target + "\"";
}

[[noreturn]] void fail(const std::string& target, const std::string& outcome) {
    throw std::runtime_error("Failed to execute command \"" + commandText(target) + "\" (" + outcome + ")");
}

// Starts the opener with the target as its only argument and waits for it.
void runOpener(const std::string& target) {
    std::vector<char*> arguments{const_cast<char*>(opener), const_cast<char*>(target.c_str()), nullptr};
    pid_t child = 0;
    int spawned = ::posix_spawnp(&child, opener, nullptr, nullptr, arguments.data(), environ);
    if (spawned != 0) {
        // The exit code a shell reports for a command it could not run.
        fail(target, "255: " + std::string(std::strerror(spawned)));
    }
    int status = 0;
    while (::waitpid(child, &status, 0) < 0) {
        if (errno != EINTR) {
            fail(target, "255: " + std::string(std::strerror(errno)));
        }
    }
    if (WIFSIGNALED(status)) {
        fail(target, "ended by signal " + std::to_string(WTERMSIG(status)));
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        fail(target, std::to_string(WEXITSTATUS(status)));
    }
}

}

void openURL(const std::string& url) {
    // An address can not be prefixed like a path; one that starts with "-" is no address and
    // would be read as an option of the opener.
    if (!url.empty() && url.front() == '-') {
        throw std::runtime_error("Refusing to open \"" + url + "\": an address can not start with \"-\"");
    }
    runOpener(url);
}

void openFile(const std::filesystem::path& path) {
    std::string target = path.string();
    // A relative path starting with "-" would be read as an option of the opener.
    if (!target.empty() && target.front() == '-') {
        target = "./" + target;
    }
    runOpener(target);
}

}
