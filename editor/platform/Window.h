#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "editor/platform/ButtonEventTimes.h"

struct GLFWwindow;

namespace lumeditor::platform {

// The editor's one top-level window and its OpenGL 3.3 core-profile context. Window-system
// input and window callbacks become WindowEvent records queued on the event bus; they are
// delivered in the next application frame, never at once.
//
// Window-system errors are not logged where they happen: the last one is kept in
// `errorString` and becomes part of the message of the exception that a failure raises.
// Main thread only; one window per process.
class Window {
public:
    // Window coordinates, origin top-left. A point lies inside when
    // x0 <= x <= x1 and y0 <= y <= y1: the edges belong to the rectangle.
    struct Rect {
        float x0 = 0.0f;
        float y0 = 0.0f;
        float x1 = 0.0f;
        float y1 = 0.0f;

        bool contains(float x, float y) const { return x0 <= x && x <= x1 && y0 <= y && y <= y1; }
    };

    // width x height pixels of 4 bytes (R, G, B, A), top row first; borrowed.
    struct Image {
        std::int32_t width = 0;
        std::int32_t height = 0;
        const unsigned char* pixels = nullptr;
    };

    // An encoded image file held in memory, such as a PNG; borrowed.
    struct CompressedImage {
        std::uint64_t size = 0;
        const unsigned char* data = nullptr;
    };

    // Results of the title-bar hit test.
    enum HitTest : int {
        hitClient = 0,
        hitCaption = 1,
        hitClose = 2,
        hitMaximize = 3,
        hitMinimize = 4,
    };

    // Raises std::runtime_error "Failed to initialize glfw (...)" or "Failed to create window
    // (...)" with the window system's last error; the latter also when the context it gives
    // is older than OpenGL 3.3.
    // With `customTitleBar` the window system draws no title bar, where it supports one that the
    // editor draws; elsewhere the preference has no effect and the window stays decorated.
    Window(const std::string& title, std::int32_t width, std::int32_t height, bool customTitleBar, bool fullscreen);
    ~Window();

    // Whether the window system can leave the title bar to the editor, routing caption drags
    // and the buttons through the title-bar hit test. Never on X11.
    static bool customTitleBarSupported();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    void pollEvents();
    // For a hook on the mouse button callback, while the poll hands over its events: the window
    // system's own time (seconds on its clock) of the button event now handed over, when it told
    // it. The moment of handing over says little after a slow frame.
    std::optional<double> buttonEventTime(int button, int action);
    // Swaps the front and back buffers.
    void flush();
    // true ends the main loop after the frame; false withdraws a pending close.
    void close(bool shouldClose);
    bool shouldClose() const;

    void focus();
    bool focused() const;
    bool iconified() const;
    bool maximized() const;

    bool fullscreen() const;
    void fullscreen(bool enabled);

    std::string title() const;
    void title(const std::string& text);

    void move(std::int32_t x, std::int32_t y);
    std::int32_t x() const;
    std::int32_t y() const;
    void resize(std::int32_t width, std::int32_t height);
    std::int32_t width() const;
    std::int32_t height() const;
    std::int32_t framebufferWidth() const;
    std::int32_t framebufferHeight() const;
    // A negative value means no limit on that side.
    void limitSize(std::int32_t minWidth, std::int32_t minHeight, std::int32_t maxWidth, std::int32_t maxHeight);

    // All images at once, in list order (the window system picks the size it needs); an
    // empty list restores the default icon.
    void icon(const std::vector<Image>& images);
    // Decodes every image first; the first one that fails raises
    // "Failed to load icon image from memory" and no icon is set.
    void icon(const std::vector<CompressedImage>& images);
    void defaultIcon();

    void titleBarDimensions(const Rect& caption, const Rect& close, const Rect& maximize, const Rect& minimize);
    // Horizontal content scale of the primary monitor; 1 without one.
    float dpiScale() const;

    GLFWwindow* glfwWindow() const;

    // How long another program may take to hand over its clipboard text.
    static constexpr std::chrono::milliseconds clipboardTimeout{250};

    // Empty when the clipboard holds no text, or when its owner does not hand it over in time.
    static std::string clipboardString();
    static void clipboardString(const std::string& text);
    // The layout-specific printable name; empty when the key has none.
    static std::string keyName(std::uint32_t key);
    static std::string keyNameFromScanCode(std::uint32_t scanCode);

    // Installed by the constructor; each finds its Window through the native window's user
    // pointer. A component that later installs hooks of its own must forward to these.
    static void CloseCallback(GLFWwindow* window);
    static void ResizeCallback(GLFWwindow* window, int width, int height);
    static void FocusCallback(GLFWwindow* window, int focused);
    static void KeyCallback(GLFWwindow* window, int key, int scanCode, int action, int mods);
    static void TextCallback(GLFWwindow* window, unsigned int codepoint);
    static void CursorPositionCallback(GLFWwindow* window, double x, double y);
    static void MouseButtonCallback(GLFWwindow* window, int button, int action, int mods);
    static void MouseWheelCallback(GLFWwindow* window, double xOffset, double yOffset);
    static void FileDropCallback(GLFWwindow* window, int count, const char** paths);
    // Stores the code of the first area that holds (x, y): the buttons in the order close,
    // maximise, minimise, then the caption, else the client area. The window system calls it
    // only where it supports custom title bars; X11 never does.
    static void TitleBarHitTestCallback(GLFWwindow* window, int x, int y, int* result);
    static void ErrorCallback(int code, const char* description);

    // Description, a blank and the decimal code in parentheses, of the last error the window
    // system reported; empty until the first one.
    static std::string errorString;

private:
    // A press of a key or button on the window while the system says another window has the
    // input focus: the person works in this window, so it counts as focused until the next
    // focus loss is reported (a focus that went astray must not stop the preview for good).
    void takeFocusByInput();

    GLFWwindow* handle = nullptr;
    ButtonEventTimes buttonTimes;
    bool focusTakenByInput = false;
    bool focusLossReported = false;
    std::string windowTitle;
    std::int32_t windowedX = 0;
    std::int32_t windowedY = 0;
    std::int32_t windowedWidth = 0;
    std::int32_t windowedHeight = 0;
    Rect titleBarRect{0.0f, 0.0f, 992.0f, 32.0f};
    Rect closeButtonRect{992.0f, 0.0f, 1024.0f, 32.0f};
    Rect maximizeButtonRect{960.0f, 0.0f, 992.0f, 32.0f};
    Rect minimizeButtonRect{928.0f, 0.0f, 960.0f, 32.0f};
};

}
