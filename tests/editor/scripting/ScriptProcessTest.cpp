#include <gtest/gtest.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "editor/codeeditor/Utf8.h"
#include "editor/scripting/ScriptOutput.h"
#include "editor/scripting/ScriptProcess.h"
#include "editor/util/Constants.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/ProcessRunner.h"
#include "tests/support/ScratchFolder.h"
#include "tests/support/StandardOutput.h"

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

// The editor's standard output may be open and not read: the editor piped into a pager that
// waits, or a terminal paused with Ctrl+S. A usual pipe of 64 KiB then fills within two Applies
// that print up to their bound, and the runner's write waited on it until the time limit failed
// the Apply, blaming the script. The runner never waits on its output: every Apply applies, the
// pipe keeps what it took (the first Apply's output whole, then what still fitted, never a
// character cut in two) and what did not fit is dropped.
TEST(ScriptProcessTest, AScriptThatPrintsAppliesWhileNobodyReadsStandardOutput) {
    const std::string line = "h\xC3\xA9llo w\xC3\xB6rld";
    const std::string script = "if t == 0 then\n  for i = 1, 100000 do print('" + line + "', i) end\nend\nreturn t";
    const std::size_t bound = ScriptOutput::defaultBound;
    std::string printed;
    for (int number = 1; printed.size() < 2 * bound; ++number) {
        printed += line + "\t" + std::to_string(number) + "\n";
    }
    const std::string dropped = ScriptOutput::droppedLine(bound);
    // The first Apply's output: what fits beside the dropped line, not cut inside a character.
    std::size_t cut = bound - dropped.size() - 1;
    while ((static_cast<unsigned char>(printed[cut]) & 0xC0) == 0x80) {
        --cut;
    }
    const std::string first = printed.substr(0, cut) + (printed[cut - 1] == '\n' ? "" : "\n") + dropped;

    ScriptRequest request;
    request.componentCount = 1;
    for (int index = 0; index < 20; ++index) {
        request.positions.push_back(index / 20.0);
    }
    request.script = script;

    int ends[2];
    ASSERT_EQ(::pipe2(ends, O_CLOEXEC), 0);
    ASSERT_EQ(::fcntl(ends[1], F_SETPIPE_SZ, 65536), 65536);
    std::vector<ScriptReply> replies;
    std::vector<bool> ended;
    {
        // Nothing may be printed meanwhile: a failed expectation would wait on the full pipe.
        emberlume::test::StandardOutputRedirect redirect(ends[1]);
        for (int apply = 0; apply < 3; ++apply) {
            ScriptProcess process(builtRunner(), request);
            ended.push_back(pollUntilEnded(process).ended);
            replies.push_back(ended.back() ? process.reply() : ScriptReply::failure("did not end"));
        }
    }
    ::close(ends[1]);
    for (std::size_t apply = 0; apply < replies.size(); ++apply) {
        SCOPED_TRACE("Apply " + std::to_string(apply + 1));
        EXPECT_TRUE(ended[apply]);
        EXPECT_FALSE(replies[apply].failed) << replies[apply].error;
        EXPECT_EQ(replies[apply].values, request.positions);
    }

    // Every runner has ended, so the pipe ends after what it holds.
    std::string held;
    char buffer[65536];
    ssize_t count = 0;
    while ((count = ::read(ends[0], buffer, sizeof(buffer))) > 0) {
        held.append(buffer, static_cast<std::size_t>(count));
    }
    ::close(ends[0]);
    EXPECT_LE(held.size(), std::size_t{65536});
    ASSERT_GE(held.size(), first.size());
    EXPECT_EQ(held.compare(0, first.size(), first), 0) << "not the first Apply's output";
    // Then the second Apply's output up to where the pipe was full, and nothing of the third,
    // whose first text is no shorter than what the second could not write.
    std::string rest = held.substr(first.size());
    EXPECT_FALSE(rest.empty()) << "a pipe with room took nothing";
    if (rest.size() >= dropped.size() && rest.compare(rest.size() - dropped.size(), dropped.size(), dropped) == 0) {
        rest.resize(rest.size() - dropped.size());
        if (!rest.empty() && rest.back() == '\n' && printed[rest.size() - 1] != '\n') {
            rest.pop_back();
        }
    }
    EXPECT_EQ(printed.compare(0, rest.size(), rest), 0) << "not what the script printed";
    EXPECT_TRUE(codeeditor::utf8::sanitize(rest) == rest) << "a character cut in two";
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
