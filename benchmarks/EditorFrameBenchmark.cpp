// The editor's frame as a person works in it: the real application (project, controllers,
// engine, rendering pipeline and interface) on a real window and OpenGL context, the preview
// playing the default 3D project as it is made, and with effects of 100,000 and 1,000,000
// particles, on 1 and 8 workers. It needs an X server:
// `benchmarks/editor-startup.sh --benchmark_filter=editorFrame` starts one with Mesa's software
// renderer.
//
// Every iteration is one frame of the main loop (events, the application's frame, the buffer
// swap) without vertical sync. Counters, per frame:
// - fps, frame_ms: the whole frame on the wall clock.
// - simulation_ms: the preview's advance, which catches up with the wall clock, so a slow frame
//   simulates several steps (steps_per_frame); step_ms is one step.
// - scene_ms: the pipeline's render with its drawing finished: the particles' sort and upload
//   and llvmpipe's drawing of the scene and its passes.
// - sort_upload_ms: the sprite renderers' refresh (drawing order, instance data, upload) for
//   the same particles, camera and pool, measured right after the frames.
// - scene_draw_ms: scene_ms less sort_upload_ms, llvmpipe's share of the scene.
// - present_ms: the buffer swap, in which llvmpipe rasterises the interface and hands the image
//   to the X server.
// - interface_ms: the rest of the application's frame: events, controllers, the interface's
//   windows and their draw lists, ImGui's draw calls; on the wall clock, so with the waits of a
//   loaded machine in it.
// - paused_interface_ms, interface_cpu_ms: the same with the preview paused right after the
//   frames, on the wall clock and as the main thread's processor time.
// - main_thread_cpu_ms, scene_main_thread_cpu_ms: the main thread's processor time in the
//   application's frame and in the scene's render (llvmpipe shades vertices and bins triangles
//   on the thread that draws).
// - cpu_ms: the editor's own processor side of the frame (simulation, sort and upload, the
//   interface's processor time); cpu_one_step_ms the same with a single simulation step, as at
//   60 frames a second.
#include <benchmark/benchmark.h>

#include <GL/glew.h>

#include <time.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <utility>
#include <vector>

#include <GLFW/glfw3.h>
#include <spdlog/spdlog.h>

#include "EditorBenchmarkSupport.h"
#include "editor/app/Application.h"
#include "editor/assets/EffectAssetExport.h"
#include "editor/events/EventChannel.h"
#include "editor/events/SceneEvents.h"
#include "editor/graphics/GraphicsDeviceGL3.h"
#include "editor/platform/Window.h"
#include "editor/project/EffectProjectFactory.h"
#include "editor/project/SceneRuntime.h"
#include "editor/rendering/Camera.h"
#include "editor/rendering/EffectRenderingPipeline.h"
#include "editor/rendering/GraphicsResourceCollection.h"
#include "editor/rendering/ParticleSpriteRenderer.h"
#include "editor/settings/UserSettings.h"
#include "editor/ui/UserInterface.h"
#include "engine/effect/ParticleEmitter.h"
#include "engine/effect/ParticleType.h"
#include "engine/engine/ThreadPool.h"

namespace {

using namespace lumeditor;
using Clock = std::chrono::steady_clock;

constexpr std::uint32_t instanceCapacity = project::SceneRuntime::particleCapacity;
// Long enough for a million particles on one worker under a loaded machine.
constexpr double fillTimeLimit = 300.0;
constexpr int warmUpFrames = 20;
constexpr int sortRepetitions = 10;

using benchmarks::secondsSince;

// Processor time of the calling thread: what it computed, without its waits and the time the
// system gave its processor to others.
double threadSeconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// Stands in for the application's pipeline in its interface for its lifetime, forwarding every
// call, and times each render with its drawing finished. llvmpipe would otherwise rasterise the
// scene's last pass when the interface first reads its image; finishing here moves that wait
// into the scene's span without adding work.
class TimedPipeline final : public rendering::EffectRenderingPipeline {
public:
    explicit TimedPipeline(Application& editor)
        : EffectRenderingPipeline(editor.effectRenderingPipeline().graphicsDevice(),
                                  editor.effectRenderingPipeline().graphicsResources()),
          editor(editor), inner(editor.effectRenderingPipeline()) {
        editor.userInterface().effectRenderingPipeline(this);
    }
    ~TimedPipeline() override { editor.userInterface().effectRenderingPipeline(&inner); }
    TimedPipeline(const TimedPipeline&) = delete;
    TimedPipeline& operator=(const TimedPipeline&) = delete;

    RenderResult render(const emberlume::EffectEngine& engine) override {
        Clock::time_point start = Clock::now();
        const double processorStart = threadSeconds();
        RenderResult result = inner.render(engine);
        glFinish();
        lastRender = secondsSince(start);
        lastRenderProcessor = threadSeconds() - processorStart;
        return result;
    }
    void applyImageEffectSettings(const emberlume::ImageEffectSettings& settings) override {
        inner.applyImageEffectSettings(settings);
    }
    void applyCameraSettings(const emberlume::CameraSettings& settings) override { inner.applyCameraSettings(settings); }
    void applyRenderSettings(const emberlume::RenderSettings& settings) override { inner.applyRenderSettings(settings); }
    void enableGrid(bool enabled) override { inner.enableGrid(enabled); }
    void enableWireframe(bool enabled) override { inner.enableWireframe(enabled); }
    void rebuildMaterials(const emberlume::Effect& effect) override { inner.rebuildMaterials(effect); }
    std::uint32_t frameWidth() const override { return inner.frameWidth(); }
    std::uint32_t frameHeight() const override { return inner.frameHeight(); }

    // Seconds of the last render; 0 in a frame without one.
    double takeRenderTime() { return std::exchange(lastRender, 0.0); }
    // The calling thread's processor seconds in the last render.
    double takeRenderProcessorTime() { return std::exchange(lastRenderProcessor, 0.0); }

private:
    Application& editor;
    rendering::EffectRenderingPipeline& inner;
    double lastRender = 0.0;
    double lastRenderProcessor = 0.0;
};

// The default 3D project; with emitters > 0 its emitter and copies of it up to that many, all
// of its one sprite type, each filling its runtime instance to the preview's capacity within a
// quarter of a second and keeping the particles far longer than the benchmark runs (the
// preview no longer loops, which would empty the instances every few seconds). The sprites are
// small, as in a dense effect, so that llvmpipe's fill rate does not hide everything else.
std::filesystem::path writeProject(const std::filesystem::path& folder, int emitters) {
    project::EffectProjectFactory factory;
    factory.applicationDirectory(EMBERLUME_EDITOR_BUILD_DIR);
    project::EffectProject project = factory.createDefaultProject(1280, 720, true);
    auto& effect = project.effectAsset().effect();
    emberlume::ParticleEmitter* first = nullptr;
    for (auto& node : effect.sceneGraph()) {
        if (auto* emitter = dynamic_cast<emberlume::ParticleEmitter*>(node.get()); emitter != nullptr && first == nullptr) {
            first = emitter;
        }
    }
    if (emitters > 0 && first != nullptr && !first->particleTypes().empty()) {
        const emberlume::id_t typeId = first->particleTypes().front();
        emberlume::ParticleType& type = effect.particleTypes().at(typeId);
        type.count() = emberlume::AnimatedProperty<double>(4.0 * instanceCapacity);
        type.lifespan() = emberlume::AnimatedProperty<double>(1000.0);
        type.initialVelocity() = emberlume::AnimatedProperty<double>(0.05);
        type.size() = emberlume::AnimatedProperty<glm::dvec3>(glm::dvec3(0.02));
        project.effectAsset().previewSettings().loop = false;
        const emberlume::id_t parent = first->parentId();
        for (int k = 0; k < emitters; ++k) {
            auto* emitter = first;
            if (k > 0) {
                emberlume::id_t id = project.addEmptyParticleEmitter(parent, false);
                emitter = dynamic_cast<emberlume::ParticleEmitter*>(&effect.sceneGraph().at(id));
                emitter->addParticleType(typeId);
            }
            emitter->shape(emberlume::ParticleEmitter::Shape::cuboid);
            emitter->scale() = emberlume::AnimatedProperty<glm::dvec3>(glm::dvec3(1.5));
            emitter->position() =
                emberlume::AnimatedProperty<glm::dvec3>(glm::dvec3(0.3 * (k % 5) - 0.6, 0.3 * (k / 5), 0.0));
        }
    }
    std::filesystem::path path = folder / "benchmark-effect.emfx";
    assets::writeEffectAsset(path, project.effectAsset());
    return path;
}

std::uint32_t particleCount(const Application& editor) {
    const auto& state = editor.projectState();
    return state.project && state.runtime ? state.runtime->effectEngine().particleCount() : 0;
}

double engineTime(const Application& editor) {
    const auto& state = editor.projectState();
    return state.runtime ? state.runtime->effectEngine().runtimeContext().time() : 0.0;
}

// The sprite renderers' refresh for every runtime instance, as the pipeline runs it at the
// start of a render: mean seconds per frame, the first (which allocates) left out.
double sortAndUpload(Application& editor, graphics::GraphicsDevice& device, std::size_t workers) {
    const auto& engine = editor.projectState().runtime->effectEngine();
    const auto& effect = engine.effect();
    const auto& asset = editor.projectState().project->effectAsset();
    auto& pipeline = editor.effectRenderingPipeline();
    rendering::Camera camera(asset.cameraSettings(),
                             static_cast<double>(pipeline.frameWidth()) / static_cast<double>(pipeline.frameHeight()),
                             effect.is3d());
    rendering::GraphicsResourceCollection resources;
    auto pool = std::make_shared<emberlume::ThreadPool>(workers);
    std::vector<std::unique_ptr<rendering::ParticleSpriteRenderer>> renderers;
    const auto ids = effect.particleRuntimeIds();
    for (std::size_t k = 0; k < ids.size(); ++k) {
        renderers.push_back(std::make_unique<rendering::ParticleSpriteRenderer>(device, resources, pool));
    }
    auto refreshAll = [&] {
        for (std::size_t k = 0; k < ids.size(); ++k) {
            const auto* particles = engine.particles(ids[k].emitterId, ids[k].particleTypeId);
            if (particles != nullptr) {
                renderers[k]->refresh(camera, effect, ids[k], particles->readPtr(0),
                                      engine.particleCount(ids[k].emitterId, ids[k].particleTypeId),
                                      effect.resources());
            }
        }
        glFinish();
    };
    refreshAll();
    Clock::time_point start = Clock::now();
    for (int i = 0; i < sortRepetitions; ++i) {
        refreshAll();
    }
    return secondsSince(start) / sortRepetitions;
}

struct InterfaceTimes {
    double wall = 0.0;
    double processor = 0.0;
};

// The application's frame less the scene's render, with the preview paused (the scene is still
// drawn every frame): the interface's windows and draw lists, events and controllers. Mean
// seconds per frame on the wall clock and of the main thread's processor time.
InterfaceTimes pausedInterface(Application& editor, platform::Window& window, TimedPipeline& timed) {
    constexpr int frames = 20;
    events::EventChannel::queue(ui::ScenePlayEvent{false});
    for (int i = 0; i < 3; ++i) {
        window.pollEvents();
        editor.run();
        window.flush();
    }
    timed.takeRenderTime();
    timed.takeRenderProcessorTime();
    InterfaceTimes times;
    for (int i = 0; i < frames; ++i) {
        window.pollEvents();
        Clock::time_point start = Clock::now();
        const double processorStart = threadSeconds();
        editor.run();
        times.processor += threadSeconds() - processorStart - timed.takeRenderProcessorTime();
        times.wall += secondsSince(start) - timed.takeRenderTime();
        window.flush();
    }
    times.wall /= frames;
    times.processor /= frames;
    return times;
}

// Arguments: emitters (0: the default project as made), workers.
void editorFrame(benchmark::State& state) {
    if (!benchmarks::haveDisplay(state)) {
        return;
    }
    spdlog::set_level(spdlog::level::off);
    const int emitters = static_cast<int>(state.range(0));
    const auto workers = static_cast<std::size_t>(state.range(1));
    const std::filesystem::path folder = benchmarks::copyEditorFolder("emberlume-frame-benchmark");
    const std::filesystem::path projectPath = writeProject(folder, emitters);

    platform::Window window("Emberlume", 1280, 720, false, false);
    graphics::GraphicsDeviceGL3 device;
    settings::UserSettings settings;
    settings.sceneSettings.playing = true;
    Application editor(window, device, settings, projectPath, folder, workers);
    // Without vertical sync: the frame's own cost, not the display's pace.
    glfwSwapInterval(0);
    TimedPipeline timed(editor);
    auto frame = [&] {
        window.pollEvents();
        editor.run();
        window.flush();
    };

    // The project opens in the first frames; the preview then fills the instances.
    const std::uint32_t target = static_cast<std::uint32_t>(emitters) * instanceCapacity;
    Clock::time_point fillStart = Clock::now();
    do {
        frame();
        if (secondsSince(fillStart) > fillTimeLimit) {
            state.SkipWithError("the preview did not reach the particle count in time");
            return;
        }
    } while (!editor.projectState().runtime || particleCount(editor) < target);
    for (int i = 0; i < warmUpFrames; ++i) {
        frame();
    }
    timed.takeRenderTime();

    const double timeStep = settings.sceneSettings.simulationTimeStep;
    double frames = 0.0;
    double run = 0.0;
    double simulation = 0.0;
    double scene = 0.0;
    double steps = 0.0;
    double runProcessor = 0.0;
    double sceneProcessor = 0.0;
    for (auto _ : state) {
        const double before = engineTime(editor);
        Clock::time_point start = Clock::now();
        window.pollEvents();
        Clock::time_point runStart = Clock::now();
        const double processorStart = threadSeconds();
        editor.run();
        runProcessor += threadSeconds() - processorStart;
        run += secondsSince(runStart);
        window.flush();
        const double seconds = secondsSince(start);
        state.SetIterationTime(seconds);
        frames += seconds;
        simulation += editor.performanceStats().simulationTime;
        scene += timed.takeRenderTime();
        sceneProcessor += timed.takeRenderProcessorTime();
        // A looping preview starts again from 0: only the steps since then are known.
        const double after = engineTime(editor);
        steps += (after >= before ? after - before : after) / timeStep;
    }
    const double count = static_cast<double>(state.iterations());
    const double sortUpload = sortAndUpload(editor, device, workers);
    const InterfaceTimes paused = pausedInterface(editor, window, timed);
    const double ms = 1000.0 / count;
    const double stepsPerFrame = steps / count;
    const double stepMs = steps > 0.5 ? simulation * 1000.0 / steps : 0.0;
    const double interfaceMs = (run - simulation - scene) * ms;
    const double interfaceCpuMs = paused.processor * 1000.0;
    state.counters["particles"] = static_cast<double>(particleCount(editor));
    state.counters["fps"] = count / frames;
    state.counters["frame_ms"] = frames * ms;
    state.counters["simulation_ms"] = simulation * ms;
    state.counters["steps_per_frame"] = stepsPerFrame;
    state.counters["step_ms"] = stepMs;
    state.counters["scene_ms"] = scene * ms;
    state.counters["sort_upload_ms"] = sortUpload * 1000.0;
    state.counters["scene_draw_ms"] = scene * ms - sortUpload * 1000.0;
    state.counters["present_ms"] = (frames - run) * ms;
    state.counters["interface_ms"] = interfaceMs;
    state.counters["paused_interface_ms"] = paused.wall * 1000.0;
    state.counters["interface_cpu_ms"] = interfaceCpuMs;
    state.counters["main_thread_cpu_ms"] = runProcessor * ms;
    state.counters["scene_main_thread_cpu_ms"] = sceneProcessor * ms;
    state.counters["cpu_ms"] = simulation * ms + sortUpload * 1000.0 + interfaceCpuMs;
    state.counters["cpu_one_step_ms"] = stepMs + sortUpload * 1000.0 + interfaceCpuMs;
}
BENCHMARK(editorFrame)
    ->ArgNames({"emitters", "workers"})
    ->ArgsProduct({{0, 1, 10}, {1, 8}})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(60);

}
