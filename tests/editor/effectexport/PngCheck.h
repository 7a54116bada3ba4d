#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>

namespace lumeditor::effectexport::test {

// pngcheck is the oracle for every PNG file written: it reads the file independently of our loader.
inline bool pngcheckAccepts(const std::filesystem::path& path) {
    pid_t child = ::fork();
    if (child == 0) {
        std::string file = path.string();
        char* const arguments[] = {const_cast<char*>("pngcheck"), const_cast<char*>("-q"), file.data(), nullptr};
        ::execvp("pngcheck", arguments);
        ::_exit(127);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace lumeditor::effectexport::test
