/*
 * Checks where the home folder is taken from and that the program finds its own path. The home
 * test changes HOME for the whole process, so it saves the old value first and puts it back after
 * the last row.
 */
#include <gtest/gtest.h>

#include <pwd.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <optional>
#include <string>

#include "editor/platform/SystemPaths.h"

namespace lumeditor::platform {
namespace {

TEST(SystemPathsTest, TheHomeFolderComesFromHomeThenThePasswordDatabase) {
    const char* saved = getenv("HOME");
    // Copies the value, since the pointer may not outlive the setenv calls below. No value records
    // that HOME was unset, which is also how the last row leaves it.
    const std::optional<std::string> savedHome = saved ? std::optional<std::string>(saved) : std::nullopt;
    const passwd* entry = getpwuid(getuid());
    ASSERT_NE(entry, nullptr);
    const std::string databaseHome = entry->pw_dir;

    struct Case {
        std::string name;
        // No value unsets HOME, while an empty string sets it to nothing. An empty HOME still
        // counts as set and gives an empty path, without a look at the password database.
        std::optional<std::string> home;
        std::string expected;
    };
    const Case cases[] = {
        {"set", "/home/artist", "/home/artist"},
        {"set but empty", "", ""},
        {"unset", std::nullopt, databaseHome},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        if (row.home) {
            setenv("HOME", row.home->c_str(), 1);
        } else {
            unsetenv("HOME");
        }
        EXPECT_EQ(userHomeDirectory(), std::filesystem::path(row.expected));
    }
    if (savedHome) {
        setenv("HOME", savedHome->c_str(), 1);
    }
}

TEST(SystemPathsTest, TheExecutablePathIsTheRunningTestProgram) {
    const auto path = executablePath();
    EXPECT_TRUE(path.is_absolute());
    // Tied to the name of the built test program, so renaming that target means changing this line
    // as well.
    EXPECT_EQ(path.filename(), "test_editor_platform");
    EXPECT_TRUE(std::filesystem::is_regular_file(path));
    // Equal only if the path holds no "." or ".." parts and no doubled separators.
    EXPECT_EQ(path, path.lexically_normal());
}

}
}
