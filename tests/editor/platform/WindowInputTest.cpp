#include <gtest/gtest.h>

#include "editor/platform/Glfw.h"
#include <unistd.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "editor/events/EventChannel.h"
#include "editor/events/EventQueueRegistry.h"
#include "editor/platform/Window.h"
#include "editor/platform/WindowEvent.h"
#include "tests/support/ProcessRunner.h"

namespace lumeditor::platform {
namespace {

// Input sent through the X server by xdotool, so the events travel the whole way: X server,
// window system library, the window's callbacks and the event bus. Other tests open windows
// on the same server at the same time, so keys and buttons are sent to this window by its id
// rather than to whichever window has the focus, and the window sits in a corner of the
// screen that the other tests' windows do not reach, where the pointer is moved.
class WindowInputTest : public ::testing::Test {
protected:
    void SetUp() override {
        events::EventQueueRegistry::resetAll();
        // A title of this process alone, by which xdotool finds the window.
        const std::string title = "Emberlume input " + std::to_string(getpid());
        window = std::make_unique<Window>(title, 320, 200, false, false);
        window->move(900, 800);
        events::EventChannel::subscribe<WindowEvent>(this);
        waitFor([&] { return window->x() == 900 && window->y() == 800; });
        ASSERT_EQ(window->x(), 900) << "the window never reached its place";
        auto search = emberlume::test::runProcess({"xdotool", "search", "--name", "^" + title + "$"});
        ASSERT_EQ(search.exitCode, 0) << search.output;
        windowId = search.output.substr(0, search.output.find('\n'));
        events.clear();
    }
    void TearDown() override {
        events::EventQueueRegistry::resetAll();
        window.reset();
    }

public:
    void onEvent(const WindowEvent& event) { events.push_back(event); }

protected:
    // Polls the window system until the condition holds or two seconds have passed.
    void waitFor(const std::function<bool()>& condition) {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
        while (!condition() && std::chrono::steady_clock::now() < deadline) {
            glfwWaitEventsTimeout(0.02);
            events::EventChannel::dispatch<WindowEvent>();
        }
    }

    void xdotool(const std::vector<std::string>& arguments) {
        std::vector<std::string> command = {"xdotool"};
        command.insert(command.end(), arguments.begin(), arguments.end());
        auto result = emberlume::test::runProcess(command);
        ASSERT_EQ(result.exitCode, 0) << result.output;
    }

    std::vector<WindowEvent> ofType(WindowEvent::Type type) const {
        std::vector<WindowEvent> found;
        for (const auto& event : events) {
            if (event.type == type) {
                found.push_back(event);
            }
        }
        return found;
    }

    std::unique_ptr<Window> window;
    std::string windowId;
    std::vector<WindowEvent> events;
};

TEST_F(WindowInputTest, KeysTextButtonsAndTheCursorArriveAsQueuedEvents) {
    xdotool({"mousemove", "--sync", "940", "950"});
    xdotool({"key", "--window", windowId, "a"});
    xdotool({"click", "--window", windowId, "3"});
    waitFor([&] { return ofType(WindowEvent::Type::mouseButtonUp).size() == 1; });

    auto moves = ofType(WindowEvent::Type::cursorPosition);
    ASSERT_FALSE(moves.empty());
    EXPECT_EQ(moves.back().cursorPosition.x, 40);
    EXPECT_EQ(moves.back().cursorPosition.y, 200 - 150) << "y counts up from the bottom edge";

    auto downs = ofType(WindowEvent::Type::keyDown);
    auto ups = ofType(WindowEvent::Type::keyUp);
    ASSERT_EQ(downs.size(), 1u);
    ASSERT_EQ(ups.size(), 1u);
    EXPECT_EQ(downs[0].key.key, GLFW_KEY_A);
    EXPECT_EQ(downs[0].key.scanCode, glfwGetKeyScancode(GLFW_KEY_A));
    auto text = ofType(WindowEvent::Type::text);
    ASSERT_EQ(text.size(), 1u);
    EXPECT_EQ(text[0].text.codepoint, static_cast<std::uint32_t>('a'));

    auto pressed = ofType(WindowEvent::Type::mouseButtonDown);
    ASSERT_EQ(pressed.size(), 1u);
    EXPECT_EQ(pressed[0].mouseButton.button, GLFW_MOUSE_BUTTON_RIGHT);
    for (const auto& event : events) {
        EXPECT_EQ(event.window, window.get());
    }
}

// The window system reports a held key's repeats with their own action; one is made here
// between the real press and release.
TEST_F(WindowInputTest, AKeyHeldDownGivesOneDownAndOneUp) {
    xdotool({"keydown", "--window", windowId, "b"});
    Window::KeyCallback(window->glfwWindow(), GLFW_KEY_B, glfwGetKeyScancode(GLFW_KEY_B), GLFW_REPEAT, 0);
    xdotool({"keyup", "--window", windowId, "b"});
    waitFor([&] { return !ofType(WindowEvent::Type::keyUp).empty(); });

    EXPECT_EQ(ofType(WindowEvent::Type::keyDown).size(), 1u);
    EXPECT_EQ(ofType(WindowEvent::Type::keyUp).size(), 1u);
}

}
}
