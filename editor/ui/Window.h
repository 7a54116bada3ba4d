#pragma once

#include <string>

namespace lumeditor::dock {
struct DockPlacement;
}

namespace lumeditor::ui {

// Base of every window of the editor. The window's id never changes and forms its ImGui name
// after "###", so its saved position and docking survive a change of language; the visible
// title is a text key translated at every display. Derived windows draw only their body.
class Window {
public:
    Window(std::string id, std::string titleKey, std::string titlePrefix, int flags, bool closable);
    virtual ~Window() = default;

    // A closed window opens in the next frame, and what is given meanwhile waits for it.
    void open();
    void close() { isOpenFlag = false; }
    bool isOpen() const { return isOpenFlag; }

    // Draws the window when it is open. ImGui's End is called whatever Begin answered, and the
    // body only when the window is visible and not collapsed.
    void display();
    // Draws the window as a tab of a dock leaf, at the leaf's place and without title bar; the
    // dock space calls it instead of display for the windows it hosts.
    void displayDocked(const dock::DockPlacement& placement);

    // Prefix, one blank and the translated title; the title alone without a prefix.
    std::string localizedTitle() const;
    // The ImGui name: the localised title, "###" and the id (the title alone for an empty id).
    std::string name() const;
    // "###" and the id: how the window stands in ImGui's settings text.
    std::string id() const;

    void focus();
    void collapse();

protected:
    virtual void displayContent() = 0;
    // Called just before the window begins; popStyle undoes it right after.
    virtual void pushStyle() {}
    virtual void popStyle() {}

    int windowFlags() const { return flags; }
    // Called from displayContent: when no size of the window was saved, gives it `width` by
    // `height` font sizes (a height of 0 follows the contents), within the main viewport.
    // Fitted to its contents instead, a window gives its stretching fields and panels no room.
    static void openingSize(float width, float height);

private:
    std::string windowId;
    std::string titleKey;
    std::string titlePrefix;
    int flags = 0;
    bool closable = false;
    bool isOpenFlag = false;
};

}
