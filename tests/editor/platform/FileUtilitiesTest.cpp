/*
 * Checks reading, writing and time stamps of files on a real file system, in scratch folders. The
 * support helpers prepare and inspect the files independently, so a fault shared by the read and
 * write functions can't hide itself. Failures are compared by the exact text of the exception,
 * which runtimeErrorOf returns, or "no failure" when nothing was thrown. The write tests also list
 * the folder afterwards, to show that neither success nor failure leaves an extra file behind.
 */
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "editor/platform/FileUtilities.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/ScratchFolder.h"
#include "tests/support/FailureMessage.h"

namespace lumeditor::platform {
namespace {

using emberlume::test::readFileBytes;
using emberlume::test::runInChild;
using emberlume::test::ScratchFolder;
using emberlume::test::writeFileBytes;

TEST(FileUtilitiesTest, ReadsGiveTheFileExactlyAsStored) {
    struct Case {
        std::string name;
        std::string content;
    };
    // Includes NUL, carriage return and line feed, which reading as C strings or with line end
    // conversion would cut short or change.
    std::string allBytes;
    for (int value = 0; value < 256; ++value) {
        allBytes.push_back(static_cast<char>(value));
    }
    const Case cases[] = {
        {"empty", ""},
        {"one line without line end", "a"},
        {"two lines with a final line end", "a\nb\n"},
        {"windows line ends keep their carriage returns", "a\r\nb\r\n"},
        {"every byte value", allBytes},
        {"larger than one read chunk", std::string(200000, 'z') + "end"},
    };
    ScratchFolder folder;
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        const auto path = folder / "file";
        writeFileBytes(path, row.content);
        EXPECT_EQ(readTextFile(path, maxReadFileSize), row.content);
        const auto bytes = readBinaryFile(path, maxReadFileSize);
        // Both readers have to agree on the content. The bytes are turned into a string only to
        // compare them.
        EXPECT_EQ(std::string(bytes.begin(), bytes.end()), row.content);
    }
}

TEST(FileUtilitiesTest, ReadFailuresAreReported) {
    struct Case {
        std::string name;
        std::filesystem::path path;
        // The limit is inclusive: the file of 11 bytes passes with 11 and fails with 10.
        std::uint64_t limit;
        std::string expectedMessage;
    };
    ScratchFolder folder;
    writeFileBytes(folder / "eleven", "eleven byte");
    const Case cases[] = {
        {"missing file", folder / "missing", maxReadFileSize, "Failed to read file"},
        {"a folder", folder.path(), maxReadFileSize, "Failed to read file"},
        {"exactly the limit", folder / "eleven", 11, "no failure"},
        {"past the limit", folder / "eleven", 10,
         "File \"" + (folder / "eleven").string() + "\" holds more than the limit of 10 bytes"},
        // Neither may block or run until memory is gone: only regular files are read.
        {"a pipe without a writer", folder / "pipe", maxReadFileSize, "Failed to read file"},
        {"an endless device", "/dev/zero", maxReadFileSize, "Failed to read file"},
        {"a link to a pipe", folder / "link", maxReadFileSize, "Failed to read file"},
    };
    // Opening a pipe for reading normally waits until a writer opens it, so a reader that didn't
    // check the file type would hang here. The table above could name the pipe and the link
    // earlier because it holds just their paths.
    ASSERT_EQ(::mkfifo((folder / "pipe").c_str(), 0600), 0);
    // Shows that the file type is judged by what the link leads to and not by the link itself.
    std::filesystem::create_symlink(folder / "pipe", folder / "link");
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(emberlume::test::runtimeErrorOf([&] { readTextFile(row.path, row.limit); }), row.expectedMessage);
        EXPECT_EQ(emberlume::test::runtimeErrorOf([&] { readBinaryFile(row.path, row.limit); }), row.expectedMessage);
    }
}

TEST(FileUtilitiesTest, WritesReplaceTheWholeContentAndLeaveNoTemporaryFile) {
    struct Case {
        std::string name;
        // Empty means that no file exists before the write, not that an empty one does.
        std::string before;
        std::string written;
        bool binary;
    };
    // The row with zeros gives its length of 4, because a string built from the literal alone
    // would end at the first zero byte and be empty.
    const Case cases[] = {
        {"new text file", "", "{\n    \"a\": 1\n}", false},
        {"shorter text over a longer file", "a much longer text than the new one", "short", false},
        {"empty text over a file", "content", "", false},
        {"bytes with zeros over a file", "old", std::string("\0\1\2\xff", 4), true},
        {"no bytes", "old", "", true},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        ScratchFolder folder;
        const auto path = folder / "target.json";
        if (!row.before.empty()) {
            writeFileBytes(path, row.before);
        }
        if (row.binary) {
            // Pointer and size are passed separately, so zero bytes don't end the data and a size
            // of 0 is a valid write that empties the file.
            writeBinaryFile(path, reinterpret_cast<const std::uint8_t*>(row.written.data()), row.written.size());
        } else {
            writeTextFile(path, row.written);
        }
        EXPECT_EQ(readFileBytes(path), row.written);
        // Compares the whole listing, so a leftover temporary file is noticed whatever its name
        // is.
        EXPECT_EQ(emberlume::test::folderEntries(folder.path()), std::vector<std::string>{"target.json"});
    }
}

TEST(FileUtilitiesTest, AReplacedFileKeepsItsPermissionsAndASymbolicLinkStays) {
    ScratchFolder folder;
    const auto real = folder / "real.txt";
    const auto link = folder / "link.txt";
    writeFileBytes(real, "old");
    // Mode 0640 differs from the 0644 and 0600 that new files commonly get, so a replacement that
    // didn't take over the old permissions would show.
    std::filesystem::permissions(real, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write |
                                           std::filesystem::perms::group_read);
    std::filesystem::create_symlink(real, link);

    // Writes through the link. Renaming a new file onto this path would turn the link into a
    // regular file and leave the real one with "old".
    writeTextFile(link, "new");

    EXPECT_TRUE(std::filesystem::is_symlink(link));
    EXPECT_EQ(readFileBytes(real), "new");
    EXPECT_EQ(std::filesystem::status(real).permissions(),
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write |
                  std::filesystem::perms::group_read);
}

TEST(FileUtilitiesTest, AFailedWriteIsReportedAndLeavesTheOldFileWhole) {
    struct Case {
        std::string name;
        // Relative to the scratch folder of the row.
        std::string target;
        bool limitFileSize;
    };
    const Case cases[] = {
        {"missing folder", "missing/target.txt", false},
        {"a folder at the target", "folder", false},
        // A file-size limit makes the write itself fail part-way, as a full disk would.
        {"write fails part-way", "target.txt", true},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        ScratchFolder folder;
        std::filesystem::create_directory(folder / "folder");
        writeFileBytes(folder / "target.txt", "the old content");
        const std::string text(100000, 'n');
        // Runs in a child because the size limit and the ignored signal hold for a whole process,
        // and an ordinary process can't raise a hard limit again once it is lowered.
        const auto outcome = runInChild([&] {
            if (row.limitFileSize) {
                // By default SIGXFSZ ends the process at the limit. When it is ignored, the write
                // call returns an error instead, which is the path under test.
                signal(SIGXFSZ, SIG_IGN);
                // The text has 100000 bytes, so the first 4096 still fit and the failure comes
                // after part of the data is written.
                rlimit limit{4096, 4096};
                setrlimit(RLIMIT_FSIZE, &limit);
            }
            // The outcome travels as an exit status, 0 for the expected message and 2 for any
            // other result, as a failed expectation inside the child would not reach the parent's
            // test.
            _exit(emberlume::test::runtimeErrorOf([&] { writeTextFile(folder / row.target, text); }) == "Failed to write file" ? 0 : 2);
        });
        EXPECT_TRUE(outcome.exited);
        EXPECT_EQ(outcome.exitStatus, 0) << "the write did not report \"Failed to write file\"";
        // In the first two rows this file is a bystander that must stay untouched. In the last it
        // is the target, and a write made straight into it would already have destroyed the old
        // content.
        EXPECT_EQ(readFileBytes(folder / "target.txt"), "the old content");
        EXPECT_EQ(emberlume::test::folderEntries(folder.path()), (std::vector<std::string>{"folder", "target.txt"}));
    }
}

TEST(FileUtilitiesTest, TheLastWriteTimeFollowsWritesAndAMissingFileIsReported) {
    ScratchFolder folder;
    const auto path = folder / "effect.emfx";
    writeTextFile(path, "first");
    // A full day back, so the second write gets a clearly later time even where the file system
    // keeps coarse time stamps.
    const auto stamp = std::filesystem::file_time_type::clock::now() - std::chrono::hours(24);
    std::filesystem::last_write_time(path, stamp);
    EXPECT_EQ(lastWriteTime(path), stamp);

    writeTextFile(path, "second");
    EXPECT_GT(lastWriteTime(path), stamp);

    // Unlike the plain read and write messages, this one names the path and the system's reason.
    EXPECT_EQ(emberlume::test::runtimeErrorOf([&] { lastWriteTime(folder / "missing"); }),
              "Failed to read file time of \"" + (folder / "missing").string() + "\": No such file or directory");
}

}
}
