#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "editor/scripting/ScriptProcess.h"
#include "editor/util/Constants.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/ProcessRunner.h"
#include "tests/support/ScratchFolder.h"

namespace lumeditor::scripting {
namespace {

using Clock = std::chrono::steady_clock;

std::filesystem::path builtRunner() {
    return std::filesystem::path(EMBERLUME_EDITOR_BINARY_DIR) / constants::filenameScriptRunner;
}

// How a run went, polled as a frame would: a poll, then a pause.
struct Polled {
    bool ended = false;
    double seconds = 0.0;
    double longestPollSeconds = 0.0;
};

Polled pollUntilEnded(ScriptProcess& process) {
    Polled polled;
    const Clock::time_point start = Clock::now();
    while (Clock::now() - start < std::chrono::seconds(60)) {
        const Clock::time_point before = Clock::now();
        const bool ended = process.poll();
        polled.longestPollSeconds =
            std::max(polled.longestPollSeconds, std::chrono::duration<double>(Clock::now() - before).count());
        if (ended) {
            polled.ended = true;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    polled.seconds = std::chrono::duration<double>(Clock::now() - start).count();
    return polled;
}

ScriptRequest requestOf(const std::string& script, std::chrono::milliseconds time) {
    ScriptRequest request;
    request.componentCount = 2;
    request.positions = {0.0, 0.5, 1.0};
    request.script = script;
    request.limits.time = time;
    return request;
}

TEST(ScriptProcessTest, TheRunnerSamplesTheScriptAndIsReaped) {
    ScriptProcess process(builtRunner(), requestOf("n = (n or 0) + 1\nreturn t, n", std::chrono::milliseconds(3000)));
    EXPECT_GT(process.processId(), 0);
    const Polled polled = pollUntilEnded(process);
    ASSERT_TRUE(polled.ended);
    EXPECT_FALSE(process.reply().failed) << process.reply().error;
    EXPECT_EQ(process.reply().values, (std::vector<double>{0.0, 1.0, 0.5, 2.0, 1.0, 3.0}));
    EXPECT_EQ(process.processId(), -1);
    EXPECT_TRUE(emberlume::test::childProcesses().empty());
}

TEST(ScriptProcessTest, ARunnerStillRunningIsEndedAndReapedWithItsProcess) {
    {
        ScriptProcess process(builtRunner(), requestOf("while true do end", std::chrono::milliseconds(3000)));
        EXPECT_FALSE(process.poll());
        EXPECT_EQ(emberlume::test::childProcesses().size(), 1u);
    }
    EXPECT_TRUE(emberlume::test::childProcesses().empty());
}

// Another program the editor starts meanwhile (a folder opened with the desktop's opener) gets
// no end of the channel, which would keep the runner's reply from ever ending.
TEST(ScriptProcessTest, OtherProgramsDoNotInheritTheChannel) {
    ScriptProcess process(builtRunner(), requestOf("while true do end", std::chrono::milliseconds(3000)));
    const emberlume::test::ProcessResult listing = emberlume::test::runProcess({"ls", "-l", "/proc/self/fd"});
    ASSERT_EQ(listing.exitCode, 0) << listing.output;
    EXPECT_EQ(listing.output.find("socket:"), std::string::npos) << listing.output;
}

// Whatever a runner does, the editor never waits on it: a runner that never answers, answers
// without end, answers what is no reply, ends before it has read the request or is killed,
// ends with an error that says so, and is reaped.
TEST(ScriptProcessTest, ARunnerThatMisbehavesEndsWithAnError) {
    emberlume::test::ScratchFolder folder{"fake-runners"};
    const auto runner = [&](const std::string& name, const std::string& body) {
        const auto path = folder.write(name, "#!/bin/sh\n" + body + "\n");
        std::filesystem::permissions(path, std::filesystem::perms::owner_all);
        return path;
    };
    const std::string large(maxScriptBytes, '-');
    struct Row {
        std::string name;
        std::filesystem::path runner;
        std::string script;
        std::string error;
    };
    const std::vector<Row> rows = {
        {"never answers", runner("silent", "exec sleep 600"), "return t",
         "script stopped: it ran past the time limit of 200 ms"},
        {"never reads a large request", runner("deaf", "exec sleep 600"), large,
         "script stopped: it ran past the time limit of 200 ms"},
        {"answers what is no reply", runner("garbage", "cat > /dev/null\nprintf 'garbage' >&0"), "return t",
         "Malformed reply of the script runner: cut short"},
        {"answers without end", runner("endless", "cat > /dev/null\nexec cat /dev/zero >&0"), "return t",
         "Malformed reply of the script runner: longer than the limit of"},
        {"ends before reading a large request", runner("quitter", "exit 0"), large,
         "Malformed reply of the script runner: cut short"},
        {"fails", runner("failing", "cat > /dev/null\nexit 3"), "return t",
         "The script runner failed with exit status 3"},
        {"is killed", runner("killed", "kill -SEGV $$"), "return t", "The script runner ended by signal 11"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ScriptProcess process(row.runner, requestOf(row.script, std::chrono::milliseconds(200)));
        const Polled polled = pollUntilEnded(process);
        ASSERT_TRUE(polled.ended);
        // The limit, the runner's grace, and room for a loaded machine.
        EXPECT_LT(polled.seconds, 0.2 + 1.0 + 10.0);
        EXPECT_LT(polled.longestPollSeconds, 0.5);
        EXPECT_TRUE(process.reply().failed);
        EXPECT_EQ(process.reply().error.find(row.error), 0u) << process.reply().error;
        EXPECT_TRUE(emberlume::test::childProcesses().empty());
    }
}

}
}
