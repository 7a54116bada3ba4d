/*
 * Starts a program with posix_spawnp, feeds its standard output and error into one pipe, and reads
 * that pipe to its end before collecting the exit status. Reading comes first because a child that
 * fills the pipe would block, and waiting for it then would never return.
 */
#pragma once

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

extern char** environ;

namespace emberlume::test {

// An exitCode of -1 means that the pipe or the start failed, with the reason in output, or that
// the program did not exit normally, for example because a signal ended it.
struct ProcessResult {
    int exitCode = -1;
    std::string output;
};

// Runs a program found on PATH with the given argument vector (no shell, so no quoting
// rules apply to the arguments) and collects what it writes to standard output and error.
inline ProcessResult runProcess(const std::vector<std::string>& arguments) {
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0) {
        return {-1, std::string("pipe failed: ") + std::strerror(errno)};
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDERR_FILENO);
    posix_spawn_file_actions_addclose(&actions, pipeEnds[0]);
    posix_spawn_file_actions_addclose(&actions, pipeEnds[1]);

    std::vector<char*> argv;
    for (const auto& argument : arguments) {
        argv.push_back(const_cast<char*>(argument.c_str()));
    }
    argv.push_back(nullptr);

    pid_t pid = 0;
    int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The read loop sees the end of the pipe only once each write end is closed, this process's
    // own included.
    close(pipeEnds[1]);
    if (spawned != 0) {
        close(pipeEnds[0]);
        return {-1, "cannot run " + arguments[0] + ": " + std::strerror(spawned)};
    }

    ProcessResult result;
    char buffer[4096];
    ssize_t count = 0;
    while ((count = read(pipeEnds[0], buffer, sizeof(buffer))) > 0 || (count < 0 && errno == EINTR)) {
        if (count > 0) {
            result.output.append(buffer, static_cast<std::size_t>(count));
        }
    }
    close(pipeEnds[0]);

    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

}
