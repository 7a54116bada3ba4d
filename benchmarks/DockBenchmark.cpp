#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include <imgui.h>

#include "editor/ui/Context.h"
#include "editor/ui/ImGuiStyleUtil.h"
#include "editor/ui/MainWindow.h"
#include "editor/util/Constants.h"
#include "tests/support/PlaceholderWindow.h"

namespace {

// An ImGui context without a window or renderer, at a full-HD display.
class HeadlessContext {
public:
    HeadlessContext() {
        context = ImGui::CreateContext();
        ImGuiIO& io = ImGui::GetIO();
        io.IniFilename = nullptr;
        io.DisplaySize = ImVec2(1920.0f, 1080.0f);
        io.DeltaTime = 1.0f / 60.0f;
        unsigned char* pixels = nullptr;
        int width = 0;
        int height = 0;
        io.Fonts->GetTexDataAsRGBA32(&pixels, &width, &height);
    }
    ~HeadlessContext() { ImGui::DestroyContext(context); }
    HeadlessContext(const HeadlessContext&) = delete;
    HeadlessContext& operator=(const HeadlessContext&) = delete;

private:
    ImGuiContext* context = nullptr;
};

// One frame of the main window's dock space with the nine tool windows docked and empty: the
// tab strips, splitters and the windows' begin and end, with ImGui's own frame around them.
void BM_DockFrameWithNineEmptyWindows(benchmark::State& state) {
    HeadlessContext context;
    ImGui::ThemeDark();
    std::vector<std::unique_ptr<lumeditor::test::PlaceholderWindow>> windows;
    lumeditor::ui::MainWindow main;
    for (const char* id : {lumeditor::constants::windowIdSceneWindow, lumeditor::constants::windowIdTimelineWindow,
                           lumeditor::constants::windowIdObjectBrowserWindow,
                           lumeditor::constants::windowIdPropertyWindow, lumeditor::constants::windowIdImageEffectWindow,
                           lumeditor::constants::windowIdKeyframeEditorWindow,
                           lumeditor::constants::windowIdEffectInputsWindow, lumeditor::constants::windowIdTriggerWindow,
                           lumeditor::constants::windowIdComputeGraphWindowWindow}) {
        windows.push_back(std::make_unique<lumeditor::test::PlaceholderWindow>(id, std::string("title_") + id, ""));
        windows.back()->open();
        main.dock(*windows.back());
    }
    for (auto _ : state) {
        ImGui::NewFrame();
        main.display();
        ImGui::Render();
        benchmark::DoNotOptimize(ImGui::GetDrawData()->TotalVtxCount);
    }
}
BENCHMARK(BM_DockFrameWithNineEmptyWindows)->Unit(benchmark::kMicrosecond);

// The whole font atlas of the interface at the default scale: Open Sans, the three CJK faces
// with the full Chinese ranges, and the icons, rasterised into one texture image.
void BM_FontAtlasBuild(benchmark::State& state) {
    HeadlessContext context;
    for (auto _ : state) {
        ImFont* font = lumeditor::ui::loadDefaultFont(16.0f);
        if (font == nullptr) {
            state.SkipWithError("the interface fonts are not installed");
            break;
        }
        ImGui::GetIO().Fonts->Build();
        benchmark::DoNotOptimize(ImGui::GetIO().Fonts->TexHeight);
    }
    state.counters["atlas height"] = static_cast<double>(ImGui::GetIO().Fonts->TexHeight);
    state.counters["glyphs"] = static_cast<double>(ImGui::GetIO().Fonts->Fonts[0]->Glyphs.Size);
}
BENCHMARK(BM_FontAtlasBuild)->Unit(benchmark::kMillisecond)->Iterations(3);

}
