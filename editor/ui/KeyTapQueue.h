#pragma once

#include <functional>
#include <utility>
#include <vector>

namespace lumeditor::ui {

// Keeps every key press visible to ImGui for at least one frame. Dear ImGui 1.86 reads keys as
// state (io.KeysDown) once per frame, so a press and its release arriving between two frames
// (a quick tap, or any tap while a frame is slow) would never be seen as a press. A release of
// a key pressed since the last frame is therefore held back until that frame has ended, the way
// later ImGui versions queue their input.
class KeyTapQueue {
public:
    // Hands a key event on to ImGui's back end: key, scan code, GLFW action, modifiers.
    using Forward = std::function<void(int, int, int, int)>;

    explicit KeyTapQueue(Forward forward) : forward(std::move(forward)) {}

    // A key event from the window (GLFW_PRESS, GLFW_REPEAT or GLFW_RELEASE).
    void key(int key, int scanCode, int action, int mods);
    // After the frame that saw the presses: the held releases go through now.
    void frameEnded();

private:
    struct HeldRelease {
        int key = 0;
        int scanCode = 0;
        int mods = 0;
    };

    Forward forward;
    std::vector<int> pressedSinceFrame;
    std::vector<HeldRelease> heldReleases;
};

}
