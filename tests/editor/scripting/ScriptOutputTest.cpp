#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cstddef>
#include <string>
#include <vector>

#include "editor/scripting/ScriptOutput.h"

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

}
}
