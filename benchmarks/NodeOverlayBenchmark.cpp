#include <benchmark/benchmark.h>

#include <imgui.h>

#include "editor/settings/UserSettings.h"
#include "editor/ui/SelectionState.h"
#include "editor/ui/scene/GroupNodeOverlay.h"
#include "editor/ui/scene/SceneState.h"
#include "engine/effect/GroupNode.h"
#include "engine/engine/SingleThreadedEffectEngine.h"
#include "tests/support/HeadlessImGui.h"

// The node overlays' processor time per frame for a big 2D scene: every group node draws its
// disc and its move handle, each placed by its world base transform, in an ImGui frame without
// a renderer (the GPU's share is not in it).
namespace {

using namespace lumeditor;

constexpr int groupCount = 1000;
constexpr int parentCount = 10;

// Ten parents with 99 children each, spread over the visible square.
emberlume::EffectAsset manyGroups() {
    emberlume::EffectAsset asset;
    asset.effect() = emberlume::Effect(false);
    auto& scene = asset.effect().sceneGraph();
    for (int p = 0; p < parentCount; ++p) {
        auto& parent = scene.add<emberlume::GroupNode>(emberlume::id_t());
        parent.position() = emberlume::AnimatedProperty<glm::dvec3>(0.0, glm::dvec3(-0.9 + 0.2 * p, 0.0, 0.0));
        const emberlume::id_t parentId = parent.id();
        for (int c = 0; c < groupCount / parentCount - 1; ++c) {
            auto& child = scene.add<emberlume::GroupNode>(parentId);
            child.position() =
                emberlume::AnimatedProperty<glm::dvec3>(0.0, glm::dvec3(0.0, -0.95 + 0.019 * c, 0.0));
        }
    }
    return asset;
}

void nodeOverlays2d(benchmark::State& state) {
    lumeditor::test::HeadlessImGui imgui;
    const emberlume::EffectAsset asset = manyGroups();
    emberlume::SingleThreadedEffectEngine engine(asset.effect(), 1024);
    settings::UserSettings settings;
    ui::SelectionState selection;
    ui::SceneState sceneState;
    ui::GroupNodeOverlay groups(sceneState, selection);
    groups.effectAsset(&asset);
    groups.effectEngine(&engine);
    groups.sceneSettings(&settings.sceneSettings);
    selection.selectNode(asset.effect().sceneGraph().atIndex(5).id());
    ImGui::GetIO().MousePos = ImVec2(100.0f, 100.0f);
    auto frame = [&] {
        ImGui::SetNextWindowPos(ImVec2(0.0f, 0.0f));
        ImGui::SetNextWindowSize(ImVec2(720.0f, 720.0f));
        ImGui::Begin("scene", nullptr, ImGuiWindowFlags_NoDecoration);
        groups.draw(ImVec2(0.0f, 0.0f), ImVec2(720.0f, 720.0f));
        ImGui::End();
    };
    for (auto _ : state) {
        imgui.frame(frame);
    }
    state.counters["groups"] = static_cast<double>(asset.effect().sceneGraph().count());
}
BENCHMARK(nodeOverlays2d)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

}
