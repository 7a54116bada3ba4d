#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include <spdlog/pattern_formatter.h>
#include <spdlog/sinks/ringbuffer_sink.h>
#include <spdlog/spdlog.h>

namespace emberlume::test {

// spdlog's default logger replaced by one that keeps its lines, for the length of a test.
// Each line reads "level|message", every level included.
class DefaultLogCapture {
public:
    explicit DefaultLogCapture(std::size_t capacity = 256)
        : sink(std::make_shared<spdlog::sinks::ringbuffer_sink_mt>(capacity)), previous(spdlog::default_logger()) {
        auto logger = std::make_shared<spdlog::logger>("capture", sink);
        logger->set_level(spdlog::level::trace);
        logger->set_formatter(std::make_unique<spdlog::pattern_formatter>("%l|%v", spdlog::pattern_time_type::local, ""));
        spdlog::set_default_logger(logger);
    }
    ~DefaultLogCapture() { spdlog::set_default_logger(previous); }
    DefaultLogCapture(const DefaultLogCapture&) = delete;
    DefaultLogCapture& operator=(const DefaultLogCapture&) = delete;

    std::vector<std::string> lines() const { return sink->last_formatted(); }

private:
    std::shared_ptr<spdlog::sinks::ringbuffer_sink_mt> sink;
    std::shared_ptr<spdlog::logger> previous;
};

}
