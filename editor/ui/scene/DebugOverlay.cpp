/*
 * Draws a box with five lines of engine and timing figures into the current ImGui window. On each
 * call draw looks for a multi-threaded engine, paints the background, has statisticsLines format
 * the figures and places them with addText. The box and the text derive their positions from the
 * same style spacing and line height, so a change to one layout must be matched in the other.
 */
#include "editor/ui/scene/DebugOverlay.h"

#include "editor/util/Format.h"
#include "engine/engine/MultiThreadedEffectEngine.h"

namespace lumeditor::ui {

DebugOverlay::DebugOverlay(SceneState& sceneState, SelectionState& selectionState,
                           const performance::PerformanceStats& statistics)
    : SceneOverlay(sceneState, selectionState), statistics(statistics) {
    enable(false);
}

void DebugOverlay::addText(const std::string& text, int line) {
    float s = ImGui::GetStyle().ItemSpacing.x;
    float h = ImGui::GetTextLineHeight();
    ImVec2 origin = ImGui::GetWindowPos();
    float height = ImGui::GetWindowHeight();
    ImGui::GetWindowDrawList()->AddText(ImVec2(origin.x + s, origin.y + height - s - static_cast<float>(line) * h),
                                        ImGui::GetColorU32(ImGuiCol_Text), text.c_str());
}

void DebugOverlay::draw(ImVec2 /*position*/, ImVec2 /*size*/) {
    // The cast also yields null when there is no engine at all, so one test covers both cases.
    const auto* engine = dynamic_cast<const emberlume::MultiThreadedEffectEngine*>(effectEngine());
    if (engine == nullptr || !enabled()) {
        return;
    }
    float s = ImGui::GetStyle().ItemSpacing.x;
    float h = ImGui::GetTextLineHeight();
    ImVec2 origin = ImGui::GetWindowPos();
    float height = ImGui::GetWindowHeight();
    ImVec2 min(origin.x + 0.5f * s, origin.y + height - s - 5.0f * h);
    ImVec2 max(origin.x + 12.0f * h + 0.5f * s, origin.y + height - 0.5f * s);
    ImDrawList* drawList = ImGui::GetWindowDrawList();
    drawList->AddRectFilled(min, max, ImGui::GetColorU32(ImGuiCol_WindowBg), 4.0f, ImDrawFlags_RoundCornersAll);
    drawList->AddRect(min, max, ImGui::GetColorU32(ImGuiCol_Border), 4.0f, ImDrawFlags_RoundCornersAll, 2.0f);
    std::array<std::string, 5> lines = statisticsLines(*engine, statistics);
    for (int i = 0; i < 5; ++i) {
        addText(lines[static_cast<std::size_t>(i)], 5 - i);
    }
}

std::array<std::string, 5> DebugOverlay::statisticsLines(const emberlume::MultiThreadedEffectEngine& engine,
                                                         const performance::PerformanceStats& statistics) {
    return {util::format("Particles: %u", engine.particleCount()),
            util::format("Threads: %u", engine.activeThreadCount()), util::format("FPS: %d", statistics.fps),
            util::format("Frame: %.3fs", statistics.frameTime),
            util::format("Simulation: %.3fs", statistics.simulationTime)};
}

}
