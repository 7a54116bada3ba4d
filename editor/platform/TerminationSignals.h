#pragma once

#include <chrono>

namespace lumeditor::platform {

// SIGTERM and SIGHUP (`kill`, a logout, a closed terminal, a system shutdown) ask the editor to
// close as a forced close, which the frame loop carries out between frames, writing the
// preferences, the layout and the log as at any exit.
//
// A signal the process was started with ignored stays ignored: `nohup lumeditor &` must outlive
// the terminal it was started from. Signals often come in pairs: a service manager stopping a
// login sends SIGTERM and SIGHUP together, and a closed terminal may send SIGHUP twice. One that
// arrives within `patience` of the first belongs to the same request and leaves the close
// running. One that arrives later ends the process at once, the system's way, so that a close
// held up by a long frame or a hang can still be ended.
class TerminationSignals {
public:
    static constexpr std::chrono::milliseconds defaultPatience{5000};

    static void install(std::chrono::milliseconds patience = defaultPatience);
    // A termination signal has arrived since the start.
    static bool requested();
};

}
