#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>

#include "editor/scripting/ScriptMessages.h"

namespace lumeditor::scripting {

// One Apply of a keyframe script in the script runner, a process of its own, so that no script
// (a loop in a library function, a finalizer, a pattern that backtracks for ever, memory grown
// without bound) can keep the editor waiting: the editor moves the request and the reply on
// without ever waiting on the runner, and ends it (SIGKILL, then reaped) once it passes its
// time, when a new run takes its place or when this object goes. Main thread only.
class ScriptProcess {
public:
    // Past its limit the runner gets this much more to start and to report a script that its
    // own clock stopped, with the line it stopped at, before the editor ends it.
    static constexpr std::chrono::milliseconds grace{1000};

    // Starts `runner` on the request. Throws std::runtime_error naming the runner when it can
    // not be started.
    ScriptProcess(const std::filesystem::path& runner, const ScriptRequest& request);
    ~ScriptProcess();
    ScriptProcess(const ScriptProcess&) = delete;
    ScriptProcess& operator=(const ScriptProcess&) = delete;

    // Sends and receives what the channel takes and holds now, and ends the runner once its
    // time is up. True once the run is over: `reply` then holds the values, or the error text
    // (the script's, the limit it passed, or what went wrong with the runner).
    bool poll();
    const ScriptReply& reply() const { return *outcome; }

    // The runner's process id while it runs; -1 once it has been reaped.
    pid_t processId() const { return pid; }

private:
    void send();
    void receive();
    // Ends the runner at once and reaps it.
    void end();
    void finish(int status);

    pid_t pid = -1;
    int channel = -1;
    std::string requestBytes;
    std::size_t sent = 0;
    std::string received;
    bool receivedAll = false;
    std::size_t valueCount = 0;
    std::chrono::milliseconds limit{};
    std::chrono::steady_clock::time_point deadline;
    std::optional<ScriptReply> outcome;
};

}
