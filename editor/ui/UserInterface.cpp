/*
 * Owns the editor's windows, bars and dialogs, draws them once per frame, and connects them to the
 * open project. Requests arrive as events or shortcuts and mostly leave as queued events for the
 * controllers, while the project side hands in the asset, engine and pipeline as plain pointers
 * that are passed on to the windows. Whatever would replace the project goes through one gate that
 * may first ask to save. The action waiting for that save is carried over several frames by a
 * small state, which lock and unlock move forward as the save job starts and ends.
 */
#include "editor/ui/UserInterface.h"

#include <algorithm>
#include <array>
#include <exception>
#include <system_error>
#include <utility>

#include <imgui.h>
#include <imgui_internal.h>
#include <spdlog/spdlog.h>

#include "editor/assets/EffectAssetExport.h"
#include "editor/assets/PresetRepositories.h"
#include "editor/events/ApplicationEvents.h"
#include "editor/events/CameraEvents.h"
#include "editor/events/EventChannel.h"
#include "editor/events/ProjectEvents.h"
#include "editor/events/SceneEvents.h"
#include "editor/events/TriggerEvents.h"
#include "editor/log/LogWarnings.h"
#include "editor/platform/Glfw.h"
#include "editor/platform/SystemPaths.h"
#include "editor/platform/Window.h"
#include "editor/rendering/EffectRenderingPipeline.h"
#include "editor/ui/Context.h"
#include "editor/ui/EffectObjectMenus.h"
#include "editor/ui/Icons.h"
#include "editor/ui/ImGuiStyleUtil.h"
#include "editor/ui/Shortcut.h"
#include "editor/ui/scene/MotionPathDrawOverlay.h"
#include "editor/ui/scene/MotionPathOverlay.h"
#include "editor/util/Constants.h"

namespace lumeditor::ui {
namespace {

// An unknown executable path becomes an empty one instead of an exception out of the constructor.
// The preset folders are then plain relative paths such as "effects", looked up from the working
// directory.
std::filesystem::path executableDirectory() {
    try {
        return platform::executablePath().parent_path();
    } catch (const std::exception&) {
        return {};
    }
}

// The file dialogs start in this directory until a file has been chosen. Without a home directory
// they are given an empty path, and the editor still starts.
std::filesystem::path homeDirectoryOrEmpty() {
    try {
        return platform::userHomeDirectory();
    } catch (const std::exception&) {
        return {};
    }
}

// The open project's file when a save writes that file, else nothing. A file opened under a
// name without an extension would be saved beside itself, with ".emfx" added, over whatever
// file has that name: such a save goes through the dialog, which asks before replacing it.
std::filesystem::path savedInPlace(const std::filesystem::path& active) {
    return assets::effectFileTarget(active) == active ? active : std::filesystem::path();
}

// The property ids of the two motion paths: a node's position and a particle type's path.
constexpr property::EffectPropertyId nodePositionProperty = property::EffectPropertyId(3);
constexpr property::EffectPropertyId particleTypeMotionPathProperty = property::EffectPropertyId(42);

}

UserInterface::UserInterface(platform::Window& window, graphics::GraphicsDevice& device,
                             rendering::GraphicsResourceCollection& resources,
                             assets::CachedAssetLoader<emberlume::EffectAsset>& effectPresetLoader,
                             const settings::UserSettings& settings, const performance::PerformanceStats& statistics,
                             const std::filesystem::path& applicationDirectory)
    : window(window), settings(settings), statistics(statistics),
      sceneCameraController(settings.sceneSettings),
      filePreviewCache(device, settings.userInterfaceSettings),
      objectBrowserWindow(selectionState, device, resources, effectPresetLoader),
      sceneWindow(settings.sceneSettings, selectionState, sceneState, sceneCameraController, device, statistics),
      timelineWindow(settings.sceneSettings),
      computeGraphWindow(filePreviewCache),
      propertyWindow(selectionState, settings, filePreviewCache),
      imageEffectWindow(filePreviewCache),
      materialEditorWindow(filePreviewCache, device, resources),
      renderWindow(device, filePreviewCache),
      conversionToolWindow(filePreviewCache),
      mainTitleBar(settings, window, selectionState, sceneCameraController, filePreviewCache, sceneWindow, device,
                   resources, effectPresetLoader, EffectObjectMenus::factory()),
      mainToolBar(selectionState, sceneCameraController, device, resources, effectPresetLoader,
                  EffectObjectMenus::factory()),
      toolWindows{&objectBrowserWindow,  &timelineWindow, &propertyWindow,     &keyframeEditorWindow,
                  &effectInputsWindow, &triggerWindow,  &computeGraphWindow, &imageEffectWindow},
      busyPopup("Busy"),
      newProjectDialog(device, resources, effectPresetLoader),
      advancedRenderSettingsDialog(filePreviewCache),
      aboutDialog(device),
      openFileDialog(filePreviewCache),
      saveFileDialog(filePreviewCache, "label_saveas", icons::contentSave),
      scriptFileDialog(filePreviewCache) {
    lastOpenDirectory = homeDirectoryOrEmpty();
    lastSaveDirectory = lastOpenDirectory;
    // Must come before the hand-overs below: it creates palettePresetRepository, and until then
    // get() returns null for every window that is given it.
    discoverPresets(applicationDirectory.empty() ? executableDirectory() : applicationDirectory);

    computeGraphWindow.palette(palette);
    computeGraphWindow.palettePresetRepository(palettePresetRepository.get());
    propertyWindow.palette(palette);
    propertyWindow.palettePresetRepository(palettePresetRepository.get());
    imageEffectWindow.palette(palette);
    imageEffectWindow.palettePresetRepository(palettePresetRepository.get());
    materialEditorWindow.palette(palette);
    materialEditorWindow.palettePresetRepository(palettePresetRepository.get());
    renderWindow.palette(palette);
    renderWindow.palettePresetRepository(palettePresetRepository.get());
    mainTitleBar.palette(palette);
    mainTitleBar.palettePresetRepository(palettePresetRepository.get());

    // The scene window is not in toolWindows, so it is opened and docked by itself. With the eight
    // of the loop it makes the nine windows that requiredWindowIds names.
    mainWindow.open();
    sceneWindow.open();
    mainWindow.dock(sceneWindow);
    for (Window* toolWindow : toolWindows) {
        toolWindow->open();
        mainWindow.dock(*toolWindow);
    }
    saveChangesDialog.title("title_saveeffect", icons::contentSave);
    saveChangesDialog.content("text_saveeffect", "", true, false);
    // The numbers are what result() returns later. handleSaveAnswer takes any number other than
    // yes and no as a cancel, so 0 needs no case of its own there.
    saveChangesDialog.actions({{saveAnswerYes, "label_yes"}, {saveAnswerNo, "label_no"}, {0, "label_cancel"}});
    stopExportDialog.title("title_exportrunning", icons::alertCircle);
    stopExportDialog.content("text_exportrunning", "", true, false);
    stopExportDialog.actions({{1, "label_yes"}, {0, "label_cancel"}});
    refreshLocalization();
    // Last, so that no event can reach an interface whose windows and dialogs are not yet set up.
    subscribe();
}

// The channel holds this object's address for every subscribed type; events sent after its end
// would otherwise be delivered to a destroyed object.
UserInterface::~UserInterface() { withdraw(); }

// Each folder is searched twice, once per repository, with the two flags choosing the 2D or the 3D
// presets. The windows are given the addresses of the repositories, so these must stay in place as
// long as the windows use them.
void UserInterface::discoverPresets(const std::filesystem::path& applicationDirectory) {
    const std::filesystem::path effects = applicationDirectory / "effects";
    const std::filesystem::path emitters = applicationDirectory / "emitters";
    effectPreset2dRepository.discover(effects, true, false);
    effectPreset3dRepository.discover(effects, false, true);
    emitterPreset2dRepository.discover(emitters, true, false);
    emitterPreset3dRepository.discover(emitters, false, true);
    palettePresetRepository =
        std::make_unique<assets::AssetRepository<assets::Palette>>(assets::makePaletteRepository());
    palettePresetRepository->load(applicationDirectory / "palettes");
    // The repositories keep their warnings; they are logged here, once, at start-up.
    for (const auto* repository :
         {&effectPreset2dRepository, &effectPreset3dRepository, &emitterPreset2dRepository, &emitterPreset3dRepository}) {
        log::logWarnings(repository->warnings());
    }
    log::logWarnings(palettePresetRepository->warnings());
    objectBrowserWindow.effectPreset2dRepository(&effectPreset2dRepository);
    objectBrowserWindow.effectPreset3dRepository(&effectPreset3dRepository);
    objectBrowserWindow.emitterPreset2dRepository(&emitterPreset2dRepository);
    objectBrowserWindow.emitterPreset3dRepository(&emitterPreset3dRepository);
    for (ObjectMenuHost* bar : std::array<ObjectMenuHost*, 2>{&mainTitleBar, &mainToolBar}) {
        bar->effectPreset2dRepository(&effectPreset2dRepository);
        bar->effectPreset3dRepository(&effectPreset3dRepository);
        bar->emitterPreset2dRepository(&emitterPreset2dRepository);
        bar->emitterPreset3dRepository(&emitterPreset3dRepository);
    }
    newProjectDialog.effectPreset2dRepository(&effectPreset2dRepository);
    newProjectDialog.effectPreset3dRepository(&effectPreset3dRepository);
}

// Each type subscribed here needs an onEvent overload and a matching line in withdraw. The two
// lists name the same eighteen types now; a type added to one belongs in the other as well.
void UserInterface::subscribe() {
    events::EventChannel::subscribe<platform::WindowEvent>(this);
    events::EventChannel::subscribe<ErrorEvent>(this);
    events::EventChannel::subscribe<MotionPathSelectionEvent>(this);
    events::EventChannel::subscribe<MotionPathDrawEvent>(this);
    events::EventChannel::subscribe<MaterialEditRequestEvent>(this);
    events::EventChannel::subscribe<ScriptEditorOpenEvent>(this);
    events::EventChannel::subscribe<RenderWindowOpenEvent>(this);
    events::EventChannel::subscribe<ConversionToolWindowOpenEvent>(this);
    events::EventChannel::subscribe<NewProjectDialogOpenEvent>(this);
    events::EventChannel::subscribe<OpenProjectDialogOpenEvent>(this);
    events::EventChannel::subscribe<SaveProjectDialogOpenEvent>(this);
    events::EventChannel::subscribe<PreferenceDialogOpenEvent>(this);
    events::EventChannel::subscribe<AboutDialogOpenEvent>(this);
    events::EventChannel::subscribe<RenderSettingsDialogOpenEvent>(this);
    events::EventChannel::subscribe<LayoutPresetEvent>(this);
    events::EventChannel::subscribe<RecentProjectOpenEvent>(this);
    events::EventChannel::subscribe<NodeRemoveEvent>(this);
    events::EventChannel::subscribe<ParticleTypeRemoveEvent>(this);
}

void UserInterface::withdraw() {
    events::EventChannel::withdraw<platform::WindowEvent>(this);
    events::EventChannel::withdraw<ErrorEvent>(this);
    events::EventChannel::withdraw<MotionPathSelectionEvent>(this);
    events::EventChannel::withdraw<MotionPathDrawEvent>(this);
    events::EventChannel::withdraw<MaterialEditRequestEvent>(this);
    events::EventChannel::withdraw<ScriptEditorOpenEvent>(this);
    events::EventChannel::withdraw<RenderWindowOpenEvent>(this);
    events::EventChannel::withdraw<ConversionToolWindowOpenEvent>(this);
    events::EventChannel::withdraw<NewProjectDialogOpenEvent>(this);
    events::EventChannel::withdraw<OpenProjectDialogOpenEvent>(this);
    events::EventChannel::withdraw<SaveProjectDialogOpenEvent>(this);
    events::EventChannel::withdraw<PreferenceDialogOpenEvent>(this);
    events::EventChannel::withdraw<AboutDialogOpenEvent>(this);
    events::EventChannel::withdraw<RenderSettingsDialogOpenEvent>(this);
    events::EventChannel::withdraw<LayoutPresetEvent>(this);
    events::EventChannel::withdraw<RecentProjectOpenEvent>(this);
    events::EventChannel::withdraw<NodeRemoveEvent>(this);
    events::EventChannel::withdraw<ParticleTypeRemoveEvent>(this);
}

// The order of the steps matters: the selection is checked before the docked windows draw from it,
// dialogs come after the windows that may ask for them, and shortcuts come near the end, when the
// windows have had their chance to claim a chord.
void UserInterface::display() {
    ++frameNumber;
    // A save queued for something waiting is taken by the project controller in the next
    // dispatch, which locks the interface. When that did not happen (no project any more), the
    // waiting action is dropped rather than run after some later, unrelated job.
    if (saveWait == SaveWait::queued && frameNumber > saveQueuedFrame + 1) {
        saveWait = SaveWait::none;
        afterSaveAction = AfterSave::nothing;
        pendingReplacement = nullptr;
    }
    // Off while a job holds the lock, while the editor's window lacks the focus, or when
    // enableScene was called with false.
    if (sceneRendering) {
        renderScene();
    }
    closePopupOnEscape();
    mainTitleBar.display();
    mainToolBar.display();
    // The dock space starts below both bars, so their thicknesses are added: 20 and 30 give an
    // offset of 50.
    mainWindow.offset(mainTitleBar.size() + mainToolBar.size());
    selectionState.validate(activeEffectAsset);
    // The tool windows are drawn by the dock space, as tabs of its leaves.
    mainWindow.display();
    // Once, as soon as the dock layout exists, and before any dialog opens this frame:
    // focusing a window closes the popups that are open over it.
    if (windowFocusPending) {
        enforceWindowFocus();
        windowFocusPending = false;
    }
    materialEditorWindow.display();
    // Before the window draws: it may have been closed, which ends its script.
    scriptEditorWindow.update();
    scriptEditorWindow.display();
    displayScriptFileDialog();
    renderWindow.display();
    conversionToolWindow.display();
    displayDialogs();
    sceneCameraController.apply();
    // The global route fires only for chords nobody has claimed this frame. Asked before the
    // windows were drawn, it would take the key first, and a focused window using the same chord
    // would then fire too.
    handleShortcuts();
    // Frees the previews that no panel showed this frame.
    filePreviewCache.releaseResources();
}

// Every dialog follows the same steps: draw it, act on a result, then reset the result. Without
// the reset the same answer would be handled again in the next frame. A dialog opened by a handler
// further down than its own display call, such as the save dialog after the save prompt's "Yes",
// is drawn from the next frame on.
void UserInterface::displayDialogs() {
    openFileDialog.display();
    if (openFileDialog.hasResult()) {
        if (openFileDialog.result() == 1) {
            handleAcceptedOpen();
        }
        openFileDialog.resetResult();
    }
    saveFileDialog.display();
    if (saveFileDialog.hasResult()) {
        if (saveFileDialog.result() == 1) {
            handleAcceptedSave();
        }
        saveFileDialog.resetResult();
    }
    preferenceDialog.display();
    preferenceDialog.queueResult();
    newProjectDialog.display();
    if (newProjectDialog.hasResult()) {
        if (newProjectDialog.result() == 1) {
            // The values are copied into a request now, because replaceProject may keep the action
            // until a save has finished, long after the dialog's result was reset.
            NewProjectEvent request{newProjectDialog.presetPath(), newProjectDialog.is3d(), newProjectDialog.frameWidth(),
                                    newProjectDialog.frameHeight()};
            replaceProject([this, request] {
                events::EventChannel::queue(request);
                selectionState.deselectProperty();
            });
        }
        newProjectDialog.resetResult();
    }
    advancedRenderSettingsDialog.display();
    if (advancedRenderSettingsDialog.hasResult()) {
        if (advancedRenderSettingsDialog.result() == AdvancedRenderSettingsDialog::resultApply) {
            // Refers to the dialog's own settings, so the event has to be filled before
            // resetResult is called.
            const emberlume::RenderSettings& chosen = advancedRenderSettingsDialog.settings();
            events::EventChannel::queue(SceneAdvancedRenderSettingsEvent{
                chosen.ambientLighting, chosen.hdrEnabled, chosen.hdrBloomIntensity, chosen.hdrExposure});
        }
        advancedRenderSettingsDialog.resetResult();
    }
    aboutDialog.display();
    busyPopup.display();
    errorDialog.display();
    stopExportDialog.display();
    if (stopExportDialog.hasResult()) {
        if (stopExportDialog.result() == 1) {
            events::EventChannel::queue(CloseEvent{false, true});
        }
        stopExportDialog.resetResult();
    }
    saveChangesDialog.display();
    if (saveChangesDialog.hasResult()) {
        // The answer is taken out and the dialog reset before it is handled, so nothing the
        // handler starts can meet the old result.
        const int answer = saveChangesDialog.result();
        saveChangesDialog.resetResult();
        handleSaveAnswer(answer);
    }
}

// One dialog serves both loading and saving. The request is taken after the script window has
// drawn, so a click there opens the dialog in the same frame. The answer comes in a later frame,
// when the request is gone, and the dialog's type then tells which of the two it was for.
void UserInterface::displayScriptFileDialog() {
    switch (scriptEditorWindow.takeFileRequest()) {
    case ScriptEditorWindow::FileRequest::load:
        scriptFileDialog.title("label_loadfromfile", icons::folderOpen);
        scriptFileDialog.openFile(FileUse::scripts, scriptEditorWindow.lastDirectory());
        scriptFileDialog.open();
        break;
    case ScriptEditorWindow::FileRequest::save:
        scriptFileDialog.title("label_savetofile", icons::contentSave);
        scriptFileDialog.saveFile(FileUse::scripts, scriptEditorWindow.lastDirectory());
        scriptFileDialog.open();
        break;
    case ScriptEditorWindow::FileRequest::none:
        break;
    }
    scriptFileDialog.display();
    if (scriptFileDialog.hasResult()) {
        // The dialog can accept with an empty path; then neither a load nor a save is started.
        if (scriptFileDialog.result() == 1 && !scriptFileDialog.filepath().empty()) {
            if (scriptFileDialog.type() == FilePanel::Type::fileSave) {
                scriptEditorWindow.saveScript(scriptFileDialog.filepath());
            } else {
                scriptEditorWindow.loadScript(scriptFileDialog.filepath());
            }
        }
        scriptFileDialog.resetResult();
    }
}

void UserInterface::handleShortcuts() {
    // The shortcut helper already stays silent while a text field is edited, a widget is
    // active or a modal dialog (the busy popup included) is open.
    if (shortcut({GLFW_KEY_N, modifierCtrl}) && !newProjectDialog.isOpen() && !newProjectDialog.isOpening()) {
        newProjectDialog.reset();
        newProjectDialog.open();
    }
    if (shortcut({GLFW_KEY_O, modifierCtrl})) {
        openOpenDialog(true);
    }
    if (shortcut({GLFW_KEY_Q, modifierCtrl})) {
        events::EventChannel::queue(CloseEvent{false});
    }
    // The shortcuts above work without a project. Those below act on one, and the preview settings
    // are read through activeEffectAsset, which is null when there is none.
    if (!projectOpen()) {
        return;
    }
    // Shares its key with the plain Ctrl+O above, but the two can't fire together: the held
    // modifiers must match exactly, 3 for Ctrl and Shift against 1 for Ctrl.
    if (shortcut({GLFW_KEY_O, modifierCtrl | modifierShift})) {
        openOpenDialog(false);
    }
    if (shortcut({GLFW_KEY_S, modifierCtrl})) {
        openSaveDialog(false);
    }
    if (shortcut({GLFW_KEY_S, modifierCtrl | modifierShift})) {
        openSaveDialog(true);
    }
    if (shortcut({GLFW_KEY_E, modifierCtrl})) {
        renderWindow.reset();
        renderWindow.open();
    }
    if (shortcut({GLFW_KEY_Z, modifierCtrl})) {
        events::EventChannel::queue(UndoEvent{});
    }
    if (shortcut({GLFW_KEY_Y, modifierCtrl})) {
        events::EventChannel::queue(RedoEvent{});
    }
    if (shortcut({GLFW_KEY_SPACE, modifierNone})) {
        // Sends the state wanted, not a toggle, so it is worked out from the setting as it stands
        // now: playing gives false, paused gives true.
        events::EventChannel::queue(ScenePlayEvent{!settings.sceneSettings.playing});
    }
    if (shortcut({GLFW_KEY_SPACE, modifierShift})) {
        events::EventChannel::queue(SceneRestartEvent{});
    }
    if (shortcut({GLFW_KEY_R, modifierCtrl})) {
        events::EventChannel::queue(CameraResetEvent{});
    }
    if (shortcut({GLFW_KEY_F, modifierCtrl})) {
        events::EventChannel::queue(CameraAutoCropEvent{});
    }
    const emberlume::RenderSettings& preview = activeEffectAsset->previewSettings();
    if (shortcut({GLFW_KEY_B, modifierShift})) {
        events::EventChannel::queue(SceneBackgroundEvent{!preview.backgroundEnabled});
    }
    if (shortcut({GLFW_KEY_P, modifierShift})) {
        events::EventChannel::queue(SceneImageEffectsEvent{!preview.postProcessingEnabled});
    }
    // T is an ordinary key and not part of a modifier mask, so it is read directly while the digit
    // goes through the shortcut helper with no modifiers. Holding T and pressing 3 queues the
    // activation of trigger 3. Triggers with ids of 10 and above have no key.
    if (ImGui::GetIO().KeysDown[GLFW_KEY_T]) {
        for (unsigned int digit = 0; digit <= 9; ++digit) {
            if (shortcut({GLFW_KEY_0 + static_cast<int>(digit), modifierNone})) {
                events::EventChannel::queue(TriggerActivateEvent{emberlume::id_t(digit)});
            }
        }
    }
}

// Without a command stack there is no project and so nothing to lose; replaceProject then goes
// ahead without a prompt.
bool UserInterface::unsavedChanges() const {
    return activeCommandStack != nullptr && activeCommandStack->hasUnsavedChanges();
}

// The gate for the new project dialog, the open dialog, a dropped file and the recent list. The
// replacement runs at once, or waits in pendingReplacement until the prompt is answered and, after
// a "Yes", the save has succeeded. As it may run many frames later, it must hold its data by
// value.
void UserInterface::replaceProject(std::function<void()> replacement) {
    // While a project job runs, the project it will install is not there yet to be asked
    // about: a replacement now could overwrite edits made after that job without the prompt.
    if (busy()) {
        spdlog::warn("Ignored a request to replace the project while a project job is running");
        return;
    }
    if (!unsavedChanges()) {
        replacement();
        return;
    }
    pendingReplacement = std::move(replacement);
    promptPurpose = AfterSave::replaceProject;
    saveChangesDialog.open();
}

// "Yes" saves first and leaves the waiting action to unlock, "No" carries it out at once, and
// anything else gives it up. The purpose goes back to `close`, its usual value, before the answer
// is handled; replaceProject sets it again for its own prompt.
void UserInterface::handleSaveAnswer(int answer) {
    const AfterSave purpose = promptPurpose;
    promptPurpose = AfterSave::close;
    if (answer == saveAnswerYes) {
        const std::filesystem::path activePath = savedInPlace(settings.projectSettings.active);
        if (!activePath.empty()) {
            // Must be set before queueSave, which starts the wait only when an action is already
            // recorded. The other way round, the file would be saved and nothing would follow.
            afterSaveAction = purpose;
            queueSave(activePath);
        } else {
            // Opening the dialog forgets what waited for a save: here the save is the answer.
            std::function<void()> replacement = std::move(pendingReplacement);
            openSaveDialog(true);
            afterSaveAction = purpose;
            pendingReplacement = std::move(replacement);
        }
    } else if (answer == saveAnswerNo) {
        if (purpose == AfterSave::close) {
            // The same event that runAfterSave queues after a successful save, so both ways of
            // closing end alike.
            events::EventChannel::queue(CloseEvent{true});
        } else if (pendingReplacement) {
            // The member is emptied before the function runs. A replacement can therefore run only
            // once, and one that it might set itself is not wiped afterwards.
            std::exchange(pendingReplacement, nullptr)();
        }
    } else {
        pendingReplacement = nullptr;
    }
}

// Starts the wait for a save that something depends on: `queued` here, `running` once lock is
// called, `none` again in unlock. A plain save has no action recorded and leaves the wait alone.
// The frame number lets display give up on a save that no job took.
void UserInterface::queueSave(const std::filesystem::path& path) {
    events::EventChannel::queue(ProjectSaveEvent{path});
    if (afterSaveAction != AfterSave::nothing) {
        saveWait = SaveWait::queued;
        saveQueuedFrame = frameNumber;
    }
}

// Takes the action out before acting on it, so a later, unrelated save finds nothing left to do. A
// replacement that has been dropped in the meantime simply does not run.
void UserInterface::runAfterSave() {
    const AfterSave action = std::exchange(afterSaveAction, AfterSave::nothing);
    if (action == AfterSave::close) {
        events::EventChannel::queue(CloseEvent{true});
    } else if (action == AfterSave::replaceProject && pendingReplacement) {
        std::exchange(pendingReplacement, nullptr)();
    }
}

// The dialog accepts with an empty path when nothing usable was chosen: that opens nothing.
// A typed path that does not exist is said to have failed, as any file that does not open is:
// a dialog that only closes leaves the user guessing.
void UserInterface::handleAcceptedOpen() {
    const std::filesystem::path chosen = openFileDialog.filepath();
    if (chosen.empty()) {
        const std::filesystem::path& missing = openFileDialog.missingChoice();
        if (!missing.empty()) {
            raiseError("Failed to open project \"" + missing.generic_string() + "\"",
                       openFileDialog.missingReason().message());
        }
        return;
    }
    // The folder is kept for the next time the dialog opens, also when the file is only added to
    // the project: "/work/fire.emfx" leaves "/work".
    lastOpenDirectory = chosen.parent_path();
    if (!openReplacesProject) {
        // Adding to the open project loses nothing.
        events::EventChannel::queue(ProjectOpenEvent{chosen, false});
        return;
    }
    // Deselecting is part of the replacement, so the property stays selected when the user cancels
    // the save prompt.
    replaceProject([this, chosen] {
        events::EventChannel::queue(ProjectOpenEvent{chosen, true});
        selectionState.deselectProperty();
    });
}

// The file dialog has already asked before accepting a path where something exists, so the
// save goes ahead without a second question.
void UserInterface::handleAcceptedSave() {
    const std::filesystem::path chosen = saveFileDialog.filepath();
    if (chosen.empty()) {
        // Nothing saved: a close or replacement waiting for this save is given up.
        afterSaveAction = AfterSave::nothing;
        pendingReplacement = nullptr;
        return;
    }
    lastSaveDirectory = chosen.parent_path();
    // Serves both uses of the dialog. After the prompt's "Yes" an action is recorded and the save
    // is waited for; for an ordinary "save as" none is, and the event is simply queued.
    queueSave(chosen);
}

// A plain save writes straight to the project's file when savedInPlace returns one. A project
// without a file, or one whose save would land under another name, gets an empty path there and
// goes on to the dialog like a "save as".
void UserInterface::openSaveDialog(bool saveAs) {
    const std::filesystem::path activePath = savedInPlace(settings.projectSettings.active);
    if (!saveAs && !activePath.empty()) {
        events::EventChannel::queue(ProjectSaveEvent{activePath});
        return;
    }
    saveFileDialog.saveFile(FileUse::effects, lastSaveDirectory);
    saveFileDialog.open();
    // Only the save prompt's "Yes" makes the chosen file's save close the editor or replace
    // the project; any other request for the dialog is a plain save.
    afterSaveAction = AfterSave::nothing;
    pendingReplacement = nullptr;
}

// The one dialog either opens a project or adds to the open one. Which of the two is kept in
// openReplacesProject, because the answer arrives in a later frame and is read by
// handleAcceptedOpen.
void UserInterface::openOpenDialog(bool open) {
    openFileDialog.title(open ? "title_openeffect" : "title_addeffect", icons::folderOpen);
    openFileDialog.openFile(FileUse::effects, lastOpenDirectory);
    openFileDialog.open();
    openReplacesProject = open;
}

// Skipped until both a pipeline and an engine have been handed in. After a failure sceneFailed
// keeps it from trying, and reporting the same error, in every frame.
void UserInterface::renderScene() {
    if (renderingPipeline == nullptr || activeEngine == nullptr || sceneFailed) {
        return;
    }
    // A frame that can not be drawn must not end the editor with unsaved work: it is reported
    // once, and the scene is drawn again after the next change of the pipeline.
    try {
        sceneWindow.refresh();
    } catch (const std::exception& failure) {
        sceneFailed = true;
        raiseError("Failed to render effect", failure.what());
    }
}

// Each job that starts calls this once and unlock once when it ends. Jobs may overlap, so the
// calls are counted, and the popup shows the text of the latest one.
void UserInterface::lock(const std::string& text) {
    ++lockCount;
    sceneRendering = false;
    busyPopup.message(text);
    busyPopup.open();
    // The first lock after queueSave counts as the save's own job. From here on display no longer
    // drops the wait by frame number, however long the job takes.
    if (saveWait == SaveWait::queued) {
        saveWait = SaveWait::running;
    }
}

void UserInterface::unlock() {
    // Each job unlocks once: the lock lifts when the last one running has ended.
    if (lockCount > 1) {
        --lockCount;
        return;
    }
    lockCount = 0;
    sceneRendering = true;
    busyPopup.close();
    if (saveWait == SaveWait::running) {
        // Cleared before the waiting action runs, so an action that queues new work starts from a
        // clear state.
        saveWait = SaveWait::none;
        // A failed save left the changes unsaved and reported why: the editor stays as it is.
        if (activeCommandStack != nullptr && !activeCommandStack->hasUnsavedChanges()) {
            runAfterSave();
        } else {
            afterSaveAction = AfterSave::nothing;
            pendingReplacement = nullptr;
        }
    }
}

// Called with the new project's asset and history, or with nulls when the project is gone. The
// windows keep pointers of their own, so each one that reads the asset has to be told here; one
// left out would go on reading the previous project.
void UserInterface::effectAsset(const emberlume::EffectAsset* asset,
                                const commands::CommandStack<emberlume::EffectAsset>* history) {
    activeEffectAsset = asset;
    activeCommandStack = history;
    // A failure belonged to the previous asset: with a new one renderScene may try again.
    sceneFailed = false;
    sceneCameraController.effectAsset(asset);
    mainTitleBar.effectAsset(asset, history);
    mainToolBar.effectAsset(asset, history);
    sceneWindow.effectAsset(asset);
    timelineWindow.effectAsset(asset);
    objectBrowserWindow.effectAsset(asset);
    propertyWindow.effectAsset(asset);
    renderWindow.effectAsset(asset);
    effectInputsWindow.effectAsset(asset);
    triggerWindow.effectAsset(asset);
    keyframeEditorWindow.effectAsset(asset);
    computeGraphWindow.effectAsset(asset);
    // It edits a material of the previous project.
    materialEditorWindow.close();
    // Its script's keyframes are for an object of the previous project.
    scriptEditorWindow.stopScript();
    // The window reads the settings until the next hand-over: none once the project is gone.
    imageEffectWindow.imageEffectSettings(asset != nullptr ? &asset->imageEffectSettings() : nullptr);
    // The old selection holds ids of the previous project, which may name other objects in this
    // one. It is replaced by the first node, or cleared when there is no node.
    if (asset != nullptr && !asset->effect().sceneGraph().nodes().empty()) {
        selectionState.selectNode(asset->effect().sceneGraph().nodes().front()->id());
    } else {
        selectionState.deselectObject();
    }
}

// Null when no engine runs. renderScene checks activeEngine and then draws nothing, while the
// windows hold the pointer themselves and must be told of each change.
void UserInterface::effectEngine(const emberlume::EffectEngine* engine) {
    activeEngine = engine;
    sceneWindow.effectEngine(engine);
    timelineWindow.effectEngine(engine);
    keyframeEditorWindow.effectEngine(engine);
    triggerWindow.effectEngine(engine);
}

void UserInterface::effectRenderingPipeline(rendering::EffectRenderingPipeline* pipeline) {
    renderingPipeline = pipeline;
    sceneWindow.effectRenderingPipeline(pipeline);
    propertyWindow.effectRenderingPipeline(pipeline);
}

// The selection is checked first, so that the property window does not refresh itself from an
// object that an edit has just removed.
void UserInterface::refreshProperty() {
    selectionState.validate(activeEffectAsset);
    propertyWindow.refreshProperty();
}

void UserInterface::deselectProperty() { selectionState.deselectProperty(); }

void UserInterface::changeTheme(settings::ColorTheme theme) {
    switch (theme) {
    case settings::ColorTheme::dark:
        ImGui::ThemeDark();
        break;
    case settings::ColorTheme::darcula:
        ImGui::ThemeDarcula();
        break;
    case settings::ColorTheme::light:
        ImGui::ThemeLight();
        break;
    default:
        // A value from a damaged preferences file: ImGui's own colours, sizes untouched.
        ImGui::StyleColorsClassic();
        break;
    }
}

// The font grows by 2 per step from 16: scale 0 gives 16, scale 1 gives 18 and scale 3 gives 22.
// An unchanged scale returns early, which spares loading the fonts and building the texture again.
void UserInterface::changeScale(int scale) {
    if (scale == interfaceScale) {
        return;
    }
    // Stored before the font is loaded, so a font that fails is reported once and not tried again
    // for the same scale.
    interfaceScale = scale;
    float fontSize = 2.0f * static_cast<float>(scale) + 16.0f;
    ImFont* font = loadDefaultFont(fontSize);
    if (font == nullptr) {
        raiseError("Failed to set font", "");
        return;
    }
    scriptEditorWindow.reloadFont(fontSize);
    newProjectDialog.reloadFont(fontSize);
    // Last, because the texture holds the glyphs of every font loaded above; a font added after it
    // would be missing from it.
    rebuildFontTexture();
}

// This version of Dear ImGui has no table of built-in texts to translate.
void UserInterface::refreshLocalization() {}

void UserInterface::enableScene(bool enabled) { sceneRendering = enabled; }

void UserInterface::renderPreview(std::shared_ptr<effectexport::ImageFrameList> frames) {
    renderWindow.renderPreview(std::move(frames));
}

void UserInterface::renderProgress(double progress) { renderWindow.renderProgress(progress); }

void UserInterface::applyConversionResults(const conversion::ConversionResults& results) {
    conversionToolWindow.applyConversionResults(results);
}

void UserInterface::askToStopExport() { stopExportDialog.open(); }

// Asked from outside when the editor is to close.
void UserInterface::askToSave() {
    // The prompt may have been opened for a replacement before. Its purpose is set to closing and
    // the old replacement dropped, so that the answer can't load another project instead.
    promptPurpose = AfterSave::close;
    pendingReplacement = nullptr;
    saveChangesDialog.open();
}

// The ids of the windows that the constructor docks. A window added to the dock there belongs in
// this list too.
std::vector<std::string> UserInterface::requiredWindowIds() const {
    return {sceneWindow.id(),        timelineWindow.id(), objectBrowserWindow.id(),
            propertyWindow.id(),     keyframeEditorWindow.id(), effectInputsWindow.id(),
            triggerWindow.id(),      computeGraphWindow.id(),   imageEffectWindow.id()};
}

// Each call moves the focus on, so the order decides the outcome: the scene window comes last and
// ends up with the keyboard, and the ones before it have been brought forward on the way. A window
// ImGui has not created yet is not found and is passed over, which is why display calls this only
// after the dock space has been drawn.
void UserInterface::enforceWindowFocus() {
    for (const Window* target : std::array<const Window*, 4>{&keyframeEditorWindow, &objectBrowserWindow,
                                                             &propertyWindow, &sceneWindow}) {
        if (ImGuiWindow* found = ImGui::FindWindowByName(target->id().c_str())) {
            ImGui::FocusWindow(found);
        }
    }
}

void UserInterface::onEvent(const platform::WindowEvent& event) {
    if (!projectOpen()) {
        return;
    }
    if (event.type == platform::WindowEvent::Type::fileDrop) {
        window.focus();
        // Copied out of the event, since the replacement may wait for the save prompt and run long
        // after the event is gone.
        std::filesystem::path dropped(event.droppedPath());
        replaceProject([this, dropped] {
            events::EventChannel::queue(ProjectOpenEvent{dropped, true});
            selectionState.deselectProperty();
        });
    } else if (event.type == platform::WindowEvent::Type::focus) {
        // The scene stops being rendered while the editor's window is in the background and
        // resumes when it has the focus again.
        sceneRendering = event.focus.focused;
    }
}

// One dialog serves all errors, so its title and text are set anew for each event before it opens.
void UserInterface::onEvent(const ErrorEvent& event) {
    errorDialog.title("title_error", icons::alertCircle);
    errorDialog.content(event.title, event.message, false, false);
    errorDialog.open();
}

void UserInterface::onEvent(const MotionPathSelectionEvent& event) {
    const auto& selected = selectionState.selectedProperty();
    // A point on a motion path stands for a keyframe only while the keyframe editor works on one
    // of these two properties. With any other property selected, the same index would pick an
    // unrelated keyframe.
    if (selected && (*selected == nodePositionProperty || *selected == particleTypeMotionPathProperty)) {
        keyframeEditorWindow.selectKeyframe(static_cast<std::size_t>(event.pointIndex));
    }
}

// Works as a switch: the first event starts drawing a path for the object, and the next one ends
// it and brings the normal path display back.
void UserInterface::onEvent(const MotionPathDrawEvent& event) {
    if (!projectOpen()) {
        return;
    }
    const emberlume::Effect& effect = activeEffectAsset->effect();
    const bool isNode = event.objectType == property::EffectObjectType::node;
    // The event only carries an id, and the object may have been removed since it was sent. The
    // calls to at() below rely on this check.
    if (isNode ? !effect.sceneGraph().contains(event.objectId) : !effect.particleTypes().contains(event.objectId)) {
        return;
    }
    const emberlume::AnimatedProperty<glm::dvec3>& currentPath =
        isNode ? effect.sceneGraph().at(event.objectId).position() : effect.particleTypes().at(event.objectId).motionPath();
    const property::EffectPropertyId pathProperty = isNode ? nodePositionProperty : particleTypeMotionPathProperty;
    const property::EffectObjectId object(event.objectId, event.objectType);
    // Selects the path's object and property, so that the keyframe editor and the property window
    // show the path being drawn. What is already selected is left as it is.
    if (selectionState.selectedObject() != object) {
        selectionState.selectObject(object);
    }
    if (selectionState.selectedProperty() != pathProperty) {
        selectionState.selectAnimatedProperty(pathProperty, currentPath);
    }
    auto* drawing = sceneWindow.overlay<MotionPathDrawOverlay>();
    auto* paths = sceneWindow.overlay<MotionPathOverlay>();
    // Drawing was on, so this event ends it. The path overlay is switched on again and reset to
    // the object, so that it shows the path as it is now.
    if (drawing != nullptr && drawing->enabled()) {
        drawing->enable(false);
        if (paths != nullptr) {
            paths->enable(true);
            paths->reset(object);
        }
        return;
    }
    // Drawing starts from an empty path when the event asks to clear it, else from a copy of the
    // current path. The effect itself is not changed here.
    emberlume::AnimatedProperty<glm::dvec3> initialPath;
    if (!event.clearPath) {
        initialPath = currentPath;
    }
    if (drawing != nullptr) {
        drawing->enable(true);
        drawing->reset(object, initialPath);
    }
}

void UserInterface::onEvent(const MaterialEditRequestEvent& event) {
    if (!projectOpen()) {
        return;
    }
    const emberlume::ResourceCollection& resources = activeEffectAsset->effect().resources();
    auto found = resources.materials().find(event.materialId);
    // The material may have been removed since the request was queued; then the editor window
    // stays as it is.
    if (found == resources.materials().end()) {
        return;
    }
    materialEditorWindow.set(event.materialId, found->second, resources.images());
    materialEditorWindow.open();
}

void UserInterface::onEvent(const ScriptEditorOpenEvent& event) {
    const auto& selected = selectionState.selectedProperty();
    if (!selected) {
        return;
    }
    // The window clamps the count to the four components a value can have.
    const auto count = static_cast<std::uint32_t>(std::min<std::uint64_t>(event.componentCount, 4));
    scriptEditorWindow.set(selectionState.selectedObject(), *selected, count);
    scriptEditorWindow.open();
}

void UserInterface::onEvent(const RenderWindowOpenEvent&) {
    renderWindow.reset();
    renderWindow.open();
}

void UserInterface::onEvent(const ConversionToolWindowOpenEvent&) {
    conversionToolWindow.reset();
    conversionToolWindow.open();
}

void UserInterface::onEvent(const NewProjectDialogOpenEvent&) {
    // The same check as for Ctrl+N: a second request must not reset a dialog that is already in
    // use.
    if (newProjectDialog.isOpen() || newProjectDialog.isOpening()) {
        return;
    }
    newProjectDialog.reset();
    newProjectDialog.open();
}

void UserInterface::onEvent(const OpenProjectDialogOpenEvent& event) { openOpenDialog(event.openProject); }

void UserInterface::onEvent(const SaveProjectDialogOpenEvent& event) {
    if (!projectOpen()) {
        return;
    }
    openSaveDialog(event.saveAs);
}

void UserInterface::onEvent(const PreferenceDialogOpenEvent&) {
    preferenceDialog.reset(settings);
    preferenceDialog.open();
}

void UserInterface::onEvent(const AboutDialogOpenEvent&) { aboutDialog.open(); }

void UserInterface::onEvent(const RenderSettingsDialogOpenEvent&) {
    if (!projectOpen()) {
        return;
    }
    // The dialog starts from the open project's values. It is reset before it opens, or it would
    // show what was left from its last use.
    advancedRenderSettingsDialog.reset(activeEffectAsset->previewSettings());
    advancedRenderSettingsDialog.open();
}

void UserInterface::onEvent(const LayoutPresetEvent& event) { mainWindow.changeLayout(event.preset); }

void UserInterface::onEvent(const RecentProjectOpenEvent& event) {
    std::filesystem::path chosen = event.filePath;
    // The chosen path is held by value, as the prompt may delay the opening. The property is
    // deselected only when the project is really replaced.
    replaceProject([this, chosen] {
        events::EventChannel::queue(ProjectOpenEvent{chosen, true});
        selectionState.deselectProperty();
    });
}

// Clears the selection on any removal without comparing ids, so the removed object can't stay
// selected; the price is that another selected node is deselected too.
void UserInterface::onEvent(const NodeRemoveEvent&) { selectionState.deselectObject(); }

void UserInterface::onEvent(const ParticleTypeRemoveEvent&) { selectionState.deselectObject(); }

}
