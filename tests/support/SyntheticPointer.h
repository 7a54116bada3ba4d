#pragma once

#include <functional>

#include <imgui.h>

#include "tests/support/HeadlessImGui.h"

namespace lumeditor::test {

// Pointer and keys driven frame by frame over a headless ImGui context: input in this ImGui
// version is state, so every step is a frame of the body.
class SyntheticPointer {
public:
    SyntheticPointer(HeadlessImGui& gui, std::function<void()> body)
        : runFrame([&gui, body = std::move(body)] { gui.frame(body); }) {}
    // Frames run by the caller's own function, which brackets them itself (drawing them too).
    explicit SyntheticPointer(std::function<void()> runFrame) : runFrame(std::move(runFrame)) {}

    void frame() { runFrame(); }
    void moveTo(ImVec2 p) {
        ImGui::GetIO().MousePos = p;
        frame();
    }
    void press(int button = ImGuiMouseButton_Left) {
        ImGui::GetIO().MouseDown[button] = true;
        frame();
    }
    void release(int button = ImGuiMouseButton_Left) {
        ImGui::GetIO().MouseDown[button] = false;
        frame();
    }
    void click(ImVec2 p, int button = ImGuiMouseButton_Left) {
        moveTo(p);
        press(button);
        release(button);
    }
    // Press, two steps of movement and the release, each a frame.
    void drag(ImVec2 from, ImVec2 to) {
        moveTo(from);
        press();
        moveTo(ImVec2(0.5f * (from.x + to.x), 0.5f * (from.y + to.y)));
        moveTo(to);
        release();
    }
    // Runs the action while the key (a GLFW key code) is held.
    void withKey(int key, const std::function<void()>& action) {
        ImGui::GetIO().KeysDown[key] = true;
        action();
        ImGui::GetIO().KeysDown[key] = false;
    }
    void pressKey(int key) {
        ImGui::GetIO().KeysDown[key] = true;
        frame();
        ImGui::GetIO().KeysDown[key] = false;
        frame();
    }

private:
    std::function<void()> runFrame;
};

}
