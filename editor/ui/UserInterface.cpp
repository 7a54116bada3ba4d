#include "editor/ui/UserInterface.h"

#include <exception>

#include <backends/imgui_impl_opengl3.h>
#include <imgui.h>
#include <spdlog/spdlog.h>

#include "editor/events/ApplicationEvents.h"
#include "editor/events/EventChannel.h"
#include "editor/events/ProjectEvents.h"
#include "editor/platform/Window.h"
#include "editor/rendering/EffectRenderingPipeline.h"
#include "editor/ui/Context.h"
#include "editor/ui/Icons.h"
#include "editor/util/Constants.h"

namespace lumeditor::ui {

namespace {

// Until the dock space places them, the tool windows open in three columns: the object
// browser on the left, the scene above the timeline in the middle, the editors on the right.
const ImVec4 leftColumn{0.0f, 0.0f, 0.15f, 1.0f};
const ImVec4 sceneArea{0.15f, 0.0f, 0.45f, 0.8f};
const ImVec4 timelineArea{0.15f, 0.8f, 0.45f, 0.2f};
const ImVec4 rightTop{0.6f, 0.0f, 0.4f, 0.6f};
const ImVec4 rightBottom{0.6f, 0.6f, 0.4f, 0.4f};

}

UserInterface::UserInterface(platform::Window& window, graphics::GraphicsDevice& device,
                             rendering::GraphicsResourceCollection& /*resources*/,
                             assets::CachedAssetLoader<emberlume::EffectAsset>& /*effectPresetLoader*/,
                             const settings::UserSettings& settings, const performance::PerformanceStats& statistics)
    : window(window), settings(settings), statistics(statistics),
      sceneCameraController(settings.sceneSettings),
      sceneWindow(settings.sceneSettings, selectionState, sceneState, sceneCameraController, device, statistics),
      objectBrowserWindow(constants::windowIdObjectBrowserWindow, "title_objectbrowser", icons::shape, leftColumn),
      timelineWindow(constants::windowIdTimelineWindow, "title_timeline", icons::chartTimeline, timelineArea),
      keyframeEditorWindow(constants::windowIdKeyframeEditorWindow, "title_keyframeeditor", icons::key, rightBottom),
      computeGraphWindow(constants::windowIdComputeGraphWindowWindow, "title_computegraph", icons::connection, rightBottom),
      effectInputsWindow(constants::windowIdEffectInputsWindow, "title_effectinputs", icons::powerPlug, rightBottom),
      triggerWindow(constants::windowIdTriggerWindow, "title_triggers", icons::lightningBolt, rightBottom),
      propertyWindow(constants::windowIdPropertyWindow, "title_properties", icons::tools, rightTop),
      imageEffectWindow(constants::windowIdImageEffectWindow, "title_imageeffects", icons::autoFix, rightTop),
      toolWindows{&objectBrowserWindow,  &timelineWindow, &propertyWindow,     &keyframeEditorWindow,
                  &effectInputsWindow, &triggerWindow,  &computeGraphWindow, &imageEffectWindow},
      busyPopup("Busy") {
    sceneWindow.open();
    for (ToolWindow* toolWindow : toolWindows) {
        toolWindow->open();
    }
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
    placeWindowOnFirstUse(sceneArea);
    sceneWindow.display();
    for (ToolWindow* toolWindow : toolWindows) {
        toolWindow->display();
    }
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
}

void UserInterface::effectEngine(const emberlume::EffectEngine* engine) {
    activeEngine = engine;
    sceneWindow.effectEngine(engine);
}

void UserInterface::effectRenderingPipeline(rendering::EffectRenderingPipeline* pipeline) {
    renderingPipeline = pipeline;
    sceneWindow.effectRenderingPipeline(pipeline);
}

void UserInterface::refreshProperty() {}

void UserInterface::deselectProperty() {}

void UserInterface::changeTheme(settings::ColorTheme theme) {
    // Dear ImGui's own colours until the editor's themes replace them.
    switch (static_cast<int>(theme)) {
    case 0:
    case 1:
        ImGui::StyleColorsDark();
        break;
    case 2:
        ImGui::StyleColorsLight();
        break;
    default:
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
    // The back end of this ImGui version keeps the old texture when asked for a new one.
    ImGui_ImplOpenGL3_DestroyFontsTexture();
    ImGui_ImplOpenGL3_CreateFontsTexture();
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
