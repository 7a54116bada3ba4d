/*
 * Draws a derived panel's body inside an ImGui child window; style pushes wrap only BeginChild, so
 * the body uses the surrounding style.
 */
#include "editor/ui/Panel.h"

#include <utility>

namespace lumeditor::ui {

Panel::Panel(std::string id) : panelId(std::move(id)) {}

void Panel::display() {
    pushStyle();
    bool visible = ImGui::BeginChild(panelId.c_str(), panelSize, border, panelFlags);
    popStyle();
    if (visible) {
        displayContent();
    }
    ImGui::EndChild();
}

void Panel::flags(int windowFlags, bool withBorder) {
    panelFlags = windowFlags;
    border = withBorder;
}

}
