/*
 * Runs the frame shared by editor windows: the open flag gates both drawing paths, the style hooks
 * wrap the begin call, and the derived body is drawn before End. A window is drawn either by
 * display or as a dock tab by displayDocked. The ImGui name is built anew from title and id on
 * each call, so focus and collapse address the window that was drawn.
 */
#include "editor/ui/Window.h"

#include <algorithm>
#include <utility>

#include <imgui.h>

#include "editor/dock/DockSpace.h"
#include "editor/localization/LocalizedString.h"
#include "editor/ui/Context.h"

namespace lumeditor::ui {

Window::Window(std::string id, std::string titleKey, std::string titlePrefix, int flags, bool closable)
    : windowId(std::move(id)), titleKey(std::move(titleKey)), titlePrefix(std::move(titlePrefix)), flags(flags),
      closable(closable) {}

void Window::open() {
    if (!isOpenFlag) {
        awaitWindow();
    }
    isOpenFlag = true;
}

void Window::display() {
    if (!isOpenFlag) {
        return;
    }
    pushStyle();
    // ImGui clears isOpenFlag itself when the close button is pressed; a null pointer leaves that
    // button out.
    bool visible = ImGui::Begin(name().c_str(), closable ? &isOpenFlag : nullptr, flags);
    // Popped before the body, so the pushed style reaches the window's frame but not its contents.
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

void Window::openingSize(float width, float height) {
    const float fontSize = ImGui::GetFontSize();
    const ImGuiViewport* viewport = ImGui::GetMainViewport();
    const ImVec2 position = ImGui::GetWindowPos();
    // With a font size of 16, a width of 40 asks for 640 pixels; a window at x 1500 in a work area
    // ending at 1920 gets 420.
    const float roomX = viewport->WorkPos.x + viewport->WorkSize.x - position.x;
    const float roomY = viewport->WorkPos.y + viewport->WorkSize.y - position.y;
    const ImVec2 size(std::min(width * fontSize, roomX), height > 0.0f ? std::min(height * fontSize, roomY) : 0.0f);
    ImGui::SetWindowSize(size, ImGuiCond_FirstUseEver);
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
