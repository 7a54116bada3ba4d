#include "editor/ui/Window.h"

#include <utility>

#include <imgui.h>

#include "editor/dock/DockSpace.h"
#include "editor/localization/LocalizedString.h"

namespace lumeditor::ui {

Window::Window(std::string id, std::string titleKey, std::string titlePrefix, int flags, bool closable)
    : windowId(std::move(id)), titleKey(std::move(titleKey)), titlePrefix(std::move(titlePrefix)), flags(flags),
      closable(closable) {}

void Window::display() {
    if (!isOpenFlag) {
        return;
    }
    pushStyle();
    bool visible = ImGui::Begin(name().c_str(), closable ? &isOpenFlag : nullptr, flags);
    popStyle();
    if (visible) {
        displayContent();
    }
    ImGui::End();
}

void Window::displayDocked(const dock::DockPlacement& placement) {
    if (!isOpenFlag) {
        return;
    }
    pushStyle();
    bool visible = dock::beginDockedWindow(name().c_str(), placement, flags);
    popStyle();
    if (visible) {
        displayContent();
    }
    ImGui::End();
}

std::string Window::localizedTitle() const {
    if (titlePrefix.empty()) {
        return localization::LocalizedString(titleKey).value();
    }
    return localization::LSPrefix(titlePrefix, titleKey, " ");
}

std::string Window::name() const {
    if (windowId.empty()) {
        return localizedTitle();
    }
    return localizedTitle() + id();
}

std::string Window::id() const { return "###" + windowId; }

void Window::focus() { ImGui::SetWindowFocus(name().c_str()); }

void Window::collapse() { ImGui::SetWindowCollapsed(name().c_str(), true); }

}
