/*
 * Shows the rendered scene in the window, lays the overlays over it and turns mouse and keys into
 * pending camera changes. `refresh` fills the render result that `displayContent` shows, so it has
 * to run earlier in the frame. `displayContent` draws the image, reopens its region for camera
 * input and overlays, and settles the gizmo requests after the last overlay has drawn. Asset,
 * engine and pipeline are held as plain pointers that the window does not own, and the first two
 * are passed on to each overlay.
 */
#include "editor/ui/scene/SceneWindow.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "editor/events/DialogEvents.h"
#include "editor/events/EventHandlerQueue.h"
#include "editor/localization/LocalizedString.h"
#include "editor/platform/Glfw.h"
#include "editor/ui/Icons.h"
#include "editor/ui/SelectionState.h"
#include "editor/ui/scene/ColliderOverlay.h"
#include "editor/ui/scene/DebugOverlay.h"
#include "editor/ui/scene/ForceFieldOverlay.h"
#include "editor/ui/scene/FrameBorderOverlay.h"
#include "editor/ui/scene/GizmoOverlay.h"
#include "editor/ui/scene/GroupNodeOverlay.h"
#include "editor/ui/scene/LightSourceOverlay.h"
#include "editor/ui/scene/MotionPathDrawOverlay.h"
#include "editor/ui/scene/MotionPathOverlay.h"
#include "editor/ui/scene/ParticleEmitterOverlay.h"
#include "editor/util/Constants.h"
#include "engine/effect/RuntimeContext.h"

namespace lumeditor::ui {

namespace {

// A button placed on the current line at that fraction of the free width.
bool buttonCenteredOnLine(const std::string& label, float fraction) {
    // Measured as the button draws it: text after "##" is left out and the padding counts on both
    // sides.
    float width = ImGui::CalcTextSize(label.c_str(), nullptr, true).x + 2.0f * ImGui::GetStyle().FramePadding.x;
    float free = ImGui::GetContentRegionAvail().x - width;
    if (free > 0.0f) {
        // With 300 available and a button 100 wide, 200 are free, and a fraction of 0.5 moves the
        // button 100 to the right.
        ImGui::SetCursorPosX(ImGui::GetCursorPosX() + free * fraction);
    }
    return ImGui::Button(label.c_str());
}

}

SceneWindow::SceneWindow(const settings::SceneSettings& sceneSettings, SelectionState& selectionState,
                         SceneState& sceneState, SceneCameraController& cameraController,
                         graphics::GraphicsDevice& device, const performance::PerformanceStats& statistics)
    : Window(constants::windowIdSceneWindow, "title_sceneview", icons::television, 0, false), sceneSettings(sceneSettings),
      selectionState(selectionState), sceneState(sceneState), cameraController(cameraController),
      panel("scene", device) {
    // The map owns the overlays, keyed by type, while `drawOrder` below holds plain pointers to
    // them. An overlay created here but not listed there never draws; one listed there but not
    // created would be a null pointer that `displayContent` dereferences.
    createOverlay<FrameBorderOverlay>();
    createOverlay<GizmoOverlay>();
    createOverlay<DebugOverlay>(statistics);
    createOverlay<GroupNodeOverlay>();
    createOverlay<ParticleEmitterOverlay>();
    createOverlay<ForceFieldOverlay>();
    createOverlay<ColliderOverlay>();
    createOverlay<LightSourceOverlay>();
    createOverlay<MotionPathOverlay>();
    createOverlay<MotionPathDrawOverlay>();
    // `followSelectedPath` switches the motion path overlay on when a matching property is
    // selected; the other two stay off until a caller enables them.
    enableOverlay<DebugOverlay>(false);
    enableOverlay<MotionPathOverlay>(false);
    enableOverlay<MotionPathDrawOverlay>(false);
    // The fixed draw order of the overlays.
    drawOrder = {overlay<LightSourceOverlay>(),     overlay<ColliderOverlay>(),    overlay<MotionPathDrawOverlay>(),
                 overlay<GizmoOverlay>(),           overlay<ParticleEmitterOverlay>(), overlay<FrameBorderOverlay>(),
                 overlay<MotionPathOverlay>(),      overlay<DebugOverlay>(),       overlay<ForceFieldOverlay>(),
                 overlay<GroupNodeOverlay>()};
}

SceneWindow::~SceneWindow() = default;

// Null is accepted: `displayContent` then offers the two project buttons and reaches neither the
// camera input nor the overlays.
void SceneWindow::effectAsset(const emberlume::EffectAsset* effectAsset) {
    asset = effectAsset;
    for (auto& [type, sceneOverlay] : overlays) {
        sceneOverlay->effectAsset(effectAsset);
    }
}

void SceneWindow::effectEngine(const emberlume::EffectEngine* effectEngine) {
    engine = effectEngine;
    for (auto& [type, sceneOverlay] : overlays) {
        sceneOverlay->effectEngine(effectEngine);
    }
}

void SceneWindow::effectRenderingPipeline(rendering::EffectRenderingPipeline* renderingPipeline) {
    pipeline = renderingPipeline;
}

void SceneWindow::refresh() {
    // Returning here leaves the result of the last successful render in place.
    if (asset == nullptr || engine == nullptr || pipeline == nullptr) {
        return;
    }
    // Grid and camera go to the pipeline before each render, so a changed preference or an applied
    // camera edit shows in this very image. The overlays build their camera from the same asset
    // settings, which keeps them aligned with it.
    pipeline->enableGrid(sceneSettings.gridEnabled);
    pipeline->applyCameraSettings(asset->cameraSettings());
    result = pipeline->render(*engine);
}

// The V coordinate runs from 1 at the top to 0 at the bottom, so the texture is shown flipped
// vertically. A square region takes neither branch below and keeps the full texture and a zero
// offset.
SceneWindow::SceneCrop SceneWindow::sceneCrop(ImVec2 region) {
    SceneCrop crop;
    float w = region.x;
    float h = region.y;
    crop.side = std::max({w, h, 0.0f});
    // A region without area has no shape to fit; dividing by its size would give NaN.
    if (!(w > 0.0f) || !(h > 0.0f)) {
        return crop;
    }
    // A region of 200 by 400 gives side 400 and k 0.5: U runs from 0.25 to 0.75, and the square
    // starts 100 to the left of the image.
    if (h > w) {
        float k = 1.0f - w / h;
        crop.firstUV = ImVec2(k * 0.5f, 1.0f);
        crop.secondUV = ImVec2(1.0f - k * 0.5f, 0.0f);
        crop.offset = ImVec2(-k * crop.side * 0.5f, 0.0f);
    } else if (w > h) {
        // A region of 400 by 100 gives side 400 and k 0.75: V runs from 0.625 to 0.375, and the
        // square starts 150 above the image.
        float k = 1.0f - h / w;
        crop.firstUV = ImVec2(0.0f, 1.0f - k * 0.5f);
        crop.secondUV = ImVec2(1.0f, k * 0.5f);
        crop.offset = ImVec2(0.0f, -k * crop.side * 0.5f);
    }
    return crop;
}

void SceneWindow::displayContent() {
    ImVec2 region = ImGui::GetContentRegionAvail();
    if (asset == nullptr) {
        displayNoProject(region.y);
        return;
    }
    // The crop follows from this frame's region, and the frame's position from where the panel
    // draws in this frame: taken from the previous frame, the overlays would trail a move or a
    // resize by one frame.
    SceneCrop crop = sceneCrop(region);
    panel.texture(result.finalTexture);
    panel.textureUV(crop.firstUV, crop.secondUV);
    panel.enableCheckerboard(!asset->effect().is3d());
    panel.size(ImVec2(0.0f, region.y));
    // Noted before the panel draws, because drawing it moves the cursor on.
    ImVec2 start = ImGui::GetCursorScreenPos();
    panel.display();
    ImVec2 p = panel.imagePosition();
    lastFramePosition = ImVec2(p.x + crop.offset.x, p.y + crop.offset.y);
    lastFrameSize = ImVec2(crop.side, crop.side);

    // Back into the image's region, laid out over the panel rather than below it (a second
    // item below would give the window a scroll bar).
    ImGui::SetCursorScreenPos(start);
    if (ImGui::BeginChild(panel.id().c_str(), ImVec2(0.0f, 0.0f), false, 0)) {
        // The hover test refers to the current window, so it must stand inside the child; outside
        // it would ask about the whole scene window.
        if (ImGui::IsWindowHovered()) {
            handleCameraInput();
        }
        // Comes before the overlays, which ask whether their gizmo is still active, and inside the
        // child, whose draw list it passes on. When the child is skipped, so is this call, and the
        // gap in the frame count ends a running drag next time.
        sceneState.beginFrame(
            ImGui::GetWindowDrawList(),
            gizmo::Viewport{glm::dvec2(lastFramePosition.x, lastFramePosition.y), glm::dvec2(crop.side, crop.side)});
        followSelectedPath();
        for (SceneOverlay* sceneOverlay : drawOrder) {
            sceneOverlay->draw(lastFramePosition, lastFrameSize);
        }
    }
    // ImGui requires this call even when `BeginChild` returned false.
    ImGui::EndChild();

    const property::EffectObjectId& selected = selectionState.selectedObject();
    // Requests for the selected object beat all others, so a handle of that object can be grabbed
    // from under another one. The winner becomes active now and is first seen as such by the
    // overlays in the next frame.
    sceneState.resolveGizmoSelection(
        [&selected](const property::EffectObjectId& object, int) { return object == selected ? 1 : 0; });
}

void SceneWindow::followSelectedPath() {
    // While a path is being drawn, the drawing owns the view's clicks.
    if (MotionPathDrawOverlay* drawing = overlay<MotionPathDrawOverlay>(); drawing != nullptr && drawing->enabled()) {
        return;
    }
    MotionPathOverlay* path = overlay<MotionPathOverlay>();
    if (path == nullptr) {
        return;
    }
    const auto& property = selectionState.selectedProperty();
    bool shown = property == property::EffectPropertyId::nodePosition ||
                 property == property::EffectPropertyId::particlePosition;
    // Also switches the overlay off once another property is selected.
    path->enable(shown);
    if (shown) {
        path->reset(selectionState.selectedObject());
    }
}

void SceneWindow::displayNoProject(float height) {
    // Starts one button height above the middle, so that the two stacked buttons lie about evenly
    // around it: with a height of 400 and buttons 20 high, the first begins 180 down.
    ImGui::SetCursorPosY(ImGui::GetCursorPosY() + 0.5f * height - ImGui::GetFrameHeight());
    if (buttonCenteredOnLine(localization::LSPrefix(icons::file, "label_neweffect", " "), 0.5f)) {
        events::EventHandlerQueue<NewProjectDialogOpenEvent>::instance().broadcast(NewProjectDialogOpenEvent{});
    }
    if (buttonCenteredOnLine(localization::LSPrefix(icons::folderOpen, "label_openeffect", " "), 0.5f)) {
        events::EventHandlerQueue<OpenProjectDialogOpenEvent>::instance().broadcast(OpenProjectDialogOpenEvent{true});
    }
}

// Needs an asset, which `displayContent` has checked. The changes only accumulate in the camera
// controller and reach the asset through its `apply`.
void SceneWindow::handleCameraInput() {
    ImVec2 s = panel.imageSize();
    // Mouse movements are fractions of the image: a region without area moves nothing.
    if (!(s.x > 0.0f) || !(s.y > 0.0f)) {
        return;
    }
    const ImGuiIO& io = ImGui::GetIO();
    ImVec2 d = io.MouseDelta;
    // A movement of 20 pixels over an image 400 wide counts as 0.05, so a drag feels the same at
    // any window size.
    double dx = static_cast<double>(d.x) / s.x;
    double dy = static_cast<double>(d.y) / s.y;
    bool is3d = asset->effect().is3d();
    // True only once the pointer has passed ImGui's drag threshold, so a plain right click moves
    // nothing. While the drag lasts, the wheel is ignored.
    if (ImGui::IsMouseDragging(ImGuiMouseButton_Right)) {
        if (ImGui::IsMouseDragging(ImGuiMouseButton_Left)) {
            // Both buttons dragging is no gesture.
        } else if (is3d && io.KeyShift) {
            const property::EffectObjectId& selected = selectionState.selectedObject();
            const auto& sceneGraph = asset->effect().sceneGraph();
            // The selection may name something other than a node, or a node this graph does not
            // hold; without a pivot the gesture does nothing.
            if (selected.type == property::EffectObjectType::node && sceneGraph.contains(selected.id)) {
                glm::dvec3 pivot =
                    sceneGraph.globalBaseTransform(selected.id, emberlume::RuntimeContext(0.0, 0.0)).position();
                cameraController.moveArcball3d(dx, dy, pivot);
            }
        } else if (is3d) {
            cameraController.lookFirstPerson3d(dx, dy);
        } else {
            // The camera moves against the drag so that the picture follows the pointer. Screen y
            // grows downwards, so only x needs its sign changed.
            cameraController.move2d(-dx, dy);
        }
    } else if (io.MouseWheel != 0.0f) {
        double wheel = io.MouseWheel;
        if (is3d) {
            cameraController.zoom3d(wheel);
        } else {
            // Wheel steps scale with the zoom; a zoom of 0 read from a file takes unit steps.
            double steps = wheel / asset->cameraSettings().zoom;
            // At zoom 2 one wheel notch gives 0.5 steps; at zoom 0 the division is infinite and
            // the notch counts as 1.
            cameraController.zoom2d(std::isfinite(steps) ? steps : wheel);
        }
    }
    // Keys move the camera only while the right button is held, dragging or not. Ctrl suppresses
    // them, so Ctrl+S does not also fly backward.
    if (!ImGui::IsMouseDown(ImGuiMouseButton_Right) || io.KeyCtrl) {
        return;
    }
    // Flying keys must not type into a focused field meanwhile.
    ImGui::SetWindowFocus(nullptr);
    using D2 = SceneCameraController::Direction2d;
    using D3 = SceneCameraController::Direction3d;
    // Without a 2D direction a key does nothing in a 2D effect, as with E and Q.
    struct KeyMove {
        int key;
        D3 move3d;
        std::optional<D2> move2d;
    };
    const KeyMove moves[] = {
        {GLFW_KEY_W, D3::forward, D2::up},  {GLFW_KEY_A, D3::left, D2::left},   {GLFW_KEY_S, D3::backward, D2::down},
        {GLFW_KEY_D, D3::right, D2::right}, {GLFW_KEY_E, D3::up, std::nullopt}, {GLFW_KEY_Q, D3::down, std::nullopt},
    };
    // Each held key adds its own step every frame, so W and D together move diagonally.
    for (const KeyMove& move : moves) {
        if (!ImGui::IsKeyDown(move.key)) {
            continue;
        }
        if (is3d) {
            cameraController.moveFirstPerson3d(move.move3d);
        } else if (move.move2d) {
            cameraController.move2d(*move.move2d);
        }
    }
}

}
