/*
 * Sends presses and repeats straight on, and lets a release wait in heldReleases if its key is in
 * pressedSinceFrame, until frameEnded empties both lists.
 */
#include "editor/ui/KeyTapQueue.h"

#include <algorithm>

#include "editor/platform/Glfw.h"

namespace lumeditor::ui {

void KeyTapQueue::key(int key, int scanCode, int action, int mods) {
    if (action == GLFW_PRESS) {
        // Pressed again before the frame: the key stays down, its earlier release is void.
        std::erase_if(heldReleases, [key](const HeldRelease& held) { return held.key == key; });
        if (std::find(pressedSinceFrame.begin(), pressedSinceFrame.end(), key) == pressedSinceFrame.end()) {
            pressedSinceFrame.push_back(key);
        }
    } else if (action == GLFW_RELEASE &&
               std::find(pressedSinceFrame.begin(), pressedSinceFrame.end(), key) != pressedSinceFrame.end()) {
        heldReleases.push_back(HeldRelease{key, scanCode, mods});
        return;
    }
    forward(key, scanCode, action, mods);
}

void KeyTapQueue::frameEnded() {
    pressedSinceFrame.clear();
    std::vector<HeldRelease> releases;
    // The member is emptied before the loop, so a forward that calls back into key() cannot grow
    // the vector being walked; what it holds back waits for the next frameEnded.
    releases.swap(heldReleases);
    for (const HeldRelease& held : releases) {
        forward(held.key, held.scanCode, GLFW_RELEASE, held.mods);
    }
}

}
