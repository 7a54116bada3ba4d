/*
 * Lets the user choose a frame size and queues it as a scene event on confirmation. reset supplies
 * the starting size, the selection widget works on the two size fields directly, and queueResult
 * then acts on the button's code, 1 for OK and 0 for cancel.
 */
#include "editor/ui/ResolutionDialog.h"

#include <imgui.h>

#include "editor/events/EventChannel.h"
#include "editor/events/SceneEvents.h"
#include "editor/ui/ImGuiWidgetUtil.h"

namespace lumeditor::ui {

namespace {

constexpr int resolutionDialogFlags = ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoResize |
                                      ImGuiWindowFlags_NoMove | ImGuiWindowFlags_AlwaysAutoResize |
                                      ImGuiWindowFlags_NoSavedSettings;

}

const std::vector<std::string> ResolutionDialog::presetResolutionNames{
    "16 x 16",     "32 x 32", "64 x 64",  "128 x 128",    "256 x 256",   "512 x 512",
    "1024 x 1024", "HD 720p", "HD 1080p", "2K QHD 1440p", "4K UHD 2160p"};

// Paired with the names by index, so insert or remove in both lists: index 7 is "HD 720p" and 1280
// by 720. The sizes all lie between minResolution and maxResolution.
const std::vector<std::pair<std::uint32_t, std::uint32_t>> ResolutionDialog::presetResolutionTypes{
    {16, 16},     {32, 32},    {64, 64},     {128, 128},   {256, 256},  {512, 512},
    {1024, 1024}, {1280, 720}, {1920, 1080}, {2560, 1440}, {3840, 2160}};

ResolutionDialog::ResolutionDialog() : ActionDialog("##resolution_dialog", "", resolutionDialogFlags, false) {
    addAction(1, "label_ok");
    addAction(0, "label_cancel");
}

void ResolutionDialog::reset(std::uint32_t width, std::uint32_t height) {
    frameWidth = width;
    frameHeight = height;
    resetResult();
}

bool ResolutionDialog::queueResult() {
    bool accepted = result() == 1;
    if (accepted) {
        events::EventChannel::queue(SceneResolutionEvent{frameWidth, frameHeight});
    }
    // Cleared after a cancel too, so a later call does not act on an old press.
    resetResult();
    return accepted;
}

void ResolutionDialog::displayInnerContent() {
    const float fontSize = ImGui::GetFontSize();
    ImGui::ImageResolutionSelection("resolution", frameWidth, frameHeight, minResolution, maxResolution,
                                    presetResolutionTypes, presetResolutionNames, 14.0f * fontSize, 1.5f * fontSize);
}

}
