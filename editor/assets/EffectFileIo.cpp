#include "editor/assets/EffectFileIo.h"

#include "editor/platform/ReplacingOutputFile.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <system_error>


namespace lumeditor::assets {

namespace {

[[noreturn]] void failRead(const std::filesystem::path& path, const std::string& cause) {
    throw std::runtime_error("Failed to read file \"" + path.string() + "\": " + cause);
}

[[noreturn]] void failWrite(const std::filesystem::path& path, const std::string& cause) {
    throw std::runtime_error("Failed to write file \"" + path.string() + "\": " + cause);
}

}

std::string readEffectFileText(const std::filesystem::path& path) {
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error)) {
        failRead(path, "not a regular file");
    }
    auto size = std::filesystem::file_size(path, error);
    if (error) {
        failRead(path, error.message());
    }
    if (size > maxEffectFileSize) {
        failRead(path, "size " + std::to_string(size) + " exceeds the limit " + std::to_string(maxEffectFileSize));
    }
    std::ifstream stream(path, std::ios::binary);
    if (!stream) {
        failRead(path, "cannot open");
    }
    std::ostringstream text;
    text << stream.rdbuf();
    if (stream.bad()) {
        failRead(path, "read error");
    }
    return text.str();
}

void writeFileAtomically(const std::filesystem::path& path, const std::string& text) {
    try {
        platform::ReplacingOutputFile file(path);
        file.write(text.data(), text.size());
        file.commit();
    } catch (const platform::FileWriteError& error) {
        failWrite(path, std::strerror(error.errorNumber()));
    }
}

}
