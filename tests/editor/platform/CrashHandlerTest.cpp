/*
 * Crashes child processes in several ways and checks what the crash handler writes and how the
 * process ends. Each test runs its steps through runInChild, because signal handlers and the log
 * belong to a whole process and a crash would take the test program with it. The child reports
 * back through its exit status or ending signal and through a file in a scratch folder, which the
 * parent reads once the child has gone. In the tests that need a log, startLikeMain must run
 * before the handler is built, so that the first log line is the known "Starting..." entry.
 */
#include <gtest/gtest.h>

#include <signal.h>
#include <stdlib.h>
#include <sys/mman.h>
#include <time.h>

#include <cstdlib>
#include <functional>
#include <mutex>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <spdlog/sinks/base_sink.h>
#include <spdlog/spdlog.h>

#include "editor/log/Log.h"
#include "editor/platform/CrashHandler.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/ScratchFolder.h"

namespace lumeditor::platform {
namespace {

using emberlume::test::readFileBytes;
using emberlume::test::runInChild;
using emberlume::test::ScratchFolder;

// Splits at line feeds. A final line end adds no extra entry, but blank lines inside the text are
// kept: "a\n\nb\n" gives "a", "" and "b". The frame count below relies on that to see where the
// back trace ends.
std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> result;
    std::istringstream stream(text);
    for (std::string line; std::getline(stream, line);) {
        result.push_back(line);
    }
    return result;
}

// The same start-up as the editor's: a fixed time zone, the log, then the handler.
void startLikeMain(const std::filesystem::path& logPath) {
    // POSIX counts offsets west of Greenwich as positive, so 2:45 here is the zone that the log
    // prints as -02:45. The odd offset makes a log that used UTC or the machine's own zone fail
    // the time stamp check.
    setenv("TZ", "<-0245>2:45", 1);
    // Applies the new TZ value now, since not all time conversions are bound to read the variable
    // again.
    tzset();
    log::Log::create("main", logPath, 10000000);
    spdlog::info("Starting...");
}

void invalidMemoryAccess() {
    // A page mapped without any access right has a real address, yet reading it faults. That is
    // more predictable than a null pointer, which the compiler may reason about.
    void* page = mmap(nullptr, 4096, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    // Reading through volatile keeps the load in the program although its result is thrown away.
    volatile int* unreadable = static_cast<volatile int*>(page);
    (void)*unreadable;
}

// Checked arithmetic would report the division before the processor traps it.
__attribute__((no_sanitize_undefined)) void integerDivisionByZero() {
    // Volatile operands stop the compiler from working out the division itself, so the processor
    // meets the zero divisor at run time. The SIGFPE expected below depends on a processor that
    // traps this, as x86 does.
    volatile int numerator = 1;
    volatile int denominator = 0;
    volatile int quotient = numerator / denominator;
    (void)quotient;
}

// Never set: only keeps the compiler from calling the recursion below endless.
volatile bool stopRecursion = false;

// Not a tail call, so no optimisation turns it into a loop.
__attribute__((noinline)) int overflowStack(int depth) {
    if (stopRecursion) {
        return 0;
    }
    // Makes each call use at least 1 KiB of stack, so a stack of 8 MiB is used up within about
    // 8000 calls. The handler then has to run although the thread's normal stack has no room left.
    volatile char frame[1024];
    frame[0] = static_cast<char>(depth);
    return overflowStack(depth + 1) + frame[0];
}

// A sink that faults while spdlog holds its lock, as a crash inside a logging call would.
class FaultingSink : public spdlog::sinks::base_sink<std::mutex> {
protected:
    // base_sink locks its mutex before it calls this, and std::mutex is not recursive. A handler
    // that logged through this sink again on the same thread would hang or fault a second time
    // instead of ending the process.
    void sink_it_(const spdlog::details::log_msg&) override { invalidMemoryAccess(); }
    void flush_() override {}
};

TEST(CrashHandlerTest, AFatalSignalLogsTheSignalAndABackTraceAndExitsWithStatusOne) {
    struct Case {
        std::string name;
        std::function<void()> crash;
        // Compared with the number in the log text. The exit status can't tell the cases apart, as
        // it is 1 for all of them.
        int expectedSignal;
    };
    const Case cases[] = {
        {"abort", [] { std::abort(); }, SIGABRT},
        {"invalid memory access", invalidMemoryAccess, SIGSEGV},
        {"integer division by zero", integerDivisionByZero, SIGFPE},
        {"fault on another thread", [] { std::thread(invalidMemoryAccess).join(); }, SIGSEGV},
        {"stack overflow", [] { overflowStack(0); }, SIGSEGV},
        {"fault inside a logging call",
         [] {
             // Added behind the sinks already present, so those are offered the message before
             // this one faults.
             log::Log::logger()->sinks().push_back(std::make_shared<FaultingSink>());
             spdlog::info("this message never arrives");
         },
         SIGSEGV},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        // A new folder for each case keeps the entries of an earlier child out of the log being
        // checked.
        ScratchFolder folder;
        const auto logPath = folder / "emberlume.log";
        const auto outcome = runInChild([&] {
            startLikeMain(logPath);
            // Must still be alive when the crash happens, because its destructor takes the signal
            // handling away again.
            CrashHandler handler;
            row.crash();
        });
        ASSERT_TRUE(outcome.exited) << outcome.describe();
        EXPECT_EQ(outcome.exitStatus, 1);

        const auto written = lines(readFileBytes(logPath));
        // Four lines are the least a good log can hold: the start entry, the crash entry, the back
        // trace heading and one frame.
        ASSERT_GE(written.size(), 4u) << readFileBytes(logPath);
        const std::regex start(R"(\[\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2} -02:45\] )");
        std::size_t crashLine = 0;
        // The crash entry is searched for rather than expected at index 1, since the logging case
        // may put a line of its own in between.
        while (crashLine < written.size() && written[crashLine].find("Application crashed") == std::string::npos) {
            ++crashLine;
        }
        // Guards the indexes up to crashLine + 2 used below. It also fails when the search found
        // nothing, because crashLine then equals the number of lines.
        ASSERT_LT(crashLine + 2, written.size());
        EXPECT_TRUE(std::regex_search(written[0], start)) << written[0];
        EXPECT_NE(written[0].find("] [info] Starting..."), std::string::npos);
        for (std::size_t line : {crashLine, crashLine + 1}) {
            std::smatch match;
            ASSERT_TRUE(std::regex_search(written[line], match, start)) << written[line];
            // regex_search accepts a match anywhere in the line, so the position shows that the
            // time stamp really opens it.
            EXPECT_EQ(match.position(0), 0);
        }
        // The first "] [" is where the time stamp ends and the level begins. Skipping two
        // characters drops "] " and leaves text such as "[critical] Application crashed with
        // signal 11".
        EXPECT_EQ(written[crashLine].substr(written[crashLine].find("] [") + 2),
                  "[critical] Application crashed with signal " + std::to_string(row.expectedSignal));
        EXPECT_EQ(written[crashLine + 1].substr(written[crashLine + 1].find("] [") + 2), "[critical] Backtrace");

        // One line per frame, the first indented by one space, then the entry's line end.
        std::size_t frames = 0;
        for (std::size_t line = crashLine + 2; line < written.size() && !written[line].empty(); ++line) {
            EXPECT_NE(written[line].find("[0x"), std::string::npos) << written[line];
            ++frames;
        }
        EXPECT_EQ(written[crashLine + 2].front(), ' ');
        EXPECT_GE(frames, 2u);
        // The upper bound matters for the stack overflow case, where thousands of nested calls
        // must not all end up in the log.
        EXPECT_LE(frames, 64u);
    }
}

TEST(CrashHandlerTest, TheDefaultActionsAreBackOnceTheHandlerIsGone) {
    for (int signalNumber : {SIGSEGV, SIGABRT, SIGFPE}) {
        SCOPED_TRACE(signalNumber);
        ScratchFolder folder;
        const auto logPath = folder / "emberlume.log";
        const auto outcome = runInChild([&] {
            startLikeMain(logPath);
            { CrashHandler handler; }
            // Passing no new action makes sigaction a pure query. The child leaves with status 3
            // if the default is not back, which the parent sees as a normal exit and so as a
            // failure.
            struct sigaction current {};
            sigaction(signalNumber, nullptr, &current);
            if (current.sa_handler != SIG_DFL) {
                _exit(3);
            }
            // With the default action restored, the signal itself ends the child, so the parent
            // expects no exit status and no crash entry.
            raise(signalNumber);
        });
        EXPECT_FALSE(outcome.exited) << outcome.describe();
        EXPECT_EQ(outcome.signal, signalNumber);
        EXPECT_EQ(readFileBytes(logPath).find("Application crashed"), std::string::npos);
    }
}

TEST(CrashHandlerTest, InstallingTwiceOrRemovingTwiceOnlyWarns) {
    ScratchFolder folder;
    const auto logPath = folder / "emberlume.log";
    const auto outcome = runInChild([&] {
        startLikeMain(logPath);
        auto first = std::make_unique<CrashHandler>();
        // Built while the first is still connected, so it installs nothing new and logs the first
        // warning.
        auto second = std::make_unique<CrashHandler>();
        if (!CrashHandler::isConnected()) {
            _exit(3);
        }
        // The connection belongs to the process and is not counted per object: removing the first
        // handler disconnects although the second object still exists.
        first.reset();
        if (CrashHandler::isConnected()) {
            _exit(4);
        }
        // Nothing is connected any more, so this removal logs the second warning.
        second.reset();
        log::Log::shutdown();
    });
    ASSERT_TRUE(outcome.exited);
    EXPECT_EQ(outcome.exitStatus, 0);
    const auto written = lines(readFileBytes(logPath));
    // The start entry and two warnings: the installation and the removal that succeed log nothing.
    ASSERT_EQ(written.size(), 3u);
    EXPECT_NE(written[1].find("] [warning] Crash handler is already registered"), std::string::npos);
    EXPECT_NE(written[2].find("] [warning] Crash handler is not registered"), std::string::npos);
}

TEST(CrashHandlerTest, WithoutALogTheEntriesGoToStandardError) {
    ScratchFolder folder;
    const auto errorPath = folder / "stderr.txt";
    const auto outcome = runInChild([&] {
        // Standard error is redirected before the handler exists, so whatever the crash writes
        // there lands in a file the parent can read. startLikeMain is left out on purpose, as
        // there must be no log here.
        if (!freopen(errorPath.c_str(), "w", stderr)) {
            _exit(3);
        }
        CrashHandler handler;
        std::abort();
    });
    ASSERT_TRUE(outcome.exited) << outcome.describe();
    EXPECT_EQ(outcome.exitStatus, 1);
    const auto text = readFileBytes(errorPath);
    EXPECT_NE(text.find("] [critical] Application crashed with signal 6\n"), std::string::npos) << text;
    // The blank after the line end is the indent of the first frame, so this also shows that
    // frames follow the heading.
    EXPECT_NE(text.find("] [critical] Backtrace\n "), std::string::npos) << text;
}

}
}
