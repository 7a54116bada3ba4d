/*
 * Calls the window's static callbacks by hand, drains the event queue and compares what arrives
 * with tables of expected events; other tests drive a real window through size changes,
 * fullscreen, clipboard and icons, or make its creation fail. The fixture opens a hidden 1280 x
 * 720 window for each test and subscribes a recorder, which sees an event only once the channel is
 * dispatched. A test therefore acts first, dispatches next and looks last. The decoration and
 * error tests stand outside the fixture, because they need other constructor arguments, no window
 * at all, or an environment in which the constructor throws.
 */
#include <gtest/gtest.h>

#include "editor/platform/Glfw.h"
#include <stb_image_write.h>

#include <chrono>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "editor/events/EventChannel.h"
#include "editor/events/EventQueueRegistry.h"
#include "editor/platform/Window.h"
#include "editor/platform/WindowEvent.h"

namespace lumeditor::platform {
namespace {

// Subscribed by address, so it must stay in place until the event registry is reset.
struct Recorder {
    std::vector<WindowEvent> events;
    void onEvent(const WindowEvent& event) { events.push_back(event); }
};

class WindowTest : public ::testing::Test {
protected:
    // The registry is reached through static calls and outlives a single test, so it is reset
    // before the window exists and again in TearDown.
    void SetUp() override {
        events::EventQueueRegistry::resetAll();
        // The fourth argument is the custom title bar preference, off here; the decorations test
        // below tries both values.
        window = std::make_unique<Window>("Emberlume", 1280, 720, false, false);
        glfwHideWindow(window->glfwWindow());
        events::EventChannel::subscribe<WindowEvent>(&recorder);
    }
    void TearDown() override {
        // The reset comes before the window goes: events carry a pointer to their window, and none
        // should remain queued once that window is destroyed. It also ends the subscription while
        // the recorder, a member of the fixture, is still alive.
        events::EventQueueRegistry::resetAll();
        window.reset();
    }

    // Dispatches the queue and returns a copy of what arrived. The recorder is emptied first, so
    // the result holds only events queued since the last dispatch, and a second call with nothing
    // new queued returns an empty list.
    std::vector<WindowEvent> delivered() {
        recorder.events.clear();
        events::EventChannel::dispatch<WindowEvent>();
        return recorder.events;
    }

    std::unique_ptr<Window> window;
    Recorder recorder;
};

// The expected event of a row: its kind and a check of its payload.
struct Expected {
    // Compared before the payload check runs, since the type tells which payload member of the
    // event is meaningful.
    WindowEvent::Type type;
    std::function<void(const WindowEvent&)> payload;
};

// Each row makes its callback calls, checks that nothing was delivered yet, then dispatches and
// compares the events with the expected list in order. An empty expected list means the call must
// queue nothing.
TEST_F(WindowTest, CallbacksQueueOneEventEachWithItsPayload) {
    GLFWwindow* native = window->glfwWindow();
    // 4096 times a and then 904 times b make 5000 characters, with the change of letter exactly at
    // the limit. A path cut one character too late would end in b, one cut too early would be
    // short.
    const std::string longPath = std::string(4096, 'a') + std::string(904, 'b');
    const char* threeFiles[] = {"/tmp/first.emfx", "/tmp/second.emfx", "/tmp/third.emfx"};
    // Points into longPath, which has to outlive the calls in the table.
    const char* longFile[] = {longPath.c_str()};
    struct Case {
        std::string name;
        std::function<void()> call;
        std::vector<Expected> expected;
    };
    // Returns a check rather than making one. The inner lambda copies the expected numbers,
    // because the parameters are gone by the time the row runs.
    auto key = [](int k, int scan, int mods) {
        return [=](const WindowEvent& e) {
            EXPECT_EQ(e.key.key, k);
            EXPECT_EQ(e.key.scanCode, scan);
            EXPECT_EQ(e.key.mods, mods);
        };
    };
    // The rows below fix the order of steps: a position is truncated first and flipped afterwards.
    // For 100.7 that gives 720 - 100 = 620, while flipping first would give 619.3 and so 619.
    // Likewise -2.5 becomes -2 and then 722. Values outside the integer range saturate, and NaN
    // counts as 0, which puts y at 720.
    auto cursor = [](int x, int y) {
        return [=](const WindowEvent& e) {
            EXPECT_EQ(e.cursorPosition.x, x);
            EXPECT_EQ(e.cursorPosition.y, y);
        };
    };
    // An offset of 0.5 gives 50, and -0.004 gives -0.4, which truncates to 0 but is still
    // delivered as an event. An offset of -1e30 stops at the smallest 32-bit integer, and NaN
    // gives 0.
    auto wheel = [](int delta) { return [=](const WindowEvent& e) { EXPECT_EQ(e.mouseWheel.delta, delta); }; };
    auto button = [](int b) { return [=](const WindowEvent& e) { EXPECT_EQ(e.mouseButton.button, b); }; };
    // For events whose type is all there is to check, such as close.
    auto nothing = [](const WindowEvent&) {};
    const std::vector<Case> cases = {
        // Keys: repeats produce nothing.
        {"key held and released",
            [&] {
                // Four calls must give two events. The release carries no modifiers although the
                // press had shift, so the key-up event has to take them from its own call and not
                // from the earlier press.
                Window::KeyCallback(native, GLFW_KEY_A, 38, GLFW_PRESS, GLFW_MOD_SHIFT);
                Window::KeyCallback(native, GLFW_KEY_A, 38, GLFW_REPEAT, GLFW_MOD_SHIFT);
                Window::KeyCallback(native, GLFW_KEY_A, 38, GLFW_REPEAT, GLFW_MOD_SHIFT);
                Window::KeyCallback(native, GLFW_KEY_A, 38, GLFW_RELEASE, 0);
            },
            {{WindowEvent::Type::keyDown, key(GLFW_KEY_A, 38, GLFW_MOD_SHIFT)},
                {WindowEvent::Type::keyUp, key(GLFW_KEY_A, 38, 0)}}},
        {"character", [&] { Window::TextCallback(native, 0x1F525); },
            {{WindowEvent::Type::text, [](const WindowEvent& e) { EXPECT_EQ(e.text.codepoint, 0x1F525u); }}}},
        {"mouse buttons, modifiers dropped",
            [&] {
                // GLFW numbers the right button 1 and the middle button 2, the values the expected
                // events carry.
                Window::MouseButtonCallback(native, GLFW_MOUSE_BUTTON_RIGHT, GLFW_PRESS, GLFW_MOD_CONTROL);
                Window::MouseButtonCallback(native, GLFW_MOUSE_BUTTON_MIDDLE, GLFW_RELEASE, 0);
            },
            {{WindowEvent::Type::mouseButtonDown, button(1)}, {WindowEvent::Type::mouseButtonUp, button(2)}}},
        // Cursor: y grows upwards from the bottom of the 720-unit-high window.
        {"cursor at the top edge", [&] { Window::CursorPositionCallback(native, 0.0, 0.0); },
            {{WindowEvent::Type::cursorPosition, cursor(0, 720)}}},
        {"cursor at the bottom edge", [&] { Window::CursorPositionCallback(native, 5.0, 720.0); },
            {{WindowEvent::Type::cursorPosition, cursor(5, 0)}}},
        {"cursor positions truncated", [&] { Window::CursorPositionCallback(native, 10.9, 100.7); },
            {{WindowEvent::Type::cursorPosition, cursor(10, 620)}}},
        {"cursor outside the window", [&] { Window::CursorPositionCallback(native, -3.5, -2.5); },
            {{WindowEvent::Type::cursorPosition, cursor(-3, 722)}}},
        {"cursor far beyond the integer range", [&] { Window::CursorPositionCallback(native, 1e300, -1e300); },
            {{WindowEvent::Type::cursorPosition, cursor(INT32_MAX, INT32_MAX)}}},
        {"cursor position not a number", [&] { Window::CursorPositionCallback(native, NAN, NAN); },
            {{WindowEvent::Type::cursorPosition, cursor(0, 720)}}},
        // Scroll: hundredths of the vertical offset, truncated; the horizontal one is dropped.
        {"scroll by one", [&] { Window::MouseWheelCallback(native, 0.0, 1.0); },
            {{WindowEvent::Type::mouseWheel, wheel(100)}}},
        {"scroll by a half", [&] { Window::MouseWheelCallback(native, 0.0, 0.5); },
            {{WindowEvent::Type::mouseWheel, wheel(50)}}},
        {"tiny scroll", [&] { Window::MouseWheelCallback(native, 0.0, -0.004); },
            {{WindowEvent::Type::mouseWheel, wheel(0)}}},
        {"horizontal scroll only", [&] { Window::MouseWheelCallback(native, 3.0, 0.0); },
            {{WindowEvent::Type::mouseWheel, wheel(0)}}},
        {"scroll beyond the integer range", [&] { Window::MouseWheelCallback(native, 0.0, -1e30); },
            {{WindowEvent::Type::mouseWheel, wheel(INT32_MIN)}}},
        {"scroll not a number", [&] { Window::MouseWheelCallback(native, 0.0, NAN); },
            {{WindowEvent::Type::mouseWheel, wheel(0)}}},
        // Dropped files: the first path only, at most 4096 characters.
        {"three files", [&] { Window::FileDropCallback(native, 3, threeFiles); },
            {{WindowEvent::Type::fileDrop,
                [](const WindowEvent& e) { EXPECT_EQ(e.droppedPath(), "/tmp/first.emfx"); }}}},
        {"a path of 5000 characters", [&] { Window::FileDropCallback(native, 1, longFile); },
            {{WindowEvent::Type::fileDrop,
                [&](const WindowEvent& e) {
                    // The stored length is checked apart from the text, so a path that was cut
                    // while its length stayed at 5000 would fail here.
                    EXPECT_EQ(e.fileDrop.pathLength, 4096u);
                    EXPECT_EQ(e.droppedPath(), longPath.substr(0, 4096));
                }}}},
        {"no files", [&] { Window::FileDropCallback(native, 0, threeFiles); }, {}},
        {"window size", [&] { Window::ResizeCallback(native, 640, 360); },
            {{WindowEvent::Type::resize,
                [](const WindowEvent& e) {
                    EXPECT_EQ(e.resize.width, 640);
                    EXPECT_EQ(e.resize.height, 360);
                }}}},
        {"focus gained and lost",
            [&] {
                // Both changes use one event type and differ only in the flag, so the order of
                // delivery matters to the two checks below.
                Window::FocusCallback(native, GLFW_TRUE);
                Window::FocusCallback(native, GLFW_FALSE);
            },
            {{WindowEvent::Type::focus, [](const WindowEvent& e) { EXPECT_TRUE(e.focus.focused); }},
                {WindowEvent::Type::focus, [](const WindowEvent& e) { EXPECT_FALSE(e.focus.focused); }}}},
        {"close", [&] { Window::CloseCallback(native); }, {{WindowEvent::Type::close, nothing}}},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        // Emptied before the call, so anything found right after it can only have been delivered
        // synchronously.
        recorder.events.clear();
        row.call();
        EXPECT_TRUE(recorder.events.empty()) << "delivered at once instead of queued";
        auto events = delivered();
        // Stops the test when the counts differ, since the loop below indexes the expected list by
        // the number of delivered events.
        ASSERT_EQ(events.size(), row.expected.size());
        for (std::size_t i = 0; i < events.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(events[i].type, row.expected[i].type);
            EXPECT_EQ(events[i].window, window.get());
            row.expected[i].payload(events[i]);
        }
    }
}

// The size change here comes from the window system and not from a call made by hand, which shows
// that the callback is registered. The answer arrives some time after the request, hence the loop
// with a deadline.
TEST_F(WindowTest, TheWindowSystemReportsASizeChangeThroughTheCallback) {
    window->resize(400, 300);
    std::optional<WindowEvent> resize;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!resize && std::chrono::steady_clock::now() < deadline) {
        // Runs the callbacks for pending events, or returns after 0.05 seconds without any, so the
        // deadline is looked at regularly.
        glfwWaitEventsTimeout(0.05);
        for (const auto& event : delivered()) {
            if (event.type == WindowEvent::Type::resize) {
                // Of several size changes in one dispatch the last wins, as it is the newest.
                resize = event;
            }
        }
    }
    // Without this stop, a timeout would lead to reading an empty optional below.
    ASSERT_TRUE(resize.has_value());
    EXPECT_EQ(resize->resize.width, 400);
    EXPECT_EQ(resize->resize.height, 300);
    EXPECT_EQ(window->width(), 400);
    EXPECT_EQ(window->height(), 300);
    // On X11 GLFW's window coordinates are pixels, so the framebuffer is as wide as the window.
    EXPECT_EQ(window->framebufferWidth(), 400);
}

// Checks the areas in force at creation, then replaces them and checks that the old ones no longer
// count.
TEST_F(WindowTest, TitleBarHitTestsTakeTheFirstMatchingArea) {
    struct Case {
        std::string name;
        int x;
        int y;
        int expected;
    };
    // The buttons overlap the caption, so they have to be tested before it: (930, 31) is minimise
    // and not caption. At x = 992 close and maximise meet, and close wins. Edges belong to their
    // area, as y = 32 is still caption and y = 33 is not.
    const std::vector<Case> defaults = {
        {"close button", 1000, 10, Window::hitClose},
        {"edge shared by close and maximise", 992, 10, Window::hitClose},
        {"maximise button", 970, 10, Window::hitMaximize},
        {"minimise button inside the caption", 930, 31, Window::hitMinimize},
        {"caption bottom edge", 500, 32, Window::hitCaption},
        {"client area below the caption", 500, 33, Window::hitClient},
        {"right of every button", 1100, 10, Window::hitClient},
    };
    GLFWwindow* native = window->glfwWindow();
    for (const auto& row : defaults) {
        SCOPED_TRACE(row.name);
        // Declared anew for each row, so a callback that wrote nothing could not pass on the
        // previous row's answer.
        int result = -1;
        Window::TitleBarHitTestCallback(native, row.x, row.y, &result);
        EXPECT_EQ(result, row.expected);
    }
    // A null result pointer must be accepted; the check is simply that the call returns.
    Window::TitleBarHitTestCallback(native, 1000, 10, nullptr);

    // Buttons of 46 x 30 laid from the right edge of a 1280-unit-wide window.
    window->titleBarDimensions({0, 0, 1280, 30}, {1234, 0, 1280, 30}, {1188, 0, 1234, 30}, {1142, 0, 1188, 30});
    // The rectangles above are left, top, right, bottom, in the order caption, close, maximise,
    // minimise: close spans 1234 to 1280, which is 46 wide. The corner (1142, 0) belongs to
    // minimise because edges are inclusive, and y = 31 lies past the caption's bottom at 30.
    const std::vector<Case> laidOut = {
        {"new close button", 1250, 5, Window::hitClose},
        {"old close button is caption now", 1000, 10, Window::hitCaption},
        {"new maximise button", 1200, 29, Window::hitMaximize},
        {"new minimise button", 1142, 0, Window::hitMinimize},
        {"below the new caption", 600, 31, Window::hitClient},
    };
    for (const auto& row : laidOut) {
        SCOPED_TRACE(row.name);
        int result = -1;
        Window::TitleBarHitTestCallback(native, row.x, row.y, &result);
        EXPECT_EQ(result, row.expected);
    }
}

// On X11 an undecorated window could not be moved, minimised or maximised: the preference for
// a custom title bar leaves the system decorations on.
// What the window reports must match what it did: the interface draws a whole title bar of its
// own only when the window system draws none.
TEST(WindowDecorations, TheCustomTitleBarPreferenceKeepsTheSystemTitleBarOnX11) {
    for (bool customTitleBar : {false, true}) {
        SCOPED_TRACE(customTitleBar ? "custom title bar" : "system title bar");
        // Each pass makes a window of its own, because the preference is a constructor argument.
        Window window("Emberlume", 640, 360, customTitleBar, false);
        glfwHideWindow(window.glfwWindow());
        const bool decorated = glfwGetWindowAttrib(window.glfwWindow(), GLFW_DECORATED) == GLFW_TRUE;
        EXPECT_TRUE(decorated);
        if (customTitleBar) {
            // Looked at only when the custom bar was asked for. With the system decorations on,
            // the support query has to answer false.
            EXPECT_EQ(Window::customTitleBarSupported(), !decorated);
        }
    }
}

TEST_F(WindowTest, StateQueriesAndSettings) {
    EXPECT_EQ(window->title(), "Emberlume");
    window->title("fire.emfx - Emberlume");
    EXPECT_EQ(window->title(), "fire.emfx - Emberlume");
    EXPECT_FALSE(window->shouldClose());
    // Only the flag changes: the window stays open and usable, and passing false takes the request
    // back.
    window->close(true);
    EXPECT_TRUE(window->shouldClose());
    window->close(false);
    EXPECT_FALSE(window->shouldClose());
    EXPECT_FALSE(window->iconified());
    EXPECT_FALSE(window->maximized());
    EXPECT_FALSE(window->fullscreen());
    EXPECT_GT(window->dpiScale(), 0.0f);
    // The two upper limits are -1, the value of GLFW_DONT_CARE, which GLFW takes as no limit. This
    // call and the three after it are checked only by completing.
    window->limitSize(960, 540, -1, -1);
    window->move(20, 30);
    window->pollEvents();
    window->flush();
    EXPECT_EQ(glfwGetCurrentContext(), window->glfwWindow());
    EXPECT_EQ(glfwGetWindowAttrib(window->glfwWindow(), GLFW_OPENGL_PROFILE), GLFW_OPENGL_CORE_PROFILE);
    // Folds major and minor into one number, so 3.3 becomes 33 and 4.6 becomes 46, and one
    // comparison covers both parts.
    EXPECT_GE(glfwGetWindowAttrib(window->glfwWindow(), GLFW_CONTEXT_VERSION_MAJOR) * 10 +
                  glfwGetWindowAttrib(window->glfwWindow(), GLFW_CONTEXT_VERSION_MINOR),
        33);
}

TEST_F(WindowTest, FullscreenSwitchesRestoreTheWindowedGeometry) {
    if (glfwGetPrimaryMonitor() == nullptr) {
        GTEST_SKIP() << "the X server reports no monitor";
    }
    window->fullscreen(false);
    EXPECT_FALSE(window->fullscreen()) << "switching off a windowed window changes nothing";
    // A size other than the 1280 x 720 of creation, so going back to the creation size instead of
    // the latest windowed size would fail below.
    window->resize(640, 480);
    window->pollEvents();
    window->fullscreen(true);
    EXPECT_TRUE(window->fullscreen());
    // Asking twice must not store the fullscreen size as the windowed one; the 640 x 480 checks at
    // the end would show that.
    window->fullscreen(true);
    EXPECT_TRUE(window->fullscreen());
    window->fullscreen(false);
    EXPECT_FALSE(window->fullscreen());
    EXPECT_EQ(window->width(), 640);
    EXPECT_EQ(window->height(), 480);
}

TEST_F(WindowTest, TheClipboardAndKeyNamesComeFromTheWindowSystem) {
    Window::clipboardString("0.25;0.5;curve");
    EXPECT_EQ(Window::clipboardString(), "0.25;0.5;curve");
    struct Case {
        std::string name;
        std::uint32_t key;
        std::string expected;
    };
    // GLFW gives key names from the current keyboard layout, so the letter row expects a layout in
    // which the key GLFW_KEY_A types a. Keys without a name and codes past the last one both have
    // to give an empty string.
    const std::vector<Case> keys = {
        {"letter", GLFW_KEY_A, "a"},
        {"digit", GLFW_KEY_7, "7"},
        {"function key has no printable name", GLFW_KEY_F1, ""},
        {"past the last key code", 100000, ""},
    };
    for (const auto& row : keys) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(Window::keyName(row.key), row.expected);
    }
    EXPECT_EQ(Window::keyNameFromScanCode(static_cast<std::uint32_t>(glfwGetKeyScancode(GLFW_KEY_A))), "a");
    // As a signed 32-bit int this scan code is -1, which must give an empty name too.
    EXPECT_EQ(Window::keyNameFromScanCode(0xFFFFFFFFu), "");
}

// Makes a valid PNG in memory with every channel of every pixel at 200, so the icon tests need no
// image files.
std::vector<unsigned char> pngOf(int width, int height) {
    std::vector<unsigned char> pixels(static_cast<std::size_t>(width) * height * 4, 200);
    std::vector<unsigned char> bytes;
    stbi_write_png_to_func(
        [](void* context, void* data, int size) {
            // The callback is a plain function pointer and can capture nothing, so the output
            // vector travels as the context. Appending keeps the result right however many pieces
            // arrive.
            auto* out = static_cast<std::vector<unsigned char>*>(context);
            out->insert(out->end(), static_cast<unsigned char*>(data), static_cast<unsigned char*>(data) + size);
        },
        &bytes, width, height, 4, pixels.data(), width * 4);
    return bytes;
}

// Covers both overloads, encoded images and raw pixels. One bad image makes the whole call throw,
// even when a good one precedes it.
TEST_F(WindowTest, EncodedIconsAreDecodedAllOrNothing) {
    const auto small = pngOf(16, 16);
    const auto large = pngOf(32, 32);
    const std::vector<unsigned char> garbage = {'n', 'o', 't', ' ', 'a', 'n', ' ', 'i', 'm', 'a', 'g', 'e'};
    struct Case {
        std::string name;
        std::vector<Window::CompressedImage> images;
        bool decodes;
    };
    // The images hold bare pointers into the vectors above, which must outlive the table. The size
    // of 1 << 40 has only zeros in its low 32 bits, so it has to be refused before it is narrowed
    // to an int.
    const std::vector<Case> cases = {
        {"no images", {}, true},
        {"two sizes", {{small.size(), small.data()}, {large.size(), large.data()}}, true},
        {"a broken second image", {{small.size(), small.data()}, {garbage.size(), garbage.data()}}, false},
        {"an empty image", {{0, small.data()}}, false},
        {"a truncated image", {{small.size() / 2, small.data()}}, false},
        {"no data", {{small.size(), nullptr}}, false},
        {"a size past the decoder's range", {{std::uint64_t{1} << 40, small.data()}}, false},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        if (row.decodes) {
            EXPECT_NO_THROW(window->icon(row.images));
            continue;
        }
        try {
            window->icon(row.images);
            // Records a failure without throwing, so the catch below does not swallow it.
            ADD_FAILURE() << "no exception";
        } catch (const std::runtime_error& error) {
            EXPECT_STREQ(error.what(), "Failed to load icon image from memory");
        }
    }
    std::vector<unsigned char> pixels(8 * 8 * 4, 255);
    // The vector type is spelled out because a bare braced list would not tell the two overloads
    // apart.
    EXPECT_NO_THROW(window->icon(std::vector<Window::Image>{{8, 8, pixels.data()}}));
    struct Raw {
        std::string name;
        Window::Image image;
        std::string message;
    };
    const std::vector<Raw> raw = {
        {"no pixels", {8, 8, nullptr}, "Invalid icon image of 8 x 8 pixels without pixel data"},
        {"zero width", {0, 8, pixels.data()}, "Invalid icon image of 0 x 8 pixels"},
        {"negative height", {8, -1, pixels.data()}, "Invalid icon image of 8 x -1 pixels"},
    };
    for (const auto& row : raw) {
        SCOPED_TRACE(row.name);
        try {
            // The invalid image stands second, so looking only at the first would let it through.
            window->icon(std::vector<Window::Image>{{8, 8, pixels.data()}, row.image});
            ADD_FAILURE() << "no exception";
        } catch (const std::runtime_error& error) {
            EXPECT_EQ(error.what(), row.message);
        }
    }
    EXPECT_NO_THROW(window->icon(std::vector<Window::Image>{}));
    EXPECT_NO_THROW(window->defaultIcon());
}

// The callback is static and needs no window. Each call replaces the stored text, with the numeric
// code in brackets after the description.
TEST(WindowErrors, TheLastErrorIsKeptAsDescriptionAndCode) {
    Window::ErrorCallback(65544, "X11: something failed");
    EXPECT_EQ(Window::errorString, "X11: something failed (65544)");
    Window::ErrorCallback(65543, "GLX: no such context");
    EXPECT_EQ(Window::errorString, "GLX: no such context (65543)");
}

// Needs GLFW to be uninitialised at this point, because initialising it a second time returns
// success at once without looking at the display.
TEST(WindowErrors, AWindowSystemThatCannotStartIsReportedWithItsError) {
    const char* display = std::getenv("DISPLAY");
    ASSERT_NE(display, nullptr) << "the tests run under an X server";
    // Copied, since the pointer from getenv may not survive the change to the environment.
    std::string saved = display;
    unsetenv("DISPLAY");
    try {
        Window window("Emberlume", 320, 200, false, false);
        ADD_FAILURE() << "no exception";
    } catch (const std::runtime_error& error) {
        EXPECT_EQ(std::string(error.what()), "Failed to initialize glfw (" + Window::errorString + ")");
        EXPECT_NE(Window::errorString.find("DISPLAY"), std::string::npos) << Window::errorString;
    }
    // Put back so that later tests in the process can open windows; a failed EXPECT above does not
    // skip this line.
    setenv("DISPLAY", saved.c_str(), 1);
}

TEST(WindowErrors, AContextBelowTheRequiredVersionEndsCreation) {
    // Mesa then offers nothing newer than OpenGL 3.1, so no 3.3 core context can be made.
    setenv("MESA_GL_VERSION_OVERRIDE", "3.1", 1);
    try {
        Window window("Emberlume", 320, 200, false, false);
        ADD_FAILURE() << "no exception";
    } catch (const std::runtime_error& error) {
        EXPECT_EQ(std::string(error.what()), "Failed to create window (" + Window::errorString + ")");
        // The comparison above would also hold for an empty error text, so this makes sure a
        // reason was recorded.
        EXPECT_FALSE(Window::errorString.empty());
    }
    // Left set, the override would make later windows in this process fail in the same way.
    unsetenv("MESA_GL_VERSION_OVERRIDE");
}

}
}
