#pragma once

#include <string>
#include <vector>

namespace lumeditor::ui {

// One entry of a file panel's filter combo: a display name and the extensions it accepts
// (with the dot, compared exactly); no extensions accept every file.
struct FileFilter {
    std::string name;
    std::vector<std::string> extensions;

    bool accepts(const std::string& extension) const;
};

// Reads a filter text: comma-separated filters, each a display name followed by its
// extensions in braces ("Lua (.lua){.lua},.*"). The name ".*" stands for all files and is
// shown as the translation of "label_allfiles" with " (*.*)". An empty text gives none.
std::vector<FileFilter> parseFileFilters(const std::string& text);

// The filter text for one named kind of file: "Image (.bmp; .png) {.bmp,.png}", extensions
// in the order given.
std::string fileFilterText(const std::string& label, const std::vector<std::string>& extensions);

}
