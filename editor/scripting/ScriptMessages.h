#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace lumeditor::scripting {

// The messages between the editor and the script runner, the program that runs one Apply of a
// keyframe script in a process of its own. Both are built from one source, so the messages
// are plain bytes in the machine's own layout; each reader checks every count and size against
// the bounds below before it sizes anything by them, and takes a message that is cut short or
// runs on as malformed.

inline constexpr std::uint32_t maxComponentCount = 4;
// A hundred keyframes sample at most a hundred and one positions.
inline constexpr std::uint32_t maxSampleCount = 101;
// Far beyond any keyframe script (a script file holds at most 1 MiB), and small beside the
// memory the runner gives the script.
inline constexpr std::uint64_t maxScriptBytes = std::uint64_t{16} << 20;
// An error text comes back cut to this; the window shows less still.
inline constexpr std::size_t maxErrorBytes = 4096;
// What a request may ask of the runner at most.
inline constexpr std::uint64_t maxMemoryBytes = std::uint64_t{1} << 30;
inline constexpr std::chrono::milliseconds maxTime{600'000};

// What one Apply may take: the script's own memory (its interpreter's allocations) and the
// wall-clock time of all its samples together.
struct ScriptLimits {
    std::size_t memoryBytes = std::size_t{64} << 20;
    std::chrono::milliseconds time{3000};
};

struct ScriptRequest {
    // The values the script returns for each position, 1 to maxComponentCount.
    std::uint32_t componentCount = 1;
    // The values of `t` to sample at, in order.
    std::vector<double> positions;
    std::string script;
    ScriptLimits limits;
};

// What a run gave back: componentCount finite values for each position of the request, in
// order; or, when it failed, the error text (Lua's, with the chunk name and line).
struct ScriptReply {
    bool failed = false;
    std::vector<double> values;
    std::string error;

    // A failure whose text is cut to maxErrorBytes.
    static ScriptReply failure(std::string_view text);
};

std::string encodeRequest(const ScriptRequest& request);
// Throws std::runtime_error naming the fault when `bytes` is not exactly one valid request.
ScriptRequest decodeRequest(std::string_view bytes);
// The longest valid request.
std::size_t maxRequestBytes();

std::string encodeReply(const ScriptReply& reply);
// Throws std::runtime_error naming the fault when `bytes` is not exactly one valid reply to a
// request for `valueCount` values: values of another count or not finite, an error text
// longer than maxErrorBytes, a message cut short or running on.
ScriptReply decodeReply(std::string_view bytes, std::size_t valueCount);
// The longest valid reply.
std::size_t maxReplyBytes();

}
