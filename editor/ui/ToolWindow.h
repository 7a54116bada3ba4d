#pragma once

#include <string>

#include <imgui.h>

#include "editor/ui/Window.h"

namespace lumeditor::ui {

// Places the next window on the given part of the work area (left, top, width, height as
// fractions) when it has no saved place yet.
void placeWindowOnFirstUse(ImVec4 placement);

// One of the editor's nine tool windows while it has no content of its own yet: a window with
// its stable id, title and icon. Until the dock space places it, it opens on its own part of
// the screen, given as fractions of the work area (left, top, width, height).
class ToolWindow final : public Window {
public:
    ToolWindow(std::string id, std::string titleKey, std::string icon, ImVec4 placement);

protected:
    void displayContent() override {}
    void pushStyle() override;

private:
    ImVec4 placement;
};

}
