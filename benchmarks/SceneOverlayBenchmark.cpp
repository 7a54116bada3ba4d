/*
 * Measures two overlays by drawing them in complete ImGui frames. A benchmark builds an asset,
 * gives a copy to an OverlayFrame, points the overlay at the members of that frame and selects the
 * node by its id. Frames drawn before the timed loop bring the overlay into the state to be
 * measured, such as a drag in progress.
 */
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

#include <imgui.h>

#include "editor/project/SceneRuntime.h"
#include "editor/rendering/Camera.h"
#include "editor/ui/SelectionState.h"
#include "editor/ui/scene/DrawDomain.h"
#include "editor/ui/scene/ForceFieldOverlay.h"
#include "editor/ui/scene/ParticleEmitterOverlay.h"
#include "editor/ui/scene/SceneState.h"
#include "engine/asset/EffectAsset.h"
#include "engine/effect/AccelerationField.h"
#include "engine/effect/ParticleEmitter.h"
#include "engine/engine/ThreadPool.h"
#include "tests/support/HeadlessImGui.h"

// The processor time of the node overlays in one frame, drawn into a headless ImGui window
// (no renderer): the selected acceleration field with the largest grid (30,603 lines), and a
// path emitter of 1,000 points whose point is being dragged (every frame re-times and sends
// the whole path).
namespace {

using namespace lumeditor;

// The window, the overlay and screen() all use this position and size, so a point converted by
// screen() lands where the overlay draws it.
const ImVec2 framePosition(0.0f, 0.0f);
const ImVec2 frameSize(600.0f, 600.0f);

class OverlayFrame {
public:
    // The runtime is built from the member, not from the parameter, which has been moved from by
    // then.
    explicit OverlayFrame(emberlume::EffectAsset effectAsset)
        : asset(std::move(effectAsset)), runtime(asset, std::make_shared<emberlume::ThreadPool>(1)) {}

    template <typename Overlay>
    void draw(Overlay& overlay) {
        ImGui::NewFrame();
        ImGui::SetNextWindowPos(framePosition);
        ImGui::SetNextWindowSize(frameSize);
        ImGui::Begin("scene", nullptr, ImGuiWindowFlags_NoDecoration);
        overlay.draw(framePosition, frameSize);
        ImGui::End();
        ImGui::Render();
        // Ends each frame by settling the gizmo selection; the callback answers 0 whichever object
        // it is asked about.
        sceneState.resolveGizmoSelection([](const property::EffectObjectId&, int) { return 0; });
    }
    ImVec2 screen(const glm::dvec3& point) const {
        rendering::Camera camera(asset.cameraSettings(), 1.0, asset.effect().is3d());
        return ui::DrawDomain(nullptr, framePosition, frameSize, camera.viewMatrix(), camera.projectionMatrix())
            .worldToScreen(point);
    }

    // The order of these members matters: the ImGui context is created first and destroyed last,
    // and the asset must exist before the runtime that is built from it.
    lumeditor::test::HeadlessImGui imgui;
    emberlume::EffectAsset asset;
    project::SceneRuntime runtime;
    ui::SelectionState selection;
    ui::SceneState sceneState;
};

void selectedLargestAccelerationGrid(benchmark::State& state) {
    emberlume::EffectAsset asset;
    asset.effect() = emberlume::Effect(true);
    asset.cameraSettings().position = glm::dvec3(0.0, 0.0, 3.0);
    auto& field = asset.effect().sceneGraph().add<emberlume::AccelerationField>(emberlume::id_t());
    field.accelerationGrid(emberlume::AccelerationField::maxGridSize, emberlume::AccelerationField::maxGridSize,
                           emberlume::AccelerationField::maxGridSize);
    // The frame holds a copy, so the overlay is given the frame's asset, the one its runtime works
    // on. The local field serves just for its id from here on.
    OverlayFrame frame(asset);
    ui::ForceFieldOverlay overlay(frame.sceneState, frame.selection);
    overlay.effectAsset(&frame.asset);
    overlay.effectEngine(&frame.runtime.effectEngine());
    frame.selection.selectNode(field.id());
    // Keeps the work of the first frame out of the measurement.
    frame.draw(overlay);
    for (auto _ : state) {
        frame.draw(overlay);
    }
}
BENCHMARK(selectedLargestAccelerationGrid)->Unit(benchmark::kMillisecond);

void draggedPathOfAThousandPoints(benchmark::State& state) {
    emberlume::EffectAsset asset;
    asset.effect() = emberlume::Effect(false);
    auto& emitter = asset.effect().sceneGraph().add<emberlume::ParticleEmitter>(emberlume::id_t());
    emitter.shape(emberlume::ParticleEmitter::Shape::path);
    constexpr int points = 1000;
    std::vector<emberlume::Curve<glm::dvec3>::Point> path;
    for (int k = 0; k < points; ++k) {
        // Dividing by points - 1 makes the path reach both ends: k = 0 gives t = 0 and x = -0.8, k
        // = 999 gives t = 1 and x = 0.8.
        double t = static_cast<double>(k) / (points - 1);
        path.push_back({t, glm::dvec3(t * 1.6 - 0.8, 0.3 * std::sin(t * 20.0), 0.0)});
    }
    emitter.path().points(path);
    OverlayFrame frame(asset);
    ui::ParticleEmitterOverlay overlay(frame.sceneState, frame.selection);
    overlay.effectAsset(&frame.asset);
    overlay.effectEngine(&frame.runtime.effectEngine());
    frame.selection.selectNode(emitter.id());
    ImGuiIO& io = ImGui::GetIO();
    // The last point is grabbed in the first frames and dragged to and fro from then on.
    ImVec2 grab = frame.screen(path.back().value);
    // The pointer rests on the point for one frame with the button up, because ImGui sees a click
    // in the change from up to down between two frames.
    io.MousePos = grab;
    frame.draw(overlay);
    io.MouseDown[0] = true;
    frame.draw(overlay);
    int step = 0;
    for (auto _ : state) {
        // Alternates between the grabbed position and 10 pixels to its right, so from the second
        // iteration on the pointer has moved in each frame.
        io.MousePos = ImVec2(grab.x + static_cast<float>(step % 2) * 10.0f, grab.y);
        ++step;
        frame.draw(overlay);
    }
    // One more frame lets the overlay see the release while everything it points to still exists.
    io.MouseDown[0] = false;
    frame.draw(overlay);
}
BENCHMARK(draggedPathOfAThousandPoints)->Unit(benchmark::kMillisecond);

}
