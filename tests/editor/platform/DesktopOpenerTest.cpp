/*
 * Checks that openFile and openURL pass their target to xdg-open as one unchanged argument, and
 * that a failing opener becomes a std::runtime_error. The fixture writes a shell script under that
 * name and steers it through environment variables: OPENER_RECORD names the file for its arguments
 * and OPENER_EXIT sets how it ends. After a call, recordedArguments reads that file and deletes
 * it, so each check sees one run. The environment is shared by the whole test program, which is
 * why TearDown puts PATH back and clears the other two variables.
 */
#include <gtest/gtest.h>

#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "editor/platform/DesktopOpener.h"
#include "tests/support/ScratchFolder.h"

namespace lumeditor::platform {
namespace {

using emberlume::test::readFileBytes;
using emberlume::test::ScratchFolder;
using emberlume::test::writeFileBytes;

// Puts a stand-in opener first on PATH: it records its arguments, separated by NUL bytes, and
// exits with $OPENER_EXIT or kills itself when that is "signal".
class DesktopOpenerTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::filesystem::create_directory(folder / "bin");
        // printf repeats its format for each argument, and no argument can contain a NUL byte, so
        // blanks, quotes and line breaks are recorded without doubt about where one ends. $$ is
        // the script's own shell, so the kill ends the opener itself.
        writeFileBytes(folder / "bin" / "xdg-open",
                       "#!/bin/sh\n"
                       "printf '%s\\0' \"$@\" > \"$OPENER_RECORD\"\n"
                       "if [ \"$OPENER_EXIT\" = signal ]; then kill -TERM $$; fi\n"
                       "exit \"${OPENER_EXIT:-0}\"\n");
        // Without the execute permission the system would refuse to start the script.
        chmod((folder / "bin" / "xdg-open").c_str(), 0755);
        // Keeps a copy of the text, because the pointer from getenv may no longer hold after the
        // setenv that follows.
        savedPath = getenv("PATH");
        // PATH holds this folder alone, so an xdg-open installed on the machine can't be started,
        // not even once a test removes the script.
        setenv("PATH", (folder / "bin").c_str(), 1);
        setenv("OPENER_RECORD", (folder / "arguments").c_str(), 1);
        unsetenv("OPENER_EXIT");
    }
    void TearDown() override {
        setenv("PATH", savedPath.c_str(), 1);
        unsetenv("OPENER_RECORD");
        unsetenv("OPENER_EXIT");
    }

    // Gives no value when the opener never ran, which differs from a run with some arguments. For
    // the bytes "ab", NUL, "c", NUL it takes "ab" from 0 to 2, goes on at 3, takes "c" and stops
    // at 5, the size of the text.
    std::optional<std::vector<std::string>> recordedArguments() {
        if (!std::filesystem::exists(folder / "arguments")) {
            return std::nullopt;
        }
        std::vector<std::string> arguments;
        std::string text = readFileBytes(folder / "arguments");
        for (std::size_t start = 0; start < text.size();) {
            auto end = text.find('\0', start);
            arguments.push_back(text.substr(start, end - start));
            start = end + 1;
        }
        // Removed so that a later call which starts no opener can't pass on an old record.
        std::filesystem::remove(folder / "arguments");
        return arguments;
    }

    ScratchFolder folder;
    std::string savedPath;
};

TEST_F(DesktopOpenerTest, TheTargetReachesTheOpenerAsOneLiteralArgument) {
    struct Case {
        std::string name;
        bool isFile;
        std::string target;
        std::string expectedArgument;
    };
    // If a shell ever read this text, the quote would end the argument, touch would create a file
    // named "injected", and the variable and both command substitutions would be expanded.
    const std::string hostile = "/tmp/x\"; touch injected; echo \"$HOME `id` $(id) \\ 'q' a b";
    // A file name that starts with a dash gains "./", so that the opener can't take it for an
    // option. The other targets must arrive byte for byte.
    const Case cases[] = {
        {"file with blanks", true, "/home/artist/my effects/fire.emfx", "/home/artist/my effects/fire.emfx"},
        {"file with shell characters", true, hostile, hostile},
        {"relative file starting with a dash", true, "-rf.emfx", "./-rf.emfx"},
        {"file with a line break", true, "/tmp/a\nb", "/tmp/a\nb"},
        {"web address with query", false, "https://example.org/?a=1&b=$x;c", "https://example.org/?a=1&b=$x;c"},
        {"web address with quotes", false, hostile, hostile},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        if (row.isFile) {
            openFile(row.target);
        } else {
            openURL(row.target);
        }
        // The record is read right after the call, so this also needs openFile and openURL to wait
        // until the opener has ended.
        EXPECT_EQ(recordedArguments(), std::vector<std::string>{row.expectedArgument});
        EXPECT_FALSE(std::filesystem::exists("injected"));
    }
}

TEST_F(DesktopOpenerTest, AnOpenerThatFailsIsReportedWithTheCommandAndItsOutcome) {
    struct Case {
        std::string name;
        std::optional<std::string> exitSetting;
        bool removeOpener;
        std::string expectedEnd;
    };
    // An opener that ends with 255 and one that can't be started both show 255, and only the
    // second adds the system's error text. The number 15 is SIGTERM, which the script sends to
    // itself.
    const Case cases[] = {
        {"non-zero exit code", "3", false, "(3)"},
        {"exit code 255", "255", false, "(255)"},
        {"ended by a signal", "signal", false, "(ended by signal 15)"},
        {"no opener installed", std::nullopt, true, "(255: No such file or directory)"},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        if (row.exitSetting) {
            setenv("OPENER_EXIT", row.exitSetting->c_str(), 1);
        }
        if (row.removeOpener) {
            // The script stays away for the rest of the test, so a row that removes it has to come
            // last.
            std::filesystem::remove(folder / "bin" / "xdg-open");
        }
        for (bool isFile : {true, false}) {
            // Stays in place when nothing is thrown, so a missing exception shows up as a wrong
            // message.
            std::string message = "no error";
            try {
                if (isFile) {
                    openFile("/tmp/fire.emfx");
                } else {
                    openURL("/tmp/fire.emfx");
                }
            } catch (const std::runtime_error& error) {
                message = error.what();
            }
            EXPECT_EQ(message, "Failed to execute command \"xdg-open \"/tmp/fire.emfx\"\" " + row.expectedEnd);
        }
    }
}

TEST_F(DesktopOpenerTest, AnAddressStartingWithADashIsRefusedWithoutRunningTheOpener) {
    EXPECT_THROW(openURL("--help"), std::runtime_error);
    // No record means the script was never started: the address was refused before that, not by
    // the opener.
    EXPECT_EQ(recordedArguments(), std::nullopt);
}

}
}
