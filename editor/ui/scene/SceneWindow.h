#pragma once

#include <map>
#include <memory>
#include <typeindex>
#include <vector>

#include <imgui.h>

#include "editor/graphics/GraphicsDevice.h"
#include "editor/performance/PerformanceStats.h"
#include "editor/rendering/EffectRenderingPipeline.h"
#include "editor/settings/SceneSettings.h"
#include "editor/ui/Window.h"
#include "editor/ui/files/ImagePanel.h"
#include "editor/ui/scene/SceneCameraController.h"
#include "editor/ui/scene/SceneOverlay.h"
#include "editor/ui/scene/SceneState.h"

namespace lumeditor::ui {

class SelectionState;

// The dockable window in which the artist watches the effect: the rendered scene texture,
// camera flight with mouse and keys over it, and the scene overlays on top. Without a project
// it offers to start a new effect or open one.
//
// Entry points for the interface root: `refresh` once a frame before the windows (renders the
// texture), `display` with the other windows, and the camera controller's `apply` after them.
class SceneWindow final : public Window {
public:
    // How the square scene texture fits a content region of a given size: the square of side
    // max(width, height) is centred on the region and cut off by it. `offset` is the frame's
    // top-left corner relative to the image's.
    struct SceneCrop {
        ImVec2 firstUV{0.0f, 1.0f};
        ImVec2 secondUV{1.0f, 0.0f};
        ImVec2 offset{0.0f, 0.0f};
        float side = 0.0f;
    };

    SceneWindow(const settings::SceneSettings& sceneSettings, SelectionState& selectionState, SceneState& sceneState,
                SceneCameraController& cameraController, graphics::GraphicsDevice& device,
                const performance::PerformanceStats& statistics);
    ~SceneWindow() override;

    void effectAsset(const emberlume::EffectAsset* asset);
    void effectEngine(const emberlume::EffectEngine* engine);
    void effectRenderingPipeline(rendering::EffectRenderingPipeline* pipeline);

    // Renders this frame's scene texture; nothing unless asset, engine and pipeline are set.
    // Failures of the pipeline reach the caller.
    void refresh();

    template <typename T>
    T* overlay() const {
        auto found = overlays.find(std::type_index(typeid(T)));
        return found == overlays.end() ? nullptr : static_cast<T*>(found->second.get());
    }
    template <typename T>
    void enableOverlay(bool enabled) {
        if (T* found = overlay<T>()) {
            found->enable(enabled);
        }
    }

    static SceneCrop sceneCrop(ImVec2 region);

    const ImagePanel& imagePanel() const { return panel; }
    const rendering::EffectRenderingPipeline::RenderResult& renderResult() const { return result; }
    // The scene frame handed to the overlays in the last display.
    ImVec2 framePosition() const { return lastFramePosition; }
    ImVec2 frameSize() const { return lastFrameSize; }

protected:
    void displayContent() override;

private:
    template <typename T, typename... Extra>
    void createOverlay(Extra&... extra) {
        auto created = std::make_unique<T>(sceneState, selectionState, extra...);
        created->sceneSettings(&sceneSettings);
        overlays[std::type_index(typeid(T))] = std::move(created);
    }
    void displayNoProject(float height);
    void handleCameraInput();
    // Shows the motion path of the selected node position or particle motion path property.
    void followSelectedPath();

    const settings::SceneSettings& sceneSettings;
    SelectionState& selectionState;
    SceneState& sceneState;
    SceneCameraController& cameraController;
    const emberlume::EffectAsset* asset = nullptr;
    const emberlume::EffectEngine* engine = nullptr;
    rendering::EffectRenderingPipeline* pipeline = nullptr;
    ImagePanel panel;
    std::map<std::type_index, std::unique_ptr<SceneOverlay>> overlays;
    // Later overlays draw on top, and their gizmos' requests come later, losing ties.
    std::vector<SceneOverlay*> drawOrder;
    rendering::EffectRenderingPipeline::RenderResult result;
    ImVec2 lastFramePosition{0.0f, 0.0f};
    ImVec2 lastFrameSize{0.0f, 0.0f};
};

}
