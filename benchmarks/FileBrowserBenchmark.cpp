/*
 * Times the CPU side of file panel frames, a change of search text and the reading of many
 * previews. The two folders are written to the temporary directory on first use, once per process,
 * and shared by the benchmarks that ask for them. Each benchmark returns early without a display,
 * then builds a Screen first and the cache and panel on top of it, since the cache holds a
 * reference to the device and settings. The panel benchmarks run listed() before their timed loop,
 * so reading the folder isn't measured.
 */
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <imgui.h>
#include <stb_image_write.h>

#include "editor/filebrowser/FilePanel.h"
#include "editor/filebrowser/FilePreviewCache.h"
#include "editor/graphics/GraphicsDeviceGL3.h"
#include "editor/platform/Window.h"
#include "editor/settings/UserInterfaceSettings.h"
#include "EditorBenchmarkSupport.h"

// The file browser over large folders, on a real OpenGL context (the previews are textures):
// a frame of the panel over a folder of 100,000 files once it is listed, a keystroke of a
// search over it, and the thumbnails of 1,000 images within the cache's byte budget. They
// need an X server, like the editor's start-up benchmark.
namespace {

constexpr int crowdedFileCount = 100000;
constexpr int imageCount = 1000;

using lumeditor::benchmarks::haveDisplay;

std::filesystem::path scratch(const char* name) {
    return std::filesystem::temp_directory_path() / (std::string("emberlume-benchmark-") + name);
}

const std::filesystem::path& crowdedFolder() {
    // The static's initializer runs on the first call only. It clears what an earlier run left
    // behind, so the folder holds exactly the files created here. They stay on disk afterwards,
    // and they are empty, as only their names matter to the listing.
    static const std::filesystem::path folder = [] {
        std::filesystem::path path = scratch("crowded");
        std::filesystem::remove_all(path);
        std::filesystem::create_directories(path);
        for (int index = 0; index < crowdedFileCount; ++index) {
            const std::string name = (path / ("image" + std::to_string(index) + ".png")).string();
            ::close(::open(name.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644));
        }
        return path;
    }();
    return folder;
}

const std::filesystem::path& imageFolder() {
    static const std::filesystem::path folder = [] {
        std::filesystem::path path = scratch("images");
        std::filesystem::remove_all(path);
        std::filesystem::create_directories(path);
        std::vector<std::uint8_t> pixels(512 * 512 * 4);
        for (int index = 0; index < imageCount; ++index) {
            for (std::size_t at = 0; at < pixels.size(); ++at) {
                // The cast wraps at 256, so neighbouring images differ in every byte, while images
                // 256 apart are equal: the first byte of image 300 is 44, as in image 44.
                pixels[at] = static_cast<std::uint8_t>(at * 7 + static_cast<std::size_t>(index));
            }
            const std::string name = (path / ("image" + std::to_string(index) + ".png")).string();
            stbi_write_png(name.c_str(), 512, 512, 4, pixels.data(), 512 * 4);
        }
        return path;
    }();
    return folder;
}

// A hidden window with its context, the device, and an ImGui context without a back end.
struct Screen {
    // The members below are initialized before this body, in the order they are declared, so the
    // window's context exists when the device is made.
    Screen() {
        context = ImGui::CreateContext();
        ImGuiIO& io = ImGui::GetIO();
        // Without a file name ImGui neither loads nor saves window layouts, so no run depends on
        // an earlier one.
        io.IniFilename = nullptr;
        io.DisplaySize = ImVec2(1280.0f, 720.0f);
        io.DeltaTime = 1.0f / 60.0f;
        unsigned char* pixels = nullptr;
        int width = 0;
        int height = 0;
        // Called for its side effect: it builds the font atlas, which NewFrame needs and which a
        // back end would otherwise request. The pixels are not used.
        io.Fonts->GetTexDataAsRGBA32(&pixels, &width, &height);
    }
    ~Screen() { ImGui::DestroyContext(context); }

    std::unique_ptr<lumeditor::platform::Window> window =
        std::make_unique<lumeditor::platform::Window>("Emberlume benchmark", 64, 64, false, false);
    std::unique_ptr<lumeditor::graphics::GraphicsDeviceGL3> device =
        std::make_unique<lumeditor::graphics::GraphicsDeviceGL3>();
    lumeditor::settings::UserInterfaceSettings settings;
    ImGuiContext* context = nullptr;
};

void drawPanel(lumeditor::ui::FilePanel& panel, lumeditor::ui::FilePreviewCache& cache) {
    ImGui::NewFrame();
    ImGui::SetNextWindowPos(ImVec2(0.0f, 0.0f));
    ImGui::SetNextWindowSize(ImGui::GetIO().DisplaySize);
    ImGui::Begin("host", nullptr, ImGuiWindowFlags_NoDecoration);
    panel.display();
    ImGui::End();
    ImGui::Render();
    cache.releaseResources();
}

// Draws a frame after each wait and before asking the panel again. If the listing is already
// ready, no frame is drawn.
void listed(lumeditor::ui::FilePanel& panel, lumeditor::ui::FilePreviewCache& cache) {
    while (!panel.listingReady()) {
        panel.directoryLister().waitUntilIdle();
        drawPanel(panel, cache);
    }
}

void filePanelFrame(benchmark::State& state) {
    if (!haveDisplay(state)) {
        return;
    }
    const float zoom = static_cast<float>(state.range(0));
    Screen screen;
    lumeditor::ui::FilePreviewCache cache(*screen.device, screen.settings);
    lumeditor::ui::FilePanel panel(cache);
    panel.openFile("", false, crowdedFolder());
    panel.zoom(zoom);
    listed(panel, cache);
    for (auto _ : state) {
        drawPanel(panel, cache);
    }
    state.counters["entries"] = static_cast<double>(panel.shownEntries().size());
}
BENCHMARK(filePanelFrame)->Arg(1)->Arg(4)->Unit(benchmark::kMillisecond);

void filePanelSearchKeystroke(benchmark::State& state) {
    if (!haveDisplay(state)) {
        return;
    }
    Screen screen;
    lumeditor::ui::FilePreviewCache cache(*screen.device, screen.settings);
    lumeditor::ui::FilePanel panel(cache);
    panel.openFile("", false, crowdedFolder());
    listed(panel, cache);
    // Flips on each iteration so that the search text always changes. All 100,000 names contain
    // "image", but only 11,111 contain "image9" (1 + 10 + 100 + 1,000 + 10,000). No frame is drawn
    // here, so the time is that of searchText alone.
    bool longer = false;
    for (auto _ : state) {
        // A letter typed and taken back, as someone refining a search does.
        panel.searchText(longer ? "image9" : "image");
        longer = !longer;
    }
}
BENCHMARK(filePanelSearchKeystroke)->Unit(benchmark::kMillisecond);

void thumbnailsOfAThousandImages(benchmark::State& state) {
    if (!haveDisplay(state)) {
        return;
    }
    Screen screen;
    std::vector<std::filesystem::path> files;
    for (int index = 0; index < imageCount; ++index) {
        files.push_back(imageFolder() / ("image" + std::to_string(index) + ".png"));
    }
    std::uint64_t highestBytes = 0;
    std::uint64_t budget = 0;
    int frames = 0;
    for (auto _ : state) {
        lumeditor::ui::FilePreviewCache cache(*screen.device, screen.settings);
        budget = cache.limits().byteBudget;
        // Every image asked for each frame until each was read once.
        while (cache.loadAttempts() < static_cast<std::uint64_t>(imageCount)) {
            for (const std::filesystem::path& file : files) {
                cache.previewTexture(file);
            }
            cache.releaseResources();
            // Sampled after releaseResources, so this is the highest amount kept between rounds,
            // not a peak within one.
            highestBytes = std::max(highestBytes, cache.heldBytes());
            ++frames;
        }
    }
    state.counters["highest_MB"] = static_cast<double>(highestBytes) / 1e6;
    state.counters["budget_MB"] = static_cast<double>(budget) / 1e6;
    state.counters["frames"] = static_cast<double>(frames);
}
// A single iteration is one full pass from an empty cache, so the frame counter describes that
// pass. Wall-clock time also covers work done outside the calling thread.
BENCHMARK(thumbnailsOfAThousandImages)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

}
