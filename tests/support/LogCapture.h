#pragma once

#include <algorithm>
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include <spdlog/pattern_formatter.h>
#include <spdlog/sinks/ringbuffer_sink.h>
#include <spdlog/spdlog.h>

namespace emberlume::test {

// Makes a logger that keeps its lines in memory (without line ends) the default one for the
// life of the object, then puts the previous default back. Lines read "[level] message".
class LogCapture {
public:
    explicit LogCapture(const std::string& pattern = "[%l] %v", std::size_t capacity = 4096)
        : sink(std::make_shared<spdlog::sinks::ringbuffer_sink_mt>(capacity)), previous(spdlog::default_logger()) {
        auto logger = std::make_shared<spdlog::logger>("capture", sink);
        logger->set_level(spdlog::level::trace);
        logger->set_formatter(std::make_unique<spdlog::pattern_formatter>(pattern, spdlog::pattern_time_type::local, ""));
        spdlog::set_default_logger(logger);
    }
    ~LogCapture() { spdlog::set_default_logger(previous); }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    std::vector<std::string> lines() const { return sink->last_formatted(); }

    bool contains(const std::string& line) const {
        auto all = lines();
        return std::find(all.begin(), all.end(), line) != all.end();
    }

    std::size_t count(const std::string& line) const {
        auto all = lines();
        return static_cast<std::size_t>(std::count(all.begin(), all.end(), line));
    }

private:
    std::shared_ptr<spdlog::sinks::ringbuffer_sink_mt> sink;
    std::shared_ptr<spdlog::logger> previous;
};

// The same with lines that read "level|message".
class DefaultLogCapture : public LogCapture {
public:
    explicit DefaultLogCapture(std::size_t capacity = 256) : LogCapture("%l|%v", capacity) {}
};

}
