#pragma once

#include <deque>
#include <optional>

struct GLFWwindow;

namespace lumeditor::platform {

// The window system's own times of the mouse button events of a window, which the window system
// library does not pass on. When the editor has been busy, the events of a while come in one
// poll, and the moment they are handed over says nothing of how far apart they were given: two
// clicks a second apart would look like a double click. The times are read from the X
// connection's event queue just before the library takes the events from it, and matched to
// the library's button callbacks in order.
class ButtonEventTimes {
public:
    // Notes the times of the button events now waiting for the window, in order; notes of an
    // earlier poll go.
    void read(GLFWwindow* window);
    // The time, in seconds on the window system's clock, of the next noted event of this GLFW
    // button and action; nothing when it was not noted (it came in after the notes were taken).
    std::optional<double> take(int button, int action);

    // One noted event.
    struct Entry {
        int button = 0;
        int action = 0;
        double time = 0.0;
    };

private:
    std::deque<Entry> entries;
};

}
