#pragma once

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "editor/platform/FileUtilities.h"
#include "editor/util/Constants.h"
#include "tests/support/PngFile.h"
#include "tests/support/ProcessRunner.h"

// Last: the X headers define short macros (None, Status, True) that others may use as names.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
// The engine names a function Bool: the X headers' macro of that name ends here, for the
// files that include this header before the engine's.
#undef Bool

extern char** environ;

namespace lumeditor::test {

using namespace std::chrono_literals;

// How long a start of the editor under the sanitizers may take on a loaded machine, up to its
// first frame or its first file opened.
inline constexpr std::chrono::seconds slowStart{180};

// The built editor with what it reads beside it, copied into `folder`: the executable, the
// script runner it starts, the languages table and the data folders.
inline void copyEditorInto(const std::filesystem::path& folder) {
    std::filesystem::path built = EMBERLUME_EDITOR_BINARY_DIR;
    std::filesystem::copy_file(built / "lumeditor", folder / "lumeditor");
    std::filesystem::copy_file(built / constants::filenameScriptRunner, folder / constants::filenameScriptRunner);
    std::filesystem::copy_file(built / "languages.csv", folder / "languages.csv");
    std::filesystem::copy(EMBERLUME_EDITOR_DATA_DIR, folder, std::filesystem::copy_options::recursive);
}

// A place in the editor's window, in pixels from its top left corner.
struct Point {
    int x;
    int y;
};

// One screenshot of the editor's window, top row first.
struct Screen {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> pixels;

    bool empty() const { return pixels.empty(); }
    // 0xRRGGBB of a pixel.
    std::uint32_t rgb(int x, int y) const {
        const std::uint8_t* p = pixels.data() + (static_cast<std::size_t>(y) * width + x) * 4;
        return (std::uint32_t{p[0]} << 16) | (std::uint32_t{p[1]} << 8) | p[2];
    }
    int channel(int x, int y, int index) const {
        return pixels[(static_cast<std::size_t>(y) * width + x) * 4 + static_cast<std::size_t>(index)];
    }
    // Whether any pixel of the rectangle differs from the same pixel of `other`.
    bool differsIn(const Screen& other, int left, int top, int right, int bottom) const {
        if (other.width != width || other.height != height) {
            return true;
        }
        for (int y = top; y < bottom; ++y) {
            for (int x = left; x < right; ++x) {
                if (rgb(x, y) != other.rgb(x, y)) {
                    return true;
                }
            }
        }
        return false;
    }
};

// A rectangle of the screen.
struct Box {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;

    int width() const { return right - left; }
    bool empty() const { return right <= left || bottom <= top; }
};

// Where within `region` the window got brighter between two screenshots, its last column and
// row included: a popup or a modal dialog that opened between them, since the dark theme only
// darkens what lies behind a modal. An empty box when nothing got brighter.
inline Box brightenedBox(const Screen& before, const Screen& after, const Box& region) {
    Box found{region.right, region.bottom, -1, -1};
    for (int y = region.top; y < region.bottom; ++y) {
        for (int x = region.left; x < region.right; ++x) {
            bool brighter = false;
            for (int channel = 0; channel < 3; ++channel) {
                brighter = brighter || after.channel(x, y, channel) > before.channel(x, y, channel) + 12;
            }
            if (brighter) {
                found.left = std::min(found.left, x);
                found.top = std::min(found.top, y);
                found.right = std::max(found.right, x);
                found.bottom = std::max(found.bottom, y);
            }
        }
    }
    return found;
}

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
            const bool shaderCache = variable.rfind("MESA_SHADER_CACHE_", 0) == 0;
            if (!shaderCache && (withDisplay || variable.rfind("DISPLAY=", 0) != 0)) {
                environment.push_back(variable);
            }
        }
        // Every start compiles the same built-in shaders with the software renderer. Mesa keeps
        // what it compiled on disk, as on a user's machine, in one folder of the build for every
        // start; the test run turns the cache off only for the tests that read a compiler's
        // messages, which a shader from the cache lacks.
        environment.push_back("MESA_SHADER_CACHE_DISABLE=false");
        environment.push_back("MESA_SHADER_CACHE_DIR=" +
                              (std::filesystem::path(EMBERLUME_EDITOR_BINARY_DIR).parent_path() / "mesa-shader-cache").string());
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
        auto deadline = std::chrono::steady_clock::now() + slowStart;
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

    bool waitForTitle(const std::string& expected, std::chrono::steady_clock::duration timeout = 60s) {
        auto deadline = std::chrono::steady_clock::now() + timeout;
        while (std::chrono::steady_clock::now() < deadline) {
            if (title() == expected) {
                return true;
            }
            std::this_thread::sleep_for(100ms);
        }
        return false;
    }

    // A chord that edits the project, pressed again until the title shows the change. The title
    // names the file as soon as it is read, but a busy popup may still hold the interface for
    // a few frames (a large sprite going to the graphics card), and a modal swallows shortcuts:
    // a press it swallowed is lost, never handled late, so pressing again toggles nothing twice.
    bool keyUntilTitle(const std::string& chord, const std::string& expected) {
        for (int attempt = 0; attempt < 4; ++attempt) {
            if (!key(chord)) {
                return false;
            }
            auto deadline = std::chrono::steady_clock::now() + 20s;
            while (std::chrono::steady_clock::now() < deadline) {
                if (title() == expected) {
                    return true;
                }
                std::this_thread::sleep_for(100ms);
            }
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
        pixels.resize(static_cast<std::size_t>(width) * height * 4);
        std::uint8_t* out = pixels.data();
        // The test displays' 24-bit visual (32 bits a pixel, stored blue, green, red, unused) is
        // read directly: the tests poll the screen often, and a call per pixel costs seconds in
        // the sanitized build. Any other layout goes through Xlib.
        const bool direct = image->bits_per_pixel == 32 && image->red_mask == 0xFF0000 && image->green_mask == 0xFF00 &&
                            image->blue_mask == 0xFF && image->byte_order == LSBFirst;
        for (int row = 0; row < height; ++row) {
            const auto* line = reinterpret_cast<const std::uint8_t*>(image->data) + static_cast<std::size_t>(row) * image->bytes_per_line;
            for (int column = 0; column < width; ++column, out += 4) {
                if (direct) {
                    out[0] = line[column * 4 + 2];
                    out[1] = line[column * 4 + 1];
                    out[2] = line[column * 4];
                } else {
                    const unsigned long pixel = XGetPixel(image, column, row);
                    out[0] = static_cast<std::uint8_t>((pixel & image->red_mask) >> 16);
                    out[1] = static_cast<std::uint8_t>((pixel & image->green_mask) >> 8);
                    out[2] = static_cast<std::uint8_t>(pixel & image->blue_mask);
                }
                out[3] = 255;
            }
        }
        XDestroyImage(image);
        return pixels;
    }

    Screen capture() {
        Screen shot;
        shot.pixels = screenshot(shot.width, shot.height);
        return shot;
    }

    // Screenshots until one meets the condition: a frame of the editor may take long on a
    // loaded machine, so what a step changes is awaited, never assumed after a pause.
    bool waitForScreen(const std::function<bool(const Screen&)>& condition,
                       std::chrono::steady_clock::duration timeout = 120s) {
        auto deadline = std::chrono::steady_clock::now() + timeout;
        while (std::chrono::steady_clock::now() < deadline) {
            Screen shot = capture();
            if (!shot.empty() && condition(shot)) {
                return true;
            }
            if (exited()) {
                return false;
            }
            std::this_thread::sleep_for(200ms);
        }
        return false;
    }

    // Waits until the rectangle shows something else than it does in `before`.
    bool waitForChange(const Screen& before, int left, int top, int right, int bottom) {
        return waitForScreen([&](const Screen& now) { return now.differsIn(before, left, top, right, bottom); });
    }

    // A click on a menu or widget, then the wait until the rectangle it changes has changed.
    bool clickAndAwait(Point at, int left, int top, int right, int bottom) {
        Screen before = capture();
        return click(at.x, at.y) && waitForChange(before, left, top, right, bottom);
    }

    // Ends the program at once, as a crash or a power cut would: no handler of its own runs.
    // Safe to call from another thread while this one drives the window.
    void killNow() {
        pid_t running = pid;
        if (running > 0) {
            kill(running, SIGKILL);
        }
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

    // Sends the signal to the running program, as `kill` from a shell or a logout does.
    bool sendSignal(int number) { return pid > 0 && kill(pid, number) == 0; }

    // The exit status, or -1 when the program did not end in time or ended by a signal.
    int waitForExit() {
        auto deadline = std::chrono::steady_clock::now() + 120s;
        while (std::chrono::steady_clock::now() < deadline) {
            if (exited()) {
                return exitStatus;
            }
            std::this_thread::sleep_for(50ms);
        }
        return -1;
    }

    // Keys and text go to the window under the pointer, as a person's typing reaches the
    // window they point at: the pointer is moved into the editor first.
    // A quick tap, held no longer than xdotool takes: the editor's input queue hands the press
    // and the release to frames of their own however slow its frames are.
    bool key(const std::string& chord) {
        pointAt(640, 360);
        bool pressed = emberlume::test::runProcess({"xdotool", "keydown", chord}).exitCode == 0;
        // The key goes up before its modifiers, one at a time, as a person's would.
        std::vector<std::string> keys;
        for (std::size_t begin = 0; begin <= chord.size();) {
            std::size_t plus = std::min(chord.find('+', begin), chord.size());
            keys.push_back(chord.substr(begin, plus - begin));
            begin = plus + 1;
        }
        bool released = true;
        for (auto key = keys.rbegin(); key != keys.rend(); ++key) {
            released = emberlume::test::runProcess({"xdotool", "keyup", *key}).exitCode == 0 && released;
        }
        return pressed && released;
    }
    // Typed at once, as quickly as a person pastes or types ahead of a slow frame.
    bool type(const std::string& text) {
        pointAt(640, 360);
        return emberlume::test::runProcess({"xdotool", "type", "--delay", "0", text}).exitCode == 0;
    }
    // A quick click where the pointer has just moved to: the queue gives the move a frame of
    // its own before the press, so the frame of the press already sees what is hovered.
    bool click(int x, int y) {
        pointAt(x, y);
        bool pressed = emberlume::test::runProcess({"xdotool", "mousedown", "1"}).exitCode == 0;
        bool released = emberlume::test::runProcess({"xdotool", "mouseup", "1"}).exitCode == 0;
        return pressed && released;
    }
    void pointAt(int x, int y) {
        emberlume::test::runProcess(
            {"xdotool", "mousemove", "--window", std::to_string(windowId), std::to_string(x), std::to_string(y)});
    }

    // The window shows before its first frame is drawn: waits until the interface is there
    // (light text in the top rows), as long as a slow start under the sanitizers may take.
    bool waitForInterface() {
        auto deadline = std::chrono::steady_clock::now() + slowStart;
        while (std::chrono::steady_clock::now() < deadline) {
            int width = 0;
            int height = 0;
            std::vector<std::uint8_t> pixels = screenshot(width, height);
            int light = 0;
            for (int y = 0; y < std::min(height, 20); ++y) {
                for (int x = 0; x < width; ++x) {
                    light += pixels[(static_cast<std::size_t>(y) * width + x) * 4] > 180 ? 1 : 0;
                }
            }
            if (light > 100) {
                return true;
            }
            std::this_thread::sleep_for(200ms);
        }
        return false;
    }

    // The window's pixels written as a PNG for a person to look at.
    void savePng(const std::filesystem::path& path) {
        int width = 0;
        int height = 0;
        std::vector<std::uint8_t> pixels = screenshot(width, height);
        std::filesystem::create_directories(path.parent_path());
        emberlume::test::writeTopFirstRgbaPng(path.string(), width, height, pixels);
    }

    std::string log() const { return platform::readTextFile(folder / "emberlume.log", platform::maxReadFileSize); }
    std::string output() const { return platform::readTextFile(folder / "output.txt", platform::maxReadFileSize); }

private:
    Display* connection() {
        if (display == nullptr) {
            display = XOpenDisplay(nullptr);
            // The editor's window may be gone by the time it is asked about (it was told to
            // close): Xlib's default handler would end the test program for that.
            XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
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
inline std::vector<std::string> logLines(const std::string& text) {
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

inline std::size_t indexOf(const std::vector<std::string>& lines, const std::string& prefix, std::size_t from = 0) {
    for (std::size_t index = from; index < lines.size(); ++index) {
        if (lines[index].rfind(prefix, 0) == 0) {
            return index;
        }
    }
    return lines.size();
}

}
