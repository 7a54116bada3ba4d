/*
 * Runs the editor as a separate process in a scratch folder and judges it from outside: by window
 * title, screenshot, exit code, log lines and the files it leaves behind. A test starts the
 * editor, waits for the state it needs, ends it by a close request or a signal, and waits for the
 * exit before it reads the final log and the saved files. Log checks turn on line order: indexOf
 * is used as giving the position of a match from a start index on, and the number of lines when
 * there is none. Nothing is shared between tests except the expected window ids, but starts within
 * one test see the files of earlier ones.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "editor/platform/FileUtilities.h"
#include "tests/support/PngFile.h"
#include "tests/support/EditorProgram.h"
#include "tests/support/ProcessRunner.h"
#include "tests/support/ScratchFolder.h"


namespace lumeditor {
namespace {

using namespace std::chrono_literals;
using test::EditorProgram;
using test::indexOf;
using test::logLines;

// Searched as plain substrings of layout.ini after the first close, so an id changed in the editor
// has to be changed here too.
const std::vector<std::string> dockedWindowIds = {
    "###scene_view",         "###timeline",       "###object_browser",       "###property_window",
    "###keyframe_editor",    "###effect_inputs_window", "###trigger_window", "###compute_graph_window",
    "###image_effects"};

// GoogleTest builds a new fixture for each test, so preferences, layout and log never carry over
// from one test to another.
class EditorProgramTest : public ::testing::Test {
protected:
    EditorProgramTest() {
        lumeditor::test::copyEditorInto(folder.path());
    }

    // Outlives the EditorProgram objects, which are locals of the test bodies, so the folder is
    // still there while they are destroyed.
    emberlume::test::ScratchFolder folder{"editor-program"};
};

// Two starts in one folder: the first finds no preferences and has to warn about it, the second
// finds what the first one wrote and may not warn at all.
TEST_F(EditorProgramTest, FirstStartOpensTheWindowAndClosingWritesPreferencesAndLayout) {
    {
        EditorProgram editor(folder.path());
        editor.start({});
        ASSERT_TRUE(editor.waitForWindow()) << editor.output();
        EXPECT_EQ(editor.title(), "Emberlume");
        // The window shows before its first frame is drawn: wait until the interface is there
        // (light title text), as long as a slow start under the sanitizers may take.
        int width = 0;
        int height = 0;
        std::vector<std::uint8_t> pixels;
        // Counts pixels in the top 20 rows whose first channel is above 180. It captures by
        // reference, so each call sees the latest screenshot and size.
        auto lightPixelsInTitles = [&] {
            int count = 0;
            for (int y = 0; y < std::min(height, 20); ++y) {
                for (int x = 0; x < width; ++x) {
                    count += pixels[(static_cast<std::size_t>(y) * width + x) * 4] > 180 ? 1 : 0;
                }
            }
            return count;
        };
        auto deadline = std::chrono::steady_clock::now() + 60s;
        // Ends on an empty screenshot, on more than 100 light pixels or at the deadline. The test
        // for empty comes first because the count would otherwise index into an empty vector.
        do {
            std::this_thread::sleep_for(200ms);
            pixels = editor.screenshot(width, height);
        } while (!pixels.empty() && lightPixelsInTitles() <= 100 && std::chrono::steady_clock::now() < deadline);
        ASSERT_EQ(width, 1280);
        ASSERT_EQ(height, 720);
        ASSERT_FALSE(pixels.empty());
        std::filesystem::create_directories("editor-frames");
        emberlume::test::writeTopFirstRgbaPng("editor-frames/first-start.png", width, height, pixels);
        // Four bytes per pixel, rows from the top: (480, 300) at width 1280 is byte (300 * 1280 +
        // 480) * 4 = 1537920. The size assertions above keep that inside the buffer.
        auto at = [&](int x, int y) { return pixels.data() + (static_cast<std::size_t>(y) * width + x) * 4; };
        // The middle of the scene window shows the window background, not the cleared screen.
        const std::uint8_t* scene = at(480, 300);
        EXPECT_GT(scene[0], 5);
        EXPECT_NEAR(scene[0], scene[2], 4);
        // The title bars carry light text: the text font was built.
        EXPECT_GT(lightPixelsInTitles(), 100);

        editor.requestClose();
        EXPECT_EQ(editor.waitForExit(), 0) << editor.output();
        std::vector<std::string> lines = logLines(editor.log());
        // Each search starts at the previous match, so the lines must come in this order. One
        // missing line carries lines.size() through to the end, which is why checking the last
        // index covers the whole chain.
        std::size_t starting = indexOf(lines, "[info] Starting...");
        std::size_t settings = indexOf(lines, "[warning] Failed to load user settings: ", starting);
        std::size_t window = indexOf(lines, "[info] Creating window...", settings);
        std::size_t initializing = indexOf(lines, "[info] Initializing application...", window);
        std::size_t deviceLine = indexOf(lines, "[info] Graphics Device: \"", initializing);
        std::size_t versionLine = indexOf(lines, "[info] Graphics Version: \"", deviceLine);
        std::size_t closing = indexOf(lines, "[info] Closing application...", versionLine);
        EXPECT_LT(closing, lines.size()) << editor.log();
        EXPECT_EQ(indexOf(lines, "[error]"), lines.size()) << editor.log();
        EXPECT_EQ(indexOf(lines, "[critical]"), lines.size()) << editor.log();
    }
    std::string layout = platform::readTextFile(folder / "layout.ini", platform::maxReadFileSize);
    for (const std::string& id : dockedWindowIds) {
        EXPECT_NE(layout.find(id), std::string::npos) << id;
    }
    ASSERT_TRUE(std::filesystem::exists(folder / "preferences.json"));

    // The second start reads both without a word.
    std::size_t firstLength = platform::readTextFile(folder / "emberlume.log", platform::maxReadFileSize).size();
    EditorProgram again(folder.path());
    again.start({});
    ASSERT_TRUE(again.waitForWindow()) << again.output();
    again.requestClose();
    EXPECT_EQ(again.waitForExit(), 0) << again.output();
    std::vector<std::string> lines = logLines(again.log().substr(firstLength));
    EXPECT_LT(indexOf(lines, "[info] Closing application..."), lines.size());
    EXPECT_EQ(indexOf(lines, "[warning]"), lines.size()) << again.log().substr(firstLength);
}

// A termination signal (kill, a logout, a system shutdown) is a forced close: no prompt even
// with unsaved changes, and the preferences, the layout and the log are closed as at any exit.
// A service manager stopping a login sends SIGTERM and SIGHUP together: the second one must
// not cut that close short.
TEST_F(EditorProgramTest, TerminationSignalsCloseTheEditorAsAForcedClose) {
    struct Row {
        const char* name;
        std::vector<int> signals;
    };
    const Row rows[] = {
        {"SIGTERM", {SIGTERM}},
        {"SIGHUP", {SIGHUP}},
        {"SIGTERM then SIGHUP at once", {SIGTERM, SIGHUP}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The rows share one folder, so files left by the previous row would satisfy the checks
        // below even if this run wrote nothing. Removing a file that does not exist, as in the
        // first row, is no error.
        std::filesystem::remove(folder / "layout.ini");
        std::filesystem::remove(folder / "preferences.json");
        std::filesystem::remove(folder / "emberlume.log");
        EditorProgram editor(folder.path());
        // The project opened from the command line, edited: a close would ask to save.
        std::filesystem::copy_file(std::filesystem::path(EMBERLUME_TEST_DATA_DIR) / "valid" / "minimal.emfx",
                                   folder / "sparks.emfx", std::filesystem::copy_options::overwrite_existing);
        editor.start({(folder / "sparks.emfx").string()});
        ASSERT_TRUE(editor.waitForWindow()) << editor.output();
        ASSERT_TRUE(editor.waitForTitle("Emberlume - sparks.emfx")) << editor.log();
        // The trailing " *" in the title shows that the edit arrived. Without an unsaved change
        // the test could not tell a forced close from an ordinary one.
        ASSERT_TRUE(editor.keyUntilTitle("shift+b", "Emberlume - sparks.emfx *")) << editor.log();

        // No wait between the signals, so that the second can arrive while the close begun by the
        // first is still under way.
        for (int signalNumber : row.signals) {
            ASSERT_TRUE(editor.sendSignal(signalNumber));
        }
        EXPECT_EQ(editor.waitForExit(), 0) << editor.output();
        std::vector<std::string> lines = logLines(editor.log());
        std::size_t signalLine = indexOf(lines, "[info] Closing on a termination signal...");
        EXPECT_LT(signalLine, lines.size()) << editor.log();
        EXPECT_LT(indexOf(lines, "[info] Closing application...", signalLine), lines.size()) << editor.log();
        std::string layout = platform::readTextFile(folder / "layout.ini", platform::maxReadFileSize);
        EXPECT_NE(layout.find("###scene_view"), std::string::npos);
        EXPECT_TRUE(std::filesystem::exists(folder / "preferences.json"));
    }
}

TEST_F(EditorProgramTest, AFileOnTheCommandLineOpensAndABrokenOneIsReported) {
    std::filesystem::path effect = folder / "sparks.emfx";
    std::filesystem::copy_file(std::filesystem::path(EMBERLUME_TEST_DATA_DIR) / "valid" / "minimal.emfx", effect);
    {
        EditorProgram editor(folder.path());
        editor.start({effect.string()});
        ASSERT_TRUE(editor.waitForWindow()) << editor.output();
        EXPECT_TRUE(editor.waitForTitle("Emberlume - sparks.emfx")) << editor.title() << "\n" << editor.log();
        editor.requestClose();
        EXPECT_EQ(editor.waitForExit(), 0) << editor.output();
    }
    // The JSON stops after a key with no value, so it can not be parsed whatever the version says.
    std::filesystem::path broken = folder.write("broken.emfx", "{\"version\": 9, \"effect\": ");
    EditorProgram editor(folder.path());
    editor.start({broken.string()});
    ASSERT_TRUE(editor.waitForWindow()) << editor.output();
    auto deadline = std::chrono::steady_clock::now() + 60s;
    // Running into the deadline is not reported here; the missing line then fails the assertion on
    // the log below.
    while (editor.log().find("Failed to execute task") == std::string::npos &&
           std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(100ms);
    }
    // An editor brought down by the error may need a moment to end after logging it; checking at
    // once could pass too early.
    std::this_thread::sleep_for(500ms);
    EXPECT_FALSE(editor.exited()) << "the editor ended on a broken file";
    EXPECT_EQ(editor.title(), "Emberlume");
    editor.requestClose();
    EXPECT_EQ(editor.waitForExit(), 0) << editor.output();
    std::vector<std::string> lines = logLines(editor.log());
    std::size_t failed = indexOf(lines, "[error] Failed to execute task: ");
    // An assertion rather than an expectation, since the next search starts one past this match.
    ASSERT_LT(failed, lines.size()) << editor.log();
    // Once by the frame, once more by the application's own error handler.
    EXPECT_LT(indexOf(lines, "[error] Failed to execute task: ", failed + 1), lines.size());
}

// No window is awaited here: the process has to end by itself with code 1, and the reason must be
// both in its output and in the log file.
TEST_F(EditorProgramTest, WithoutADisplayTheStartFailsWithAClearMessage) {
    EditorProgram editor(folder.path());
    editor.start({}, false);
    EXPECT_EQ(editor.waitForExit(), 1);
    EXPECT_NE(editor.output().find("Emberlume: Failed to initialize glfw"), std::string::npos) << editor.output();
    std::vector<std::string> lines = logLines(editor.log());
    EXPECT_LT(indexOf(lines, "[critical] Unexpected exception: Failed to initialize glfw"), lines.size())
        << editor.log();
}

TEST_F(EditorProgramTest, ALogFileThatCanNotBeOpenedSendsTheLogToStandardError) {
    // A folder where the log file should be: opening it for writing fails, even for root.
    std::filesystem::create_directory(folder / "emberlume.log");
    EditorProgram editor(folder.path());
    editor.start({});
    ASSERT_TRUE(editor.waitForWindow()) << editor.output();
    editor.requestClose();
    EXPECT_EQ(editor.waitForExit(), 0) << editor.output();
    // Taken from the program's output, not from log(), because a folder stands at the log file's
    // path.
    std::vector<std::string> lines = logLines(editor.output());
    EXPECT_LT(indexOf(lines, "[warning] Failed to open log file"), lines.size()) << editor.output();
    EXPECT_LT(indexOf(lines, "[info] Starting..."), lines.size());
    EXPECT_LT(indexOf(lines, "[info] Closing application..."), lines.size());
    EXPECT_TRUE(std::filesystem::exists(folder / "preferences.json"));
}

}
}
