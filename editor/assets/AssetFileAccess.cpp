#include "editor/assets/AssetFileAccess.h"

#include <fstream>
#include <stdexcept>

namespace lumeditor::assets {
namespace {

template <typename Buffer>
Buffer readWholeFile(const std::filesystem::path& path, std::uint64_t maxBytes) {
    std::ifstream stream(path, std::ios::binary);
    if (!stream) {
        throw std::runtime_error("Failed to read file");
    }
    stream.seekg(0, std::ios::end);
    const std::streamoff end = stream.tellg();
    if (end < 0) {
        throw std::runtime_error("Failed to read file");
    }
    const auto size = static_cast<std::uint64_t>(end);
    if (size > maxBytes) {
        throw std::runtime_error("File of " + std::to_string(size) + " bytes exceeds the limit of " +
                                 std::to_string(maxBytes) + " bytes: \"" + path.string() + "\"");
    }
    stream.seekg(0, std::ios::beg);
    Buffer buffer(static_cast<std::size_t>(size), 0);
    if (size > 0 && !stream.read(reinterpret_cast<char*>(buffer.data()), static_cast<std::streamsize>(size))) {
        throw std::runtime_error("Failed to read file");
    }
    return buffer;
}

}

std::string lowerCaseExtension(const std::filesystem::path& path) {
    std::string extension = path.filename().extension().generic_string();
    for (char& c : extension) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return extension;
}

std::string quotedPath(const std::filesystem::path& path) {
    return "\"" + path.string() + "\"";
}

std::vector<std::uint8_t> readFileBytes(const std::filesystem::path& path, std::uint64_t maxBytes) {
    return readWholeFile<std::vector<std::uint8_t>>(path, maxBytes);
}

std::string readFileText(const std::filesystem::path& path, std::uint64_t maxBytes) {
    return readWholeFile<std::string>(path, maxBytes);
}

}
