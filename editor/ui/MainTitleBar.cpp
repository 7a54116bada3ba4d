/*
 * Draws the main menu bar and, when switched on, the window title and the window buttons beside
 * it. The asset and the command history are borrowed through effectAsset and read anew each frame;
 * menus that need a project are disabled while the asset is null, which is what guards their
 * bodies. Requests for dialogs are broadcast at once, while scene, camera and undo requests are
 * queued, so the rest of the frame still reads the unchanged asset. The resolution fields and the
 * background dialog keep state between frames, and displayContent settles both after the menus
 * have run.
 */
#include "editor/ui/MainTitleBar.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <exception>
#include <initializer_list>
#include <string>

#include <imgui.h>
#include <imgui_internal.h>

#include "editor/events/ApplicationEvents.h"
#include "editor/events/CameraEvents.h"
#include "editor/events/DialogEvents.h"
#include "editor/events/ErrorEvent.h"
#include "editor/events/EventChannel.h"
#include "editor/events/ProjectEvents.h"
#include "editor/events/SceneEvents.h"
#include "editor/events/TriggerEvents.h"
#include "editor/localization/LocalizedString.h"
#include "editor/platform/DesktopOpener.h"
#include "editor/platform/Window.h"
#include "editor/settings/UserSettings.h"
#include "editor/ui/Icons.h"
#include "editor/ui/ImGuiWidgetUtil.h"
#include "editor/ui/MainBarParts.h"
#include "editor/ui/ResolutionDialog.h"
#include "editor/ui/SelectionState.h"
#include "editor/ui/scene/DebugOverlay.h"
#include "editor/ui/scene/SceneCameraController.h"
#include "editor/ui/scene/SceneWindow.h"
#include "editor/util/Constants.h"
#include "engine/asset/EffectAsset.h"

namespace lumeditor::ui {
namespace {

using localization::LocalizedString;
using mainbar::barFlags;
using mainbar::broadcast;

// The picker without alpha, small preview, label or side preview.
constexpr int backgroundDialogFlags = ImGuiColorEditFlags_NoAlpha | ImGuiColorEditFlags_NoSmallPreview |
                                      ImGuiColorEditFlags_NoLabel | ImGuiColorEditFlags_NoSidePreview;
// The flags are bits 2 + 16 + 128 + 256. An ImGui that numbers them differently stops the build
// here instead of quietly changing the picker.
static_assert(backgroundDialogFlags == 402);
constexpr int backgroundButtonFlags =
    ImGuiColorEditFlags_NoAlpha | ImGuiColorEditFlags_NoTooltip | ImGuiColorEditFlags_NoDragDrop;
// Likewise 2 + 64 + 512.
static_assert(backgroundButtonFlags == 578);

// The trigger menu lists the ids 0 to 9, one for each digit of its "T+" shortcuts.
constexpr int triggerItemCount = 10;
// The degree sign is spelled as its two UTF-8 bytes, so the text does not depend on the encoding
// the compiler assumes for the source.
constexpr char degreeFormat[] = "%.0f\xc2\xb0";

// Window buttons at a display scale of 1, in pixels.
constexpr float windowButtonHeight = 30.0f;
constexpr float windowButtonWidth = 46.0f;
constexpr float windowGlyphSize = 10.0f;
constexpr float restoreGlyphOffset = 2.0f;

// True in the frame the entry is clicked, and not while it is disabled. The shortcut is text for
// display: ImGui does not act on it, so the key has to be handled elsewhere. Mind the order of the
// last two parameters: enabled comes before ticked here, but after it in MenuItemEx.
bool item(const char* key, const char* icon, const char* shortcut = nullptr, bool enabled = true,
          bool ticked = false) {
    return ImGui::MenuItemEx(LocalizedString(key).c_str(), icon, shortcut, ticked, enabled);
}

// A true result must be matched by ImGui::EndMenu, a false one must not. A disabled menu does not
// open, and one that is open closes when it becomes disabled, so callers can pass "a project is
// open" as enabled and use the asset inside without another check.
bool beginMenu(const char* key, const char* icon, bool enabled) {
    return ImGui::BeginMenuEx(LocalizedString(key).c_str(), icon, enabled);
}

// The command's name up to its first "#", which starts an identifying suffix.
std::string newestName(const std::deque<commands::CommandStack<emberlume::EffectAsset>::Command>& history) {
    if (history.empty()) {
        return {};
    }
    // Without a "#", find returns npos and substr keeps the whole name; "Move#12" gives "Move". An
    // empty result is what greys out the undo or redo entry.
    const std::string& name = history.front().name;
    return name.substr(0, name.find('#'));
}

// Where the fields of a form inside a menu start: past its widest caption, and never before
// fieldWidth. Captions are measured, as a translated or icon-prefixed one may be wider than a
// field.
float fieldColumn(std::initializer_list<std::string> captions, float fieldWidth) {
    float widest = 0.0f;
    for (const std::string& caption : captions) {
        widest = std::max(widest, ImGui::CalcTextSize(caption.c_str()).x);
    }
    // With a fieldWidth of 96 and a spacing of 8, a widest caption of 120 puts the fields at 128,
    // while one of 60 leaves them at 96.
    return std::max(fieldWidth, widest + ImGui::GetStyle().ItemSpacing.x);
}

// A row of a form inside a menu: the caption, then the field at the form's column.
void rowLabel(const std::string& text, float column, float fieldWidth) {
    ImGui::TextUnformatted(text.c_str());
    // SameLine counts from the window's left edge, so the content region's start is added to keep
    // the column clear of the window padding. The width set below holds for the next item alone,
    // so the field must follow this call directly.
    ImGui::SameLine(ImGui::GetWindowContentRegionMin().x + column);
    ImGui::SetNextItemWidth(fieldWidth);
}

// Vertical frame padding 0 for the rows of a form inside a menu.
void pushFormRows() {
    // Each call needs one PopStyleVar before the menu ends, as ImGui checks its style stacks when
    // a window is closed. The horizontal padding is kept as it is.
    ImGui::PushStyleVar(ImGuiStyleVar_FramePadding, ImVec2(ImGui::GetStyle().FramePadding.x, 0.0f));
}

// A drag of the first `components` doubles that keeps them when any result is not finite
// (typed "nan" or "1e999").
bool dragFinite(const char* label, double* values, int components, double speed, double minimum, double maximum,
                const char* format) {
    // Three values are copied whatever `components` says, so the caller's array must hold three
    // even for a 2D position. The widget edits the copy, which leaves the caller's values whole if
    // one component turns out bad.
    double edited[3] = {values[0], values[1], values[2]};
    const float dragSpeed = static_cast<float>(speed);
    if (!ImGui::DragScalarN(label, ImGuiDataType_Double, edited, components, dragSpeed, &minimum, &maximum, format,
                            ImGuiSliderFlags_AlwaysClamp)) {
        return false;
    }
    for (int i = 0; i < components; ++i) {
        // Clamping alone is not relied on, because a NaN compares false with both limits. One bad
        // component rejects the whole edit, and the caller sees false, as if nothing had been
        // dragged.
        if (!std::isfinite(edited[i])) {
            return false;
        }
    }
    for (int i = 0; i < components; ++i) {
        values[i] = edited[i];
    }
    return true;
}

// Keeps centred glyphs on whole pixels: half of 36 is 18, and half of 29 is 14.5, which rounds up
// to 15.
float roundedHalf(float length) { return std::round(length * 0.5f); }

}

MainTitleBar::MainTitleBar(const settings::UserSettings& settings, platform::Window& window, SelectionState& selection,
                           SceneCameraController& cameraController, FilePreviewCache& previewCache,
                           SceneWindow& sceneWindow, graphics::GraphicsDevice& device,
                           rendering::GraphicsResourceCollection& resources,
                           assets::CachedAssetLoader<emberlume::EffectAsset>& effectLoader,
                           const ObjectMenus::Factory& makeObjectMenus)
    : SideBar("main_title_bar", barFlags, ImGuiDir_Up),
      settings(settings),
      window(window),
      selection(selection),
      cameraController(cameraController),
      sceneWindow(sceneWindow),
      backgroundDialog(previewCache, "label_color", "", backgroundDialogFlags) {
    // The factory may be empty. objectMenus() then stays null, and the shared add and edit helpers
    // draw nothing. The device, the resources and the loader are handed to the factory and not
    // kept by the bar itself.
    if (makeObjectMenus) {
        objectMenus(makeObjectMenus(device, resources, effectLoader));
    }
}

void MainTitleBar::effectAsset(const emberlume::EffectAsset* effectAsset,
                               const commands::CommandStack<emberlume::EffectAsset>* history) {
    // Both pointers may be null and are not owned, so this must be called again before either
    // object goes away. The menu host keeps its own copy of the asset pointer, hence the third
    // call; without it the add and edit menus would stay on the previous project.
    asset = effectAsset;
    commandStack = history;
    menusEffectAsset(effectAsset);
}

void MainTitleBar::palettePresetRepository(const PaletteRepository* repository) {
    backgroundDialog.palettePresetRepository(repository);
}

void MainTitleBar::palette(std::shared_ptr<assets::Palette> shared) { backgroundDialog.palette(std::move(shared)); }

void MainTitleBar::pushStyle() {
    // The colour is read before anything is pushed. Window background and border both take the
    // menu bar's colour, so the bar shows no edge; popStyle must pop exactly as many colours as
    // are pushed here.
    const ImVec4 background = ImGui::GetStyleColorVec4(ImGuiCol_MenuBarBg);
    ImGui::PushStyleColor(ImGuiCol_WindowBg, background);
    ImGui::PushStyleColor(ImGuiCol_Border, background);
}

void MainTitleBar::popStyle() { ImGui::PopStyleColor(2); }

void MainTitleBar::displayContent() {
    const float fieldWidth = 6.0f * ImGui::GetFontSize();
    // Cleared each frame and set again by displayViewMenu while the Resolution submenu is open, so
    // the test for dropping the edits has to come after the menu bar.
    resolutionMenuOpen = false;
    if (ImGui::BeginMenuBar()) {
        displayFileMenu();
        displayEditMenu();
        displaySimulationMenu(fieldWidth);
        displayViewMenu(fieldWidth);
        displayHelpMenu();
        // The cursor now stands behind the last menu, which is where the window's caption area may
        // begin.
        const float x = ImGui::GetCursorScreenPos().x;
        if (windowTitleShown) {
            displayWindowTitle(x);
        }
        if (windowButtonsShown) {
            displayWindowButtons(x);
        }
        ImGui::EndMenuBar();
    }
    // Edits of a closed Resolution submenu are dropped: it opens on the current resolution.
    if (!resolutionMenuOpen) {
        resolutionWidth = asset != nullptr ? asset->previewSettings().frameWidth : 1;
        resolutionHeight = asset != nullptr ? asset->previewSettings().frameHeight : 1;
    }
    // Drawn outside the menu bar, so the dialog lives on after the menu that opened it has closed.
    // The result is read after display and then reset, so that one confirmation queues one event.
    backgroundDialog.display();
    if (backgroundDialog.result() == ColorPickerDialog::resultOk) {
        events::EventChannel::queue(SceneBackgroundColorEvent{backgroundDialog.color()});
        backgroundDialog.resetResult();
    }
}

void MainTitleBar::displayFileMenu() {
    if (!beginMenu("label_file", nullptr, true)) {
        return;
    }
    const bool projectOpen = asset != nullptr;
    if (item("label_neweffect", icons::file, "Ctrl+N")) {
        broadcast(NewProjectDialogOpenEvent{});
    }
    ImGui::Separator();
    if (item("label_openeffect", icons::folderOpen, "Ctrl+O")) {
        broadcast(OpenProjectDialogOpenEvent{true});
    }
    const auto& recent = settings.projectSettings.recent;
    if (beginMenu("label_openrecent", icons::folderOpen, !recent.empty())) {
        for (std::size_t index = 0; index < recent.size(); ++index) {
            // File names may repeat across folders, and may hold "##".
            ImGui::PushID(static_cast<int>(index));
            // The folder goes into the shortcut column, which tells apart two files of the same
            // name. The pushed index gives each row its own id even then.
            const std::string name = recent[index].filename().generic_string();
            const std::string folder = recent[index].parent_path().generic_string();
            if (ImGui::MenuItem(name.c_str(), folder.c_str(), false, true)) {
                // The interface root asks first when the open project has unsaved changes.
                broadcast(RecentProjectOpenEvent{recent[index]});
            }
            ImGui::PopID();
        }
        ImGui::EndMenu();
    }
    if (item("label_addeffect", icons::folderOpen, "Ctrl+Shift+O", projectOpen)) {
        broadcast(OpenProjectDialogOpenEvent{false});
    }
    ImGui::Separator();
    // Saving needs a path to write to. With a project open but no active path this entry is
    // disabled, and Save as remains available.
    if (item("label_save", icons::contentSave, "Ctrl+S", projectOpen && !settings.projectSettings.active.empty())) {
        broadcast(SaveProjectDialogOpenEvent{false});
    }
    if (item("label_saveas", icons::contentSave, "Ctrl+Shift+S", projectOpen)) {
        broadcast(SaveProjectDialogOpenEvent{true});
    }
    ImGui::Separator();
    if (item("label_rendereffect", icons::video, "Ctrl+E", projectOpen)) {
        broadcast(RenderWindowOpenEvent{});
    }
    ImGui::Separator();
    if (item("label_converteffects", icons::swapHorizontalBold)) {
        broadcast(ConversionToolWindowOpenEvent{});
    }
    ImGui::Separator();
    if (item("label_preferences", icons::cog)) {
        broadcast(PreferenceDialogOpenEvent{});
    }
    ImGui::Separator();
    if (item("label_close", icons::closeThick, "Ctrl+Q")) {
        // Unlike the dialog requests above, closing is queued and so is not carried out in the
        // middle of drawing this menu.
        events::EventChannel::queue(CloseEvent{false});
    }
    ImGui::EndMenu();
}

void MainTitleBar::displayEditMenu() {
    if (!beginMenu("label_edit", nullptr, asset != nullptr)) {
        return;
    }
    const std::string undoName = commandStack != nullptr ? newestName(commandStack->undoCommands()) : std::string();
    const std::string redoName = commandStack != nullptr ? newestName(commandStack->redoCommands()) : std::string();
    // The command's name follows the caption after a tab, inside the label itself. With no
    // history, or an empty one, the name is empty and the entry is disabled.
    const std::string undoLabel = LocalizedString("label_undo").value() + "\t" + undoName;
    const std::string redoLabel = LocalizedString("label_redo").value() + "\t" + redoName;
    if (ImGui::MenuItemEx(undoLabel.c_str(), icons::undo, "Ctrl+Z", false, !undoName.empty())) {
        events::EventChannel::queue(UndoEvent{});
    }
    if (ImGui::MenuItemEx(redoLabel.c_str(), icons::redo, "Ctrl+Y", false, !redoName.empty())) {
        events::EventChannel::queue(RedoEvent{});
    }
    ImGui::Separator();
    mainbar::displayAddEntries(this->objectMenus(), selection);
    mainbar::displayEditEntries(this->objectMenus(), selection, false);
    // The entries above may have sent an edit, but the asset stays valid until the events are
    // delivered in the next frame.
    ImGui::Separator();
    const bool is3d = asset->effect().is3d();
    if (item("label_3deffect", icons::video3d, nullptr, true, is3d)) {
        // The event carries the wanted state, not a request to toggle. is3d was read from the
        // asset in this frame, so the tick and the value sent agree.
        events::EventChannel::queue(Effect3DEvent{!is3d});
    }
    ImGui::EndMenu();
}

void MainTitleBar::displaySimulationMenu(float fieldWidth) {
    if (!beginMenu("label_simulation", nullptr, asset != nullptr)) {
        return;
    }
    const bool playing = settings.sceneSettings.playing;
    // Caption and icon name what a click will do, not the current state: while the scene plays,
    // the entry reads as pause and sends false.
    if (item(playing ? "label_pause" : "label_play", playing ? icons::pause : icons::play, "Space")) {
        events::EventChannel::queue(ScenePlayEvent{!playing});
    }
    if (item("label_restart", icons::skipBackward, "Shift+Space")) {
        events::EventChannel::queue(SceneRestartEvent{});
    }
    if (beginMenu("label_triggerevent", icons::lightningBolt, true)) {
        displayTriggerMenu();
        ImGui::EndMenu();
    }
    ImGui::Separator();

    // Copies for this frame only. A drag changes the copy and queues it, and the field shows the
    // new value once the handled event has reached the asset.
    double duration = asset->previewSettings().duration;
    double speed = asset->previewSettings().playbackSpeed;
    const std::string durationCaption = localization::LSPrefix(icons::clock, "label_duration", "   ");
    const std::string speedCaption = localization::LSPrefix(icons::speedometer, "label_playback", "   ");
    const float column = fieldColumn({durationCaption, speedCaption}, fieldWidth);
    pushFormRows();
    rowLabel(durationCaption, column, fieldWidth);
    // A duration that is not above 0 is shown as a dash instead of a number of seconds. Dragging
    // still works and brings it into the allowed range.
    if (ImGui::DragDouble("##playback_duration", duration, 0.01, constants::minPlaybackDuration,
                          constants::maxPlaybackDuration, duration > 0.0 ? "%.1f s" : "-",
                          ImGuiSliderFlags_AlwaysClamp)) {
        events::EventChannel::queue(ScenePlaybackDurationEvent{duration});
    }
    rowLabel(speedCaption, column, fieldWidth);
    if (ImGui::DragDouble("##playback_speed", speed, 0.01, constants::minPlaybackSpeed, constants::maxPlaybackSpeed,
                          "%.1fx", ImGuiSliderFlags_AlwaysClamp)) {
        events::EventChannel::queue(ScenePlaybackSpeedEvent{speed});
    }
    ImGui::PopStyleVar();
    ImGui::EndMenu();
}

void MainTitleBar::displayTriggerMenu() {
    const auto& triggers = asset->effect().triggers();
    for (int id = 0; id < triggerItemCount; ++id) {
        ImGui::PushID(id);
        // Looked up by id and not by position, so gaps are kept: if only trigger 3 exists, the
        // fourth row carries its name and "T+3", and the others show the general caption,
        // disabled. The pushed id keeps those equal captions apart. Triggers with an id above 9
        // are not listed.
        const auto found = triggers.find(emberlume::id_t(static_cast<unsigned int>(id)));
        const bool exists = found != triggers.end();
        const std::string label = exists ? found->second.name() : LocalizedString("label_trigger").value();
        const std::string shortcut = "T+" + std::to_string(id);
        if (ImGui::MenuItemEx(label.c_str(), icons::lightningBolt, shortcut.c_str(), false, exists)) {
            events::EventChannel::queue(TriggerActivateEvent{emberlume::id_t(static_cast<unsigned int>(id))});
        }
        ImGui::PopID();
    }
}

void MainTitleBar::displayViewMenu(float fieldWidth) {
    if (!beginMenu("label_view", nullptr, true)) {
        return;
    }
    const bool projectOpen = asset != nullptr;
    // canZoomIn and canZoomOut are false without a project, and a disabled entry never reports a
    // click, so the asset is not null where it is dereferenced.
    if (item("label_zoomin", icons::magnifyPlus, nullptr, mainbar::canZoomIn(asset))) {
        mainbar::zoom(cameraController, *asset, 1.0);
    }
    if (item("label_zoomout", icons::magnifyMinus, nullptr, mainbar::canZoomOut(asset))) {
        mainbar::zoom(cameraController, *asset, -1.0);
    }
    if (item("label_resetview", icons::cropFree, "Ctrl+R", projectOpen)) {
        events::EventChannel::queue(CameraResetEvent{});
    }
    if (item("label_fittoframe", icons::fitToScreen, "Ctrl+F", projectOpen)) {
        events::EventChannel::queue(CameraAutoCropEvent{});
    }
    if (beginMenu("label_camera", icons::camera, projectOpen)) {
        displayCameraMenu(fieldWidth);
        ImGui::EndMenu();
    }
    ImGui::Separator();
    if (beginMenu("label_resolution", icons::aspectRatio, projectOpen)) {
        // Tells displayContent to leave the edited width and height alone in this frame. Without
        // it they would fall back to the asset's resolution before Apply could be pressed.
        resolutionMenuOpen = true;
        displayResolutionMenu(fieldWidth);
        ImGui::EndMenu();
    }
    if (beginMenu("label_background", icons::imageArea, projectOpen)) {
        displayBackgroundMenu(fieldWidth);
        ImGui::EndMenu();
    }
    if (item("label_rendersettings", icons::cog, nullptr, projectOpen)) {
        broadcast(RenderSettingsDialogOpenEvent{});
    }
    ImGui::Separator();
    if (beginMenu("label_layout", icons::gridLarge, true)) {
        if (ImGui::MenuItem(LocalizedString("layout_twocolumns").c_str())) {
            broadcast(LayoutPresetEvent{settings::LayoutPreset::twoColumns});
        }
        if (ImGui::MenuItem(LocalizedString("layout_threecolumns").c_str())) {
            broadcast(LayoutPresetEvent{settings::LayoutPreset::threeColumns});
        }
        ImGui::EndMenu();
    }
    if (beginMenu("label_show", icons::eye, projectOpen)) {
        displayShowMenu();
        ImGui::EndMenu();
    }
    ImGui::EndMenu();
}

void MainTitleBar::displayCameraMenu(float fieldWidth) {
    const emberlume::CameraSettings& camera = asset->cameraSettings();
    // All three coordinates are taken even in 2D, where z has no field: the pan event at the end
    // carries a full position, and z, yaw and pitch must go back unchanged.
    double position[3] = {camera.position.x, camera.position.y, camera.position.z};
    double yaw = camera.yaw;
    double pitch = camera.pitch;
    double fieldOfView = camera.fieldOfView;
    bool panned = false;
    const std::string positionCaption = LocalizedString("label_position").value();
    const std::string yawCaption = LocalizedString("label_yaw").value();
    const std::string pitchCaption = LocalizedString("label_pitch").value();
    const std::string fovCaption = LocalizedString("label_fov").value();
    const std::string zoomCaption = LocalizedString("label_zoom").value();
    // Just the captions of the current mode are measured, so a long one from the other mode does
    // not push the fields to the right.
    const float column = asset->effect().is3d()
                             ? fieldColumn({positionCaption, yawCaption, pitchCaption, fovCaption}, fieldWidth)
                             : fieldColumn({positionCaption, zoomCaption}, fieldWidth);
    pushFormRows();
    rowLabel(positionCaption, column, fieldWidth);
    if (asset->effect().is3d()) {
        // The |= always evaluates its right side. A short-circuiting || would skip the remaining
        // widgets once panned is true, and they would vanish for the frame of an edit.
        panned |= dragFinite("##camera_position", position, 3, 0.01, constants::minCameraPosition,
                             constants::maxCameraPosition, "%.1f");
        rowLabel(yawCaption, column, fieldWidth);
        panned |= ImGui::DragDouble("##camera_yaw", yaw, 0.1, constants::minCameraYaw, constants::maxCameraYaw,
                                    degreeFormat, ImGuiSliderFlags_AlwaysClamp);
        rowLabel(pitchCaption, column, fieldWidth);
        panned |= ImGui::DragDouble("##camera_pitch", pitch, 0.1, constants::minCameraPitch,
                                    constants::maxCameraPitch, degreeFormat, ImGuiSliderFlags_AlwaysClamp);
        rowLabel(fovCaption, column, fieldWidth);
        // The field of view has an event of its own and therefore does not set panned.
        if (ImGui::DragDouble("##camera_fov", fieldOfView, 0.1, constants::minFieldOfView, constants::maxFieldOfView,
                              degreeFormat, ImGuiSliderFlags_AlwaysClamp)) {
            events::EventChannel::queue(CameraFieldOfViewEvent{fieldOfView});
        }
    } else {
        panned |= dragFinite("##camera_position", position, 2, 0.001, constants::minCameraPosition,
                             constants::maxCameraPosition, "%.2f");
        rowLabel(zoomCaption, column, fieldWidth);
        // The field works on the shown zoom and the event on its inverse: 2.5, or 250 %, is queued
        // as 0.4. The field's range of 0.1 to 100 thus corresponds to 10 down to 0.01 in the
        // camera settings. As it spans a factor of 1000, the drag is logarithmic.
        double shown = mainbar::shownZoom(*asset);
        if (ImGui::DragPercentage("##camera_zoom", shown, 0.01, 0.1, 100.0,
                                  ImGuiSliderFlags_AlwaysClamp | ImGuiSliderFlags_Logarithmic)) {
            events::EventChannel::queue(CameraZoomEvent{1.0 / shown});
        }
    }
    ImGui::PopStyleVar();
    if (panned) {
        // Position, pitch and yaw travel together, so one event covers whichever of them changed
        // in this frame. In the constructor's order, pitch comes before yaw.
        events::EventChannel::queue(CameraPanEvent{glm::dvec3(position[0], position[1], position[2]), pitch, yaw});
    }
}

void MainTitleBar::displayResolutionMenu(float fieldWidth) {
    // Local copies, because the drag widget takes its limits by address. The fields below edit the
    // members and not the asset, so a half-finished size survives from frame to frame and takes
    // effect on Apply.
    const std::uint32_t minimum = ResolutionDialog::minResolution;
    const std::uint32_t maximum = ResolutionDialog::maxResolution;
    const std::string widthCaption = LocalizedString("label_width").value();
    const std::string heightCaption = LocalizedString("label_height").value();
    const std::string presetCaption = LocalizedString("label_preset").value();
    const float column = fieldColumn({widthCaption, heightCaption, presetCaption}, fieldWidth);
    pushFormRows();
    rowLabel(widthCaption, column, fieldWidth);
    ImGui::DragInteger("##resolution_width", ImGuiDataType_U32, &resolutionWidth, 0.1f, &minimum, &maximum, "%u px",
                      ImGuiSliderFlags_AlwaysClamp);
    rowLabel(heightCaption, column, fieldWidth);
    ImGui::DragInteger("##resolution_height", ImGuiDataType_U32, &resolutionHeight, 0.1f, &minimum, &maximum,
                      "%u px", ImGuiSliderFlags_AlwaysClamp);
    rowLabel(presetCaption, column, fieldWidth);
    // Starts at -1 in each frame, so the box never shows a chosen preset. Picking one merely fills
    // in the two fields, which can still be changed before Apply.
    int preset = -1;
    if (ImGui::Combo("##resolution_preset", &preset, LocalizedString("label_preset").c_str(),
                     ResolutionDialog::presetResolutionNames) &&
        preset >= 0 && static_cast<std::size_t>(preset) < ResolutionDialog::presetResolutionTypes.size()) {
        const auto& size = ResolutionDialog::presetResolutionTypes[static_cast<std::size_t>(preset)];
        resolutionWidth = std::min(size.first, maximum);
        resolutionHeight = std::min(size.second, maximum);
    }
    ImGui::PopStyleVar();
    ImGui::Separator();
    if (ImGui::Button(LocalizedString("label_apply").c_str())) {
        events::EventChannel::queue(SceneResolutionEvent{resolutionWidth, resolutionHeight});
        // Closing the menu also ends the edit: in the next frame without the submenu, the fields
        // follow the asset again.
        ImGui::CloseCurrentPopup();
    }
}

void MainTitleBar::displayBackgroundMenu(float fieldWidth) {
    const glm::dvec4& color = asset->previewSettings().backgroundColor;
    const std::string colorCaption = LocalizedString("label_color").value();
    pushFormRows();
    rowLabel(colorCaption, fieldColumn({colorCaption}, fieldWidth), fieldWidth);
    // Shown opaque whatever alpha the asset holds, in line with the picker, which offers no alpha.
    const ImVec4 shown(static_cast<float>(color.r), static_cast<float>(color.g), static_cast<float>(color.b), 1.0f);
    if (ImGui::ColorButton("##background_color", shown, backgroundButtonFlags, ImVec2(fieldWidth, 0.0f))) {
        // The dialog takes the current colour before it opens, so it does not start from an
        // earlier choice. It is opened here but drawn by displayContent.
        backgroundDialog.reset(color);
        backgroundDialog.open();
    }
    ImGui::PopStyleVar();
}

void MainTitleBar::displayShowMenu() {
    const emberlume::RenderSettings& preview = asset->previewSettings();
    if (item("label_background", icons::imageArea, "Shift+B", true, preview.backgroundEnabled)) {
        events::EventChannel::queue(SceneBackgroundEvent{!preview.backgroundEnabled});
    }
    if (item("label_imageeffects", icons::autoFix, "Shift+P", true, preview.postProcessingEnabled)) {
        events::EventChannel::queue(SceneImageEffectsEvent{!preview.postProcessingEnabled});
    }
    ImGui::Separator();
    // The grid entry is offered for 3D effects alone. Its state comes from the scene settings,
    // while the two entries above read the asset's preview settings.
    if (asset->effect().is3d()) {
        const bool grid = settings.sceneSettings.gridEnabled;
        if (item("label_grid", icons::grid, nullptr, true, grid)) {
            events::EventChannel::queue(SceneEnableGridEvent{!grid});
        }
    }
    DebugOverlay* debug = sceneWindow.overlay<DebugOverlay>();
    const bool debugShown = debug != nullptr && debug->enabled();
    // The entry is drawn first and the pointer tested second, so the menu looks the same without
    // an overlay; the click then has no effect. The overlay is switched directly, without an
    // event.
    if (item("label_debuginfo", icons::bug, nullptr, true, debugShown) && debug != nullptr) {
        debug->enable(!debugShown);
    }
}

void MainTitleBar::displayHelpMenu() {
    if (!beginMenu("label_help", nullptr, true)) {
        return;
    }
    if (item("label_documentation", icons::bookInformationVariant)) {
        // Caught here because an exception leaving this method would skip EndMenu and the calls
        // after it, and ImGui's frame would be left half built.
        try {
            platform::openURL(constants::urlDocumenation);
        } catch (const std::exception& error) {
            raiseError("Failed to open link", error.what());
        }
    }
    ImGui::Separator();
    if (item("label_about", icons::informationVariantCircle)) {
        broadcast(AboutDialogOpenEvent{});
    }
    ImGui::EndMenu();
}

void MainTitleBar::displayWindowTitle(float /*x*/) {
    const std::string title = window.title();
    if (title.empty()) {
        return;
    }
    const ImGuiStyle& style = ImGui::GetStyle();
    const float width = ImGui::CalcTextSize(title.c_str()).x;
    // Centred on the whole display and not on the space between menus and buttons: a title 200
    // wide on a display of 1280 starts at 540. It goes to the foreground list, which ImGui draws
    // above its windows.
    const ImVec2 position((ImGui::GetIO().DisplaySize.x - width) * 0.5f, style.FramePadding.y);
    const ImU32 color = ImGui::GetColorU32(window.focused() ? ImGuiCol_Text : ImGuiCol_TextDisabled);
    ImGui::GetForegroundDrawList()->AddText(position, color, title.c_str());
}

void MainTitleBar::displayWindowButtons(float x) {
    const float scale = window.dpiScale();
    const float displayWidth = ImGui::GetIO().DisplaySize.x;
    // Cut to whole pixels to keep the edges sharp. At a scale of 1.25 the height is 37, the button
    // width 57 and the glyph 12.
    const float h = std::trunc(windowButtonHeight * scale);
    const float b = std::trunc(windowButtonWidth * scale);
    const float g = std::trunc(windowGlyphSize * scale);

    using Rect = platform::Window::Rect;
    // Laid out from the right edge. With a display width of 1000 and a scale of 1, close covers
    // 954 to 1000, maximize 908 to 954 and minimize 862 to 908; the caption runs from just past
    // the last menu to 862.
    const Rect close{displayWidth - b, 0.0f, displayWidth, h};
    const Rect maximize{displayWidth - 2.0f * b, 0.0f, displayWidth - b, h};
    const Rect minimize{displayWidth - 3.0f * b, 0.0f, displayWidth - 2.0f * b, h};
    const Rect caption{x + 1.0f, 0.0f, displayWidth - 3.0f * b, h};
    // The window is told the areas on each call, so they follow resizing, a new scale and menus of
    // another width. This method draws the buttons and their hover state but handles no click.
    window.titleBarDimensions(caption, close, maximize, minimize);

    const bool focused = window.focused();
    const ImU32 glyphColor = ImGui::GetColorU32(focused ? ImGuiCol_Text : ImGuiCol_TextDisabled);
    const ImU32 hoverColor = ImGui::GetColorU32(ImGuiCol_TabHovered);
    const ImU32 backgroundColor = ImGui::GetColorU32(ImGuiCol_MenuBarBg);
    ImDrawList* drawList = ImGui::GetForegroundDrawList();
    const float top = roundedHalf(h - g);
    auto glyphLeft = [&](const Rect& button) { return button.x0 + roundedHalf(b - g); };
    auto hovered = [](const Rect& button) {
        // The last argument turns off clipping to the current window, as the buttons are drawn on
        // the foreground list and need not lie inside its clip rectangle.
        return ImGui::IsMouseHoveringRect(ImVec2(button.x0, button.y0), ImVec2(button.x1, button.y1), false);
    };
    auto fill = [drawList](const Rect& button, ImU32 color) {
        drawList->AddRectFilled(ImVec2(button.x0, button.y0), ImVec2(button.x1, button.y1), color);
    };

    // A draw list paints in the order of its calls, so each hover fill has to come before the
    // glyph that lies on it.
    if (hovered(minimize)) {
        fill(minimize, hoverColor);
    }
    const float minimizeLeft = glyphLeft(minimize);
    const float barTop = roundedHalf(h - 1.0f);
    drawList->AddRectFilled(ImVec2(minimizeLeft, barTop), ImVec2(minimizeLeft + g, barTop + 1.0f), glyphColor);

    const bool maximizeHovered = hovered(maximize);
    if (maximizeHovered) {
        fill(maximize, hoverColor);
    }
    const float maximizeLeft = glyphLeft(maximize);
    if (!window.maximized()) {
        drawList->AddRect(ImVec2(maximizeLeft, top), ImVec2(maximizeLeft + g, top + g), glyphColor, 0.0f, 0, 1.0f);
    } else {
        // Two overlapping squares stand for restore. At a scale of 1 the glyph is 10 wide and d is
        // 2: the rear square spans 2 to 10 across and 0 to 8 down, the front one 0 to 8 across and
        // 2 to 10 down.
        const float d = std::trunc(restoreGlyphOffset * scale);
        drawList->AddRect(ImVec2(maximizeLeft + d, top), ImVec2(maximizeLeft + g, top + g - d), glyphColor, 0.0f, 0,
                          1.0f);
        const ImVec2 frontMin(maximizeLeft, top + d);
        const ImVec2 frontMax(maximizeLeft + g - d, top + g);
        // Covers the part of the rear outline that lies behind the front square. The colour must
        // match what is under the glyph, hence the choice between hover and bar colour.
        drawList->AddRectFilled(frontMin, frontMax, maximizeHovered ? hoverColor : backgroundColor);
        drawList->AddRect(frontMin, frontMax, glyphColor, 0.0f, 0, 1.0f);
    }

    ImU32 crossColor = glyphColor;
    // The close button turns red with a white cross under the mouse, whether or not the window has
    // the focus.
    if (hovered(close)) {
        fill(close, IM_COL32(204, 0, 0, 255));
        crossColor = IM_COL32(255, 255, 255, 255);
    }
    const float closeLeft = glyphLeft(close);
    drawList->AddLine(ImVec2(closeLeft, top), ImVec2(closeLeft + g + 1.0f, top + g + 1.0f), crossColor, 1.0f);
    drawList->AddLine(ImVec2(closeLeft + g + 1.0f, top - 1.0f), ImVec2(closeLeft, top + g), crossColor, 1.0f);

    // Drawn last, so the dark line along the top edge also runs across a hovered button's fill.
    drawList->AddLine(ImVec2(0.0f, 0.0f), ImVec2(displayWidth, 0.0f), IM_COL32(50, 50, 50, 255), 1.0f);
}

}
