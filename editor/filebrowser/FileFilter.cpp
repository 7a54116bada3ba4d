/*
 * Turns filter texts such as "Images (.png; .jpg) {.png,.jpg},.*" into filters and builds the part
 * for one kind of file. A filter without extensions accepts every file, which is how ".*" works.
 */
#include "editor/filebrowser/FileFilter.h"

#include <algorithm>

#include "editor/localization/LocalizedString.h"

namespace lumeditor::ui {
namespace {

constexpr char allFilesName[] = ".*";

FileFilter namedFilter(const std::string& name) {
    if (name == allFilesName) {
        return FileFilter{localization::LocalizedString("label_allfiles").value() + " (*.*)", {}};
    }
    return FileFilter{name, {}};
}

}

// The comparison is exact, case and leading dot included.
bool FileFilter::accepts(const std::string& extension) const {
    return extensions.empty() || std::find(extensions.begin(), extensions.end(), extension) != extensions.end();
}

// Reads the text once, character by character. Commas separate filters outside braces and
// extensions inside them.
std::vector<FileFilter> parseFileFilters(const std::string& text) {
    std::vector<FileFilter> filters;
    std::string name;
    std::string extension;
    bool inBraces = false;
    bool nameOpen = !text.empty();
    for (char c : text) {
        if (inBraces) {
            if (c == ',' || c == '}') {
                if (!extension.empty()) {
                    // There is a last filter here, since the opening brace added one.
                    filters.back().extensions.push_back(extension);
                }
                extension.clear();
                inBraces = c != '}';
            } else {
                extension += c;
            }
        } else if (c == '{') {
            filters.push_back(namedFilter(name));
            name.clear();
            // The name is used up, so the comma after the closing brace adds no second filter.
            nameOpen = false;
            inBraces = true;
        } else if (c == ',') {
            // A name without braces before the comma is a filter of its own.
            if (nameOpen && !name.empty()) {
                filters.push_back(namedFilter(name));
            }
            name.clear();
            nameOpen = true;
        } else {
            name += c;
        }
    }
    if (nameOpen && !name.empty()) {
        filters.push_back(namedFilter(name));
    }
    return filters;
}

// The label must hold no comma or brace, as parseFileFilters() would split it there.
std::string fileFilterText(const std::string& label, const std::vector<std::string>& extensions) {
    std::string shown;
    std::string list;
    for (const std::string& extension : extensions) {
        shown += (shown.empty() ? "" : "; ") + extension;
        list += (list.empty() ? "" : ",") + extension;
    }
    return label + " (" + shown + ") {" + list + "}";
}

}
