#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include <spdlog/fwd.h>

namespace lumeditor::log {

// The editor's one log file. `create` sets it up once at the start of `main` and makes its
// logger spdlog's default, so every other place logs through spdlog's default-logger
// functions and never touches the file.
class Log {
public:
    // Line form: date, time and time-zone offset in local time, the level name, the message.
    static constexpr const char* pattern = "[%Y-%m-%d %H:%M:%S %z] [%l] %v";

    // Opens `path` for appending, or empties it first when an entry exists there that is
    // larger than `maxKeptSize` bytes (a file of exactly that size is kept). Writes every
    // level and flushes each line at once. Only the first call has an effect; a file that can
    // not be opened or measured leaves by the library's or the file system's exception.
    static void create(const std::string& name, const std::filesystem::path& path, std::uint64_t maxKeptSize);
    // The same logger writing to standard error, for when the file can not be opened (a
    // read-only folder, say); `filePath` stays empty. Only has an effect while none exists.
    static void createOnStandardError(const std::string& name);

    // Flushes and lets the logger go; later messages go nowhere until `create` runs again.
    // `main` calls it last, so that the final lines reach the file before the process ends.
    static void shutdown();

    // The logger `create` set up, or empty.
    static std::shared_ptr<spdlog::logger> logger() { return instance; }
    // The file `create` opened, or an empty path; the crash handler opens it for itself.
    static const std::filesystem::path& filePath() { return path; }

private:
    static std::shared_ptr<spdlog::logger> instance;
    static std::filesystem::path path;
};

}
