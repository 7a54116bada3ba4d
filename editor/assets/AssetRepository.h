#pragma once

#include <exception>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "editor/assets/AssetFileAccess.h"

namespace lumeditor::assets {

// The preset files of one kind found in one folder (material presets, palettes), loaded
// once. It knows the asset type only through its loader. A file that fails to load, or a
// folder that cannot be listed, becomes a warning and is left out, so a broken preset never
// stops the editor from starting; the owner logs the warnings.
template <typename T>
class AssetRepository {
public:
    using Loader = std::function<T(const std::filesystem::path&)>;
    // A loader that also reports what it noticed about a file that still loaded.
    using WarningLoader = std::function<T(const std::filesystem::path&, std::vector<std::string>& warnings)>;
    using Entry = std::pair<std::filesystem::path, T>;

    AssetRepository(Loader loader, std::set<std::string> extensions)
        : AssetRepository(
              [plain = std::move(loader)](const std::filesystem::path& path, std::vector<std::string>&) {
                  return plain(path);
              },
              std::move(extensions)) {}
    AssetRepository(WarningLoader loader, std::set<std::string> extensions)
        : loader(std::move(loader)), extensions(std::move(extensions)) {}

    // Paths of the folder's entries (not its sub-folders' entries) whose lower-cased
    // extension is accepted, in the order the file system lists them. Entries are not
    // tested for being files: the loader refuses what it cannot read.
    std::vector<std::filesystem::path> discover(const std::filesystem::path& directory) {
        std::vector<std::filesystem::path> paths;
        std::error_code error;
        if (!std::filesystem::is_directory(directory, error)) {
            return paths;
        }
        std::filesystem::directory_iterator entry(directory, error);
        for (; !error && entry != std::filesystem::directory_iterator(); entry.increment(error)) {
            if (extensions.contains(lowerCaseExtension(entry->path()))) {
                paths.push_back(entry->path());
            }
        }
        if (error) {
            repositoryWarnings.push_back("Failed to list asset folder \"" + directory.generic_string() +
                                         "\": " + error.message());
            paths.clear();
        }
        return paths;
    }

    // Loads every discovered file and appends it to the list; never clears the list first.
    // The loader's warnings join the repository's, also those of a file that failed.
    void load(const std::filesystem::path& directory) {
        for (const auto& path : discover(directory)) {
            try {
                loadedAssets.emplace_back(path, loader(path, repositoryWarnings));
            } catch (const std::exception& error) {
                repositoryWarnings.push_back("Failed to load asset from \"" + path.generic_string() +
                                             "\": " + error.what());
            }
        }
    }

    // The loaded assets with the path each came from; mutable so that owners can sort it.
    std::vector<Entry>& assets() { return loadedAssets; }
    const std::vector<Entry>& assets() const { return loadedAssets; }

    // Every warning since construction, in the order they arose. The owner logs them (see
    // log::logWarnings) once it has loaded its folder.
    const std::vector<std::string>& warnings() const { return repositoryWarnings; }

private:
    WarningLoader loader;
    std::set<std::string> extensions;
    std::vector<Entry> loadedAssets;
    std::vector<std::string> repositoryWarnings;
};

}
