#include "editor/ui/OpeningWindows.h"

#include <imgui.h>
#include <imgui_internal.h>

namespace lumeditor::ui {

namespace {

// Tooltips follow the pointer and never take the keyboard; child windows open with their parent.
bool isTopLevel(const ImGuiWindow& window) {
    return (window.Flags & (ImGuiWindowFlags_Tooltip | ImGuiWindowFlags_ChildWindow)) == 0;
}

// Begun in this frame to be measured, and drawn only from the next one. Tabs of the dock that are
// not selected are hidden in another way, frame after frame, and are not on their way.
bool measured(const ImGuiWindow& window) { return window.Active && window.HiddenFramesCannotSkipItems > 0; }

}

OpeningWindows::Frame OpeningWindows::endFrame() {
    const ImGuiContext& context = *GImGui;
    Frame frame;
    frame.opening = asked;
    frame.shown = !asked;
    asked = false;
    for (const ImGuiPopupData& popup : context.OpenPopupStack) {
        // Opened in this frame or the one before and not begun yet: its owner begins it in the
        // next frame. One whose owner stopped beginning it is on its way nowhere.
        const bool notBegun = popup.Window == nullptr && popup.OpenFrameCount >= context.FrameCount - 1;
        frame.opening = frame.opening || popup.OpenFrameCount == context.FrameCount;
        frame.shown = frame.shown && !notBegun && (popup.Window == nullptr || !measured(*popup.Window));
    }
    for (const ImGuiWindow* window : context.Windows) {
        if (isTopLevel(*window)) {
            frame.opening = frame.opening || (window->Active && window->Appearing);
            frame.shown = frame.shown && !measured(*window);
        }
    }
    return frame;
}

}
