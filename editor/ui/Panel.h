#pragma once

#include <string>

#include <imgui.h>

namespace lumeditor::ui {

// Base of a region embedded in a window (an ImGui child). Derived panels draw only their body.
class Panel {
public:
    explicit Panel(std::string id);
    virtual ~Panel() = default;

    // The body is drawn only while the child is visible; EndChild is called in every case.
    void display();

    const std::string& id() const { return panelId; }
    void flags(int windowFlags, bool withBorder);
    // ImGui's child size: 0 fills the remaining space on that axis, a negative value fills up
    // to that distance from the far edge.
    void size(ImVec2 childSize) { panelSize = childSize; }
    ImVec2 size() const { return panelSize; }

protected:
    virtual void displayContent() = 0;
    virtual void pushStyle() {}
    virtual void popStyle() {}

private:
    std::string panelId;
    int panelFlags = ImGuiWindowFlags_NoSavedSettings;
    bool border = false;
    ImVec2 panelSize{0.0f, 0.0f};
};

}
