#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <vector>

#include "editor/platform/TerminationSignals.h"
#include "tests/support/ChildProcess.h"

namespace lumeditor::platform {
namespace {

using emberlume::test::runInChild;

// Exit statuses of the child that tell whether a close was asked for.
constexpr int closeRequested = 10;
constexpr int closeNotRequested = 11;

// Each case runs in a child process: the handlers and the flag are process-wide. The child
// starts with the given signals ignored, as `nohup` or a shell's `trap '' HUP` starts a
// program, installs the handlers and then receives the signals in order.
TEST(TerminationSignalsTest, ASignalAsksForTheCloseUnlessTheProcessWasStartedIgnoringIt) {
    struct Row {
        const char* name;
        std::vector<int> ignoredAtStart;
        std::vector<int> received;
        // A status of the child's own, or 0 when a signal must end it.
        int exitStatus;
        int endingSignal;
    };
    const Row rows[] = {
        {"SIGTERM", {}, {SIGTERM}, closeRequested, 0},
        {"SIGHUP", {}, {SIGHUP}, closeRequested, 0},
        {"SIGHUP under nohup", {SIGHUP}, {SIGHUP}, closeNotRequested, 0},
        {"SIGTERM started ignored", {SIGTERM}, {SIGTERM}, closeNotRequested, 0},
        {"SIGTERM after an ignored SIGHUP", {SIGHUP}, {SIGHUP, SIGTERM}, closeRequested, 0},
        {"a second SIGTERM during the close", {}, {SIGTERM, SIGTERM}, 0, SIGTERM},
        {"SIGHUP then SIGTERM", {}, {SIGHUP, SIGTERM}, 0, SIGTERM},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const auto outcome = runInChild([&] {
            for (int signalNumber : row.ignoredAtStart) {
                ::signal(signalNumber, SIG_IGN);
            }
            TerminationSignals::install();
            for (int signalNumber : row.received) {
                ::raise(signalNumber);
            }
            _exit(TerminationSignals::requested() ? closeRequested : closeNotRequested);
        });
        if (row.endingSignal != 0) {
            EXPECT_FALSE(outcome.exited) << outcome.describe();
            EXPECT_EQ(outcome.signal, row.endingSignal) << outcome.describe();
        } else {
            ASSERT_TRUE(outcome.exited) << outcome.describe();
            EXPECT_EQ(outcome.exitStatus, row.exitStatus);
        }
    }
}

// The disposition itself stays as it was inherited, so programs the editor starts inherit it too.
TEST(TerminationSignalsTest, AnInheritedIgnoreIsLeftInPlace) {
    const auto outcome = runInChild([] {
        ::signal(SIGHUP, SIG_IGN);
        TerminationSignals::install();
        struct sigaction hangUp {};
        struct sigaction terminate {};
        ::sigaction(SIGHUP, nullptr, &hangUp);
        ::sigaction(SIGTERM, nullptr, &terminate);
        const bool kept = hangUp.sa_handler == SIG_IGN;
        const bool handled = terminate.sa_handler != SIG_IGN && terminate.sa_handler != SIG_DFL;
        _exit(kept && handled ? 0 : 1);
    });
    ASSERT_TRUE(outcome.exited) << outcome.describe();
    EXPECT_EQ(outcome.exitStatus, 0);
}

}
}
