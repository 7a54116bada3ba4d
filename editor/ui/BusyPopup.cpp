/*
 * Draws a small window in the middle of the display, with a message and a spinner beside it. The
 * flags leave it without title bar, mouse input or keyboard navigation, so the user can not move
 * or resize it.
 */
#include "editor/ui/BusyPopup.h"

#include <utility>

#include <imgui.h>

#include "editor/ui/ImGuiWidgetUtil.h"

namespace lumeditor::ui {

namespace {

constexpr int busyPopupFlags = ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoMove |
                               ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoCollapse |
                               ImGuiWindowFlags_AlwaysAutoResize | ImGuiWindowFlags_NoSavedSettings |
                               ImGuiWindowFlags_NoMouseInputs | ImGuiWindowFlags_NoNavInputs |
                               ImGuiWindowFlags_NoNavFocus;

}

BusyPopup::BusyPopup(std::string title) : Dialog(std::move(title), "", busyPopupFlags, true) {}

void BusyPopup::pushStyle() {
    float fontSize = ImGui::GetFontSize();
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(fontSize * 2.0f, fontSize));
    ImVec2 display = ImGui::GetIO().DisplaySize;
    // The pivot of one half puts the window's centre, not its corner, on the given point: 960, 540
    // on a 1920 by 1080 display. Set always, so it stays centred when the display or the message
    // changes size.
    ImGui::SetNextWindowPos(ImVec2(display.x * 0.5f, display.y * 0.5f), ImGuiCond_Always, ImVec2(0.5f, 0.5f));
}

// Takes back the single padding variable pushed in `pushStyle`; the two counts must stay equal.
void BusyPopup::popStyle() { ImGui::PopStyleVar(); }

void BusyPopup::displayContent() {
    ImGui::AlignTextToFramePadding();
    ImGui::TextUnformatted(messageText.c_str(), messageText.c_str() + messageText.size());
    ImGui::SameLine();
    ImGui::Spacing();
    ImGui::SameLine();
    ImVec4 textColor = ImGui::GetStyleColorVec4(ImGuiCol_Text);
    // Makes the spinner opaque even where the theme's text colour is translucent.
    textColor.w = 1.0f;
    ImGui::Spinner(ImGui::GetTextLineHeight() * 0.5f, ImGui::ColorConvertFloat4ToU32(textColor), 4.0f);
}

}
