#pragma once

#include <string>
#include <utility>

#include "editor/ui/Window.h"

namespace lumeditor::test {

// A docked tool window with no content: its stable id, title and icon are all the dock space
// looks at, so layout tests dock these in place of the editor's real windows.
class PlaceholderWindow final : public ui::Window {
public:
    PlaceholderWindow(std::string id, std::string titleKey, std::string icon)
        : Window(std::move(id), std::move(titleKey), std::move(icon), 0, false) {}

protected:
    void displayContent() override {}
};

}
