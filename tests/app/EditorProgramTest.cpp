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
#include "support/PngFile.h"
#include "support/ProcessRunner.h"
#include "support/ScratchFolder.h"

// Last: the X headers define short macros (None, Status, True) that others may use as names.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

extern char** environ;

namespace lumeditor {
namespace {

using namespace std::chrono_literals;

const std::vector<std::string> dockedWindowIds = {
    "###scene_view",         "###timeline",       "###object_browser",       "###property_window",
    "###keyframe_editor",    "###effect_inputs_window", "###trigger_window", "###compute_graph_window",
    "###image_effects"};

// The built editor started from a folder of its own, as a person starts it: the executable
// with the languages table and the data folders beside it, where it also writes its log,
// preferences and layout. Driven through the X server: xdotool finds its window and reads its
// title, Xlib asks it to close the way a window manager does and takes a screenshot.
class EditorProgram {
public:
    explicit EditorProgram(const std::filesystem::path& folder) : folder(folder) {}
    ~EditorProgram() {
        if (pid > 0) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
        if (display != nullptr) {
            XCloseDisplay(display);
        }
    }

    void start(const std::vector<std::string>& arguments, bool withDisplay = true) {
        std::vector<std::string> argv = {(folder / "lumeditor").string()};
        argv.insert(argv.end(), arguments.begin(), arguments.end());
        std::vector<char*> argumentPointers;
        for (auto& argument : argv) {
            argumentPointers.push_back(argument.data());
        }
        argumentPointers.push_back(nullptr);
        std::vector<std::string> environment;
        for (char** entry = environ; *entry != nullptr; ++entry) {
            std::string variable = *entry;
            if (withDisplay || variable.rfind("DISPLAY=", 0) != 0) {
                environment.push_back(variable);
            }
        }
        std::vector<char*> environmentPointers;
        for (auto& variable : environment) {
            environmentPointers.push_back(variable.data());
        }
        environmentPointers.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        std::string output = (folder / "output.txt").string();
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
        int spawned = posix_spawn(&pid, argv[0].c_str(), &actions, nullptr, argumentPointers.data(),
                                  environmentPointers.data());
        posix_spawn_file_actions_destroy(&actions);
        ASSERT_EQ(spawned, 0);
    }

    // The editor's main window, found by its process id and its title.
    bool waitForWindow() {
        auto deadline = std::chrono::steady_clock::now() + 90s;
        while (std::chrono::steady_clock::now() < deadline) {
            auto search = emberlume::test::runProcess(
                {"xdotool", "search", "--onlyvisible", "--pid", std::to_string(pid), "--name", "^Emberlume"});
            if (search.exitCode == 0 && !search.output.empty()) {
                windowId = std::stoul(search.output.substr(0, search.output.find('\n')));
                return true;
            }
            if (exited()) {
                return false;
            }
            std::this_thread::sleep_for(100ms);
        }
        return false;
    }

    std::string title() const {
        auto name = emberlume::test::runProcess({"xdotool", "getwindowname", std::to_string(windowId)});
        return name.output.substr(0, name.output.find('\n'));
    }

    bool waitForTitle(const std::string& expected) {
        auto deadline = std::chrono::steady_clock::now() + 60s;
        while (std::chrono::steady_clock::now() < deadline) {
            if (title() == expected) {
                return true;
            }
            std::this_thread::sleep_for(100ms);
        }
        return false;
    }

    // What a window manager sends when the user clicks the close button.
    void requestClose() {
        Display* x = connection();
        XEvent event{};
        event.xclient.type = ClientMessage;
        event.xclient.window = windowId;
        event.xclient.message_type = XInternAtom(x, "WM_PROTOCOLS", False);
        event.xclient.format = 32;
        event.xclient.data.l[0] = static_cast<long>(XInternAtom(x, "WM_DELETE_WINDOW", False));
        event.xclient.data.l[1] = CurrentTime;
        XSendEvent(x, windowId, False, NoEventMask, &event);
        XFlush(x);
    }

    // The window's pixels, top row first.
    std::vector<std::uint8_t> screenshot(int& width, int& height) {
        Display* x = connection();
        XWindowAttributes attributes{};
        XGetWindowAttributes(x, windowId, &attributes);
        width = attributes.width;
        height = attributes.height;
        XImage* image = XGetImage(x, windowId, 0, 0, width, height, AllPlanes, ZPixmap);
        std::vector<std::uint8_t> pixels;
        if (image == nullptr) {
            return pixels;
        }
        pixels.reserve(static_cast<std::size_t>(width) * height * 4);
        for (int row = 0; row < height; ++row) {
            for (int column = 0; column < width; ++column) {
                unsigned long pixel = XGetPixel(image, column, row);
                pixels.push_back(static_cast<std::uint8_t>((pixel & image->red_mask) >> 16));
                pixels.push_back(static_cast<std::uint8_t>((pixel & image->green_mask) >> 8));
                pixels.push_back(static_cast<std::uint8_t>(pixel & image->blue_mask));
                pixels.push_back(255);
            }
        }
        XDestroyImage(image);
        return pixels;
    }

    bool exited() {
        if (pid <= 0) {
            return true;
        }
        int status = 0;
        if (waitpid(pid, &status, WNOHANG) == pid) {
            finish(status);
            return true;
        }
        return false;
    }

    // The exit status, or -1 when the program did not end in time or ended by a signal.
    int waitForExit() {
        auto deadline = std::chrono::steady_clock::now() + 60s;
        while (std::chrono::steady_clock::now() < deadline) {
            if (exited()) {
                return exitStatus;
            }
            std::this_thread::sleep_for(50ms);
        }
        return -1;
    }

    std::string log() const { return platform::readTextFile(folder / "emberlume.log", platform::maxReadFileSize); }
    std::string output() const { return platform::readTextFile(folder / "output.txt", platform::maxReadFileSize); }

private:
    Display* connection() {
        if (display == nullptr) {
            display = XOpenDisplay(nullptr);
        }
        return display;
    }

    void finish(int status) {
        exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        pid = -1;
    }

    std::filesystem::path folder;
    pid_t pid = -1;
    int exitStatus = -1;
    Window windowId = 0;
    Display* display = nullptr;
};

// Lines of the log without their time stamps: "[level] message".
std::vector<std::string> logLines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        std::string line = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
        std::size_t level = line.find("] [");
        lines.push_back(level == std::string::npos ? line : line.substr(level + 2));
        start = end == std::string::npos ? text.size() : end + 1;
    }
    return lines;
}

std::size_t indexOf(const std::vector<std::string>& lines, const std::string& prefix, std::size_t from = 0) {
    for (std::size_t index = from; index < lines.size(); ++index) {
        if (lines[index].rfind(prefix, 0) == 0) {
            return index;
        }
    }
    return lines.size();
}

class EditorProgramTest : public ::testing::Test {
protected:
    EditorProgramTest() {
        std::filesystem::path built = EMBERLUME_EDITOR_BINARY_DIR;
        std::filesystem::copy_file(built / "lumeditor", folder / "lumeditor");
        std::filesystem::copy_file(built / "languages.csv", folder / "languages.csv");
        std::filesystem::copy(EMBERLUME_EDITOR_DATA_DIR, folder.path(), std::filesystem::copy_options::recursive);
    }

    emberlume::test::ScratchFolder folder{"editor-program"};
};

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
        do {
            std::this_thread::sleep_for(200ms);
            pixels = editor.screenshot(width, height);
        } while (!pixels.empty() && lightPixelsInTitles() <= 100 && std::chrono::steady_clock::now() < deadline);
        ASSERT_EQ(width, 1280);
        ASSERT_EQ(height, 720);
        ASSERT_FALSE(pixels.empty());
        std::filesystem::create_directories("editor-frames");
        std::vector<std::uint8_t> bottomFirst;
        for (int row = height - 1; row >= 0; --row) {
            auto begin = pixels.begin() + static_cast<std::ptrdiff_t>(row) * width * 4;
            bottomFirst.insert(bottomFirst.end(), begin, begin + width * 4);
        }
        emberlume::test::writeRgbaPng("editor-frames/first-start.png", width, height, bottomFirst);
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
    std::filesystem::path broken = folder.write("broken.emfx", "{\"version\": 9, \"effect\": ");
    EditorProgram editor(folder.path());
    editor.start({broken.string()});
    ASSERT_TRUE(editor.waitForWindow()) << editor.output();
    auto deadline = std::chrono::steady_clock::now() + 60s;
    while (editor.log().find("Failed to execute task") == std::string::npos &&
           std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(100ms);
    }
    std::this_thread::sleep_for(500ms);
    EXPECT_FALSE(editor.exited()) << "the editor ended on a broken file";
    EXPECT_EQ(editor.title(), "Emberlume");
    editor.requestClose();
    EXPECT_EQ(editor.waitForExit(), 0) << editor.output();
    std::vector<std::string> lines = logLines(editor.log());
    std::size_t failed = indexOf(lines, "[error] Failed to execute task: ");
    ASSERT_LT(failed, lines.size()) << editor.log();
    // Once by the frame, once more by the application's own error handler.
    EXPECT_LT(indexOf(lines, "[error] Failed to execute task: ", failed + 1), lines.size());
}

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
    std::vector<std::string> lines = logLines(editor.output());
    EXPECT_LT(indexOf(lines, "[warning] Failed to open log file"), lines.size()) << editor.output();
    EXPECT_LT(indexOf(lines, "[info] Starting..."), lines.size());
    EXPECT_LT(indexOf(lines, "[info] Closing application..."), lines.size());
    EXPECT_TRUE(std::filesystem::exists(folder / "preferences.json"));
}

}
}
