#pragma once

namespace lumeditor::platform {

// Turns the fatal signals SIGSEGV, SIGABRT and SIGFPE into two critical entries in the log
// file (the signal number and a back-trace of the faulting thread) and an exit with status 1.
// The handlers are process-wide: objects only install them on construction and remove them
// on destruction; `main` creates exactly one, after the log.
//
// The handler may run while any lock is held (inside malloc, inside a logging call), so it
// uses only async-signal-safe calls: the log file is opened for it beforehand and written
// with write(2), the back-trace is loaded at installation, nothing allocates or locks, and
// the process ends with _exit.
class CrashHandler {
public:
    CrashHandler();
    ~CrashHandler();
    CrashHandler(const CrashHandler&) = delete;
    CrashHandler& operator=(const CrashHandler&) = delete;

    // Installs the handlers, unless they are installed already (then only a warning).
    static void connect();
    // Gives the three signals their default actions back (a warning when none is installed).
    static void disconnect();
    static bool isConnected() { return connected; }

    static void handleSignal(int signalNumber);

private:
    static bool connected;
};

}
