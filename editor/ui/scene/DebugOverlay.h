#pragma once

#include <array>
#include <string>

#include "editor/performance/PerformanceStats.h"
#include "editor/ui/scene/SceneOverlay.h"

namespace emberlume {
class MultiThreadedEffectEngine;
}

namespace lumeditor::ui {

// The statistics box at the bottom left of the scene image: particle and thread counts of the
// multi-threaded engine, frame rate, frame and simulation times. Off until the title bar's
// debug toggle switches it on; never shown for the single-threaded engine.
class DebugOverlay final : public SceneOverlay {
public:
    DebugOverlay(SceneState& sceneState, SelectionState& selectionState,
                 const performance::PerformanceStats& statistics);

    void draw(ImVec2 position, ImVec2 size) override;

    // Line 1 is the bottom line of the current window, counting upwards.
    static void addText(const std::string& text, int line);
    // The box's texts from the top line down: particles, threads, frame rate, frame time and
    // simulation time.
    static std::array<std::string, 5> statisticsLines(const emberlume::MultiThreadedEffectEngine& engine,
                                                      const performance::PerformanceStats& statistics);

private:
    const performance::PerformanceStats& statistics;
};

}
