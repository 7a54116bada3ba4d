#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <memory>

#include <GLFW/glfw3.h>
#include <spdlog/spdlog.h>

#include "editor/app/Application.h"
#include "editor/graphics/GraphicsDeviceGL3.h"
#include "editor/platform/Window.h"
#include "EditorBenchmarkSupport.h"

// The editor's start-up and its idle frame on the real window and OpenGL context, as `main`
// runs them. They need an X server: benchmarks/editor-startup.sh starts one with Mesa's
// software renderer. The application reads its data from a folder beside the benchmark
// program's build (the editor's build folder).
namespace {

using Clock = std::chrono::steady_clock;

using lumeditor::benchmarks::haveDisplay;
using lumeditor::benchmarks::secondsSince;

const std::filesystem::path& editorFolder() {
    static const std::filesystem::path folder = lumeditor::benchmarks::copyEditorFolder("emberlume-startup-benchmark");
    return folder;
}

// From nothing to the first presented frame, split into the window, the device, the
// application (catalogues, pipeline, interface, controllers) and the first frame (fonts and
// the interface's device objects are built there).
void editorStartup(benchmark::State& state) {
    if (!haveDisplay(state)) {
        return;
    }
    spdlog::set_level(spdlog::level::off);
    double window = 0.0;
    double device = 0.0;
    double application = 0.0;
    double firstFrame = 0.0;
    for (auto _ : state) {
        Clock::time_point start = Clock::now();
        auto mainWindow = std::make_unique<lumeditor::platform::Window>("Emberlume", 1280, 720, false, false);
        window += secondsSince(start);
        Clock::time_point step = Clock::now();
        auto graphicsDevice = std::make_unique<lumeditor::graphics::GraphicsDeviceGL3>();
        device += secondsSince(step);
        step = Clock::now();
        auto editor = std::make_unique<lumeditor::Application>(*mainWindow, *graphicsDevice,
                                                               lumeditor::settings::UserSettings{}, "", editorFolder());
        application += secondsSince(step);
        step = Clock::now();
        mainWindow->pollEvents();
        editor->run();
        mainWindow->flush();
        firstFrame += secondsSince(step);
        state.SetIterationTime(secondsSince(start));
        state.PauseTiming();
        editor.reset();
        graphicsDevice.reset();
        mainWindow.reset();
        state.ResumeTiming();
    }
    double runs = static_cast<double>(state.iterations());
    state.counters["window_s"] = window / runs;
    state.counters["device_s"] = device / runs;
    state.counters["application_s"] = application / runs;
    state.counters["first_frame_s"] = firstFrame / runs;
}
BENCHMARK(editorStartup)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

// One frame of the running editor with nothing open, buffer swap included.
void editorIdleFrame(benchmark::State& state) {
    if (!haveDisplay(state)) {
        return;
    }
    spdlog::set_level(spdlog::level::off);
    lumeditor::platform::Window window("Emberlume", 1280, 720, false, false);
    lumeditor::graphics::GraphicsDeviceGL3 device;
    lumeditor::Application editor(window, device, lumeditor::settings::UserSettings{}, "", editorFolder());
    // Without vertical sync: the frame's own cost, not the display's pace.
    glfwSwapInterval(0);
    for (int i = 0; i < 10; ++i) {
        window.pollEvents();
        editor.run();
        window.flush();
    }
    for (auto _ : state) {
        window.pollEvents();
        editor.run();
        window.flush();
    }
}
BENCHMARK(editorIdleFrame)->Unit(benchmark::kMillisecond);

}
