/*
 * Draws a menu bar whose items act as push buttons and turns each click into an event or a camera
 * step. The enabled states, the resolution and the zoom are read afresh at every display from the
 * pointers last handed to effectAsset, so the owner must replace those before either object goes
 * away. The resolution button only opens a dialog, which is displayed after the menu bar has ended
 * and whose result is sent in the same pass.
 */
#include "editor/ui/MainToolBar.h"

#include <cmath>
#include <cstdio>

#include <imgui.h>

#include "editor/events/CameraEvents.h"
#include "editor/events/DialogEvents.h"
#include "editor/events/EventChannel.h"
#include "editor/events/ProjectEvents.h"
#include "editor/ui/Icons.h"
#include "editor/ui/MainBarParts.h"
#include "editor/ui/SelectionState.h"
#include "editor/ui/scene/SceneCameraController.h"
#include "engine/asset/EffectAsset.h"

namespace lumeditor::ui {
namespace {

using mainbar::barFlags;
using mainbar::broadcast;

// Shown while no project is open.
constexpr std::uint32_t defaultResolution = 1024;

// A disabled item is greyed and never returns true, so the branch behind a button runs only when
// its condition held in that frame.
bool button(const char* icon, bool enabled) { return ImGui::MenuItem(icon, nullptr, false, enabled); }

}

MainToolBar::MainToolBar(SelectionState& selection, SceneCameraController& cameraController,
                         graphics::GraphicsDevice& device, rendering::GraphicsResourceCollection& resources,
                         assets::CachedAssetLoader<emberlume::EffectAsset>& effectLoader,
                         const ObjectMenus::Factory& makeObjectMenus)
    : SideBar("main_tool_bar", barFlags, ImGuiDir_Up), selection(selection), cameraController(cameraController) {
    if (makeObjectMenus) {
        objectMenus(makeObjectMenus(device, resources, effectLoader));
    }
}

void MainToolBar::effectAsset(const emberlume::EffectAsset* effectAsset,
                              const commands::CommandStack<emberlume::EffectAsset>* history) {
    asset = effectAsset;
    commandStack = history;
    // Null is forwarded too, so the add and edit menus change project together with the bar's own
    // buttons.
    menusEffectAsset(effectAsset);
}

std::string MainToolBar::zoomText(const emberlume::EffectAsset& asset) {
    if (asset.effect().is3d()) {
        return {};
    }
    // Printed from the rounded double: a zoom read from a file may be 0, and its infinite
    // percentage must not pass through an integer.
    char percentage[32];
    // Halves are rounded away from zero before printing: a zoom of 0.125 gives 12.5 and prints
    // "13%", where "%.0f" alone would normally print "12%".
    std::snprintf(percentage, sizeof(percentage), "%.0f%%", std::round(100.0 * mainbar::shownZoom(asset)));
    return percentage;
}

// One variable is pushed here and popStyle pops one; the two counts must change together.
void MainToolBar::pushStyle() { ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 0.0f); }

void MainToolBar::popStyle() { ImGui::PopStyleVar(); }

void MainToolBar::displayContent() {
    if (ImGui::BeginMenuBar()) {
        displayButtons();
        ImGui::EndMenuBar();
    }
    // Kept outside the menu bar's block so that an open dialog is still drawn when BeginMenuBar
    // returns false. The result is queued after the display, so a choice made in this frame is
    // sent in this frame.
    resolutionPopup.display();
    resolutionPopup.queueResult();
}

void MainToolBar::displayButtons() {
    const bool projectOpen = asset != nullptr;
    if (button(icons::file, true)) {
        broadcast(NewProjectDialogOpenEvent{});
    }
    if (button(icons::folderOpen, true)) {
        broadcast(OpenProjectDialogOpenEvent{true});
    }
    if (button(icons::contentSave, projectOpen)) {
        broadcast(SaveProjectDialogOpenEvent{false});
    }
    ImGui::Separator();
    if (button(icons::video, projectOpen)) {
        broadcast(RenderWindowOpenEvent{});
    }
    ImGui::Separator();
    // The history is null while no project is open, so it is tested before its list is read.
    if (button(icons::undo, commandStack != nullptr && !commandStack->undoCommands().empty())) {
        events::EventChannel::queue(UndoEvent{});
    }
    if (button(icons::redo, commandStack != nullptr && !commandStack->redoCommands().empty())) {
        events::EventChannel::queue(RedoEvent{});
    }
    ImGui::Spacing();
    if (ImGui::BeginMenu(icons::plusThick, projectOpen)) {
        mainbar::displayAddEntries(this->objectMenus(), selection);
        ImGui::EndMenu();
    }
    mainbar::displayEditEntries(this->objectMenus(), selection, true);
    ImGui::Separator();

    // The same pair labels the button and seeds the dialog, which therefore opens with the size
    // just shown.
    std::uint32_t width = projectOpen ? asset->previewSettings().frameWidth : defaultResolution;
    std::uint32_t height = projectOpen ? asset->previewSettings().frameHeight : defaultResolution;
    // Two 32-bit values need at most 10 + 3 + 10 characters and a terminator, 24 in all.
    char resolution[32];
    std::snprintf(resolution, sizeof(resolution), "%u x %u", width, height);
    if (button(resolution, projectOpen)) {
        resolutionPopup.reset(width, height);
        resolutionPopup.open();
    }
    ImGui::Spacing();

    // The pointer may be null here, whereas zoom needs the asset itself: it is dereferenced only
    // after a click on an enabled item.
    if (button(icons::magnifyMinus, mainbar::canZoomOut(asset))) {
        mainbar::zoom(cameraController, *asset, -1.0);
    }
    if (projectOpen && !asset->effect().is3d()) {
        ImGui::TextUnformatted(zoomText(*asset).c_str());
    }
    if (button(icons::magnifyPlus, mainbar::canZoomIn(asset))) {
        mainbar::zoom(cameraController, *asset, 1.0);
    }
    if (button(icons::fitToScreen, projectOpen)) {
        events::EventChannel::queue(CameraAutoCropEvent{});
    }
}

}
