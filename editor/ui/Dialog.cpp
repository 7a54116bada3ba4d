/*
 * Queues, opens, draws and closes ImGui popups so that top-level modals appear one at a time, in
 * the order they were asked for. open() puts a dialog in line; its owner then has to call
 * display() every frame, which opens the popup when its turn comes, draws it and updates the state
 * once it is gone. The slot and the queue are shared by the dialogs. ActionDialog adds a row of
 * buttons that end in closeWithResult(), as Escape does where a cancelling button exists.
 */
#include "editor/ui/Dialog.h"

#include <algorithm>
#include <deque>
#include <utility>

#include <imgui.h>
#include <imgui_internal.h>

#include "editor/localization/LocalizedString.h"
#include "editor/ui/Context.h"

namespace lumeditor::ui {

namespace {

// The top-level modal ImGui shows now, and the dialogs asked to open before their turn came,
// oldest first. Main thread only, like the whole user interface.
const Dialog* shownModal = nullptr;
// Neither variable owns its dialogs: ~Dialog() removes itself from both, or mayOpenNow() would
// read a destroyed object.
std::deque<const Dialog*> waitingDialogs;

int currentFrame() { return GImGui != nullptr ? GImGui->FrameCount : 0; }

// One Escape press closes one thing: the frame in which it was used.
int escapeUsedFrame = -1;

bool escapePressed() {
    // Key repeat is off, and an active item, such as a text field being edited, keeps Escape for
    // itself.
    return ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Escape), false) && escapeUsedFrame != currentFrame() &&
           !ImGui::IsAnyItemActive();
}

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

// Last seen in frame 10, a dialog still counts in frame 11, where its display() may be yet to
// come, and is abandoned from frame 12. One that its owner stopped drawing thus blocks no other.
bool Dialog::abandoned() const { return currentFrame() - lastSeenFrame > 1; }

void Dialog::markSeen() { lastSeenFrame = currentFrame(); }

// A dialog drawn inside another popup does not queue: the modal around it may hold the slot, and
// waiting for that to close would keep it from opening.
bool Dialog::mayOpenNow(bool topLevel) const {
    if (!topLevel) {
        return true;
    }
    if (shownModal != nullptr && shownModal != this && !shownModal->abandoned()) {
        return false;
    }
    // Another dialog asked earlier and is still drawn by its owner: it opens first.
    for (const Dialog* waiting : waitingDialogs) {
        if (waiting == this) {
            return true;
        }
        if (!waiting->abandoned()) {
            return false;
        }
    }
    return true;
}

void Dialog::stopWaiting() { std::erase(waitingDialogs, this); }

void Dialog::display() {
    markSeen();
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
    if (modal) {
        // Centred each time it appears. Left to ImGui, a popup that opens again is placed beside
        // where it was, one pixel to the right, so a dialog would creep across the screen.
        ImGui::SetNextWindowPos(ImGui::GetMainViewport()->GetCenter(), ImGuiCond_Appearing, ImVec2(0.5f, 0.5f));
    }
    pushStyle();
    bool shown = false;
    if (modal) {
        bool keepOpen = true;
        // When the title bar's close button is clicked, ImGui closes the popup itself and returns
        // false, so neither cancel() nor close() runs.
        shown = ImGui::BeginPopupModal(name.c_str(), &keepOpen, flags);
    } else {
        shown = ImGui::BeginPopup(name.c_str(), flags);
    }
    isOpenFlag = shown;
    displaying = shown;
    popStyle();
    if (shown) {
        const bool topmost = GImGui->OpenPopupStack.Size > 0 &&
                             GImGui->OpenPopupStack.back().Window == ImGui::GetCurrentWindow();
        // Carries out a close() made outside display(), where this popup was not ImGui's current
        // one; the content is skipped in this frame.
        if (closeRequested) {
            ImGui::CloseCurrentPopup();
            isOpenFlag = false;
        } else if (topmost && escapePressed() && cancel()) {
            escapeUsedFrame = currentFrame();
        } else {
            displayContent();
        }
        ImGui::EndPopup();
    }
    closeRequested = false;
    displaying = false;
    visible = isOpenFlag;
    shownTopLevel = topLevel;
    // Frees the slot when the popup ended without close(). A dialog that is waiting to open again
    // keeps it.
    if (shownModal == this && !isOpenFlag && !opening) {
        shownModal = nullptr;
    }
}

void Dialog::open() {
    isOpenFlag = true;
    closeRequested = false;
    if (visible && !abandoned() && (shownModal == this || shownModal == nullptr || !modal)) {
        // Already on screen: queueing it again would make it wait behind others while it is
        // shown, and its slot would never be given up.
        if (modal && shownTopLevel && shownModal == nullptr) {
            // After close() and open() between two frames the popup stays up, but close() gave the
            // slot away, so it is taken back.
            shownModal = this;
        }
        return;
    }
    // Counts as seen from the request on, or dialogs behind it could pass it before its first
    // display().
    markSeen();
    if (!opening) {
        opening = true;
        waitingDialogs.push_back(this);
        awaitWindow();
    }
}

void Dialog::close() {
    if (displaying) {
        ImGui::CloseCurrentPopup();
    } else if (opening) {
        opening = false;
        stopWaiting();
    } else if (visible) {
        closeRequested = true;
    }
    if (shownModal == this) {
        shownModal = nullptr;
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

// The code is stored before onResult() runs, and the popup closes after it.
void ActionDialog::closeWithResult(int code) {
    resultCode = code;
    onResult(code);
    close();
}

// A lone button with result 3 gives 3 whatever its label; two buttons without a cancel or close
// label give -1, which cancel() takes as no answer.
int ActionDialog::cancelResult() const {
    for (const Action& action : actionList) {
        if (action.labelKey == "label_cancel" || action.labelKey == "label_close") {
            return action.result;
        }
    }
    return actionList.size() == 1 ? actionList.front().result : -1;
}

bool ActionDialog::cancel() {
    const int code = cancelResult();
    if (code < 0) {
        return false;
    }
    closeWithResult(code);
    return true;
}

// Modals are left to display(), which asks cancel() first; escapeUsedFrame keeps one press from
// closing both kinds.
void closePopupOnEscape() {
    ImGuiContext& context = *GImGui;
    if (context.OpenPopupStack.Size == 0) {
        return;
    }
    const ImGuiWindow* top = context.OpenPopupStack.back().Window;
    if (top != nullptr && (top->Flags & ImGuiWindowFlags_Modal) != 0) {
        return;
    }
    if (escapePressed()) {
        escapeUsedFrame = currentFrame();
        // With three popups open this closes index 2, leaves two and returns the focus to the
        // window beneath.
        ImGui::ClosePopupToLevel(context.OpenPopupStack.Size - 1, true);
    }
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
        // The index keeps buttons with equal labels apart.
        ImGui::PushID(static_cast<int>(index));
        bool pressed = ImGui::Button(localization::LocalizedString(buttons[index].labelKey).c_str());
        ImGui::PopID();
        if (pressed) {
            closeWithResult(buttons[index].result);
        }
    }
}

}
