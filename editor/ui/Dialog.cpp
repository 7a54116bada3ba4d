#include "editor/ui/Dialog.h"

#include <algorithm>
#include <deque>
#include <utility>

#include <imgui.h>
#include <imgui_internal.h>

#include "editor/localization/LocalizedString.h"

namespace lumeditor::ui {

namespace {

// The top-level modal ImGui shows now, and the dialogs asked to open before their turn came,
// oldest first. Main thread only, like the whole user interface.
const Dialog* shownModal = nullptr;
std::deque<const Dialog*> waitingDialogs;

}

Dialog::Dialog(std::string titleKey, std::string titlePrefix, int flags, bool modal)
    : titleKey(std::move(titleKey)), prefix(std::move(titlePrefix)), flags(flags), modal(modal) {}

Dialog::~Dialog() {
    stopWaiting();
    if (shownModal == this) {
        shownModal = nullptr;
    }
}

std::string Dialog::popupTitle() const {
    if (prefix.empty()) {
        return localization::LocalizedString(titleKey).value();
    }
    return localization::LSPrefix(prefix, titleKey, " ");
}

bool Dialog::mayOpenNow(bool topLevel) const {
    if (!topLevel) {
        return true;
    }
    if (shownModal != nullptr && shownModal != this) {
        return false;
    }
    // Another dialog asked earlier: it opens first.
    return waitingDialogs.empty() || waitingDialogs.front() == this;
}

void Dialog::stopWaiting() { std::erase(waitingDialogs, this); }

void Dialog::display() {
    std::string name = popupTitle();
    bool topLevel = GImGui->BeginPopupStack.Size == 0;
    if (opening && mayOpenNow(topLevel)) {
        ImGui::OpenPopup(name.c_str());
        opening = false;
        stopWaiting();
        if (modal && topLevel) {
            shownModal = this;
        }
    }
    pushStyle();
    bool shown = false;
    if (modal) {
        bool keepOpen = true;
        shown = ImGui::BeginPopupModal(name.c_str(), &keepOpen, flags);
    } else {
        shown = ImGui::BeginPopup(name.c_str(), flags);
    }
    isOpenFlag = shown;
    displaying = shown;
    popStyle();
    if (shown) {
        if (closeRequested) {
            ImGui::CloseCurrentPopup();
            closeRequested = false;
            isOpenFlag = false;
        } else {
            displayContent();
        }
        ImGui::EndPopup();
    }
    displaying = false;
    if (shownModal == this && !isOpenFlag && !opening) {
        shownModal = nullptr;
    }
}

void Dialog::open() {
    isOpenFlag = true;
    closeRequested = false;
    if (!opening) {
        opening = true;
        waitingDialogs.push_back(this);
    }
}

void Dialog::close() {
    if (displaying) {
        ImGui::CloseCurrentPopup();
    } else if (opening) {
        opening = false;
        stopWaiting();
    } else {
        closeRequested = true;
    }
    isOpenFlag = false;
}

void Dialog::title(std::string key, std::string newPrefix) {
    titleKey = std::move(key);
    prefix = std::move(newPrefix);
}

ActionDialog::ActionDialog(std::string titleKey, std::string titlePrefix, int flags, bool modal)
    : Dialog(std::move(titleKey), std::move(titlePrefix), flags, modal) {}

void ActionDialog::addAction(int result, std::string labelKey) {
    actionList.push_back(Action{result, std::move(labelKey)});
}

void ActionDialog::removeAction(int result) {
    std::erase_if(actionList, [result](const Action& action) { return action.result == result; });
}

void ActionDialog::closeWithResult(int code) {
    resultCode = code;
    onResult(code);
    close();
}

void ActionDialog::displayContent() {
    displayInnerContent();
    ImGui::Spacing();
    ImGui::Separator();
    ImGui::Spacing();
    // A copy: onResult may change the buttons.
    std::vector<Action> buttons = actionList;
    for (std::size_t index = 0; index < buttons.size(); ++index) {
        if (index > 0) {
            ImGui::SameLine(0.0f, -1.0f);
        }
        ImGui::PushID(static_cast<int>(index));
        bool pressed = ImGui::Button(localization::LocalizedString(buttons[index].labelKey).c_str());
        ImGui::PopID();
        if (pressed) {
            closeWithResult(buttons[index].result);
        }
    }
}

}
