#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/socket.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "editor/codeeditor/Utf8.h"
#include "editor/scripting/ScriptOutput.h"
#include "tests/support/ChildProcess.h"

namespace lumeditor::scripting {
namespace {

// A pipe both of whose ends this test holds; what is written to it is read back at once (it
// holds far more than these tests write).
class Pipe {
public:
    Pipe() {
        int created[2] = {-1, -1};
        EXPECT_EQ(::pipe2(created, O_CLOEXEC | O_NONBLOCK), 0);
        ends[0] = created[0];
        ends[1] = created[1];
    }
    ~Pipe() {
        for (int end : ends) {
            if (end >= 0) {
                ::close(end);
            }
        }
    }
    Pipe(const Pipe&) = delete;
    Pipe& operator=(const Pipe&) = delete;

    int writeEnd() const { return ends[1]; }
    void closeReadEnd() {
        ::close(ends[0]);
        ends[0] = -1;
    }
    std::string read() const {
        std::string text;
        char buffer[4096];
        ssize_t count = 0;
        while ((count = ::read(ends[0], buffer, sizeof(buffer))) > 0) {
            text.append(buffer, static_cast<std::size_t>(count));
        }
        return text;
    }

private:
    int ends[2] = {-1, -1};
};

// The bound that leaves `room` bytes for the script's own text: the bound less the dropped line
// and a line end before it.
std::size_t boundWithRoomFor(std::size_t room) {
    std::size_t bound = room;
    // The dropped line names the bound, so its length depends on the bound's digits.
    while (bound - ScriptOutput::droppedLine(bound).size() - 1 != room) {
        bound = room + ScriptOutput::droppedLine(bound).size() + 1;
    }
    return bound;
}

TEST(ScriptOutputTest, WritesPassUpToTheBoundAndOneLineSaysTheRestIsDropped) {
    const std::size_t bound = boundWithRoomFor(10);
    const std::string dropped = ScriptOutput::droppedLine(bound);
    struct Row {
        std::string name;
        std::vector<std::string> writes;
        std::string expected;
    };
    const std::vector<Row> rows = {
        {"within the bound", {"one", "\t", "two\n"}, "one\ttwo\n"},
        {"exactly the room is within it", {"0123456789"}, "0123456789"},
        {"cut inside a line: a line end before the dropped line", {"0123456", "789abc\n", "more\n"},
         "0123456789\n" + dropped},
        {"cut after a line end", {"012345678\n", "x"}, "012345678\n" + dropped},
        {"past the room at the first write", {"0123456789abcdef"}, "0123456789\n" + dropped},
        {"the next write after the room is full", {"0123456789", "\n"}, "0123456789\n" + dropped},
        {"not inside a two-byte character", {"012345678\xC3\xA9"}, "012345678\n" + dropped},
        {"not inside a four-byte character", {"01234567\xF0\x9F\x94\xA5"}, "01234567\n" + dropped},
        {"empty writes write nothing", {"", ""}, ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Pipe pipe;
        ScriptOutput output(pipe.writeEnd(), bound);
        for (const std::string& text : row.writes) {
            output.write(text);
        }
        const std::string written = pipe.read();
        EXPECT_EQ(written, row.expected);
        EXPECT_EQ(output.bytesWritten(), written.size());
        EXPECT_LE(written.size(), bound);
    }
}

TEST(ScriptOutputTest, ABoundTooSmallForTheDroppedLineLetsNothingThrough) {
    Pipe pipe;
    ScriptOutput output(pipe.writeEnd(), 20);
    output.write("a");
    output.write("b\n");
    EXPECT_EQ(pipe.read(), "");
    EXPECT_EQ(output.bytesWritten(), 0u);
}

// Whatever the process does with SIGPIPE (the test program leaves it to end the process), a
// pipe whose reader has gone only drops the output, and leaves no signal pending.
TEST(ScriptOutputTest, APipeWhoseReaderHasGoneDropsTheOutputWithoutASignal) {
    Pipe pipe;
    pipe.closeReadEnd();
    ScriptOutput output(pipe.writeEnd(), ScriptOutput::defaultBound);
    output.write("lost\n");
    output.write("lost too\n");
    EXPECT_EQ(output.bytesWritten(), 0u);
    sigset_t pending;
    sigpending(&pending);
    EXPECT_EQ(sigismember(&pending, SIGPIPE), 0);
}

TEST(ScriptOutputTest, ADescriptorThatFailsDropsTheRest) {
    struct Row {
        std::string name;
        int descriptor;
    };
    const int full = ::open("/dev/full", O_WRONLY | O_CLOEXEC);
    ASSERT_GE(full, 0);
    const std::vector<Row> rows = {{"a full disk", full}, {"not a descriptor", -1}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ScriptOutput output(row.descriptor, ScriptOutput::defaultBound);
        output.write("dropped\n");
        output.write("dropped too\n");
        EXPECT_EQ(output.bytesWritten(), 0u);
    }
    ::close(full);
}

// Everything a non-blocking descriptor holds now.
std::string readWhatIsThere(int descriptor) {
    const int flags = ::fcntl(descriptor, F_GETFL);
    ::fcntl(descriptor, F_SETFL, flags | O_NONBLOCK);
    std::string text;
    char buffer[4096];
    ssize_t count = 0;
    while ((count = ::read(descriptor, buffer, sizeof(buffer))) > 0) {
        text.append(buffer, static_cast<std::size_t>(count));
    }
    ::fcntl(descriptor, F_SETFL, flags);
    return text;
}

// An output that is open but can not take more now (a pipe nobody reads, the editor piped into a
// pager that waits, a terminal paused with Ctrl+S) keeps what it took and drops the rest: a
// write never waits on it, where it waited until the reader read. The descriptor's open file
// description, which the editor and the shell share, stays blocking.
TEST(ScriptOutputTest, AnOutputThatCanNotTakeMoreNowDropsTheRestWithoutWaiting) {
    std::string euros;
    for (int count = 0; count < 3000; ++count) {
        euros += "\xE2\x82\xAC";
    }
    euros += "\n";
    struct Target {
        // The descriptor written, blocking, and where what it took is read.
        int written = -1;
        int read = -1;
        // What the reader held before the output wrote.
        std::size_t before = 0;
    };
    struct Row {
        std::string name;
        std::function<Target()> open;
        // Whether the target takes some of the output, a whole number of characters.
        bool takesSome;
    };
    // A blocking pipe filled up to the last page; `room` bytes of it read back, then `tail`
    // bytes written again, which start a page of their own.
    const auto pipeWithRoom = [](std::size_t room, std::size_t tail = 0) {
        int ends[2] = {-1, -1};
        EXPECT_EQ(::pipe2(ends, O_CLOEXEC), 0);
        ::fcntl(ends[1], F_SETFL, O_NONBLOCK);
        const std::string page(4096, 'f');
        Target target{ends[1], ends[0], 0};
        while (::write(ends[1], page.data(), page.size()) > 0) {
            target.before += page.size();
        }
        ::fcntl(ends[1], F_SETFL, 0);
        char buffer[4096];
        for (std::size_t taken = 0; taken < room;) {
            taken += static_cast<std::size_t>(std::max<ssize_t>(::read(ends[0], buffer, sizeof(buffer)), 1));
        }
        target.before -= room;
        const std::string tailBytes(tail, 'f');
        EXPECT_EQ(::write(ends[1], tailBytes.data(), tailBytes.size()), static_cast<ssize_t>(tail));
        target.before += tail;
        return target;
    };
    const std::vector<Row> rows = {
        {"a full pipe nobody reads", [&] { return pipeWithRoom(0); }, false},
        {"a pipe with room for a page", [&] { return pipeWithRoom(4096); }, true},
        // Every page in use, the last with room for part of a piece.
        {"a pipe with room at the end of its last page", [&] { return pipeWithRoom(4096, 100); }, true},
        {"a terminal paused with Ctrl+S",
         [] {
             Target target;
             target.read = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
             EXPECT_GE(target.read, 0);
             EXPECT_EQ(::grantpt(target.read), 0);
             EXPECT_EQ(::unlockpt(target.read), 0);
             target.written = ::open(::ptsname(target.read), O_WRONLY | O_NOCTTY | O_CLOEXEC);
             EXPECT_GE(target.written, 0);
             EXPECT_EQ(::tcflow(target.written, TCOOFF), 0);
             return target;
         },
         false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const Target target = row.open();
        ASSERT_GE(target.written, 0);
        ASSERT_GE(target.read, 0);
        const auto outcome = emberlume::test::runInChild(
            [&] {
                ScriptOutput output(target.written, ScriptOutput::defaultBound);
                output.write(euros);
                output.write("after\n");
            },
            10);
        EXPECT_TRUE(outcome.exited) << "the write waited on the output until ended by " << outcome.describe();
        EXPECT_EQ(::fcntl(target.written, F_GETFL) & O_NONBLOCK, 0);
        if (isatty(target.written) == 1) {
            ::tcflow(target.written, TCOON);
        }
        std::string taken = readWhatIsThere(target.read).substr(target.before);
        const std::string dropped = ScriptOutput::droppedLine(ScriptOutput::defaultBound);
        if (taken.size() >= dropped.size() && taken.compare(taken.size() - dropped.size(), dropped.size(), dropped) == 0) {
            taken.resize(taken.size() - dropped.size());
            if (!taken.empty() && taken.back() == '\n' && euros[taken.size() - 1] != '\n') {
                taken.pop_back();
            }
        }
        EXPECT_EQ(!taken.empty(), row.takesSome) << taken.size() << " bytes";
        EXPECT_EQ(euros.compare(0, taken.size(), taken), 0) << "not what was written";
        EXPECT_TRUE(codeeditor::utf8::sanitize(taken) == taken) << "a character cut in two";
        ::close(target.written);
        ::close(target.read);
    }
}

// The short writes of a print reach a socket whose reader has not read yet (standard output
// handed to a logging service) whole, up to the bound, once the output goes: a socket's buffer
// counts an overhead for each write, so a write each let it hold a few hundred bytes of them.
TEST(ScriptOutputTest, ShortWritesReachASocketWhoseReaderLags) {
    const std::size_t bound = ScriptOutput::defaultBound;
    const std::string dropped = ScriptOutput::droppedLine(bound);
    int ends[2] = {-1, -1};
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends), 0);
    std::string printed;
    {
        ScriptOutput output(ends[0], bound);
        for (int number = 1; number <= 10000; ++number) {
            for (const std::string& text : {std::string("line"), std::string("\t"), std::to_string(number),
                                            std::string("\n")}) {
                output.write(text);
                printed += text;
            }
        }
    }
    ::close(ends[0]);
    std::string kept = printed.substr(0, bound - dropped.size() - 1);
    const std::string expected = kept + (kept.back() == '\n' ? "" : "\n") + dropped;
    const std::string taken = readWhatIsThere(ends[1]);
    ::close(ends[1]);
    EXPECT_EQ(taken.size(), expected.size());
    EXPECT_TRUE(taken == expected) << "not the bounded output";
}

}
}
