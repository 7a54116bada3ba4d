/*
 * Puts editor saves through real files, links, processes and limits, and judges them by what is
 * left on disk. Tests open a ReplacingOutputFile on a target, write, and then commit, abandon it
 * or meet a failure; what counts afterwards is the target's content and the names in its folder.
 * Where a second save or a sudden death is needed, a child process plays it and pipes carry its
 * messages to the test. The umask, the file-size limit and the signal action belong to the whole
 * process, so they are put back before the results are checked.
 */
#include "editor/platform/ReplacingOutputFile.h"

#include "tests/editor/effectexport/LinkedFolders.h"
#include "tests/editor/effectexport/VideoTestSupport.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/UnprivilegedCheck.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <string>
#include <vector>

namespace lumeditor::effectexport {

using platform::ReplacingOutputFile;
namespace {

using test::PrivateFolder;
using test::readFileBytes;
using test::writeFileText;

// Copies the bytes unchanged, so comparing with a literal also catches a short file or a stray
// tail.
std::string readText(const std::filesystem::path& path) {
    std::vector<std::uint8_t> bytes = readFileBytes(path);
    return {bytes.begin(), bytes.end()};
}

TEST(ReplacingOutputFileTest, TheTargetChangesOnlyOnCommit) {
    struct Row {
        const char* name;
        bool targetExists;
        bool commit;
        const char* expectedContent;
    };
    const Row rows[] = {
        {"new file committed", false, true, "new content"},
        {"existing file replaced", true, true, "new content"},
        {"existing file kept when abandoned", true, false, "old content"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        PrivateFolder folder;
        std::filesystem::path target = folder / "movie.avi";
        if (row.targetExists) {
            writeFileText(target, "old content");
        }
        {
            // The inner scope ends the file's life before the target is read: in the row without a
            // commit, the destructor is what must discard the temporary.
            ReplacingOutputFile file(target);
            // A rename can not cross file systems, so the temporary has to lie in the target's own
            // folder.
            EXPECT_EQ(file.temporaryPath().parent_path(), target.parent_path());
            // Eleven bytes, the last seven of them placeholders: the seek to 4 lands just after
            // "new ", and "content" covers the seven X exactly. The position is then 4 + 7 = 11,
            // and an X that survives means the seek was not honoured.
            file.writeText("new XXXXXXX");
            file.seek(4);
            file.writeText("content");
            EXPECT_EQ(file.position(), 11u);
            if (row.commit) {
                file.commit();
            }
        }
        EXPECT_EQ(readText(target), row.expectedContent);
        // The target must be the only name left, so the temporary has gone after a commit and
        // after a destruction alike.
        EXPECT_EQ(folder.entries(), std::vector<std::string>{"movie.avi"});
    }
    // Opening and dropping a file must not create a target that was not there before.
    PrivateFolder folder;
    { ReplacingOutputFile abandoned(folder / "never.webm"); }
    EXPECT_TRUE(folder.entries().empty());
}

// A save killed while writing leaves its hidden temporary file behind: what a save that the
// editor itself runs would leave, in a process that is then killed.
std::filesystem::path leftoverOfAKilledSave(const std::filesystem::path& target) {
    int channel[2];
    if (::pipe(channel) != 0) {
        return {};
    }
    // The temporary's name is known only inside the child, so it is sent out before the kill.
    // SIGKILL can not be handled and no destructor runs, which is what leaves the file behind.
    emberlume::test::ChildOutcome outcome = emberlume::test::runInChild([&] {
        ReplacingOutputFile file(target);
        file.writeText("half of it");
        const std::string name = file.temporaryPath().filename().string();
        // A file name fits in the pipe's buffer, so this does not wait for the parent, which reads
        // only after the child has ended.
        [[maybe_unused]] ssize_t written = ::write(channel[1], name.data(), name.size());
        ::kill(::getpid(), SIGKILL);
    });
    ::close(channel[1]);
    char name[256] = {};
    // The parent has closed its own write end, so if the child died before sending a name this
    // returns 0 instead of waiting for ever.
    const ssize_t length = ::read(channel[0], name, sizeof(name) - 1);
    ::close(channel[0]);
    EXPECT_EQ(outcome.signal, SIGKILL) << outcome.describe();
    // Without a name the target's own path is returned. The caller has not created that file yet,
    // so its check that the leftover exists fails there.
    return length > 0 ? target.parent_path() / std::string(name, static_cast<std::size_t>(length)) : target;
}

// The next successful save of the same target removes what killed saves left, and nothing that
// merely looks like it: the user's own hidden files beside the target stay.
TEST(ReplacingOutputFileTest, ACommitRemovesOnlyTemporariesOfKilledSavesOfItsTarget) {
    PrivateFolder folder;
    const std::filesystem::path target = folder / "fire.emfx";
    struct Row {
        const char* name;
        std::string file;
        bool removed;
    };
    // A leftover is named by a dot, the target's file name, a dot, six letters or digits and
    // ".lumeditor-save", with nothing after it. The rows to be kept each break at least one part
    // of that: "a1B2c" has five characters, "a1B2c3d" has seven, and "a1B2c-" holds a dash.
    const Row rows[] = {
        {"leftover of this target", ".fire.emfx.a1B2c3.lumeditor-save", true},
        {"another leftover of this target", ".fire.emfx.ZZZZZZ.lumeditor-save", true},
        {"leftover of another file", ".smoke.emfx.a1B2c3.lumeditor-save", false},
        {"the user's hidden backup", ".fire.emfx.backup", false},
        {"the user's hidden older version", ".fire.emfx.v2old1", false},
        {"six characters without the marker", ".fire.emfx.a1B2c3", false},
        {"five characters", ".fire.emfx.a1B2c.lumeditor-save", false},
        {"seven characters", ".fire.emfx.a1B2c3d.lumeditor-save", false},
        {"a character the saver never uses", ".fire.emfx.a1B2c-.lumeditor-save", false},
        {"more after the marker", ".fire.emfx.a1B2c3.lumeditor-save.bak", false},
        {"not hidden", "fire.emfx.a1B2c3.lumeditor-save", false},
        {"the user's backup", "fire.emfx.bak", false},
    };
    for (const Row& row : rows) {
        writeFileText(folder / row.file, "left behind");
    }
    // "folder" and "link00" are six characters long, so these two names fit the pattern
    // completely. Only their being a directory and a symbolic link, not regular files, saves them.
    std::filesystem::create_directory(folder / ".fire.emfx.folder.lumeditor-save");
    std::filesystem::create_symlink(folder / "fire.emfx.bak", folder / ".fire.emfx.link00.lumeditor-save");
    // A leftover made by the saver itself, beside the names made up above: if the saver changed
    // how it names its files, the table alone would not notice.
    const std::filesystem::path killed = leftoverOfAKilledSave(target);
    ASSERT_TRUE(std::filesystem::exists(killed)) << killed;

    ReplacingOutputFile file(target);
    file.writeText("saved");
    file.commit();
    EXPECT_EQ(readText(target), "saved");
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(std::filesystem::exists(folder / row.file), !row.removed);
    }
    EXPECT_FALSE(std::filesystem::exists(killed)) << killed;
    EXPECT_TRUE(std::filesystem::is_directory(folder / ".fire.emfx.folder.lumeditor-save"));
    EXPECT_TRUE(std::filesystem::is_symlink(folder / ".fire.emfx.link00.lumeditor-save"));
}

// Two editors save the same file: the one that finishes first must not take away the other's
// file while it is being written, so the other's save succeeds too, and the last one wins.
TEST(ReplacingOutputFileTest, ATemporaryAnotherSaveIsWritingStaysAndThatSaveSucceeds) {
    PrivateFolder folder;
    const std::filesystem::path target = folder / "fire.emfx";
    // The two pipes fix the order of events. Over "written" the child says that its temporary
    // exists; over "finish" it is told to commit. This process's whole save falls between the two.
    int written[2];
    int finish[2];
    ASSERT_EQ(::pipe(written), 0);
    ASSERT_EQ(::pipe(finish), 0);
    const pid_t other = ::fork();
    ASSERT_GE(other, 0);
    // The child may leave only through _exit, as returning would carry on with the parent's test
    // run in a second process. The alarm ends it after 30 seconds if the parent stops early: the
    // child holds a write end of "finish" itself, so the parent's exit would not end its read.
    if (other == 0) {
        ::alarm(30);
        int status = 1;
        try {
            ReplacingOutputFile file(target);
            file.writeText("the other editor's effect");
            char signal = 1;
            // Only a byte received allows the commit. An end of file or an error leaves the status
            // at 1, which the parent reports as a failed save.
            if (::write(written[1], &signal, 1) == 1 && ::read(finish[0], &signal, 1) == 1) {
                file.commit();
                status = 0;
            }
        } catch (const std::exception&) {
        }
        ::_exit(status);
    }
    ::close(written[1]);
    ::close(finish[0]);
    char signal = 0;
    // Waits until the child's temporary is written. As the parent's write end is closed, a child
    // that fails first gives 0 here and not a hang.
    ASSERT_EQ(::read(written[0], &signal, 1), 1);

    ReplacingOutputFile file(target);
    file.writeText("this editor's effect");
    file.commit();
    EXPECT_EQ(readText(target), "this editor's effect");
    // Two names: the target just committed and the temporary the child still holds open.
    EXPECT_EQ(folder.entries().size(), 2u) << "the other save's file is gone";

    ASSERT_EQ(::write(finish[1], &signal, 1), 1);
    ::close(finish[1]);
    ::close(written[0]);
    int status = 0;
    // The child commits before it exits, so the target may be read for the other editor's text
    // only after this wait.
    ASSERT_EQ(::waitpid(other, &status, 0), other);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the other save failed";
    EXPECT_EQ(readText(target), "the other editor's effect");
    EXPECT_EQ(folder.entries(), std::vector<std::string>{"fire.emfx"});
}

TEST(ReplacingOutputFileTest, AReplacedFileKeepsItsPermissions) {
    PrivateFolder folder;
    std::filesystem::path target = folder / "movie.ogv";
    writeFileText(target, "old");
    // chmod is not subject to the umask, and 0640 differs from the 0644 a new file gets under the
    // usual 022, so a mode that is not carried over shows.
    ASSERT_EQ(::chmod(target.c_str(), 0640), 0);
    ReplacingOutputFile file(target);
    file.writeText("new");
    file.commit();
    struct stat status {};
    ASSERT_EQ(::stat(target.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0640u);
}

// A new file is created like any other file of the user: 0666 less the umask, not private.
TEST(ReplacingOutputFileTest, ANewFileHonoursTheUmask) {
    struct Row {
        const char* name;
        mode_t umask;
        mode_t expectedMode;
    };
    // The umask clears bits of 0666: 027 takes the group's write bit and all bits of others, which
    // leaves 0640, while 002 takes only the others' write bit, which leaves 0664.
    const Row rows[] = {
        {"usual umask", 022, 0644},
        {"group may read", 027, 0640},
        {"private", 077, 0600},
        {"group may write", 002, 0664},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        PrivateFolder folder;
        std::filesystem::path target = folder / "sheet.png";
        // Set after the folder is made and put back right after the commit, so that it governs
        // nothing but the save.
        const mode_t previous = ::umask(row.umask);
        {
            ReplacingOutputFile file(target);
            file.writeText("new");
            file.commit();
        }
        ::umask(previous);
        struct stat status {};
        ASSERT_EQ(::stat(target.c_str(), &status), 0);
        // The wider mask also covers the set-user, set-group and sticky bits, which a new file
        // must not carry.
        EXPECT_EQ(status.st_mode & 07777, row.expectedMode);
    }
}

// Saving through a symbolic link replaces the file it names; the link stays a link.
TEST(ReplacingOutputFileTest, ALinkedTargetStaysALink) {
    PrivateFolder folder;
    std::filesystem::create_directory(folder / "real");
    const std::filesystem::path real = folder / "real" / "effect.emfx";
    const std::filesystem::path link = folder / "link.emfx";
    writeFileText(real, "old");
    std::filesystem::create_symlink(real, link);
    ReplacingOutputFile file(link);
    // Renaming onto the link's path would replace the link itself, so the temporary has to lie
    // beside the file the link leads to.
    EXPECT_EQ(file.temporaryPath().parent_path(), real.parent_path());
    file.writeText("new");
    file.commit();
    EXPECT_TRUE(std::filesystem::is_symlink(link));
    EXPECT_EQ(readText(real), "new");
}

// A save through links writes where they lead, as other programs do, and keeps every link,
// also when the file it leads to is not written yet. The temporary lies beside the file
// written, so the save works where the user may write that file, wherever the link lies.
TEST(ReplacingOutputFileTest, ASaveThroughLinksWritesWhereTheyLeadAndKeepsThem) {
    test::LinkedFolders folders;
    struct Row {
        const char* name;
        std::filesystem::path link;
        std::filesystem::path written;
    };
    const std::vector<Row> rows = {
        {"a link to an existing file", folders.ro / "existing.png", folders.rw / "existing.png"},
        {"a link to a file not written yet", folders.ro / "new.png", folders.rw / "new.png"},
        {"a link through a folder link", folders.ro / "through.png", folders.rw / "through.png"},
        {"a link to a link", folders.ro / "chain.png", folders.rw / "chain.png"},
        {"a link by an absolute path", folders.ro / "absolute.png", folders.rw / "absolute.png"},
        {"a link beside the file not written yet", folders.rw / "beside.png", folders.rw / "beside-target.png"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Root is not held back by folder permissions, so with its rights a temporary put beside
        // the link could go unnoticed.
        EXPECT_TRUE(emberlume::test::passesWithoutPrivileges([&] {
            std::string failure;
            try {
                ReplacingOutputFile file(row.link);
                file.writeText("new");
                file.commit();
            } catch (const std::exception& error) {
                failure = error.what();
            }
            const bool kept = std::filesystem::is_symlink(row.link);
            const std::string content = readText(row.written);
            // Only a bool reaches the expectation, so which of the three conditions broke is
            // printed here.
            if (!failure.empty() || !kept || content != "new") {
                std::fprintf(stderr, "%s: \"%s\", link %s, written \"%s\"\n", row.name, failure.c_str(),
                             kept ? "kept" : "gone", content.c_str());
            }
            return failure.empty() && kept && content == "new";
        }));
    }
    // Nothing is left beside the files written, nor beside the links.
    for (const std::filesystem::path& folder : {folders.rw, folders.ro}) {
        for (const std::string& name : emberlume::test::folderEntries(folder)) {
            EXPECT_EQ(name.find(".lumeditor-save"), std::string::npos) << name;
        }
    }
}

// A chain of links that never ends in a file is refused as the system refuses it, and left alone.
TEST(ReplacingOutputFileTest, ALinkThatLeadsToItselfIsRefused) {
    test::LinkedFolders folders;
    try {
        // The links are followed on opening, so the refusal comes from the constructor, before
        // there is anything to write.
        ReplacingOutputFile file(folders.ro / "loop.png");
        FAIL() << "opened a file through a loop of links";
    } catch (const platform::FileWriteError& error) {
        // ELOOP is the system's own error for an endless chain of links, and the text looked for
        // next is its standard description.
        EXPECT_EQ(error.errorNumber(), ELOOP);
        EXPECT_NE(std::string(error.what()).find("Too many levels of symbolic links"), std::string::npos)
            << error.what();
    }
    EXPECT_TRUE(std::filesystem::is_symlink(folders.ro / "loop.png"));
}

TEST(ReplacingOutputFileTest, FailuresCarryTheSystemErrorNumber) {
    PrivateFolder folder;
    try {
        // The constructor itself fails, so a caller learns of a missing folder before it has
        // produced any data.
        ReplacingOutputFile file(folder / "no such folder" / "movie.webm");
        FAIL() << "opened a file in a missing folder";
    } catch (const platform::FileWriteError& error) {
        EXPECT_EQ(error.errorNumber(), ENOENT);
    }
}

TEST(ReplacingOutputFileTest, FailuresNameTheTarget) {
    PrivateFolder folder;
    std::filesystem::path missing = folder / "no such folder" / "movie.webm";
    try {
        ReplacingOutputFile file(missing);
        FAIL() << "opened a file in a missing folder";
    } catch (const std::runtime_error& error) {
        // rfind from position 0 matches only at the start: the message must open with this text
        // and the quoted path, and what follows is left open.
        EXPECT_EQ(std::string(error.what()).rfind("Failed to open file: \"" + missing.generic_string() + "\"", 0), 0u)
            << error.what();
    }

    // A commit ends the object's use: a later write, seek or second commit must throw, not touch
    // the file already in place.
    ReplacingOutputFile file(folder / "closed.avi");
    file.commit();
    EXPECT_THROW(file.writeText("late"), std::runtime_error);
    EXPECT_THROW(file.seek(0), std::runtime_error);
    EXPECT_THROW(file.commit(), std::runtime_error);
}

// A file-size limit stands in for a full disk: the writes that pass it fail with EFBIG, and
// the failure must surface (at the write or at the final flush), never a silently short file.
TEST(ReplacingOutputFileTest, AWriteThatDoesNotReachTheDiskIsReportedAndKeepsTheOldFile) {
    PrivateFolder folder;
    std::filesystem::path target = folder / "movie.avi";
    writeFileText(target, "old content");

    struct rlimit previous {};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &previous), 0);
    struct sigaction ignore {};
    struct sigaction previousAction {};
    // Passing the limit raises SIGXFSZ, which by default ends the process. With the signal
    // ignored, the write returns EFBIG instead.
    ignore.sa_handler = SIG_IGN;
    ASSERT_EQ(::sigaction(SIGXFSZ, &ignore, &previousAction), 0);
    struct rlimit limited = previous;
    // Only the soft limit is lowered. The hard limit stays, so the process may raise the soft one
    // again without privileges.
    limited.rlim_cur = 1000;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limited), 0);

    // Kept for checks made after the limit is lifted, as the test's own report may go to a file
    // that the same limit would cut.
    std::string message;
    try {
        ReplacingOutputFile file(target);
        // 4096 bytes can not fit under a limit of 1000. A buffered write may still accept them and
        // meet the limit only when the commit flushes, so both calls stand inside the try.
        std::vector<std::uint8_t> block(4096, 7);
        file.write(block.data(), block.size());
        file.commit();
    } catch (const std::runtime_error& error) {
        message = error.what();
    }
    ::setrlimit(RLIMIT_FSIZE, &previous);
    ::sigaction(SIGXFSZ, &previousAction, nullptr);

    EXPECT_NE(message.find("\"" + target.generic_string() + "\""), std::string::npos) << message;
    EXPECT_NE(message.find("File too large"), std::string::npos) << message;
    // Whatever part of the block was written went to the temporary, so the old content must be
    // whole.
    EXPECT_EQ(readText(target), "old content");
    EXPECT_EQ(folder.entries(), std::vector<std::string>{"movie.avi"});
}

}
}
