#pragma once

#include <memory>
#include <string>
#include <vector>

#include "editor/assets/CachedAssetLoader.h"
#include "editor/conversion/ConversionResult.h"
#include "editor/events/ErrorEvent.h"
#include "editor/performance/PerformanceStats.h"
#include "editor/platform/WindowEvent.h"
#include "editor/settings/UserSettings.h"
#include "editor/ui/BusyPopup.h"
#include "editor/ui/MainWindow.h"
#include "editor/ui/MessageDialog.h"
#include "editor/ui/SelectionState.h"
#include "editor/ui/ToolWindow.h"
#include "editor/ui/graph/ComputeGraphWindow.h"
#include "editor/ui/graph/ImageEffectWindow.h"
#include "editor/ui/graph/KeyframeEditorWindow.h"
#include "editor/ui/graph/TimelineWindow.h"
#include "editor/filebrowser/FilePreviewCache.h"
#include "editor/assets/Palette.h"
#include "editor/ui/UserInterfaceCallbacks.h"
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
class UserInterface final : public UserInterfaceCallbacks {
public:
    // Result codes of the save prompt.
    static constexpr int saveAnswerYes = 2;
    static constexpr int saveAnswerNo = 3;
    // The scene preview frame is square, its side the larger of the preview's width and
    // height; a file may ask for any size, so the side the preview renders is bounded.
    static constexpr std::uint32_t maxSceneFrameSize = 4096;

    UserInterface(platform::Window& window, graphics::GraphicsDevice& device,
                  rendering::GraphicsResourceCollection& resources,
                  assets::CachedAssetLoader<emberlume::EffectAsset>& effectPresetLoader,
                  const settings::UserSettings& settings, const performance::PerformanceStats& statistics);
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
    // Opens the save prompt; its answer is handled in display.
    void askToSave();
    // The scene is rendered again after a failure once the pipeline has been updated.
    void resumeScene() { sceneFailed = false; }
    // The nine docked windows a saved layout must name, each "###" and its id.
    std::vector<std::string> requiredWindowIds() const;

    void onEvent(const platform::WindowEvent& event);
    void onEvent(const ErrorEvent& event);

    bool sceneEnabled() const { return sceneRendering; }
    bool busy() const { return busyPopup.isOpen() || busyPopup.isOpening(); }
    const MessageDialog& errorMessage() const { return errorDialog; }
    MessageDialog& savePrompt() { return saveChangesDialog; }
    const std::vector<Window*>& dockedWindows() const { return toolWindows; }
    // The preset's layout replaces the dock layout at the next frame.
    void changeLayout(settings::LayoutPreset preset) { mainWindow.changeLayout(preset); }
    MainWindow& mainHost() { return mainWindow; }

private:
    void renderScene();
    void handleSaveAnswer(int answer);

    platform::Window& window;
    const settings::UserSettings& settings;
    const performance::PerformanceStats& statistics;
    const emberlume::EffectAsset* activeEffectAsset = nullptr;
    const commands::CommandStack<emberlume::EffectAsset>* activeCommandStack = nullptr;
    const emberlume::EffectEngine* activeEngine = nullptr;
    rendering::EffectRenderingPipeline* renderingPipeline = nullptr;

    SelectionState selectionState;
    SceneState sceneState;
    SceneCameraController sceneCameraController;
    FilePreviewCache filePreviewCache;
    // The one palette that every colour picker shows.
    std::shared_ptr<assets::Palette> palette = std::make_shared<assets::Palette>();
    SceneWindow sceneWindow;
    ToolWindow objectBrowserWindow;
    TimelineWindow timelineWindow;
    KeyframeEditorWindow keyframeEditorWindow;
    ComputeGraphWindow computeGraphWindow;
    ToolWindow effectInputsWindow;
    ToolWindow triggerWindow;
    ToolWindow propertyWindow;
    ImageEffectWindow imageEffectWindow;
    std::vector<Window*> toolWindows;
    MainWindow mainWindow;

    BusyPopup busyPopup;
    MessageDialog errorDialog;
    MessageDialog saveChangesDialog;
    MessageDialog replaceDialog;

    bool sceneRendering = true;
    bool sceneFailed = false;
    int interfaceScale = -1;
};

}
