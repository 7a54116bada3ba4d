/*
 * Checks that an export file reaches its target path only on `commit`. Until then the old target
 * stays readable, and after a dropped or failed export it is unchanged with no extra file beside
 * it. The tests compare the target's bytes and mode and count the entries in a scratch folder.
 * Failures are provoked with a file size limit, a folder at the target path and a missing parent
 * folder.
 */
#include <gtest/gtest.h>

#include <csignal>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>

#include "editor/effectexport/ExportOutputFile.h"
#include "effectexport/AnimationTestSupport.h"

using lumeditor::effectexport::ExportOutputFile;
using namespace emberlume::test;

namespace {

// Counts direct entries only, so a folder counts as one whatever it contains. The empty braces are
// the end iterator.
std::size_t entriesIn(const std::filesystem::path& folder) {
    return static_cast<std::size_t>(std::distance(std::filesystem::directory_iterator(folder), {}));
}

unsigned modeOf(const std::filesystem::path& path) {
    struct stat status {};
    EXPECT_EQ(::stat(path.c_str(), &status), 0);
    // Keeps the nine permission bits and drops the file type.
    return status.st_mode & 0777;
}

// Caps the size of files this process writes, so that writes fail with EFBIG as on a full
// disk; the signal the kernel would send instead is ignored for the while.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        ::getrlimit(RLIMIT_FSIZE, &previous);
        // Ignored before the limit is lowered, because the signal's default action would end the
        // process.
        previousHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limited = previous;
        // Only the soft limit is lowered. The hard limit stays, so the destructor can raise the
        // soft one again without special rights.
        limited.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &limited);
    }
    ~FileSizeLimit() {
        ::setrlimit(RLIMIT_FSIZE, &previous);
        // Restored after the limit, so there is no moment when the limit applies with the old
        // handler in place.
        std::signal(SIGXFSZ, previousHandler);
    }

private:
    // Both settings belong to the whole process, so other writes made while this object lives are
    // capped too.
    rlimit previous{};
    void (*previousHandler)(int) = nullptr;
};

}

TEST(ExportOutputFile, ACommittedFileReplacesTheTargetAndKeepsItsMode) {
    ScratchFolder folder("output-commit");
    struct Row {
        const char* name;
        bool existing;
        unsigned mode;
    } rows[] = {
        {"new file", false, 0644},
        {"replaces a shared file", true, 0664},
        {"replaces a private file", true, 0600},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        std::filesystem::path target = folder.path() / "out.gif";
        std::filesystem::remove(target);
        if (row.existing) {
            // The mode is set separately after writing, so it doesn't depend on the process's
            // umask.
            writeBytes(target, {'o', 'l', 'd'});
            ::chmod(target.c_str(), row.mode);
        }
        std::string content(200000, 'x');
        {
            ExportOutputFile file(target);
            file.stream() << content;
            // Before the commit the target still has the 3 bytes of "old", or reads as empty if it
            // didn't exist.
            EXPECT_EQ(readBytes(target).size(), row.existing ? 3u : 0u) << "the target waits for the commit";
            file.commit();
        }
        EXPECT_EQ(readBytes(target), std::vector<std::uint8_t>(content.begin(), content.end()));
        EXPECT_EQ(modeOf(target), row.mode);
        // Only the target may remain; a leftover temporary file would make this 2.
        EXPECT_EQ(entriesIn(folder.path()), 1u);
    }
}

TEST(ExportOutputFile, FailuresLeaveTheTargetAsItWasAndNoTemporaryFile) {
    ScratchFolder folder("output-failure");
    const std::vector<std::uint8_t> previous = {'o', 'l', 'd'};
    // A `sizeLimit` of 0 means no limit. `message` is read only when `commit` is true, so the
    // cancelled row can leave it null.
    struct Row {
        const char* name;
        bool targetIsFolder;
        bool commit;
        rlim_t sizeLimit;
        const char* message;
    } rows[] = {
        {"dropped before the commit (cancelled)", false, false, 0, nullptr},
        {"write fails: file too large", false, true, 4096, "File too large"},
        {"rename over a folder fails", true, true, 0, "Failed to write file"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        std::filesystem::path target = folder.path() / "out.png";
        // The target may be a file left by the previous row, and must make way for a folder in the
        // last one.
        std::filesystem::remove_all(target);
        // The file whose bytes must survive: the target itself, or a file inside it when the
        // target is a folder.
        std::filesystem::path kept = row.targetIsFolder ? target / "inside" : target;
        if (row.targetIsFolder) {
            std::filesystem::create_directory(target);
        }
        writeBytes(kept, previous);
        {
            ExportOutputFile file(target);
            // Declared after `file`, so it is destroyed first and the limit is lifted before the
            // output file cleans up.
            std::unique_ptr<FileSizeLimit> limit;
            if (row.sizeLimit != 0) {
                limit = std::make_unique<FileSizeLimit>(row.sizeLimit);
            }
            // 300000 bytes exceed the limit of 4096. The stream isn't checked here; the error is
            // expected from `commit`.
            file.stream() << std::string(300000, 'y');
            if (row.commit) {
                try {
                    file.commit();
                    ADD_FAILURE() << "commit succeeded";
                } catch (const std::runtime_error& error) {
                    std::string message = error.what();
                    EXPECT_NE(message.find(row.message), std::string::npos) << message;
                    EXPECT_NE(message.find(target.generic_string()), std::string::npos) << message;
                }
            }
        }
        EXPECT_EQ(readBytes(kept), previous);
        EXPECT_EQ(entriesIn(folder.path()), 1u);
    }
}

TEST(ExportOutputFile, AFolderThatDoesNotExistFailsAtOnceWithThePath) {
    ScratchFolder folder("output-open");
    // The folder "missing" is never created, so the constructor has to throw before anything is
    // written.
    std::filesystem::path target = folder.path() / "missing" / "out.gif";
    try {
        ExportOutputFile file(target);
        ADD_FAILURE() << "opened";
    } catch (const std::runtime_error& error) {
        EXPECT_EQ(std::string(error.what()), "Failed to open file: \"" + target.generic_string() + "\"");
    }
}
