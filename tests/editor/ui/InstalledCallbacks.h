#pragma once

#include <imgui.h>

#include "editor/platform/Glfw.h"

namespace lumeditor::ui::test {

// The input callbacks of the window as the interface context left them installed: calling
// them is what the window system does when it reports an event.
class InstalledCallbacks {
public:
    explicit InstalledCallbacks(GLFWwindow* window)
        : window(window), keyCallback(installed(window, glfwSetKeyCallback)),
          buttonCallback(installed(window, glfwSetMouseButtonCallback)),
          scrollCallback(installed(window, glfwSetScrollCallback)),
          cursorCallback(installed(window, glfwSetCursorPosCallback)),
          enterCallback(installed(window, glfwSetCursorEnterCallback)) {}

    void key(int key, int action) const { keyCallback(window, key, glfwGetKeyScancode(key), action, 0); }
    void button(int action, int button = GLFW_MOUSE_BUTTON_LEFT) const { buttonCallback(window, button, action, 0); }
    void wheel(double steps) const { scrollCallback(window, 0.0, steps); }
    void moveTo(ImVec2 position) const {
        cursorCallback(window, static_cast<double>(position.x), static_cast<double>(position.y));
    }
    void enter() const { enterCallback(window, GLFW_TRUE); }
    void leave() const { enterCallback(window, GLFW_FALSE); }

private:
    // The callback of that kind now installed on the window, left installed.
    template <typename Callback>
    static Callback installed(GLFWwindow* window, Callback (*set)(GLFWwindow*, Callback)) {
        Callback callback = set(window, nullptr);
        set(window, callback);
        return callback;
    }

    GLFWwindow* window;
    GLFWkeyfun keyCallback;
    GLFWmousebuttonfun buttonCallback;
    GLFWscrollfun scrollCallback;
    GLFWcursorposfun cursorCallback;
    GLFWcursorenterfun enterCallback;
};

}
