/*
 * Checks the log by what ends up in the file. Log::create opens a path with a size limit and
 * installs a logger as spdlog's default, messages go through the plain spdlog functions, and
 * Log::shutdown ends it. Since create does nothing while a logger exists, each test has to shut
 * down before it can open another file. The fixture also fixes the time zone, because every line
 * starts with the local time and its offset.
 */
#include <gtest/gtest.h>

#include <stdlib.h>
#include <time.h>

#include <ctime>
#include <filesystem>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include <spdlog/spdlog.h>

#include "editor/log/Log.h"
#include "tests/support/ScratchFolder.h"

namespace lumeditor::log {
namespace {

using emberlume::test::readFileBytes;
using emberlume::test::ScratchFolder;
using emberlume::test::writeFileBytes;

// Splits at line feeds. A final line feed adds no empty entry, so the size of the result is the
// number of lines logged.
std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> result;
    std::istringstream stream(text);
    for (std::string line; std::getline(stream, line);) {
        result.push_back(line);
    }
    return result;
}

class LogTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A fixed zone with a half-hour offset, so the offset's form is checked exactly.
        const char* zone = getenv("TZ");
        // Copied into a string, because the setenv call below may invalidate the pointer from
        // getenv. An empty optional means that TZ was unset, which differs from being set to an
        // empty text.
        savedZone = zone ? std::optional<std::string>(zone) : std::nullopt;
        // POSIX counts the offset westwards, so -5:30 lies five and a half hours east of universal
        // time and is written as +05:30.
        setenv("TZ", "<+0530>-5:30", 1);
        // setenv changes only the variable; tzset makes the C library read it again.
        tzset();
    }
    void TearDown() override {
        // Also covers a test that stopped at a failed ASSERT: a logger left open would turn the
        // create of the next test into a no-op.
        Log::shutdown();
        if (savedZone) {
            setenv("TZ", savedZone->c_str(), 1);
        } else {
            unsetenv("TZ");
        }
        tzset();
    }

    std::optional<std::string> savedZone;
    ScratchFolder folder;
};

TEST_F(LogTest, EveryLevelIsWrittenInThePatternWithLocalTimeAndOffset) {
    const auto path = folder / "emberlume.log";
    Log::create("main", path, 10000000);
    spdlog::trace("trace {0}", 1);
    spdlog::debug("debug {0}", 2);
    spdlog::info("Starting...");
    spdlog::warn("Failed to load user settings: {0}", "Failed to read file");
    spdlog::error("Failed to execute task: {0}", "boom");
    spdlog::critical("Unexpected exception: {0}", "bad");
    Log::shutdown();

    // The level is compared as spdlog spells it, so a message sent with warn is listed as warning.
    const std::string expectedMessages[][2] = {
        {"trace", "trace 1"},
        {"debug", "debug 2"},
        {"info", "Starting..."},
        {"warning", "Failed to load user settings: Failed to read file"},
        {"error", "Failed to execute task: boom"},
        {"critical", "Unexpected exception: bad"},
    };
    const auto text = readFileBytes(path);
    ASSERT_FALSE(text.empty());
    EXPECT_EQ(text.back(), '\n');
    const auto written = lines(text);
    ASSERT_EQ(written.size(), std::size(expectedMessages));
    // Groups 1 to 6 are date and time, 7 is the level and 8 the message. The offset is matched
    // literally, so a form such as +0530 fails.
    const std::regex form(R"(\[(\d{4})-(\d{2})-(\d{2}) (\d{2}):(\d{2}):(\d{2}) \+05:30\] \[([a-z]+)\] (.*))");
    for (std::size_t i = 0; i < written.size(); ++i) {
        SCOPED_TRACE(written[i]);
        std::smatch match;
        ASSERT_TRUE(std::regex_match(written[i], match, form));
        EXPECT_EQ(match[7].str(), expectedMessages[i][0]);
        EXPECT_EQ(match[8].str(), expectedMessages[i][1]);
    }
    // The date is the local one of the fixed zone, not the universal one.
    std::time_t now = std::time(nullptr) + 5 * 3600 + 30 * 60;
    // The offset of 19800 seconds is already added to now, so reading it as universal time gives
    // the local date without relying on the zone set up above.
    std::tm shifted{};
    gmtime_r(&now, &shifted);
    char today[16];
    std::strftime(today, sizeof(today), "%Y-%m-%d", &shifted);
    // Skips the opening bracket and takes the ten characters of the date.
    EXPECT_EQ(written.back().substr(1, 10), today);
}

// The limit applies to the size found when the log is opened, and only a larger file is emptied:
// with a limit of 16, a file of 16 bytes is kept and one of 17 is not.
TEST_F(LogTest, AnExistingFileIsEmptiedOnlyWhenLargerThanTheLimit) {
    struct Case {
        std::string name;
        bool exists;
        std::size_t existingSize;
        bool expectKept;
    };
    const std::uint64_t limit = 16;
    const Case cases[] = {
        {"no file is created", false, 0, false},
        {"empty file is appended to", true, 0, true},
        {"one byte below the limit is appended to", true, 15, true},
        {"exactly the limit is appended to", true, 16, true},
        {"one byte past the limit is emptied", true, 17, false},
        {"far past the limit is emptied", true, 4096, false},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        const auto path = folder / (row.name + ".log");
        const std::string existing(row.existingSize, 'x');
        if (row.exists) {
            writeFileBytes(path, existing);
        }
        Log::create("main", path, limit);
        spdlog::info("Starting...");
        Log::shutdown();

        const auto text = readFileBytes(path);
        // What has to stand before the new line: the old bytes if the file was kept, nothing if it
        // was emptied or did not exist. Exactly one line may follow.
        const std::string kept = row.expectKept ? existing : "";
        ASSERT_GE(text.size(), kept.size());
        EXPECT_EQ(text.substr(0, kept.size()), kept);
        EXPECT_EQ(lines(text.substr(kept.size())).size(), 1u);
        EXPECT_NE(text.find("] [info] Starting...\n", kept.size()), std::string::npos);
    }
}

TEST_F(LogTest, OnlyTheFirstCreateHasAnEffect) {
    const auto first = folder / "first.log";
    const auto second = folder / "second.log";
    Log::create("main", first, 100);
    // With a limit of 0 and another path, this call would leave a trace if it did anything; the
    // second file must not even be created.
    Log::create("other", second, 0);
    spdlog::info("after both");

    ASSERT_TRUE(Log::logger());
    EXPECT_EQ(Log::logger()->name(), "main");
    EXPECT_EQ(spdlog::default_logger()->name(), "main");
    EXPECT_EQ(Log::filePath(), first);
    Log::shutdown();
    EXPECT_FALSE(std::filesystem::exists(second));
    EXPECT_NE(readFileBytes(first).find("] [info] after both\n"), std::string::npos);
}

TEST_F(LogTest, EveryLineIsInTheFileAsSoonAsItIsLogged) {
    const auto path = folder / "emberlume.log";
    Log::create("main", path, 10000000);
    const std::string expected[][2] = {{"trace", "first"}, {"info", "second"}, {"error", "third"}};
    std::string beforeShutdown;
    for (const auto& row : expected) {
        SCOPED_TRACE(row[1]);
        spdlog::log(spdlog::level::from_str(row[0]), row[1]);
        // Read while the logger is still open, so the line has to be flushed by the logging call
        // itself and not by the shut-down.
        beforeShutdown = readFileBytes(path);
        // Cuts off the time: the search finds the bracket that closes it, and two characters on
        // the level begins, leaving for example "[info] second".
        EXPECT_EQ(lines(beforeShutdown).back().substr(lines(beforeShutdown).back().find("] [") + 2),
                  "[" + row[0] + "] " + row[1]);
    }

    Log::shutdown();
    // After shut-down messages go nowhere and nothing fails.
    spdlog::info("ignored");
    // Equal bytes show two things: the shut-down had nothing left to write, and the later message
    // did not reach the file.
    EXPECT_EQ(readFileBytes(path), beforeShutdown);
    EXPECT_FALSE(Log::logger());
}

// A regular file can't contain another file, and a folder can't be opened as one. In both cases
// create has to throw and leave neither a logger nor a path, as if it had not been called.
TEST_F(LogTest, APathThatCanNotBeOpenedOrMeasuredLeavesCreateWithAnException) {
    struct Case {
        std::string name;
        std::filesystem::path path;
    };
    std::filesystem::create_directory(folder / "a folder");
    writeFileBytes(folder / "a file", "");
    const Case cases[] = {
        {"inside a regular file", folder / "a file" / "emberlume.log"},
        {"a folder at the path", folder / "a folder"},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        // Had an earlier case left a logger behind, create would return without trying the path,
        // and the missing exception would be blamed on the wrong case.
        Log::shutdown();
        EXPECT_ANY_THROW(Log::create("main", row.path, 10));
        EXPECT_FALSE(Log::logger());
        EXPECT_TRUE(Log::filePath().empty());
    }
}

}
}
