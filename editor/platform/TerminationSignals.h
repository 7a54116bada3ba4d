#pragma once

namespace lumeditor::platform {

// SIGTERM and SIGHUP (`kill`, a logout, a closed terminal, a system shutdown) ask the editor to
// close as a forced close, which the frame loop carries out between frames, writing the
// preferences, the layout and the log as at any exit.
//
// A signal the process was started with ignored stays ignored: `nohup lumeditor &` must outlive
// the terminal it was started from. A second termination signal while that close is running
// ends the process at once, the system's way, so that a close held up by a long frame or a
// hang can still be ended.
class TerminationSignals {
public:
    static void install();
    // A termination signal has arrived since the start.
    static bool requested();
};

}
