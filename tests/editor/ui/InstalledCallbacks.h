#pragma once

#include <cctype>
#include <string>

#include <imgui.h>

#include "editor/platform/Glfw.h"

namespace lumeditor::ui::test {

// The input callbacks of the window as the interface context left them installed: calling
// them is what the window system does when it reports an event.
class InstalledCallbacks {
public:
    explicit InstalledCallbacks(GLFWwindow* window)
        : window(window), keyCallback(installed(window, glfwSetKeyCallback)),
          charCallback(installed(window, glfwSetCharCallback)),
          buttonCallback(installed(window, glfwSetMouseButtonCallback)),
          scrollCallback(installed(window, glfwSetScrollCallback)),
          cursorCallback(installed(window, glfwSetCursorPosCallback)),
          enterCallback(installed(window, glfwSetCursorEnterCallback)) {}

    // With the modifiers held before it, as the window system tells them.
    void key(int key, int action) {
        keyCallback(window, key, glfwGetKeyScancode(key), action, heldModifiers);
        if (const int modifier = modifierOf(key); modifier != 0) {
            heldModifiers = action == GLFW_RELEASE ? heldModifiers & ~modifier : heldModifiers | modifier;
        }
    }
    // Each character as the window system gives a typed one: its key goes down, the character
    // comes, the key goes up; Shift is held around a capital, as typing tools do. Letters,
    // digits, space and . / - only.
    void type(const std::string& text) {
        for (char character : text) {
            const int code = keyOf(character);
            const bool capital = std::isupper(static_cast<unsigned char>(character)) != 0;
            if (capital) {
                key(GLFW_KEY_LEFT_SHIFT, GLFW_PRESS);
            }
            key(code, GLFW_PRESS);
            charCallback(window, static_cast<unsigned char>(character));
            key(code, GLFW_RELEASE);
            if (capital) {
                key(GLFW_KEY_LEFT_SHIFT, GLFW_RELEASE);
            }
        }
    }
    void button(int action, int button = GLFW_MOUSE_BUTTON_LEFT) const {
        buttonCallback(window, button, action, heldModifiers);
    }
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

    static int modifierOf(int key) {
        switch (key) {
        case GLFW_KEY_LEFT_SHIFT:
        case GLFW_KEY_RIGHT_SHIFT:
            return GLFW_MOD_SHIFT;
        case GLFW_KEY_LEFT_CONTROL:
        case GLFW_KEY_RIGHT_CONTROL:
            return GLFW_MOD_CONTROL;
        case GLFW_KEY_LEFT_ALT:
        case GLFW_KEY_RIGHT_ALT:
            return GLFW_MOD_ALT;
        case GLFW_KEY_LEFT_SUPER:
        case GLFW_KEY_RIGHT_SUPER:
            return GLFW_MOD_SUPER;
        default:
            return 0;
        }
    }

    static int keyOf(char character) {
        switch (character) {
        case ' ':
            return GLFW_KEY_SPACE;
        case '/':
            return GLFW_KEY_SLASH;
        case '.':
            return GLFW_KEY_PERIOD;
        case '-':
            return GLFW_KEY_MINUS;
        default:
            // GLFW numbers letter and digit keys by their upper-case character.
            return std::toupper(static_cast<unsigned char>(character));
        }
    }

    GLFWwindow* window;
    GLFWkeyfun keyCallback;
    GLFWcharfun charCallback;
    GLFWmousebuttonfun buttonCallback;
    GLFWscrollfun scrollCallback;
    GLFWcursorposfun cursorCallback;
    GLFWcursorenterfun enterCallback;
    int heldModifiers = 0;
};

}
