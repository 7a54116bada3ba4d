#include "editor/ui/UserInterface.h"

#include <exception>

#include <imgui.h>
#include <spdlog/spdlog.h>

#include "editor/events/ApplicationEvents.h"
#include "editor/events/EventChannel.h"
#include "editor/events/ProjectEvents.h"
#include "editor/platform/Window.h"
#include "editor/rendering/EffectRenderingPipeline.h"
#include "editor/ui/Context.h"
#include "editor/ui/Icons.h"
#include "editor/ui/ImGuiStyleUtil.h"
#include "editor/util/Constants.h"

namespace lumeditor::ui {

UserInterface::UserInterface(platform::Window& window, graphics::GraphicsDevice& device,
                             rendering::GraphicsResourceCollection& /*resources*/,
                             assets::CachedAssetLoader<emberlume::EffectAsset>& /*effectPresetLoader*/,
                             const settings::UserSettings& settings, const performance::PerformanceStats& statistics)
    : window(window), settings(settings), statistics(statistics),
      sceneCameraController(settings.sceneSettings),
      filePreviewCache(device, settings.userInterfaceSettings),
      sceneWindow(settings.sceneSettings, selectionState, sceneState, sceneCameraController, device, statistics),
      objectBrowserWindow(constants::windowIdObjectBrowserWindow, "title_objectbrowser", icons::shape),
      timelineWindow(settings.sceneSettings),
      computeGraphWindow(filePreviewCache),
      effectInputsWindow(constants::windowIdEffectInputsWindow, "title_effectinputs", icons::powerPlug),
      triggerWindow(constants::windowIdTriggerWindow, "title_triggers", icons::lightningBolt),
      propertyWindow(constants::windowIdPropertyWindow, "title_properties", icons::tools),
      imageEffectWindow(filePreviewCache),
      toolWindows{&objectBrowserWindow,  &timelineWindow, &propertyWindow,     &keyframeEditorWindow,
                  &effectInputsWindow, &triggerWindow,  &computeGraphWindow, &imageEffectWindow},
      busyPopup("Busy") {
    sceneWindow.open();
    mainWindow.dock(sceneWindow);
    for (Window* toolWindow : toolWindows) {
        toolWindow->open();
        mainWindow.dock(*toolWindow);
    }
    imageEffectWindow.palette(palette);
    replaceDialog.title("title_replace", "");
    replaceDialog.content("text_replace", "", true, false);
    replaceDialog.actions({{1, "label_replace"}, {0, "label_cancel"}});
    saveChangesDialog.title("title_saveeffect", icons::contentSave);
    saveChangesDialog.content("text_saveeffect", "", true, false);
    saveChangesDialog.actions({{saveAnswerYes, "label_yes"}, {saveAnswerNo, "label_no"}, {0, "label_cancel"}});
    refreshLocalization();
    events::EventChannel::subscribe<platform::WindowEvent>(this);
    events::EventChannel::subscribe<ErrorEvent>(this);
}

UserInterface::~UserInterface() {
    events::EventChannel::withdraw<platform::WindowEvent>(this);
    events::EventChannel::withdraw<ErrorEvent>(this);
}

void UserInterface::display() {
    if (sceneRendering) {
        renderScene();
    }
    // The tool windows are drawn by the dock space, as tabs of its leaves.
    mainWindow.display();
    sceneCameraController.apply();
    busyPopup.display();
    errorDialog.display();
    saveChangesDialog.display();
    if (saveChangesDialog.hasResult()) {
        handleSaveAnswer(saveChangesDialog.result());
        saveChangesDialog.resetResult();
    }
    replaceDialog.display();
    replaceDialog.resetResult();
    // Frees the previews that no panel showed this frame.
    filePreviewCache.releaseResources();
}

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

void UserInterface::handleSaveAnswer(int answer) {
    if (answer == saveAnswerYes) {
        const auto& activePath = settings.projectSettings.active;
        if (!activePath.empty()) {
            events::EventChannel::queue(ProjectSaveEvent{activePath});
            events::EventChannel::queue(CloseEvent{true});
        }
    } else if (answer == saveAnswerNo) {
        events::EventChannel::queue(CloseEvent{true});
    }
}

void UserInterface::lock(const std::string& text) {
    sceneRendering = false;
    busyPopup.message(text);
    busyPopup.open();
}

void UserInterface::unlock() {
    sceneRendering = true;
    busyPopup.close();
}

void UserInterface::effectAsset(const emberlume::EffectAsset* asset,
                                const commands::CommandStack<emberlume::EffectAsset>* history) {
    activeEffectAsset = asset;
    activeCommandStack = history;
    sceneFailed = false;
    sceneWindow.effectAsset(asset);
    sceneCameraController.effectAsset(asset);
    timelineWindow.effectAsset(asset);
    keyframeEditorWindow.effectAsset(asset);
    computeGraphWindow.effectAsset(asset);
    // The window reads the settings until the next hand-over: none once the project is gone.
    imageEffectWindow.imageEffectSettings(asset != nullptr ? &asset->imageEffectSettings() : nullptr);
}

void UserInterface::effectEngine(const emberlume::EffectEngine* engine) {
    activeEngine = engine;
    sceneWindow.effectEngine(engine);
    timelineWindow.effectEngine(engine);
    keyframeEditorWindow.effectEngine(engine);
}

void UserInterface::effectRenderingPipeline(rendering::EffectRenderingPipeline* pipeline) {
    renderingPipeline = pipeline;
    sceneWindow.effectRenderingPipeline(pipeline);
}

void UserInterface::refreshProperty() {}

void UserInterface::deselectProperty() {}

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

void UserInterface::changeScale(int scale) {
    if (scale == interfaceScale) {
        return;
    }
    interfaceScale = scale;
    float fontSize = 2.0f * static_cast<float>(scale) + 16.0f;
    ImFont* font = loadDefaultFont(fontSize);
    if (font == nullptr) {
        raiseError("Failed to set font", "");
        return;
    }
    rebuildFontTexture();
}

// This version of Dear ImGui has no table of built-in texts to translate.
void UserInterface::refreshLocalization() {}

void UserInterface::enableScene(bool enabled) { sceneRendering = enabled; }

void UserInterface::renderPreview(std::shared_ptr<effectexport::ImageFrameList> /*frames*/) {}

void UserInterface::renderProgress(double /*progress*/) {}

void UserInterface::applyConversionResults(const conversion::ConversionResults& /*results*/) {}

void UserInterface::askToSave() { saveChangesDialog.open(); }

std::vector<std::string> UserInterface::requiredWindowIds() const {
    return {sceneWindow.id(),        timelineWindow.id(), objectBrowserWindow.id(),
            propertyWindow.id(),     keyframeEditorWindow.id(), effectInputsWindow.id(),
            triggerWindow.id(),      computeGraphWindow.id(),   imageEffectWindow.id()};
}

void UserInterface::onEvent(const platform::WindowEvent& event) {
    if (activeEffectAsset == nullptr) {
        return;
    }
    if (event.type == platform::WindowEvent::Type::fileDrop) {
        window.focus();
        events::EventChannel::queue(ProjectOpenEvent{std::filesystem::path(event.droppedPath()), true});
    } else if (event.type == platform::WindowEvent::Type::focus) {
        sceneRendering = event.focus.focused;
    }
}

void UserInterface::onEvent(const ErrorEvent& event) {
    errorDialog.title("title_error", icons::alertCircle);
    errorDialog.content(event.title, event.message, false, false);
    errorDialog.open();
}

}
