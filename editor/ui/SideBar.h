#pragma once

#include <string>

namespace lumeditor::ui {

// Base of a bar along one edge of the main viewport (the title bar, the tool bar). The bar
// takes its thickness off the viewport's work area, so windows and the dock space laid out
// after it start beside it. Not deleted through a base pointer.
class SideBar {
public:
    // direction: an ImGuiDir (0 left, 1 right, 2 up, 3 down).
    SideBar(std::string id, int flags, int direction);

    void display();

    const std::string& id() const { return barId; }
    void size(float thickness) { barSize = thickness; }
    // The stored thickness when above 0, else one frame height.
    float size() const;

protected:
    ~SideBar() = default;
    virtual void displayContent() = 0;
    virtual void pushStyle() {}
    virtual void popStyle() {}

private:
    std::string barId;
    int flags = 0;
    int direction = 0;
    float barSize = -1.0f;
};

}
