#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <functional>
#include <ios>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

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

// A process this one started that is still there: running, or ended and not yet reaped (a
// zombie, state Z).
struct ChildEntry {
    pid_t pid = 0;
    // The program's name as the system keeps it, at most 15 characters.
    std::string name;
    char state = '?';
};

// The processes whose parent is this one, read from /proc.
inline std::vector<ChildEntry> childProcesses() {
    std::vector<ChildEntry> children;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator("/proc", error)) {
        const std::string pidText = entry.path().filename().string();
        if (pidText.find_first_not_of("0123456789") != std::string::npos) {
            continue;
        }
        // A process that ends while its entry is read (any process of the machine, not only
        // ours) fails the read with "No such process", which the stream throws: it is no
        // longer there.
        std::string stat;
        try {
            std::ifstream file(entry.path() / "stat");
            stat.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
        } catch (const std::ios_base::failure&) {
            continue;
        }
        // "pid (name) state ppid ...": the name may hold blanks and parentheses.
        const std::size_t open = stat.find('(');
        const std::size_t close = stat.rfind(')');
        if (open == std::string::npos || close == std::string::npos || close < open) {
            continue;
        }
        std::istringstream rest(stat.substr(close + 1));
        char state = '?';
        long parent = 0;
        if (rest >> state >> parent && parent == static_cast<long>(getpid())) {
            const std::string name = stat.substr(open + 1, close - open - 1);
            children.push_back({static_cast<pid_t>(std::stol(pidText)), name, state});
        }
    }
    return children;
}

}
