/*
 * Builds the map from category to preset paths by walking a data folder one level deep. Files
 * directly in the folder and entries of its sub-folders pass through one filter, which looks at
 * the extension and the dimension tags. Listing errors become warnings instead of exceptions.
 * Results add up over calls, so scanning the same folder twice without clear in between stores its
 * paths twice.
 */
#include "editor/assets/EffectPresetPathRepository.h"

#include <algorithm>

namespace lumeditor::assets {
namespace {

constexpr const char* presetExtension = ".emfx";
constexpr const char* rootCategory = ".";

}

void EffectPresetPathRepository::discover(const std::filesystem::path& folder, bool want2d, bool want3d) {
    std::error_code error;
    if (std::filesystem::is_directory(folder, error)) {
        std::filesystem::directory_iterator entry(folder, error);
        // The increment that takes an error code is used because ++ would throw when the listing
        // breaks off. The loop then ends, and the paths found so far stay in the map.
        for (; !error && entry != std::filesystem::directory_iterator(); entry.increment(error)) {
            std::error_code kindError;
            if (entry->is_directory(kindError)) {
                addFolderEntries(entry->path(), entry->path().filename().string(), want2d, want3d);
            } else if (entry->is_regular_file(kindError)) {
                addPresetPath(rootCategory, entry->path(), want2d, want3d);
            }
        }
        if (error) {
            warnListing(folder, error);
        }
    }
    // Directory iteration has no defined order, so sorting keeps the lists the same from run to
    // run.
    for (auto& [category, paths] : presets) {
        std::sort(paths.begin(), paths.end());
    }
}

void EffectPresetPathRepository::addPresetPath(const std::string& category, const std::filesystem::path& path,
                                               bool want2d, bool want3d) {
    if (path.extension() != presetExtension) {
        return;
    }
    const std::string stem = path.stem().string();
    const bool tagged2d = stem.find("2D") != std::string::npos;
    const bool tagged3d = stem.find("3D") != std::string::npos;
    // With only want2d set, "Fire", "Fire2D" and "Fire2D3D" are kept and "Fire3D" is dropped.
    if ((want2d && (tagged2d || !tagged3d)) || (want3d && (tagged3d || !tagged2d))) {
        presets[category].push_back(path);
    }
}

void EffectPresetPathRepository::clear() {
    presets.clear();
}

void EffectPresetPathRepository::addFolderEntries(const std::filesystem::path& folder, const std::string& category,
                                                  bool want2d, bool want3d) {
    std::error_code error;
    std::filesystem::directory_iterator entry(folder, error);
    for (; !error && entry != std::filesystem::directory_iterator(); entry.increment(error)) {
        addPresetPath(category, entry->path(), want2d, want3d);
    }
    if (error) {
        warnListing(folder, error);
    }
}

void EffectPresetPathRepository::warnListing(const std::filesystem::path& folder, const std::error_code& error) {
    discoveryWarnings.push_back("Failed to list preset folder \"" + folder.generic_string() + "\": " + error.message());
}

}
