/*
 * Draws a message and, when there are any, details behind a header that starts collapsed. A call
 * to content replaces both texts and both key flags together, and every display reads them again.
 */
#include "editor/ui/MessageDialog.h"

#include <utility>

#include <imgui.h>

#include "editor/localization/LocalizedString.h"

namespace lumeditor::ui {

namespace {

constexpr int messageDialogFlags = ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoScrollbar |
                                   ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_AlwaysAutoResize |
                                   ImGuiWindowFlags_NoSavedSettings;

// Wrapped and never read as a format string: messages carry file names and exception texts.
void wrappedText(const std::string& text) {
    // A wrap position of 0 means the right edge of the content region, whose width pushStyle sets.
    ImGui::PushTextWrapPos(0.0f);
    ImGui::TextUnformatted(text.c_str(), text.c_str() + text.size());
    ImGui::PopTextWrapPos();
}

}

MessageDialog::MessageDialog() : ActionDialog("Message", "", messageDialogFlags, true) { addAction(1, "label_ok"); }

void MessageDialog::content(std::string message, std::string details, bool messageKey, bool detailsKey) {
    messageText = std::move(message);
    detailsText = std::move(details);
    messageIsKey = messageKey;
    detailsIsKey = detailsKey;
}

// The window sizes itself to its content, but wrapped text takes its width from the window, so a
// width is given: 20 font sizes, or 320 pixels at a size of 16. The 0 leaves the height automatic.
void MessageDialog::pushStyle() { ImGui::SetNextWindowContentSize(ImVec2(ImGui::GetFontSize() * 20.0f, 0.0f)); }

void MessageDialog::displayInnerContent() {
    wrappedText(messageIsKey ? localization::LocalizedString(messageText).value() : messageText);
    if (detailsText.empty()) {
        return;
    }
    ImGui::Spacing();
    if (ImGui::CollapsingHeader(localization::LocalizedString("label_details").c_str())) {
        wrappedText(detailsIsKey ? localization::LocalizedString(detailsText).value() : detailsText);
    }
}

}
