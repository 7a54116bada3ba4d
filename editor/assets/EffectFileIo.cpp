#include "editor/assets/EffectFileIo.h"

#include "editor/platform/FileUtilities.h"
#include "editor/platform/ReplacingOutputFile.h"

#include <cstring>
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
    try {
        // Checked again on the open file, which may have been replaced meanwhile.
        return platform::readTextFile(path, maxEffectFileSize);
    } catch (const std::runtime_error& failure) {
        failRead(path, failure.what());
    }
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
