// GLEW comes before any header that includes gl.h.
#include "tests/editor/ui/BrowserScene.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <thread>

#include <imgui.h>
#include <imgui_internal.h>

#include "editor/platform/Glfw.h"
#include "editor/ui/Context.h"
#include "editor/ui/ObjectBrowserWindow.h"
#include "editor/ui/SelectionState.h"
#include "tests/editor/ui/InstalledCallbacks.h"
#include "tests/support/GlTestContext.h"

// Last: the X headers define short macros (None, Status, True) that others may use as names.
#include <X11/Xlib.h>
#undef Bool

// The window system library's native access on X11, as its glfw3native.h declares it.
extern "C" {
Display* glfwGetX11Display(void);
::Window glfwGetX11Window(GLFWwindow* window);
}

namespace lumeditor::ui {
namespace {

using test::InstalledCallbacks;

// One window of ImGui over the whole of a real window, drawn by the interface context's real
// frame; the test hands the window system's events in through the callbacks the context
// installed, or through the X server, and runs the frames.
class WindowPointerGlTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The X server may still hold events of the window's showing and hiding (the pointer
        // crossing it); they go first, so that only the test's own events follow.
        XSync(glfwGetX11Display(), 0);
        gl.window->pollEvents();
        // The pointer comes over the window, as the window system tells before any move on it.
        window.enter();
    }

    static constexpr float width = 400.0f;
    static constexpr float height = 300.0f;

    void frame() {
        context.beginFrame();
        ImGui::SetNextWindowPos(ImVec2(0.0f, 0.0f));
        ImGui::SetNextWindowSize(ImVec2(width, height));
        ImGui::Begin("pointer", nullptr, ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoSavedSettings);
        body();
        ImGui::End();
        context.endFrame();
    }
    void frames(int count) {
        for (int step = 0; step < count; ++step) {
            frame();
        }
    }

    emberlume::test::GlTestContext gl{static_cast<int>(width), static_cast<int>(height)};
    Context context{*gl.window, *gl.device};
    InstalledCallbacks window{gl.window->glfwWindow()};
    std::function<void()> body = [] {};
};

// Pressed at 20 and let go at 360, given within one frame or over several.
TEST_F(WindowPointerGlTest, ADragGivenWithinOneFrameEndsWhereThePointerEnded) {
    struct Row {
        const char* name;
        std::function<void(float&)> widget;
    };
    const Row rows[] = {
        {"slider", [](float& value) { ImGui::SliderFloat("##value", &value, 0.0f, 100.0f); }},
        {"dragged number", [](float& value) { ImGui::DragFloat("##value", &value, 0.25f); }},
    };
    // Across the middle of the widget, which starts at 40 and is a line of text high.
    const ImVec2 start(20.0f, 48.0f);
    const ImVec2 middle(190.0f, 48.0f);
    const ImVec2 end(360.0f, 48.0f);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        float value = 0.0f;
        body = [&] {
            ImGui::SetCursorPos(ImVec2(10.0f, 40.0f));
            ImGui::SetNextItemWidth(380.0f);
            row.widget(value);
        };
        // Each event in a frame of its own, as a quiet machine hands them over.
        window.moveTo(start);
        frames(2);
        window.button(GLFW_PRESS);
        frames(1);
        window.moveTo(middle);
        frames(1);
        window.moveTo(end);
        frames(1);
        window.button(GLFW_RELEASE);
        frames(1);
        const float overFrames = value;
        EXPECT_GT(overFrames, 50.0f);

        value = 0.0f;
        window.moveTo(ImVec2(200.0f, 250.0f));
        frames(2);
        window.moveTo(start);
        frames(2);
        window.button(GLFW_PRESS);
        window.moveTo(middle);
        window.moveTo(end);
        window.button(GLFW_RELEASE);
        frames(6);
        EXPECT_FLOAT_EQ(value, overFrames);
    }
}

TEST_F(WindowPointerGlTest, AWheelStepAfterAClickAndAMoveScrollsThePanelUnderThePointer) {
    float scrolled[2] = {0.0f, 0.0f};
    body = [&] {
        for (int panel = 0; panel < 2; ++panel) {
            ImGui::SetCursorPos(ImVec2(0.5f * width * static_cast<float>(panel), 0.0f));
            ImGui::BeginChild(panel + 1, ImVec2(0.5f * width, height));
            for (int line = 0; line < 60; ++line) {
                ImGui::Text("line %d", line);
            }
            scrolled[panel] = ImGui::GetScrollY();
            ImGui::EndChild();
        }
    };
    window.moveTo(ImVec2(100.0f, 150.0f));
    frames(2);
    window.button(GLFW_PRESS);
    window.button(GLFW_RELEASE);
    window.moveTo(ImVec2(300.0f, 150.0f));
    window.wheel(-1.0);
    frames(6);
    EXPECT_EQ(scrolled[0], 0.0f);
    EXPECT_GT(scrolled[1], 0.0f);
}

// Moves the real pointer through the X server, to a place in window coordinates; unlike the
// window system library's own call, whether or not the window has the focus.
void warpPointer(GLFWwindow* window, int x, int y) {
    Display* display = glfwGetX11Display();
    XWarpPointer(display, 0, glfwGetX11Window(window), 0, 0, 0, 0, x, y);
    XSync(display, 0);
}

// Through the X server: the window shown, the pointer put on the button and then out of the
// window, as a person moves it. With the focus, the back end reads where the pointer is
// itself; other programs on the server may take the focus meanwhile.
TEST_F(WindowPointerGlTest, ThePointerLeavingTheWindowUnhoversWhatItLeft) {
    bool hovered = false;
    body = [&] {
        ImGui::SetCursorPos(ImVec2(150.0f, 130.0f));
        ImGui::Button("target", ImVec2(100.0f, 40.0f));
        hovered = ImGui::IsItemHovered();
    };
    GLFWwindow* handle = gl.window->glfwWindow();
    glfwShowWindow(handle);
    glfwFocusWindow(handle);
    auto settle = [&] {
        for (int round = 0; round < 10; ++round) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            gl.window->pollEvents();
            frame();
        }
    };
    warpPointer(handle, 200, 150);
    settle();
    ASSERT_TRUE(hovered);
    // Far outside the window, still on the screen: no move over the window tells of it.
    warpPointer(handle, 1000, 900);
    settle();
    EXPECT_FALSE(hovered);
}

// A left button event sent to the window through the X server with a time of its own, as the
// server stamps the events it passes on.
void sendButton(GLFWwindow* window, int type, unsigned long milliseconds) {
    Display* display = glfwGetX11Display();
    XEvent event{};
    event.xbutton.type = type;
    event.xbutton.display = display;
    event.xbutton.window = glfwGetX11Window(window);
    event.xbutton.root = DefaultRootWindow(display);
    event.xbutton.time = milliseconds;
    event.xbutton.button = Button1;
    event.xbutton.same_screen = 1;
    XSendEvent(display, event.xbutton.window, 0, NoEventMask, &event);
    // Back on this connection before the window system library is polled.
    XSync(display, 0);
}

TEST_F(WindowPointerGlTest, DoubleClicksFollowTheTimesTheClicksWereGiven) {
    int clicks = 0;
    int doubleClicks = 0;
    body = [&] {
        ImGui::SetCursorPos(ImVec2(40.0f, 40.0f));
        if (ImGui::Button("target", ImVec2(100.0f, 40.0f))) {
            ++clicks;
        }
        if (ImGui::IsItemHovered() && ImGui::IsMouseDoubleClicked(ImGuiMouseButton_Left)) {
            ++doubleClicks;
        }
    };
    // The editor stalled for that long before the next poll: its clock moves on at once.
    auto stall = [](double seconds) { glfwSetTime(glfwGetTime() + seconds); };
    auto poll = [&] { gl.window->pollEvents(); };
    struct Row {
        const char* name;
        // Given at times counted from a start of the row's own, in milliseconds.
        std::function<void(unsigned long start)> give;
        int doubleClicks;
    };
    const Row rows[] = {
        {"two clicks a second apart, handed over together after a stall",
         [&](unsigned long start) {
             stall(1.2);
             sendButton(gl.window->glfwWindow(), ButtonPress, start);
             sendButton(gl.window->glfwWindow(), ButtonRelease, start + 50);
             sendButton(gl.window->glfwWindow(), ButtonPress, start + 1000);
             sendButton(gl.window->glfwWindow(), ButtonRelease, start + 1050);
             poll();
         },
         0},
        {"a double click 150 ms apart, the first press handed over before a frame of half a second",
         [&](unsigned long start) {
             sendButton(gl.window->glfwWindow(), ButtonPress, start);
             poll();
             frame();
             stall(0.5);
             sendButton(gl.window->glfwWindow(), ButtonRelease, start + 50);
             sendButton(gl.window->glfwWindow(), ButtonPress, start + 150);
             sendButton(gl.window->glfwWindow(), ButtonRelease, start + 200);
             poll();
         },
         1},
        {"two clicks handed over together after a stall, with no times from the window system",
         [&](unsigned long) {
             stall(1.2);
             for (int press = 0; press < 2; ++press) {
                 window.button(GLFW_PRESS);
                 window.button(GLFW_RELEASE);
             }
         },
         0},
        {"a double click handed over together at once, with no times from the window system",
         [&](unsigned long) {
             for (int press = 0; press < 2; ++press) {
                 window.button(GLFW_PRESS);
                 window.button(GLFW_RELEASE);
             }
         },
         1},
    };
    window.moveTo(ImVec2(90.0f, 60.0f));
    unsigned long start = 100000;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Long after the clicks of the row before.
        stall(1.0);
        start += 10000;
        frames(2);
        clicks = 0;
        doubleClicks = 0;
        row.give(start);
        frames(8);
        EXPECT_EQ(clicks, 2);
        EXPECT_EQ(doubleClicks, row.doubleClicks);
    }
}

// The object browser takes a click on a row only when the row was under the pointer in the
// frame before, so that a press meant for its eye button never selects the row.
TEST(WindowBrowserRowGlTest, APressRightAfterAMoveOntoARowSelectsIt) {
    emberlume::test::GlTestContext gl{640, 480};
    Context context{*gl.window, *gl.device};
    InstalledCallbacks window{gl.window->glfwWindow()};
    rendering::GraphicsResourceCollection resources;
    assets::CachedAssetLoader<emberlume::EffectAsset> effects{
        [](const std::filesystem::path& path) { return assets::loadEffectAssetLoggingWarnings(path); }};
    const emberlume::EffectAsset asset = test::browserAsset();
    SelectionState selection;
    ObjectBrowserWindow browser(selection, *gl.device, resources, effects);
    browser.open();
    browser.effectAsset(&asset);
    window.enter();
    auto frames = [&](int count) {
        for (int step = 0; step < count; ++step) {
            context.beginFrame();
            ImGui::SetNextWindowPos(ImVec2(0.0f, 0.0f));
            ImGui::SetNextWindowSize(ImVec2(400.0f, 460.0f));
            browser.display();
            context.endFrame();
        }
    };
    frames(2);
    window.moveTo(test::RowLayout::nodeRow(0));
    frames(2);
    window.button(GLFW_PRESS);
    frames(1);
    window.button(GLFW_RELEASE);
    frames(1);
    ASSERT_EQ(selection.selectedNode(), emberlume::id_t(test::BrowserIds::group));

    window.moveTo(test::RowLayout::nodeRow(2));
    window.button(GLFW_PRESS);
    window.button(GLFW_RELEASE);
    frames(6);
    EXPECT_EQ(selection.selectedNode(), emberlume::id_t(test::BrowserIds::wind));
}

}
}
