#pragma once

#include "editor/platform/Glfw.h"
#include <imgui.h>

#include <functional>
#include <string>

#include "tests/support/MouseHarness.h"

namespace lumeditor::ui::test {

// Maps the keys a typed edit uses as the GLFW back end maps them.
inline void mapEditingKeys() {
    ImGuiIO& io = ImGui::GetIO();
    io.KeyMap[ImGuiKey_Enter] = GLFW_KEY_ENTER;
    io.KeyMap[ImGuiKey_Escape] = GLFW_KEY_ESCAPE;
    io.KeyMap[ImGuiKey_Backspace] = GLFW_KEY_BACKSPACE;
    io.KeyMap[ImGuiKey_A] = GLFW_KEY_A;
    io.KeyMap[ImGuiKey_Tab] = GLFW_KEY_TAB;
}

// A key pressed in one frame and released in the next.
inline void pressKey(const std::function<void()>& frame, int glfwKey, bool ctrl = false, bool shift = false) {
    ImGuiIO& io = ImGui::GetIO();
    io.KeyCtrl = ctrl;
    io.KeyShift = shift;
    io.KeysDown[glfwKey] = true;
    frame();
    io.KeysDown[glfwKey] = false;
    io.KeyCtrl = false;
    io.KeyShift = false;
    frame();
}

// What a user does to type a number into a drag field: a double click turns it into a text
// field, Ctrl+A and Backspace empty it, the text arrives, Enter ends the edit.
inline void typeIntoField(MouseScript& mouse, const std::function<void()>& frame, ImVec2 at,
                          const std::string& text) {
    mouse.click(at);
    ImGuiIO& io = ImGui::GetIO();
    io.MouseDown[0] = true;
    frame();
    io.MouseDown[0] = false;
    frame();
    pressKey(frame, GLFW_KEY_A, true);
    pressKey(frame, GLFW_KEY_BACKSPACE);
    io.AddInputCharactersUTF8(text.c_str());
    frame();
    pressKey(frame, GLFW_KEY_ENTER);
}

}
