#include "editor/ui/TabNavigation.h"

#include <imgui_internal.h>

namespace lumeditor::ui {

namespace {

// A Tab (or Shift+Tab) request that ImGui made from the keyboard in this frame, and no request
// for the keyboard focus made through its interface.
bool tabRequested() {
    const ImGuiContext& context = *GImGui;
    return context.NavMoveSubmitted && (context.NavMoveFlags & ImGuiNavMoveFlags_Tabbing) != 0 &&
           (context.NavMoveFlags & ImGuiNavMoveFlags_FocusApi) == 0;
}

// A text field is being edited: ImGui tabs from it as it should.
bool editingText() {
    const ImGuiContext& context = *GImGui;
    return context.ActiveId != 0 && context.ActiveId == context.InputTextState.ID;
}

bool isField(const ImGuiNavItemData& item) {
    return item.ID != 0 && (item.InFlags & ImGuiItemFlags_Inputable) != 0 &&
           (item.InFlags & (ImGuiItemFlags_NoTabStop | ImGuiItemFlags_Disabled)) == 0;
}

// Makes the frame's Tab request go to the item, as ImGui would have found it.
void resolveTo(const ImGuiNavItemData& item) {
    ImGuiContext& context = *GImGui;
    context.NavMoveResultLocal = item;
    context.NavTabbingResultFirst = item;
    context.NavTabbingCounter = 1;
}

}

TabNavigation::TabNavigation() = default;

TabNavigation::~TabNavigation() = default;

void TabNavigation::beginFrame() {
    ImGuiContext& context = *GImGui;
    const Stage next = stage;
    stage = Stage::none;
    // Another request of this frame, or a window that lost the keyboard, ends a Tab that goes
    // on from the last frame.
    if ((next == Stage::toFirstField || next == Stage::backward) && !context.NavMoveSubmitted &&
        context.NavWindow == window && window != nullptr) {
        if (next == Stage::toFirstField) {
            submit(0);
        } else {
            if (nextField && nextField->Window == context.NavWindow) {
                ImGui::SetNavID(nextField->ID, context.NavLayer, nextField->FocusScopeId, nextField->RectRel);
            }
            submit(-1);
        }
        stage = Stage::running;
        return;
    }
    nextField.reset();
    if (tabRequested() && !editingText() && context.NavId != 0 && context.NavWindow != nullptr) {
        if (startAfterItem()) {
            stage = Stage::afterItem;
        }
    }
}

bool TabNavigation::startAfterItem() {
    ImGuiContext& context = *GImGui;
    // An init request of ImGui's own (a window just opened) goes first.
    if (context.NavInitRequest || context.NavInitResultId != 0) {
        return false;
    }
    forward = context.NavTabbingDir >= 0;
    from = context.NavId;
    window = context.NavWindow;
    nextField.reset();
    // Forward from the focused item: every field after it counts down, none resolves, and the
    // first one is kept.
    context.NavTabbingDir = +1;
    context.NavTabbingCounter = -1;
    context.NavTabbingResultFirst.Clear();
    context.NavMoveResultLocal.Clear();
    context.NavInitRequest = true;
    context.NavInitRequestFromMove = false;
    context.NavInitResultId = 0;
    context.NavAnyRequest = false;
    return true;
}

bool TabNavigation::endFrame() {
    ImGuiContext& context = *GImGui;
    if (stage == Stage::running) {
        stage = Stage::none;
        // Shift+Tab from the window's only field, or from an item with no field before it and
        // only one after it, finds none before where it started: it opens that field.
        if (nextField && tabRequested() && context.NavWindow == window && context.NavMoveResultLocal.ID == 0) {
            resolveTo(*nextField);
        }
        nextField.reset();
        return false;
    }
    if (stage != Stage::afterItem) {
        return false;
    }
    stage = Stage::none;
    const bool sameWindow = context.NavWindow == window;
    // The focused item took the init request when the frame drew it.
    const bool reached = sameWindow && context.NavInitResultId == from;
    // Nothing of the init request outlives the frame, whatever window has the keyboard now: ImGui
    // would give the keyboard to the item that took it when the next frame begins, in that
    // window. A window that took the keyboard while the frame was drawn (a popup that closed)
    // dropped the request itself, and any init request pending now is that window's own.
    if (context.NavInitResultId == from) {
        context.NavInitResultId = 0;
    }
    if (sameWindow) {
        context.NavInitRequest = false;
        context.NavInitResultId = 0;
    }
    // A request for the keyboard focus made while drawing, or a widget that cancelled the Tab,
    // has taken its place.
    if (!sameWindow || !tabRequested()) {
        return false;
    }
    settleAfterItem();
    if (!reached) {
        // The focused item was not drawn: as from no item, forward to the first field, backward
        // to the last.
        nextField.reset();
    }
    if (forward && reached && nextField) {
        resolveTo(*nextField);
        nextField.reset();
        return false;
    }
    ImGui::NavMoveRequestCancel();
    stage = forward ? Stage::toFirstField : Stage::backward;
    return true;
}

// What the scan after the focused item found: when the item is a field itself, ImGui resolved
// the request with the field after it and kept the item as the first; otherwise the first field
// after the item is kept as the first. Leaves it in `nextField`, or nothing when no field follows.
void TabNavigation::settleAfterItem() {
    const ImGuiContext& context = *GImGui;
    nextField.reset();
    if (isField(context.NavMoveResultLocal)) {
        nextField = std::make_unique<ImGuiNavItemData>(context.NavMoveResultLocal);
    } else if (isField(context.NavTabbingResultFirst) && context.NavTabbingResultFirst.ID != from) {
        nextField = std::make_unique<ImGuiNavItemData>(context.NavTabbingResultFirst);
    }
    // Shift+Tab from a field goes back from the field itself, and stays on it when it is the
    // window's only field.
    if (!forward && context.NavTabbingResultFirst.ID == from) {
        nextField = std::make_unique<ImGuiNavItemData>(context.NavTabbingResultFirst);
    }
}

// A Tab request of ImGui's own kind: 0 for the window's first field, -1 for the field before the
// focused item (or the last field, when the focused item is none).
void TabNavigation::submit(int direction) {
    ImGuiContext& context = *GImGui;
    ImGui::NavMoveRequestSubmit(ImGuiDir_None, direction < 0 ? ImGuiDir_Up : ImGuiDir_Down, ImGuiNavMoveFlags_Tabbing,
                                ImGuiScrollFlags_KeepVisibleEdgeX | ImGuiScrollFlags_KeepVisibleEdgeY);
    context.NavTabbingDir = direction;
    context.NavTabbingResultFirst.Clear();
    context.NavTabbingCounter = -1;
}

}
