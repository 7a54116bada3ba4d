#pragma once

#include <filesystem>
#include <string>
#include <unordered_map>
#include <vector>

namespace lumeditor::assets {

// Finds preset effect files (".emfx") in a data folder and its direct sub-folders, grouped
// by sub-folder into categories ("." for the folder itself), keeping those meant for the
// wanted dimension: a "2D" or "3D" in the file's stem tags it, no tag means both. Only paths
// are kept; the users read the files.
class EffectPresetPathRepository {
public:
    using PresetMap = std::unordered_map<std::string, std::vector<std::filesystem::path>>;

    // Adds the qualifying presets of the folder, then sorts every category. A missing folder
    // adds nothing; one that cannot be listed adds a warning. Nothing is cleared first.
    void discover(const std::filesystem::path& folder, bool want2d, bool want3d);
    // Appends the path to the category when it is a preset of a wanted dimension.
    void addPresetPath(const std::string& category, const std::filesystem::path& path, bool want2d, bool want3d);
    void clear();

    const PresetMap& presetPaths() const { return presets; }
    const std::vector<std::string>& warnings() const { return discoveryWarnings; }

private:
    void addFolderEntries(const std::filesystem::path& folder, const std::string& category, bool want2d,
                          bool want3d);
    void warnListing(const std::filesystem::path& folder, const std::error_code& error);

    PresetMap presets;
    std::vector<std::string> discoveryWarnings;
};

}
