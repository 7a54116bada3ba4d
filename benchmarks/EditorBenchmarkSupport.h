#pragma once

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>

// What the benchmarks of the whole editor on a real window share: the X server they need and
// a folder of the editor's own files for the application to read and write.
namespace lumeditor::benchmarks {

inline double secondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

inline bool haveDisplay(benchmark::State& state) {
    if (std::getenv("DISPLAY") == nullptr) {
        state.SkipWithError("needs an X server (benchmarks/editor-startup.sh starts one)");
        return false;
    }
    return true;
}

// A copy of the editor's languages table and data folders in a folder of its own under the
// temporary folder: the application writes its preferences and layout where it reads them, and
// the editor built beside the benchmarks keeps the user's own. Made anew on each call.
inline std::filesystem::path copyEditorFolder(const std::string& name) {
    std::filesystem::path copy = std::filesystem::temp_directory_path() / name;
    std::filesystem::remove_all(copy);
    std::filesystem::create_directories(copy);
    std::filesystem::path built = EMBERLUME_EDITOR_BUILD_DIR;
    for (const auto& entry : std::filesystem::directory_iterator(built)) {
        if (entry.is_directory() || entry.path().filename() == "languages.csv") {
            std::filesystem::copy(entry.path(), copy / entry.path().filename(), std::filesystem::copy_options::recursive);
        }
    }
    return copy;
}

}
