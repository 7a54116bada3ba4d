#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "editor/platform/TerminationSignals.h"
#include "editor/settings/UserSettings.h"
#include "editor/settings/UserSettingsFile.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/ScratchFolder.h"

namespace lumeditor::platform {
namespace {

using namespace std::chrono_literals;
using emberlume::test::runInChild;

// Exit statuses of the child that tell whether a close was asked for.
constexpr int closeRequested = 10;
constexpr int closeNotRequested = 11;

// A signal the child receives, after waiting the given time.
struct Received {
    int signalNumber;
    std::chrono::milliseconds after;
};

// The patience of the cases that wait past it: short, so that the wait is short too.
constexpr std::chrono::milliseconds shortPatience{100};
constexpr std::chrono::milliseconds pastShortPatience{400};

// Each case runs in a child process: the handlers and the flag are process-wide. The child
// starts with the given signals ignored, as `nohup` or a shell's `trap '' HUP` starts a
// program, installs the handlers and receives the first signal. Then it closes as the editor
// does, writing its preferences, and receives the others during the close.
TEST(TerminationSignalsTest, ASignalAsksForTheCloseAndOnlyALateSecondOneCutsItShort) {
    struct Row {
        const char* name;
        std::vector<int> ignoredAtStart;
        std::vector<Received> received;
        std::chrono::milliseconds patience;
        // A status of the child's own, or 0 when a signal must end it.
        int exitStatus;
        int endingSignal;
    };
    const auto patience = TerminationSignals::defaultPatience;
    const Row rows[] = {
        {"SIGTERM", {}, {{SIGTERM, 0ms}}, patience, closeRequested, 0},
        {"SIGHUP", {}, {{SIGHUP, 0ms}}, patience, closeRequested, 0},
        {"SIGHUP under nohup", {SIGHUP}, {{SIGHUP, 0ms}}, patience, closeNotRequested, 0},
        {"SIGTERM started ignored", {SIGTERM}, {{SIGTERM, 0ms}}, patience, closeNotRequested, 0},
        {"SIGTERM after an ignored SIGHUP", {SIGHUP}, {{SIGHUP, 0ms}, {SIGTERM, 0ms}}, patience, closeRequested, 0},
        // A service manager stopping a login; a terminal closed.
        {"SIGTERM then SIGHUP at once", {}, {{SIGTERM, 0ms}, {SIGHUP, 0ms}}, patience, closeRequested, 0},
        {"SIGHUP twice at once", {}, {{SIGHUP, 0ms}, {SIGHUP, 0ms}}, patience, closeRequested, 0},
        {"SIGHUP then SIGTERM a moment later", {}, {{SIGHUP, 0ms}, {SIGTERM, 200ms}}, patience, closeRequested, 0},
        // A close that hangs is still ended by the next signal.
        {"a second SIGTERM long after the first", {}, {{SIGTERM, 0ms}, {SIGTERM, pastShortPatience}}, shortPatience,
         0, SIGTERM},
        {"SIGTERM long after SIGHUP", {}, {{SIGHUP, 0ms}, {SIGTERM, pastShortPatience}}, shortPatience, 0, SIGTERM},
        {"SIGHUP long after SIGTERM", {}, {{SIGTERM, 0ms}, {SIGHUP, pastShortPatience}}, shortPatience, 0, SIGHUP},
    };
    emberlume::test::ScratchFolder folder;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const std::filesystem::path preferences = folder / (std::string(row.name) + ".json");
        const auto outcome = runInChild([&] {
            for (int signalNumber : row.ignoredAtStart) {
                ::signal(signalNumber, SIG_IGN);
            }
            TerminationSignals::install(row.patience);
            ::raise(row.received.front().signalNumber);
            for (auto next = row.received.begin() + 1; next != row.received.end(); ++next) {
                std::this_thread::sleep_for(next->after);
                ::raise(next->signalNumber);
            }
            settings::saveUserSettings(settings::UserSettings{}, preferences);
            _exit(TerminationSignals::requested() ? closeRequested : closeNotRequested);
        });
        if (row.endingSignal != 0) {
            EXPECT_FALSE(outcome.exited) << outcome.describe();
            EXPECT_EQ(outcome.signal, row.endingSignal) << outcome.describe();
            EXPECT_FALSE(std::filesystem::exists(preferences));
        } else {
            EXPECT_TRUE(outcome.exited) << outcome.describe();
            EXPECT_EQ(outcome.exitStatus, row.exitStatus);
            EXPECT_TRUE(std::filesystem::exists(preferences)) << "the close did not write the preferences";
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
