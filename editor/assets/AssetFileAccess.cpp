#include "editor/assets/AssetFileAccess.h"

#include "editor/platform/FileUtilities.h"

namespace lumeditor::assets {

std::string lowerCaseExtension(const std::filesystem::path& path) {
    std::string extension = path.filename().extension().generic_string();
    for (char& c : extension) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return extension;
}

// Appended piece by piece: GCC 12 at -O3 takes a literal prepended to a temporary string for an
// overlapping copy and warns (-Wrestrict) where there is none.
std::string quotedPath(const std::filesystem::path& path) {
    std::string quoted(1, '"');
    quoted += path.string();
    quoted += '"';
    return quoted;
}

std::vector<std::uint8_t> readFileBytes(const std::filesystem::path& path, std::uint64_t maxBytes) {
    return platform::readBinaryFile(path, maxBytes);
}

std::string readFileText(const std::filesystem::path& path, std::uint64_t maxBytes) {
    return platform::readTextFile(path, maxBytes);
}

}
