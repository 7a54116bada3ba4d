#include "editor/scripting/ScriptProcess.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <exception>
#include <stdexcept>
#include <vector>

#include "editor/scripting/LuaContext.h"

extern char** environ;

namespace lumeditor::scripting {
namespace {

[[noreturn]] void failToStart(const std::filesystem::path& runner, int errorNumber) {
    throw std::runtime_error("Failed to start the script runner \"" + runner.string() + "\": " +
                             std::strerror(errorNumber));
}

// The runner starts with no signal blocked and with the default action of the signals its
// limits and its channel raise, whatever the editor set for itself.
struct SpawnSettings {
    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;

    explicit SpawnSettings(int runnerEnd) {
        posix_spawn_file_actions_init(&actions);
        // The one descriptor the runner inherits: onto its standard input, which clears the
        // close-on-exec flag of the copy (even when the end is already descriptor 0).
        posix_spawn_file_actions_adddup2(&actions, runnerEnd, STDIN_FILENO);
        posix_spawnattr_init(&attributes);
        sigset_t none;
        sigemptyset(&none);
        posix_spawnattr_setsigmask(&attributes, &none);
        sigset_t defaults;
        sigemptyset(&defaults);
        sigaddset(&defaults, SIGPIPE);
        sigaddset(&defaults, SIGXCPU);
        posix_spawnattr_setsigdefault(&attributes, &defaults);
        posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    }
    ~SpawnSettings() {
        posix_spawnattr_destroy(&attributes);
        posix_spawn_file_actions_destroy(&actions);
    }
    SpawnSettings(const SpawnSettings&) = delete;
    SpawnSettings& operator=(const SpawnSettings&) = delete;
};

std::string describeEnd(int status) {
    if (WIFSIGNALED(status)) {
        const char* name = ::strsignal(WTERMSIG(status));
        return "The script runner ended by signal " + std::to_string(WTERMSIG(status)) + " (" +
               (name != nullptr ? name : "unknown") + ")";
    }
    return "The script runner failed with exit status " + std::to_string(WEXITSTATUS(status));
}

}

ScriptProcess::ScriptProcess(const std::filesystem::path& runner, const ScriptRequest& request)
    : requestBytes(encodeRequest(request)),
      valueCount(std::size_t{request.componentCount} * request.positions.size()),
      limit(request.limits.time) {
    // Both ends close on exec: no other program the editor starts meanwhile holds the channel
    // open, which would keep its end from ever being reached.
    int ends[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) {
        failToStart(runner, errno);
    }
    const std::string path = runner.string();
    std::vector<char*> arguments{const_cast<char*>(path.c_str()), nullptr};
    int spawned = 0;
    {
        SpawnSettings settings(ends[1]);
        spawned = ::posix_spawn(&pid, path.c_str(), &settings.actions, &settings.attributes, arguments.data(), environ);
    }
    ::close(ends[1]);
    if (spawned != 0) {
        ::close(ends[0]);
        pid = -1;
        failToStart(runner, spawned);
    }
    channel = ends[0];
    ::fcntl(channel, F_SETFL, ::fcntl(channel, F_GETFL) | O_NONBLOCK);
    deadline = std::chrono::steady_clock::now() + limit + grace;
    send();
}

ScriptProcess::~ScriptProcess() {
    end();
    if (channel >= 0) {
        ::close(channel);
    }
}

bool ScriptProcess::poll() {
    if (outcome) {
        return true;
    }
    send();
    receive();
    if (outcome) {
        return true;
    }
    int status = 0;
    const pid_t reaped = ::waitpid(pid, &status, WNOHANG);
    if (reaped == pid) {
        pid = -1;
        // Gone, so everything it wrote is in the channel, up to its end.
        receive();
        finish(status);
        return true;
    }
    if (reaped < 0 && errno != EINTR) {
        pid = -1;
        outcome = ScriptReply::failure("The script runner was lost: " + std::string(std::strerror(errno)));
        return true;
    }
    if (std::chrono::steady_clock::now() >= deadline) {
        end();
        outcome = ScriptReply::failure(LuaContext::timeLimitMessage(limit));
        return true;
    }
    return false;
}

// The request may be larger than the channel holds; the runner reads it while it comes.
void ScriptProcess::send() {
    while (sent < requestBytes.size()) {
        const ssize_t count =
            ::send(channel, requestBytes.data() + sent, requestBytes.size() - sent, MSG_NOSIGNAL);
        if (count < 0 && errno == EINTR) {
            continue;
        }
        if (count < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            return;
        }
        if (count < 0) {
            // The runner is gone; its end says why.
            break;
        }
        sent += static_cast<std::size_t>(count);
    }
    if (!requestBytes.empty()) {
        // The end of the request is where the runner stops reading.
        ::shutdown(channel, SHUT_WR);
        requestBytes = std::string();
        sent = 0;
    }
}

void ScriptProcess::receive() {
    char buffer[4096];
    const std::size_t bound = maxReplyBytes();
    while (!receivedAll) {
        const ssize_t count = ::recv(channel, buffer, sizeof(buffer), 0);
        if (count < 0 && errno == EINTR) {
            continue;
        }
        if (count < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            return;
        }
        if (count <= 0) {
            receivedAll = true;
            return;
        }
        if (static_cast<std::size_t>(count) > bound - received.size()) {
            end();
            outcome = ScriptReply::failure("Malformed reply of the script runner: longer than the limit of " +
                                           std::to_string(bound) + " bytes");
            return;
        }
        received.append(buffer, static_cast<std::size_t>(count));
    }
}

void ScriptProcess::end() {
    if (pid <= 0) {
        return;
    }
    ::kill(pid, SIGKILL);
    while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
    }
    pid = -1;
}

// A run counts only when the runner ended well and its reply is whole; a runner that could
// still report its failure (a request it refused) is heard, anything else is told as it ended.
void ScriptProcess::finish(int status) {
    const bool endedWell = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    try {
        ScriptReply reply = decodeReply(received, valueCount);
        if (endedWell || reply.failed) {
            outcome = std::move(reply);
            return;
        }
    } catch (const std::exception& error) {
        if (endedWell) {
            outcome = ScriptReply::failure(error.what());
            return;
        }
    }
    outcome = ScriptReply::failure(describeEnd(status));
}

}
