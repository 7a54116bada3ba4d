#include "editor/assets/EffectFileIo.h"

#include "editor/platform/FileUtilities.h"
#include "editor/platform/ReplacingOutputFile.h"

#include <cstring>
#include <stdexcept>
#include <string>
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
    try {
        return platform::readTextFile(path, maxEffectFileSize);
    } catch (const platform::FileReadError& failure) {
        // The system's own reason (a missing file, a name too long, no permission) tells the
        // user what to mend.
        failRead(path, failure.errorNumber() != 0 ? std::strerror(failure.errorNumber()) : "not a regular file");
    } catch (const std::runtime_error& failure) {
        failRead(path, failure.what());
    }
}

void writeFileAtomically(const std::filesystem::path& path, const std::string& text) {
    // A file that readEffectFileText refuses could be saved and never opened again; the user
    // keeps the effect open and unsaved instead, and can make it smaller.
    if (text.size() > maxEffectFileSize) {
        failWrite(path, std::to_string(text.size()) + " bytes are more than the limit of " +
                            std::to_string(maxEffectFileSize) + " bytes that an effect file may hold");
    }
    try {
        platform::ReplacingOutputFile file(path);
        file.write(text.data(), text.size());
        file.commit();
    } catch (const platform::FileWriteError& error) {
        failWrite(path, error.cause());
    }
}

}
