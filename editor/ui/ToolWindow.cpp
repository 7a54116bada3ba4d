#include "editor/ui/ToolWindow.h"

#include <utility>

namespace lumeditor::ui {

ToolWindow::ToolWindow(std::string id, std::string titleKey, std::string icon)
    : Window(std::move(id), std::move(titleKey), std::move(icon), 0, false) {}

}
