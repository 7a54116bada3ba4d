#include "editor/effectexport/OutputFolder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <exception>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/editor/effectexport/LinkedFolders.h"
#include "tests/support/UnprivilegedCheck.h"

namespace lumeditor::effectexport {
namespace {

// The message of the check's refusal, or "" when it lets the target pass.
std::string refusalOf(const std::filesystem::path& target) {
    try {
        requireWritableOutputFolder(target);
    } catch (const std::exception& refusal) {
        return refusal.what();
    }
    return "";
}

// The check asks about the folder the export's writer writes into. That writer follows a link at
// the target to where it points, so a link from a folder the user may not write into one it may
// passes, and a link the other way is refused, naming the folder that can not be written.
TEST(OutputFolderTest, TheFolderAskedAboutIsWhereALinkedTargetIsWritten) {
    test::LinkedFolders folders;
    const auto refused = [](const std::filesystem::path& folder, const std::string& reason) {
        return "Can not write into the folder \"" + folder.generic_string() + "\": " + reason;
    };
    struct Row {
        const char* name;
        std::filesystem::path target;
        std::string refusal;
    };
    const std::vector<Row> rows = {
        {"a file in a folder it may write", folders.rw / "plain.png", ""},
        {"a file in a folder it may not write", folders.ro / "plain.png", refused(folders.ro, "Permission denied")},
        {"a link to an existing file where it may write", folders.ro / "existing.png", ""},
        {"a link to a file not written yet where it may write", folders.ro / "new.png", ""},
        {"a link through a folder link", folders.ro / "through.png", ""},
        {"a link to a link", folders.ro / "chain.png", ""},
        {"a link by an absolute path", folders.ro / "absolute.png", ""},
        {"a link where it may write into a folder it may not", folders.rw / "out.png",
         refused(folders.rw / ".." / "ro", "Permission denied")},
        {"a link that leads to itself", folders.ro / "loop.png",
         refused(folders.ro, "Too many levels of symbolic links")},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_TRUE(emberlume::test::passesWithoutPrivileges([&] {
            const std::string refusal = refusalOf(row.target);
            if (refusal != row.refusal) {
                std::fprintf(stderr, "%s: refused with \"%s\"\n", row.name, refusal.c_str());
            }
            return refusal == row.refusal;
        }));
    }
}

}
}
