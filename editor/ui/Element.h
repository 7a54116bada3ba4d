#pragma once

#include <string>

#include <imgui.h>

namespace lumeditor::ui {

// Base of a custom widget laid out as one ImGui item. Width: negative = the available width
// plus the value, 0 = the current item width, positive = pixels. Height: negative = the
// available height plus the value, otherwise pixels.
class Element {
public:
    explicit Element(std::string id);
    virtual ~Element() = default;

    // Reserves the item and, when ImGui accepts it, draws it; nothing in a window that skips
    // its items.
    void display();

    const std::string& id() const { return elementId; }
    void size(ImVec2 itemSize) { elementSize = itemSize; }
    ImVec2 size() const { return elementSize; }

protected:
    virtual void displayElement(unsigned int itemId, ImVec2 min, ImVec2 max) = 0;

private:
    std::string elementId;
    ImVec2 elementSize{0.0f, 0.0f};
};

}
