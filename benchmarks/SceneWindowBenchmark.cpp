#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include <GLFW/glfw3.h>
#include <imgui.h>
#include <spdlog/spdlog.h>

#include "editor/events/CameraEvents.h"
#include "editor/events/EventChannel.h"
#include "editor/graphics/GraphicsDeviceGL3.h"
#include "editor/performance/PerformanceStats.h"
#include "editor/platform/Window.h"
#include "editor/project/EffectProjectFactory.h"
#include "editor/rendering/Camera.h"
#include "editor/settings/UserSettings.h"
#include "editor/ui/SelectionState.h"
#include "editor/ui/scene/PrimitiveRenderer.h"
#include "editor/ui/scene/SceneCameraController.h"
#include "editor/ui/scene/SceneState.h"
#include "editor/ui/scene/SceneWindow.h"
#include "tests/support/HeadlessImGui.h"
#include "EditorBenchmarkSupport.h"

// The scene window's own processor time per frame: the crop, the camera input and the
// overlays, in an ImGui frame without a renderer (the GPU's share and the pipeline's rendering
// are not in it), and the primitive renderer with as many lines as the largest acceleration
// grid shows. The image panel names its texture through a real device, so an X server is
// needed: run under xvfb-run.
namespace {

using namespace lumeditor;

// The lines the force field overlay draws for the largest acceleration grid.
constexpr int largestGridLines = 30603;

void sceneWindowFrame(benchmark::State& state) {
    if (!lumeditor::benchmarks::haveDisplay(state)) {
        return;
    }
    spdlog::set_level(spdlog::level::off);
    platform::Window window("Emberlume", 320, 240, false, false);
    graphics::GraphicsDeviceGL3 device;
    lumeditor::test::HeadlessImGui imgui;
    settings::UserSettings settings;
    ui::SelectionState selection;
    ui::SceneState sceneState;
    ui::SceneCameraController camera(settings.sceneSettings);
    performance::PerformanceStats statistics;
    ui::SceneWindow scene(settings.sceneSettings, selection, sceneState, camera, device, statistics);
    project::EffectProjectFactory factory;
    factory.applicationDirectory(EMBERLUME_EDITOR_BUILD_DIR);
    project::EffectProject project = factory.createDefaultProject(1280, 720, state.range(0) != 0);
    scene.effectAsset(&project.effectAsset());
    camera.effectAsset(&project.effectAsset());
    selection.selectNode(emberlume::id_t(1));
    scene.open();

    ImGuiIO& io = ImGui::GetIO();
    // Flying: the right button dragged to and fro over the image with W and D held.
    io.KeysDown[GLFW_KEY_W] = true;
    io.KeysDown[GLFW_KEY_D] = true;
    int frame = 0;
    for (auto _ : state) {
        io.MousePos = ImVec2(400.0f + static_cast<float>(frame % 2) * 20.0f, 300.0f);
        io.MouseDown[1] = frame > 0;
        ImGui::NewFrame();
        ImGui::SetNextWindowPos(ImVec2(100.0f, 50.0f), ImGuiCond_Always);
        ImGui::SetNextWindowSize(ImVec2(700.0f, 500.0f), ImGuiCond_Always);
        scene.display();
        ImGui::Render();
        camera.apply();
        events::EventChannel::dispatch<ui::CameraPanEvent>();
        events::EventChannel::dispatch<ui::CameraZoomEvent>();
        ++frame;
    }
}
BENCHMARK(sceneWindowFrame)->Arg(0)->Arg(1)->ArgName("is3d")->Unit(benchmark::kMicrosecond);

void primitiveRendererLines(benchmark::State& state) {
    lumeditor::test::HeadlessImGui imgui;
    ImGui::NewFrame();
    // The lines of a grid from -3 to 3 on every axis before the default 3D camera; those
    // behind it are cut or dropped, as in the scene view.
    std::vector<glm::dvec3> ends;
    int lines = static_cast<int>(state.range(0));
    ends.reserve(static_cast<std::size_t>(lines) * 2);
    for (int i = 0; i < lines; ++i) {
        double x = -3.0 + 6.0 * static_cast<double>(i % 31) / 30.0;
        double y = -3.0 + 6.0 * static_cast<double>((i / 31) % 31) / 30.0;
        double z = -3.0 + 6.0 * static_cast<double>((i / 961) % 32) / 31.0;
        ends.emplace_back(x, y, z);
        ends.emplace_back(x + 0.05, y + 0.1, z - 0.05);
    }
    emberlume::CameraSettings settings;
    settings.position = glm::dvec3(0.0, 1.0, 2.0);
    settings.pitch = -20.0;
    rendering::Camera camera(settings, 1.0, true);
    ImDrawList list(ImGui::GetDrawListSharedData());
    for (auto _ : state) {
        list._ResetForNewFrame();
        list.PushClipRectFullScreen();
        list.PushTextureID(ImGui::GetIO().Fonts->TexID);
        ui::PrimitiveRenderer renderer(&list, ImVec2(100.0f, 50.0f), ImVec2(700.0f, 700.0f), camera.viewMatrix(),
                                       camera.projectionMatrix(), true);
        for (std::size_t i = 0; i < ends.size(); i += 2) {
            renderer.drawLine(ends[i], ends[i + 1], IM_COL32(255, 26, 26, 255), 1.0f);
        }
        benchmark::DoNotOptimize(list.VtxBuffer.Data);
    }
    ImGui::EndFrame();
    state.SetItemsProcessed(state.iterations() * lines);
}
BENCHMARK(primitiveRendererLines)->Arg(largestGridLines)->Unit(benchmark::kMicrosecond);

}
