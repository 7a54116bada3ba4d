#pragma once

#include <memory>

#include <imgui.h>

struct ImGuiNavItemData;
struct ImGuiWindow;

namespace lumeditor::ui {

// Where Tab and Shift+Tab go from the item with the keyboard focus when no text field is being
// edited: to the next number or text field drawn after that item in its window (Shift+Tab: the
// one before it), going round at the end, whatever the item is: a field clicked once, a
// checkbox, a button, a combo, a colour swatch or a row.
//
// Dear ImGui 1.86 tabs from the focused item only while a widget is active, and then only from
// a field: the search counts fields alone, so it never finds an item that is none and drops the
// Tab (a checkbox or button is still active in the frame of its click's release); with no
// active widget it goes to the window's first field. Here the frame's Tab request passes over
// every item drawn before the focused one and takes the first field drawn after it. ImGui looks
// at an item for a request only while one is pending, and the focused item always, and hands a
// pending request for the window's first item (an init request) to the first item it looks at,
// after which it looks at every item again; so with a Tab pending, an init request pending and
// ImGui told that none is, the first item it looks at is the focused one, which takes the init
// request, and the Tab sees the fields after it. Shift+Tab takes a second frame: ImGui's own
// Shift+Tab from that first field after the item finds the field before it, which is the last
// one before the item.
//
// A Tab that needs another frame (going round, or Shift+Tab) reports it, so that what is typed
// after it waits for the field it opens. Nothing of a Tab's requests outlives the frame it ends
// in, whatever window has the keyboard then (a popup the Tab began in may close in that frame).
// Shift+Tab from a window's only field opens that field, as Tab does.
class TabNavigation {
public:
    TabNavigation();
    ~TabNavigation();
    TabNavigation(const TabNavigation&) = delete;
    TabNavigation& operator=(const TabNavigation&) = delete;

    // After ImGui::NewFrame, before anything is drawn.
    void beginFrame();
    // After everything is drawn, before ImGui renders. Returns whether the Tab goes on in the
    // next frame.
    bool endFrame();

private:
    enum class Stage {
        none,
        // The frame scans the fields after the focused item.
        afterItem,
        // The next frame goes round to the window's first field.
        toFirstField,
        // The next frame tabs back from `nextField` (or from the focused item itself).
        backward,
        // The frame runs ImGui's own Tab request submitted for one of the two above.
        running,
    };

    bool startAfterItem();
    void settleAfterItem();
    void submit(int direction);

    Stage stage = Stage::none;
    bool forward = true;
    ImGuiID from = 0;
    ImGuiWindow* window = nullptr;
    // The first field drawn after the focused item: where Tab goes, and where Shift+Tab starts
    // (from the focused item itself when that is a field).
    std::unique_ptr<ImGuiNavItemData> nextField;
};

}
