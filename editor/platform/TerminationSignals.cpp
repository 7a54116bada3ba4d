#include "editor/platform/TerminationSignals.h"

#include <signal.h>
#include <time.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <initializer_list>
#include <limits>

namespace lumeditor::platform {

namespace {

// The handler may run on any thread, and two signals on two threads at once: the time of the
// first signal is taken with one atomic exchange, which is lock-free and so safe in a handler.
constexpr std::int64_t noSignalYet = std::numeric_limits<std::int64_t>::min();
std::atomic<std::int64_t> firstSignalNanoseconds{noSignalYet};
static_assert(std::atomic<std::int64_t>::is_always_lock_free);
// Set before the handlers are installed, only read by them.
std::int64_t patienceNanoseconds = 0;

// clock_gettime is async-signal-safe; the monotonic clock does not jump with the wall clock.
std::int64_t monotonicNanoseconds() {
    struct timespec now {};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    return std::int64_t(now.tv_sec) * 1000000000 + now.tv_nsec;
}

// Only async-signal-safe calls. Both signals are blocked while the handler runs, so the one
// raised again here arrives as soon as the handler returns, with the default action: the
// process ends.
void handleTermination(int signalNumber) {
    const int savedErrno = errno;
    const std::int64_t now = monotonicNanoseconds();
    std::int64_t first = noSignalYet;
    if (!firstSignalNanoseconds.compare_exchange_strong(first, now) && now - first >= patienceNanoseconds) {
        ::signal(signalNumber, SIG_DFL);
        ::raise(signalNumber);
    }
    errno = savedErrno;
}

bool inheritedAsIgnored(int signalNumber) {
    struct sigaction current {};
    return ::sigaction(signalNumber, nullptr, &current) == 0 && current.sa_handler == SIG_IGN;
}

}

void TerminationSignals::install(std::chrono::milliseconds patience) {
    patienceNanoseconds = std::chrono::duration_cast<std::chrono::nanoseconds>(patience).count();
    struct sigaction action {};
    action.sa_handler = handleTermination;
    sigemptyset(&action.sa_mask);
    sigaddset(&action.sa_mask, SIGTERM);
    sigaddset(&action.sa_mask, SIGHUP);
    for (int signalNumber : {SIGTERM, SIGHUP}) {
        if (!inheritedAsIgnored(signalNumber)) {
            ::sigaction(signalNumber, &action, nullptr);
        }
    }
}

bool TerminationSignals::requested() { return firstSignalNanoseconds.load() != noSignalYet; }

}
