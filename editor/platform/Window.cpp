/*
 * Owns a GLFW window with an OpenGL 3.3 core context and turns GLFW's callbacks into WindowEvents
 * on the EventChannel. The native window's user pointer leads each callback back to its Window
 * object. pollEvents runs the callbacks, which queue their events; flush then shows the drawn
 * frame. Focus combines what GLFW reports with key and button presses, and clipboard reads go
 * either to GLFW or to the SelectionReader, depending on who owns the clipboard. GLFW errors
 * collect in one static string that the thrown messages quote.
 */
#include "editor/platform/Window.h"

#include <stb_image.h>

#include <climits>
#include <cmath>
#include <cstring>
#include <stdexcept>

#include "editor/events/EventChannel.h"
#include "editor/platform/Glfw.h"
#include "editor/platform/SelectionReader.h"
#include "editor/platform/WindowEvent.h"

namespace lumeditor::platform {

// Static because GLFW's error callback names no window; each new error replaces the one before.
std::string Window::errorString;

namespace {

constexpr int requiredMajor = 3;
constexpr int requiredMinor = 3;

// Positions and offsets come from the window system as doubles. A NaN or a value beyond the
// 32-bit range must not reach an integer conversion: it is clamped, and NaN counts as 0.
std::int32_t truncateToInt32(double value) {
    if (std::isnan(value)) {
        return 0;
    }
    double truncated = std::trunc(value);
    // A double holds both limits exactly, so comparing before the cast is enough: 3e9 gives
    // 2147483647, and -2.7 loses its fraction and gives -2.
    if (truncated <= static_cast<double>(INT32_MIN)) {
        return INT32_MIN;
    }
    if (truncated >= static_cast<double>(INT32_MAX)) {
        return INT32_MAX;
    }
    return static_cast<std::int32_t>(truncated);
}

// Fills only the type and the window; the caller sets the payload that belongs to the type. The
// callbacks check ours() first, so event.window is not null.
WindowEvent makeEvent(GLFWwindow* window, WindowEvent::Type type) {
    WindowEvent event;
    event.type = type;
    event.window = static_cast<Window*>(glfwGetWindowUserPointer(window));
    return event;
}

// Every callback but the hit test and the error hook runs on a window whose user pointer is
// set; one without (a native window made elsewhere) produces no event.
bool ours(GLFWwindow* window) {
    return window != nullptr && glfwGetWindowUserPointer(window) != nullptr;
}

void queue(const WindowEvent& event) {
    events::EventChannel::queue(event);
}

// Quotes the latest GLFW error, so it belongs directly after the step that failed, before another
// error can replace the text.
std::runtime_error failure(const char* what) {
    return std::runtime_error(std::string(what) + " (" + Window::errorString + ")");
}

// Owns the decoder's pixels until GLFW has copied them. When a later image is refused, the
// exception still frees those already added; a copy would free them twice.
struct DecodedIcons {
    std::vector<GLFWimage> images;

    DecodedIcons() = default;
    DecodedIcons(const DecodedIcons&) = delete;
    DecodedIcons& operator=(const DecodedIcons&) = delete;
    ~DecodedIcons() {
        for (const auto& image : images) {
            stbi_image_free(image.pixels);
        }
    }
};

}

Window::Window(const std::string& title, std::int32_t width, std::int32_t height, bool customTitleBar, bool fullscreen)
    : windowedWidth(0), windowedHeight(0) {
    // Set before glfwInit, which GLFW allows, so that an initialization error also reaches
    // errorString.
    glfwSetErrorCallback(ErrorCallback);
    if (glfwInit() != GLFW_TRUE) {
        throw failure("Failed to initialize glfw");
    }
    glfwWindowHint(GLFW_CONTEXT_VERSION_MAJOR, requiredMajor);
    glfwWindowHint(GLFW_CONTEXT_VERSION_MINOR, requiredMinor);
    glfwWindowHint(GLFW_OPENGL_PROFILE, GLFW_OPENGL_CORE_PROFILE);
    // A window without system decorations can only be moved, minimised and maximised through
    // the title-bar hit test, which the standard window system library lacks and X11 never
    // calls. The custom-title-bar preference therefore leaves the window decorated; the title
    // bar that the interface draws then holds only its menus.
    glfwWindowHint(GLFW_DECORATED, customTitleBar && customTitleBarSupported() ? GLFW_FALSE : GLFW_TRUE);

    // Without a monitor GLFW creates an ordinary window, which is also what a fullscreen request
    // gets when no primary monitor exists.
    GLFWmonitor* monitor = fullscreen ? glfwGetPrimaryMonitor() : nullptr;
    handle = glfwCreateWindow(width, height, title.c_str(), monitor, nullptr);
    if (handle == nullptr) {
        // The destructor does not run when the constructor throws, so each failure from here on
        // has to shut GLFW down itself.
        glfwTerminate();
        throw failure("Failed to create window");
    }
    int major = glfwGetWindowAttrib(handle, GLFW_CONTEXT_VERSION_MAJOR);
    int minor = glfwGetWindowAttrib(handle, GLFW_CONTEXT_VERSION_MINOR);
    // The minor version counts only when the major ones are equal: 3.2 is refused, 3.3 and 4.0
    // pass.
    if (major < requiredMajor || (major == requiredMajor && minor < requiredMinor)) {
        glfwDestroyWindow(handle);
        glfwTerminate();
        // Stores the message the way a GLFW error would, for failure() to quote. A 3.2 context
        // gives "OpenGL context version 3.2 is below 3.3", followed by the error code in brackets.
        ErrorCallback(GLFW_VERSION_UNAVAILABLE, ("OpenGL context version " + std::to_string(major) + "." +
                                                    std::to_string(minor) + " is below 3.3")
                                                    .c_str());
        throw failure("Failed to create window");
    }

    windowTitle = title;
    // The place and size that leaving fullscreen returns to. For a window created fullscreen these
    // starting values are used: the screen origin and the requested size.
    windowedX = 0;
    windowedY = 0;
    windowedWidth = width;
    windowedHeight = height;

    // The callbacks reach this object through the raw pointer, so it must stay at the same address
    // for as long as the native window exists.
    glfwSetWindowUserPointer(handle, this);
    glfwSetWindowCloseCallback(handle, CloseCallback);
    glfwSetWindowSizeCallback(handle, ResizeCallback);
    glfwSetWindowFocusCallback(handle, FocusCallback);
    glfwSetKeyCallback(handle, KeyCallback);
    glfwSetCharCallback(handle, TextCallback);
    glfwSetCursorPosCallback(handle, CursorPositionCallback);
    glfwSetMouseButtonCallback(handle, MouseButtonCallback);
    glfwSetScrollCallback(handle, MouseWheelCallback);
    glfwSetDropCallback(handle, FileDropCallback);

    // The swap interval applies to the current context, so the context has to be made current
    // first.
    glfwMakeContextCurrent(handle);
    glfwSwapInterval(1);
}

bool Window::customTitleBarSupported() { return false; }

Window::~Window() {
    glfwDestroyWindow(handle);
    // Ends GLFW for the whole process, including any other window still open.
    glfwTerminate();
}

void Window::pollEvents() {
    // Goes before glfwPollEvents, which takes in the waiting input and runs the callbacks before
    // it returns.
    buttonTimes.read(handle);
    glfwPollEvents();
}

std::optional<double> Window::buttonEventTime(int button, int action) {
    return buttonTimes.take(button, action);
}

void Window::flush() {
    // With the swap interval of 1 set in the constructor, the swap is tied to the display's
    // refresh and may hold the frame loop back.
    glfwSwapBuffers(handle);
}

void Window::close(bool shouldClose) {
    // Changes only the flag that shouldClose() reads; the native window lasts until the
    // destructor.
    glfwSetWindowShouldClose(handle, shouldClose ? GLFW_TRUE : GLFW_FALSE);
}

bool Window::shouldClose() const {
    return glfwWindowShouldClose(handle) == GLFW_TRUE;
}

void Window::focus() {
    glfwFocusWindow(handle);
}

bool Window::focused() const {
    if (glfwGetWindowAttrib(handle, GLFW_FOCUSED) == GLFW_TRUE) {
        return true;
    }
    // A press received without reported focus counts as focus until the next focus callback, but
    // not while the window is hidden or iconified.
    return focusTakenByInput && glfwGetWindowAttrib(handle, GLFW_VISIBLE) == GLFW_TRUE && !iconified();
}

// Called for each key or button press. After a reported loss, the first press queues one focus
// event and clears focusLossReported, so further presses queue none. If no loss was reported, only
// the flag changes.
void Window::takeFocusByInput() {
    if (glfwGetWindowAttrib(handle, GLFW_FOCUSED) == GLFW_TRUE) {
        return;
    }
    focusTakenByInput = true;
    if (focusLossReported) {
        // Whoever heard of the loss hears of the focus coming back.
        focusLossReported = false;
        WindowEvent event = makeEvent(handle, WindowEvent::Type::focus);
        event.focus = {true};
        queue(event);
    }
}

bool Window::iconified() const {
    return glfwGetWindowAttrib(handle, GLFW_ICONIFIED) == GLFW_TRUE;
}

bool Window::maximized() const {
    return glfwGetWindowAttrib(handle, GLFW_MAXIMIZED) == GLFW_TRUE;
}

bool Window::fullscreen() const {
    // GLFW names a monitor only for a fullscreen window.
    return glfwGetWindowMonitor(handle) != nullptr;
}

void Window::fullscreen(bool enabled) {
    // A repeated request must stop here: entering fullscreen twice would save the fullscreen
    // geometry as the windowed one.
    if (enabled == fullscreen()) {
        return;
    }
    if (!enabled) {
        glfwSetWindowMonitor(handle, nullptr, windowedX, windowedY, windowedWidth, windowedHeight, GLFW_DONT_CARE);
        return;
    }
    glfwGetWindowPos(handle, &windowedX, &windowedY);
    glfwGetWindowSize(handle, &windowedWidth, &windowedHeight);
    GLFWmonitor* monitor = glfwGetPrimaryMonitor();
    // Taking the monitor's current mode keeps its resolution and refresh rate. Without one the
    // throw comes before the switch, and the window stays as it was.
    const GLFWvidmode* mode = monitor != nullptr ? glfwGetVideoMode(monitor) : nullptr;
    if (mode == nullptr) {
        throw failure("Failed to show fullscreen window");
    }
    glfwSetWindowMonitor(handle, monitor, 0, 0, mode->width, mode->height, mode->refreshRate);
}

std::string Window::title() const {
    return windowTitle;
}

void Window::title(const std::string& text) {
    glfwSetWindowTitle(handle, text.c_str());
    // title() answers from this copy.
    windowTitle = text;
}

void Window::move(std::int32_t x, std::int32_t y) {
    glfwSetWindowPos(handle, x, y);
}

std::int32_t Window::x() const {
    int x = 0;
    glfwGetWindowPos(handle, &x, nullptr);
    return x;
}

std::int32_t Window::y() const {
    int y = 0;
    glfwGetWindowPos(handle, nullptr, &y);
    return y;
}

void Window::resize(std::int32_t width, std::int32_t height) {
    glfwSetWindowSize(handle, width, height);
}

std::int32_t Window::width() const {
    int width = 0;
    glfwGetWindowSize(handle, &width, nullptr);
    return width;
}

std::int32_t Window::height() const {
    int height = 0;
    glfwGetWindowSize(handle, nullptr, &height);
    return height;
}

// Counted in pixels, while width() is in screen coordinates; on a scaled display the two can
// differ.
std::int32_t Window::framebufferWidth() const {
    int width = 0;
    glfwGetFramebufferSize(handle, &width, nullptr);
    return width;
}

std::int32_t Window::framebufferHeight() const {
    int height = 0;
    glfwGetFramebufferSize(handle, nullptr, &height);
    return height;
}

void Window::limitSize(std::int32_t minWidth, std::int32_t minHeight, std::int32_t maxWidth, std::int32_t maxHeight) {
    // Any negative value lifts that limit: 640, 480, -1, -1 sets a minimum size and no maximum.
    auto limit = [](std::int32_t value) { return value < 0 ? GLFW_DONT_CARE : value; };
    glfwSetWindowSizeLimits(handle, limit(minWidth), limit(minHeight), limit(maxWidth), limit(maxHeight));
}

void Window::icon(const std::vector<Image>& images) {
    if (images.empty()) {
        defaultIcon();
        return;
    }
    std::vector<GLFWimage> native;
    native.reserve(images.size());
    for (const auto& image : images) {
        // The window system reads width x height pixels from the pointer; an image without
        // pixels or with a size of zero or less would make it read nothing valid.
        if (image.pixels == nullptr || image.width <= 0 || image.height <= 0) {
            throw std::runtime_error("Invalid icon image of " + std::to_string(image.width) + " x " +
                                     std::to_string(image.height) + " pixels" +
                                     (image.pixels == nullptr ? " without pixel data" : ""));
        }
        // GLFW's struct wants a non-const pointer, but the pixels are only read, and copied before
        // glfwSetWindowIcon returns. They must be 8-bit RGBA: a 16 x 16 image takes 1024 bytes.
        native.push_back({image.width, image.height, const_cast<unsigned char*>(image.pixels)});
    }
    glfwSetWindowIcon(handle, static_cast<int>(native.size()), native.data());
}

void Window::icon(const std::vector<CompressedImage>& images) {
    DecodedIcons decoded;
    // The decoder's flip setting is shared with other image loading and may have been left on;
    // GLFW expects the top row first.
    stbi_set_flip_vertically_on_load(0);
    for (const auto& image : images) {
        // The decoder takes an int length: a larger or absent image is refused, never
        // truncated into a shorter read.
        if (image.data == nullptr || image.size == 0 || image.size > static_cast<std::uint64_t>(INT_MAX)) {
            throw std::runtime_error("Failed to load icon image from memory");
        }
        int width = 0;
        int height = 0;
        int channels = 0;
        // The final 4 asks for RGBA whatever the image holds, as GLFW needs; channels receives the
        // image's own count and is not used.
        unsigned char* pixels =
            stbi_load_from_memory(image.data, static_cast<int>(image.size), &width, &height, &channels, 4);
        if (pixels == nullptr) {
            throw std::runtime_error("Failed to load icon image from memory");
        }
        decoded.images.push_back({width, height, pixels});
    }
    // Each image was either added or threw, so an empty list here means that none was passed in.
    if (decoded.images.empty()) {
        defaultIcon();
        return;
    }
    glfwSetWindowIcon(handle, static_cast<int>(decoded.images.size()), decoded.images.data());
}

void Window::defaultIcon() {
    // A count of zero makes GLFW go back to the system's default icon.
    glfwSetWindowIcon(handle, 0, nullptr);
}

void Window::titleBarDimensions(const Rect& caption, const Rect& close, const Rect& maximize, const Rect& minimize) {
    // Kept for TitleBarHitTestCallback, which compares them with window coordinates.
    titleBarRect = caption;
    closeButtonRect = close;
    maximizeButtonRect = maximize;
    minimizeButtonRect = minimize;
}

float Window::dpiScale() const {
    GLFWmonitor* monitor = glfwGetPrimaryMonitor();
    if (monitor == nullptr) {
        return 1.0f;
    }
    float x = 1.0f;
    float y = 1.0f;
    glfwGetMonitorContentScale(monitor, &x, &y);
    // The horizontal scale of the primary monitor, whichever monitor the window is on; a monitor
    // set to 150 % gives 1.5.
    return x;
}

GLFWwindow* Window::glfwWindow() const {
    return handle;
}

std::string Window::clipboardString() {
    // Another program's text is asked for with a deadline; the editor's own comes from GLFW,
    // which keeps it in memory.
    SelectionReader* reader = SelectionReader::ofWindowSystem();
    // With no owner at all, read() returns empty at once. Without a reader, GLFW is asked whoever
    // the owner is.
    if (reader != nullptr && !reader->ownedBySelf()) {
        return reader->read(clipboardTimeout);
    }
    const char* text = glfwGetClipboardString(nullptr);
    return text != nullptr ? std::string(text) : std::string();
}

void Window::clipboardString(const std::string& text) {
    // The claim must come before noteOwnOwner, which records whoever owns the clipboard at that
    // moment. Noted too early, the editor's own text would be requested over the second connection
    // and the read would wait for an answer this thread can't give.
    glfwSetClipboardString(nullptr, text.c_str());
    if (SelectionReader* reader = SelectionReader::ofWindowSystem()) {
        reader->noteOwnOwner();
    }
}

std::string Window::keyName(std::uint32_t key) {
    // Also catches GLFW_KEY_UNKNOWN, which is -1 and becomes the largest value when unsigned. Keys
    // that print nothing, such as F1, have no name and give an empty string below.
    if (key > static_cast<std::uint32_t>(GLFW_KEY_LAST)) {
        return {};
    }
    const char* name = glfwGetKeyName(static_cast<int>(key), 0);
    return name != nullptr ? std::string(name) : std::string();
}

std::string Window::keyNameFromScanCode(std::uint32_t scanCode) {
    if (scanCode > static_cast<std::uint32_t>(INT_MAX)) {
        return {};
    }
    // GLFW looks at the scan code only when the key is GLFW_KEY_UNKNOWN.
    const char* name = glfwGetKeyName(GLFW_KEY_UNKNOWN, static_cast<int>(scanCode));
    return name != nullptr ? std::string(name) : std::string();
}

void Window::CloseCallback(GLFWwindow* window) {
    if (ours(window)) {
        // GLFW has already set the close flag by now; close(false) withdraws it.
        queue(makeEvent(window, WindowEvent::Type::close));
    }
}

void Window::ResizeCallback(GLFWwindow* window, int width, int height) {
    if (!ours(window)) {
        return;
    }
    WindowEvent event = makeEvent(window, WindowEvent::Type::resize);
    event.resize = {width, height};
    queue(event);
}

void Window::FocusCallback(GLFWwindow* window, int focused) {
    if (!ours(window)) {
        return;
    }
    Window* self = static_cast<Window*>(glfwGetWindowUserPointer(window));
    // A real report from the window system replaces what was assumed from input. A loss is
    // remembered so that a later press can announce the focus again.
    self->focusTakenByInput = false;
    self->focusLossReported = focused != GLFW_TRUE;
    WindowEvent event = makeEvent(window, WindowEvent::Type::focus);
    event.focus = {focused == GLFW_TRUE};
    queue(event);
}

void Window::KeyCallback(GLFWwindow* window, int key, int scanCode, int action, int mods) {
    // Repeats are dropped, so a key held down gives one keyDown and one keyUp.
    if (!ours(window) || (action != GLFW_PRESS && action != GLFW_RELEASE)) {
        return;
    }
    if (action == GLFW_PRESS) {
        // Comes before the key event is queued, so a returning focus is announced ahead of the
        // press that brought it.
        static_cast<Window*>(glfwGetWindowUserPointer(window))->takeFocusByInput();
    }
    WindowEvent event =
        makeEvent(window, action == GLFW_PRESS ? WindowEvent::Type::keyDown : WindowEvent::Type::keyUp);
    event.key = {key, scanCode, mods};
    queue(event);
}

void Window::TextCallback(GLFWwindow* window, unsigned int codepoint) {
    if (!ours(window)) {
        return;
    }
    WindowEvent event = makeEvent(window, WindowEvent::Type::text);
    event.text = {codepoint};
    queue(event);
}

void Window::CursorPositionCallback(GLFWwindow* window, double x, double y) {
    if (!ours(window)) {
        return;
    }
    // GLFW counts y down from the top edge, the event counts up from the bottom: in a window 600
    // high, y = 10.7 is cut to 10 and becomes 590.
    int height = 0;
    glfwGetWindowSize(window, nullptr, &height);
    WindowEvent event = makeEvent(window, WindowEvent::Type::cursorPosition);
    // Widened so that a cursor far outside the window cannot overflow the subtraction.
    auto flipped = static_cast<std::int64_t>(height) - truncateToInt32(y);
    event.cursorPosition = {truncateToInt32(x), truncateToInt32(static_cast<double>(flipped))};
    queue(event);
}

void Window::MouseButtonCallback(GLFWwindow* window, int button, int action, int /*mods*/) {
    if (!ours(window) || (action != GLFW_PRESS && action != GLFW_RELEASE)) {
        return;
    }
    if (action == GLFW_PRESS) {
        static_cast<Window*>(glfwGetWindowUserPointer(window))->takeFocusByInput();
    }
    WindowEvent event = makeEvent(
        window, action == GLFW_PRESS ? WindowEvent::Type::mouseButtonDown : WindowEvent::Type::mouseButtonUp);
    event.mouseButton = {button};
    queue(event);
}

void Window::MouseWheelCallback(GLFWwindow* window, double /*xOffset*/, double yOffset) {
    if (!ours(window)) {
        return;
    }
    WindowEvent event = makeEvent(window, WindowEvent::Type::mouseWheel);
    // Hundredths of a scroll step, so that fine scrolling survives the integer: 1.0 gives 100, and
    // 0.125 gives 12.
    event.mouseWheel = {truncateToInt32(yOffset * 100.0)};
    queue(event);
}

void Window::FileDropCallback(GLFWwindow* window, int count, const char** paths) {
    if (!ours(window) || count <= 0 || paths == nullptr || paths[0] == nullptr) {
        return;
    }
    WindowEvent event = makeEvent(window, WindowEvent::Type::fileDrop);
    // Only the first of several dropped paths is reported, cut to maxPathLength bytes.
    event.setDroppedPath(std::string_view(paths[0], strnlen(paths[0], WindowEvent::maxPathLength)));
    queue(event);
}

void Window::TitleBarHitTestCallback(GLFWwindow* window, int x, int y, int* result) {
    if (result == nullptr || !ours(window)) {
        return;
    }
    const auto& self = *static_cast<Window*>(glfwGetWindowUserPointer(window));
    auto px = static_cast<float>(x);
    auto py = static_cast<float>(y);
    // The first match wins, so the buttons are tested before the caption, which may lie beneath
    // them. A point outside all four belongs to the client area.
    if (self.closeButtonRect.contains(px, py)) {
        *result = hitClose;
    } else if (self.maximizeButtonRect.contains(px, py)) {
        *result = hitMaximize;
    } else if (self.minimizeButtonRect.contains(px, py)) {
        *result = hitMinimize;
    } else if (self.titleBarRect.contains(px, py)) {
        *result = hitCaption;
    } else {
        *result = hitClient;
    }
}

void Window::ErrorCallback(int code, const char* description) {
    // GLFW's text is valid only during the callback, so it is copied. A null description leaves
    // just the code in brackets.
    errorString = std::string(description != nullptr ? description : "") + " (" + std::to_string(code) + ")";
}

}
