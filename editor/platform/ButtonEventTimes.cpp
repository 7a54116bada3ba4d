#include "editor/platform/ButtonEventTimes.h"

#include "editor/platform/Glfw.h"

#include <X11/Xlib.h>

// Xlib's Bool is a macro for int that would rewrite every later use of the name, such as the
// engine's VariantValue::Bool; nothing here needs it.
#undef Bool

// The window system library's native access on X11, as its glfw3native.h declares it; that
// header also wants the headers of the X resize extension, which nothing here uses.
extern "C" {
Display* glfwGetX11Display(void);
::Window glfwGetX11Window(GLFWwindow* window);
}

namespace lumeditor::platform {

namespace {

// What the event queue is walked for: the events of one window, noted into `entries`.
struct Walk {
    ::Window window = 0;
    std::deque<ButtonEventTimes::Entry>* entries = nullptr;
};

// The window system library's numbers for the X server's buttons: 1, 2 and 3 are left, middle
// and right, 4 to 7 are wheel steps, and the buttons from 8 on follow right.
std::optional<int> libraryButton(unsigned int button) {
    switch (button) {
    case Button1:
        return GLFW_MOUSE_BUTTON_LEFT;
    case Button2:
        return GLFW_MOUSE_BUTTON_MIDDLE;
    case Button3:
        return GLFW_MOUSE_BUTTON_RIGHT;
    default:
        break;
    }
    if (button < 8 || button - 4 - Button1 > GLFW_MOUSE_BUTTON_LAST) {
        return std::nullopt;
    }
    return static_cast<int>(button - 4 - Button1);
}

// Called by Xlib for every queued event; never picks one, so every event stays where it is for
// the library to take.
int noteButtonEvent(Display*, XEvent* event, XPointer argument) {
    const auto* walk = reinterpret_cast<const Walk*>(argument);
    if ((event->type == ButtonPress || event->type == ButtonRelease) && event->xbutton.window == walk->window) {
        if (std::optional<int> button = libraryButton(event->xbutton.button)) {
            // X times are milliseconds.
            walk->entries->push_back({*button, event->type == ButtonPress ? GLFW_PRESS : GLFW_RELEASE,
                                      static_cast<double>(event->xbutton.time) / 1000.0});
        }
    }
    return 0;
}

}

void ButtonEventTimes::read(GLFWwindow* window) {
    entries.clear();
    Display* display = glfwGetX11Display();
    if (display == nullptr || window == nullptr) {
        return;
    }
    // What the server has sent joins the queue first, as the library's poll would take it.
    XEventsQueued(display, QueuedAfterReading);
    Walk walk{glfwGetX11Window(window), &entries};
    XEvent unused;
    XCheckIfEvent(display, &unused, noteButtonEvent, reinterpret_cast<XPointer>(&walk));
}

std::optional<double> ButtonEventTimes::take(int button, int action) {
    // An event the library dropped leaves its note behind: the notes before a match go.
    while (!entries.empty()) {
        const Entry entry = entries.front();
        entries.pop_front();
        if (entry.button == button && entry.action == action) {
            return entry.time;
        }
    }
    return std::nullopt;
}

}
