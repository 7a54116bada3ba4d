#pragma once

namespace lumeditor::ui {

// Follows the windows, dialogs, popups and menus on their way to the screen, so that the input
// given after the event that opened one can wait until it is there. A window asked to open is
// begun in a later frame; a popup or an auto-sized window is measured in its first frame and
// drawn from the second; ImGui gives the keyboard to a window as it first begins it, so one that
// has been drawn also holds the keyboard, unless it is a tab of the dock, which never takes it.
class OpeningWindows {
public:
    // A window or dialog has been asked to open; it is drawn in a later frame.
    void requested() { asked = true; }

    struct Frame {
        // Something began to open in this frame.
        bool opening = false;
        // Everything that is opening has been drawn.
        bool shown = true;
    };
    // After everything is drawn, before ImGui renders.
    Frame endFrame();

private:
    bool asked = false;
};

}
