#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <functional>
#include <string>

namespace emberlume::test {

struct ChildOutcome {
    bool exited = false;
    int exitStatus = -1;
    int signal = 0;

    std::string describe() const {
        return exited ? "exit status " + std::to_string(exitStatus) : "signal " + std::to_string(signal);
    }
};

// Runs `body` in a forked copy of the test process, for behaviour that ends or changes the
// whole process (signal handlers, resource limits). The child ends with status 0 when the
// body returns, and is killed by an alarm after `timeoutSeconds` so a hang fails the test.
inline ChildOutcome runInChild(const std::function<void()>& body, unsigned timeoutSeconds = 30) {
    pid_t child = fork();
    if (child == 0) {
        alarm(timeoutSeconds);
        body();
        _exit(0);
    }
    ChildOutcome outcome;
    if (child < 0) {
        return outcome;
    }
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    outcome.exited = WIFEXITED(status);
    outcome.exitStatus = outcome.exited ? WEXITSTATUS(status) : -1;
    outcome.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    return outcome;
}

}
