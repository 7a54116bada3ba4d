#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "editor/assets/AssetRepository.h"
#include "editor/assets/CachedAssetLoader.h"
#include "editor/assets/EffectPresetPathRepository.h"
#include "editor/assets/Palette.h"
#include "editor/conversion/ConversionResult.h"
#include "editor/events/DialogEvents.h"
#include "editor/events/EditorRequestEvents.h"
#include "editor/events/ErrorEvent.h"
#include "editor/events/NodeEvents.h"
#include "editor/events/ParticleTypeEvents.h"
#include "editor/filebrowser/FileDialog.h"
#include "editor/filebrowser/FilePreviewCache.h"
#include "editor/performance/PerformanceStats.h"
#include "editor/platform/WindowEvent.h"
#include "editor/settings/UserSettings.h"
#include "editor/ui/AboutDialog.h"
#include "editor/ui/BusyPopup.h"
#include "editor/ui/EffectInputsWindow.h"
#include "editor/ui/MainTitleBar.h"
#include "editor/ui/MainToolBar.h"
#include "editor/ui/MainWindow.h"
#include "editor/ui/MessageDialog.h"
#include "editor/ui/NewProjectDialog.h"
#include "editor/ui/ObjectBrowserWindow.h"
#include "editor/ui/PreferenceDialog.h"
#include "editor/ui/SelectionState.h"
#include "editor/ui/TriggerWindow.h"
#include "editor/ui/UserInterfaceCallbacks.h"
#include "editor/ui/files/AdvancedRenderSettingsDialog.h"
#include "editor/ui/files/ConversionToolWindow.h"
#include "editor/ui/files/RenderWindow.h"
#include "editor/ui/graph/ComputeGraphWindow.h"
#include "editor/ui/property/PropertyWindow.h"
#include "editor/ui/graph/ImageEffectWindow.h"
#include "editor/ui/graph/KeyframeEditorWindow.h"
#include "editor/ui/graph/MaterialEditorWindow.h"
#include "editor/ui/graph/ScriptEditorWindow.h"
#include "editor/ui/graph/TimelineWindow.h"
#include "editor/ui/scene/SceneCameraController.h"
#include "editor/ui/scene/SceneState.h"
#include "editor/ui/scene/SceneWindow.h"

namespace lumeditor::platform {
class Window;
}

namespace lumeditor::graphics {
class GraphicsDevice;
}

namespace lumeditor::rendering {
class EffectRenderingPipeline;
class GraphicsResourceCollection;
}

namespace lumeditor::ui {

// The root of the editor's user interface: it owns every window and dialog, draws them once a
// frame and answers what the application and the controllers ask of the interface. It never
// changes the project: it reads the effect through a const pointer and sends events.
//
// No action loses unsaved work: opening, dropping or starting another project asks first, and
// a close or a replacement that waits for a save happens only once that save has succeeded.
class UserInterface final : public UserInterfaceCallbacks {
public:
    // Result codes of the save prompt.
    static constexpr int saveAnswerYes = 2;
    static constexpr int saveAnswerNo = 3;
    // The scene preview frame is square, its side the larger of the preview's width and
    // height; a file may ask for any size, so the side the preview renders is bounded.
    static constexpr std::uint32_t maxSceneFrameSize = 4096;

    // What waits for the save that the save prompt started.
    enum class AfterSave { nothing, close, replaceProject };

    // `applicationDirectory` holds the preset and palette folders; empty: the executable's.
    UserInterface(platform::Window& window, graphics::GraphicsDevice& device,
                  rendering::GraphicsResourceCollection& resources,
                  assets::CachedAssetLoader<emberlume::EffectAsset>& effectPresetLoader,
                  const settings::UserSettings& settings, const performance::PerformanceStats& statistics,
                  const std::filesystem::path& applicationDirectory = {});
    ~UserInterface() override;
    UserInterface(const UserInterface&) = delete;
    UserInterface& operator=(const UserInterface&) = delete;

    // Draws one frame; called between the context's frame begin and end.
    void display();

    void lock(const std::string& text) override;
    void unlock() override;
    void effectAsset(const emberlume::EffectAsset* asset,
                     const commands::CommandStack<emberlume::EffectAsset>* history) override;
    void effectEngine(const emberlume::EffectEngine* engine) override;
    void refreshProperty() override;
    void deselectProperty() override;
    void changeTheme(settings::ColorTheme theme) override;
    void changeScale(int scale) override;
    void refreshLocalization() override;
    void enableScene(bool enabled) override;
    void renderPreview(std::shared_ptr<effectexport::ImageFrameList> frames) override;
    void renderProgress(double progress) override;

    void effectRenderingPipeline(rendering::EffectRenderingPipeline* pipeline);
    // The results of a batch conversion, for the conversion tool.
    void applyConversionResults(const conversion::ConversionResults& results);
    // Opens the save prompt for closing the editor; its answer is handled in display.
    void askToSave();
    // Asks whether to cancel the running export and close; "Yes" queues the close that stops
    // it (and then asks to save as usual).
    void askToStopExport();
    // The scene is rendered again after a failure once the pipeline has been updated.
    void resumeScene() { sceneFailed = false; }
    // The nine docked windows a saved layout must name, each "###" and its id.
    std::vector<std::string> requiredWindowIds() const;
    // Brings the scene, object browser, keyframe editor and property windows to the front of
    // their dock leaves, the scene window last so that it has focus.
    void enforceWindowFocus();

    void onEvent(const platform::WindowEvent& event);
    void onEvent(const ErrorEvent& event);
    void onEvent(const MotionPathSelectionEvent& event);
    void onEvent(const MotionPathDrawEvent& event);
    void onEvent(const MaterialEditRequestEvent& event);
    void onEvent(const ScriptEditorOpenEvent& event);
    void onEvent(const RenderWindowOpenEvent& event);
    void onEvent(const ConversionToolWindowOpenEvent& event);
    void onEvent(const NewProjectDialogOpenEvent& event);
    void onEvent(const OpenProjectDialogOpenEvent& event);
    void onEvent(const SaveProjectDialogOpenEvent& event);
    void onEvent(const PreferenceDialogOpenEvent& event);
    void onEvent(const AboutDialogOpenEvent& event);
    void onEvent(const RenderSettingsDialogOpenEvent& event);
    void onEvent(const LayoutPresetEvent& event);
    void onEvent(const RecentProjectOpenEvent& event);
    void onEvent(const NodeRemoveEvent& event);
    void onEvent(const ParticleTypeRemoveEvent& event);

    bool sceneEnabled() const { return sceneRendering; }
    bool busy() const { return busyPopup.isOpen() || busyPopup.isOpening(); }
    const MessageDialog& errorMessage() const { return errorDialog; }
    MessageDialog& savePrompt() { return saveChangesDialog; }
    MessageDialog& stopExportPrompt() { return stopExportDialog; }
    FileDialog& openDialog() { return openFileDialog; }
    FileDialog& saveDialog() { return saveFileDialog; }
    NewProjectDialog& newProject() { return newProjectDialog; }
    PreferenceDialog& preferences() { return preferenceDialog; }
    AdvancedRenderSettingsDialog& renderSettings() { return advancedRenderSettingsDialog; }
    const AboutDialog& about() const { return aboutDialog; }
    RenderWindow& render() { return renderWindow; }
    ConversionToolWindow& conversionTool() { return conversionToolWindow; }
    MaterialEditorWindow& materialEditor() { return materialEditorWindow; }
    ScriptEditorWindow& scriptEditor() { return scriptEditorWindow; }
    KeyframeEditorWindow& keyframeEditor() { return keyframeEditorWindow; }
    SceneWindow& scene() { return sceneWindow; }
    MainTitleBar& titleBar() { return mainTitleBar; }
    MainToolBar& toolBar() { return mainToolBar; }
    SelectionState& selection() { return selectionState; }
    SceneState& sceneView() { return sceneState; }
    AfterSave afterSave() const { return afterSaveAction; }
    const std::filesystem::path& openDirectory() const { return lastOpenDirectory; }
    const std::filesystem::path& saveDirectory() const { return lastSaveDirectory; }
    const assets::EffectPresetPathRepository& effectPresets(bool is3d) const {
        return is3d ? effectPreset3dRepository : effectPreset2dRepository;
    }
    const assets::EffectPresetPathRepository& emitterPresets(bool is3d) const {
        return is3d ? emitterPreset3dRepository : emitterPreset2dRepository;
    }
    const assets::AssetRepository<assets::Palette>& palettePresets() const { return *palettePresetRepository; }
    const std::vector<Window*>& dockedWindows() const { return toolWindows; }
    // The preset's layout replaces the dock layout at the next frame.
    void changeLayout(settings::LayoutPreset preset) { mainWindow.changeLayout(preset); }
    MainWindow& mainHost() { return mainWindow; }

private:
    void discoverPresets(const std::filesystem::path& applicationDirectory);
    void subscribe();
    void withdraw();
    void renderScene();
    void displayDialogs();
    void displayScriptFileDialog();
    void handleShortcuts();
    void handleSaveAnswer(int answer);
    void handleAcceptedOpen();
    void handleAcceptedSave();
    // Opens the save dialog, or saves to the project's file when it has one and `saveAs` is off.
    void openSaveDialog(bool saveAs);
    void openOpenDialog(bool open);
    // Runs the replacement at once when nothing is unsaved; otherwise it waits for the answer
    // to the save prompt.
    void replaceProject(std::function<void()> replacement);
    // Queues the save; what waits for it runs once the project reports it saved.
    void queueSave(const std::filesystem::path& path);
    void runAfterSave();
    bool projectOpen() const { return activeEffectAsset != nullptr; }
    bool unsavedChanges() const;

    platform::Window& window;
    const settings::UserSettings& settings;
    const performance::PerformanceStats& statistics;
    const emberlume::EffectAsset* activeEffectAsset = nullptr;
    const commands::CommandStack<emberlume::EffectAsset>* activeCommandStack = nullptr;
    const emberlume::EffectEngine* activeEngine = nullptr;
    rendering::EffectRenderingPipeline* renderingPipeline = nullptr;

    assets::EffectPresetPathRepository effectPreset2dRepository;
    assets::EffectPresetPathRepository effectPreset3dRepository;
    assets::EffectPresetPathRepository emitterPreset2dRepository;
    assets::EffectPresetPathRepository emitterPreset3dRepository;
    // The one palette that every colour picker shows.
    std::shared_ptr<assets::Palette> palette = std::make_shared<assets::Palette>();
    std::unique_ptr<assets::AssetRepository<assets::Palette>> palettePresetRepository;

    SelectionState selectionState;
    SceneState sceneState;
    SceneCameraController sceneCameraController;
    FilePreviewCache filePreviewCache;
    MainWindow mainWindow;
    ObjectBrowserWindow objectBrowserWindow;
    SceneWindow sceneWindow;
    TimelineWindow timelineWindow;
    KeyframeEditorWindow keyframeEditorWindow;
    ComputeGraphWindow computeGraphWindow;
    EffectInputsWindow effectInputsWindow;
    TriggerWindow triggerWindow;
    PropertyWindow propertyWindow;
    ImageEffectWindow imageEffectWindow;
    MaterialEditorWindow materialEditorWindow;
    ScriptEditorWindow scriptEditorWindow;
    RenderWindow renderWindow;
    ConversionToolWindow conversionToolWindow;
    MainTitleBar mainTitleBar;
    MainToolBar mainToolBar;
    // The windows docked into the main window's dock space, which draws them as tabs.
    std::vector<Window*> toolWindows;

    BusyPopup busyPopup;
    MessageDialog errorDialog;
    MessageDialog saveChangesDialog;
    MessageDialog stopExportDialog;
    NewProjectDialog newProjectDialog;
    PreferenceDialog preferenceDialog;
    AdvancedRenderSettingsDialog advancedRenderSettingsDialog;
    AboutDialog aboutDialog;
    FileDialog openFileDialog;
    FileDialog saveFileDialog;
    FileDialog scriptFileDialog;

    bool sceneRendering = true;
    bool sceneFailed = false;
    // Locks not yet ended by an unlock.
    int lockCount = 0;
    bool openReplacesProject = false;
    bool windowFocusPending = true;
    int interfaceScale = -1;
    std::filesystem::path lastOpenDirectory;
    std::filesystem::path lastSaveDirectory;

    // The save prompt asks either before closing or before replacing the project.
    AfterSave promptPurpose = AfterSave::close;
    AfterSave afterSaveAction = AfterSave::nothing;
    std::function<void()> pendingReplacement;
    // A save queued for something that waits: the frame it was queued in, then whether the
    // project controller has taken it (it locks the interface while it writes).
    enum class SaveWait { none, queued, running };
    SaveWait saveWait = SaveWait::none;
    std::uint64_t frameNumber = 0;
    std::uint64_t saveQueuedFrame = 0;
};

}
