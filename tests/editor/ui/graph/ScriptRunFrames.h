#pragma once

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>

#include "editor/ui/graph/ScriptEditorWindow.h"
#include "editor/util/Constants.h"
#include "tests/support/ChildProcess.h"

namespace lumeditor::test {

// The script runner as the build puts it beside the editor.
inline std::filesystem::path builtScriptRunner() {
    return std::filesystem::path(EMBERLUME_EDITOR_BINARY_DIR) / constants::filenameScriptRunner;
}

// How the frames went while a script ran.
struct ScriptRunFrames {
    bool ended = false;
    int frames = 0;
    double seconds = 0.0;
    double longestFrameSeconds = 0.0;
};

// Runs frames as the editor does, each `frame` (which updates the window) and a pause of
// about a sixtieth of a second, until the window's script has ended or `patience` is over.
inline ScriptRunFrames runFramesUntilTheScriptEnds(ui::ScriptEditorWindow& window, const std::function<void()>& frame,
                                                   std::chrono::seconds patience = std::chrono::seconds(60)) {
    using Clock = std::chrono::steady_clock;
    ScriptRunFrames run;
    const Clock::time_point start = Clock::now();
    while (window.scriptRunning() && Clock::now() - start < patience) {
        const Clock::time_point frameStart = Clock::now();
        frame();
        const std::chrono::duration<double> took = Clock::now() - frameStart;
        run.longestFrameSeconds = std::max(run.longestFrameSeconds, took.count());
        ++run.frames;
        std::this_thread::sleep_for(std::chrono::milliseconds(16));
    }
    run.ended = !window.scriptRunning();
    run.seconds = std::chrono::duration<double>(Clock::now() - start).count();
    return run;
}

// Apply, then frames of nothing but the window's update until the script has ended.
inline ScriptRunFrames applyAndWait(ui::ScriptEditorWindow& window) {
    window.applyScript();
    return runFramesUntilTheScriptEnds(window, [&window] { window.update(); });
}

// The script runners this process started that are still there, running or unreaped.
inline std::vector<emberlume::test::ChildEntry> scriptRunnersLeft() {
    const std::string name = std::string(constants::filenameScriptRunner).substr(0, 15);
    std::vector<emberlume::test::ChildEntry> left;
    for (const emberlume::test::ChildEntry& child : emberlume::test::childProcesses()) {
        if (child.name == name) {
            left.push_back(child);
        }
    }
    return left;
}

}
