#pragma once

#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>

namespace emberlume::test {

// Runs `check` where file permissions apply: directly for an ordinary user, and in a child
// process that drops to the user "nobody" when the tests run as root (who reads any file).
// True when the check ran and returned true. The child has only the calling thread: the
// process's other threads must be idle when it is called, holding no lock that the check takes.
inline bool passesWithoutPrivileges(const std::function<bool()>& check) {
    if (geteuid() != 0) {
        return check();
    }
    constexpr uid_t nobody = 65534;
    const pid_t child = fork();
    if (child == 0) {
        if (setgid(nobody) != 0 || setuid(nobody) != 0) {
            _exit(2);
        }
        _exit(check() ? 0 : 1);
    }
    int status = 0;
    while (waitpid(child, &status, 0) < 0) {
    }
    return child > 0 && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}
