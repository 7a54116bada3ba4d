#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "tests/support/ProcessRunner.h"

// The leak check that ends every test program runs under the options ./test.sh sets. A thread-
// local block that glibc allocates for a library loaded at run time (the OpenGL driver's, in the
// rendering tests) can land at the start of a page plus 16 bytes, which the sanitizer runtime's
// interception of __tls_get_addr mistakes for an old glibc's block header: it reads a range
// from the heap chunk's own header and the leak checker's tracer crashes scanning it ("Tracer
// caught signal 11"), failing a test that passed. The probe places the block there on purpose.

namespace {

struct ProbeRow {
    std::string name;
    std::string mode;
    bool reportsALeak;
};

struct UnloadingRow {
    std::string name;
    std::string probe;
    std::string mode;
    std::string libraryAfterUnloading;
    // The leak check's summary, or empty when it must report nothing.
    std::string leakSummary;
};

bool leakCheckRuns() {
#if defined(__SANITIZE_ADDRESS__)
    const char* options = std::getenv("ASAN_OPTIONS");
    return options == nullptr || std::string(options).find("detect_leaks=0") == std::string::npos;
#else
    return false;
#endif
}

}

TEST(ExitLeakCheck, RunsToItsEndWhenAThreadLocalBlockStartsAPage) {
    if (!leakCheckRuns()) {
        GTEST_SKIP() << "built without AddressSanitizer or run with its leak check off";
    }
    const ProbeRow rows[] = {
        {"a block reachable only from the thread-local block is no leak", "", false},
        {"a dropped block is still reported", "leak", true},
    };
    for (const ProbeRow& row : rows) {
        SCOPED_TRACE(row.name);
        std::vector<std::string> arguments{EXIT_LEAK_PROBE, EXIT_LEAK_PROBE_LIBRARY};
        if (!row.mode.empty()) {
            arguments.push_back(row.mode);
        }
        const emberlume::test::ProcessResult result = emberlume::test::runProcess(arguments);
        // Without the block in place the probe would test nothing.
        ASSERT_NE(result.output.find("thread-local block at page offset 0x10"), std::string::npos) << result.output;
        EXPECT_EQ(result.output.find("Tracer caught signal"), std::string::npos) << result.output;
        if (row.reportsALeak) {
            EXPECT_NE(result.exitCode, 0) << result.output;
            EXPECT_NE(result.output.find("200 byte(s) leaked in 1 allocation(s)"), std::string::npos) << result.output;
        } else {
            EXPECT_EQ(result.exitCode, 0) << result.output;
            EXPECT_EQ(result.output.find("LeakSanitizer"), std::string::npos) << result.output;
        }
    }
}

// A system library that keeps a block in its globals and is unloaded before the exit (the
// software OpenGL driver, on some machines, once a test ends the window system) leaves the block
// with no root and no module name, so no suppression matches it. Test programs keep their
// libraries loaded, and the check then sees the block as the library's; a block the program
// itself drops is still reported.
TEST(ExitLeakCheck, ABlockKeptByALibraryThatIsUnloadedIsNoLeak) {
    if (!leakCheckRuns()) {
        GTEST_SKIP() << "built without AddressSanitizer or run with its leak check off";
    }
    const UnloadingRow rows[] = {
        {"a program that unloads the library is reported the library's block", UNLOADED_LIBRARY_PROBE_UNLOADING, "",
         "unloaded", "128 byte(s) leaked in 1 allocation(s)"},
        {"a test program keeps the library and its block", UNLOADED_LIBRARY_PROBE, "", "still loaded", ""},
        {"a test program's own dropped block is still reported", UNLOADED_LIBRARY_PROBE, "leak", "still loaded",
         "200 byte(s) leaked in 1 allocation(s)"},
    };
    for (const UnloadingRow& row : rows) {
        SCOPED_TRACE(row.name);
        std::vector<std::string> arguments{row.probe, UNLOADED_LIBRARY_PROBE_LIBRARY};
        if (!row.mode.empty()) {
            arguments.push_back(row.mode);
        }
        const emberlume::test::ProcessResult result = emberlume::test::runProcess(arguments);
        EXPECT_NE(result.output.find("library " + row.libraryAfterUnloading + " after dlclose"), std::string::npos)
            << result.output;
        if (row.leakSummary.empty()) {
            EXPECT_EQ(result.exitCode, 0) << result.output;
            EXPECT_EQ(result.output.find("LeakSanitizer"), std::string::npos) << result.output;
        } else {
            EXPECT_NE(result.exitCode, 0) << result.output;
            EXPECT_NE(result.output.find(row.leakSummary), std::string::npos) << result.output;
        }
    }
}
