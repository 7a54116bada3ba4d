#include "editor/log/Log.h"

#include <spdlog/sinks/basic_file_sink.h>
#include <spdlog/sinks/stdout_sinks.h>
#include <spdlog/spdlog.h>

namespace lumeditor::log {

namespace {

std::shared_ptr<spdlog::logger> makeDefaultLogger(const std::string& name, spdlog::sink_ptr sink) {
    auto logger = std::make_shared<spdlog::logger>(name, std::move(sink));
    logger->set_level(spdlog::level::trace);
    logger->set_pattern(Log::pattern, spdlog::pattern_time_type::local);
    // Every line reaches its sink at once: the crash handler can not flush a buffer that
    // another thread may be writing, so buffered lines would be lost with the process, and
    // they are the ones that tell what led to the crash. The editor logs a few lines a frame
    // at most, so the cost does not matter.
    logger->flush_on(spdlog::level::trace);
    spdlog::set_default_logger(logger);
    return logger;
}

}

std::shared_ptr<spdlog::logger> Log::instance;
std::filesystem::path Log::path;

void Log::create(const std::string& name, const std::filesystem::path& filePath, std::uint64_t maxKeptSize) {
    if (instance) {
        return;
    }
    const bool truncate = std::filesystem::exists(filePath) && std::filesystem::file_size(filePath) > maxKeptSize;
    auto sink = std::make_shared<spdlog::sinks::basic_file_sink_mt>(filePath.string(), truncate);
    instance = makeDefaultLogger(name, std::move(sink));
    // Absolute, so the crash handler opens the same file whatever the working folder is then.
    path = std::filesystem::absolute(filePath);
}

void Log::createOnStandardError(const std::string& name) {
    if (instance) {
        return;
    }
    instance = makeDefaultLogger(name, std::make_shared<spdlog::sinks::stderr_sink_mt>());
}

void Log::shutdown() {
    if (!instance) {
        return;
    }
    instance->flush();
    // A default logger without sinks: spdlog's free functions stay safe to call.
    spdlog::set_default_logger(std::make_shared<spdlog::logger>(""));
    instance.reset();
    path.clear();
}

}
