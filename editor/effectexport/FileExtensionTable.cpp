/*
 * Finds a path's extension in a table the caller supplies; only the path's side is lowered, so a
 * table entry with upper-case letters can never match.
 */
#include "editor/effectexport/FileExtensionTable.h"

#include <string>

namespace lumeditor::effectexport {

namespace {

// Only A to Z change, whatever the process locale says.
std::string lowerAscii(std::string text) {
    for (char& character : text) {
        if (character >= 'A' && character <= 'Z') {
            character = static_cast<char>(character - 'A' + 'a');
        }
    }
    return text;
}

}

std::optional<std::size_t> findFileExtension(const std::filesystem::path& path,
                                             std::span<const std::string_view> extensions) {
    if (!path.has_extension()) {
        return std::nullopt;
    }
    std::string extension = lowerAscii(path.extension().generic_string());
    for (std::size_t index = 0; index < extensions.size(); ++index) {
        // The first equal entry wins: ".PNG" is lowered to ".png" and gives 0 in a table that
        // starts with ".png".
        if (extension == extensions[index]) {
            return index;
        }
    }
    return std::nullopt;
}

}
