/*
 * Turns script requests and replies into flat byte strings and back. The encoders append
 * fixed-width fields in native byte order behind an eight-character magic and check no bounds. The
 * decoders do the checking: they walk the bytes once through a Reader, which throws
 * std::runtime_error at the first fault, and they refuse leftovers at the end. Field order is the
 * whole format, so an encoder, its decoder and the matching header size must change together. The
 * two maximum-size functions derive from the same limits the decoders enforce.
 */
#include "editor/scripting/ScriptMessages.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <stdexcept>
#include <type_traits>

namespace lumeditor::scripting {
namespace {

// A runner of another build (a stale copy beside the editor) is told apart by these.
constexpr std::string_view requestMagic = "LUMESRQ1";
constexpr std::string_view replyMagic = "LUMESRP1";

// Magic, component and sample counts, then memory, time and script length: 8 + 2 * 4 + 3 * 8 = 40
// bytes.
constexpr std::size_t requestHeaderBytes =
    requestMagic.size() + 2 * sizeof(std::uint32_t) + 3 * sizeof(std::uint64_t);
constexpr std::size_t replyHeaderBytes = replyMagic.size() + sizeof(std::uint8_t) + sizeof(std::uint32_t);

template <typename Value>
void put(std::string& bytes, Value value) {
    // Copying the raw bytes of a value is only defined for trivially copyable types.
    static_assert(std::is_trivially_copyable_v<Value>);
    char raw[sizeof(Value)];
    std::memcpy(raw, &value, sizeof(Value));
    bytes.append(raw, sizeof(Value));
}

[[noreturn]] void malformed(const char* message, const std::string& detail) {
    throw std::runtime_error(std::string(message) + ": " + detail);
}

// Reads a message front to back; every read is checked against what is left.
class Reader {
public:
    // Keeps a view and a pointer, not copies, so the message and the text must outlive the reader.
    Reader(std::string_view bytes, const char* what) : rest(bytes), what(what) {}

    template <typename Value>
    Value take() {
        Value value;
        // Copied rather than read through a cast pointer, since fields are unaligned: the values
        // of a reply start at byte 13. A short message throws in takeBytes before anything is
        // copied.
        std::memcpy(&value, takeBytes(sizeof(Value)).data(), sizeof(Value));
        return value;
    }

    std::string_view takeBytes(std::size_t count) {
        // Comparing with what is left, instead of adding to an offset, can not overflow however
        // large the count is.
        if (count > rest.size()) {
            fail("cut short: " + std::to_string(count) + " more bytes expected, " + std::to_string(rest.size()) +
                 " left");
        }
        const std::string_view taken = rest.substr(0, count);
        rest.remove_prefix(count);
        return taken;
    }

    void expectMagic(std::string_view magic) {
        if (takeBytes(magic.size()) != magic) {
            fail("not a message of this editor's script runner");
        }
    }

    void expectEnd() const {
        if (!rest.empty()) {
            fail(std::to_string(rest.size()) + " bytes past its end");
        }
    }

    [[noreturn]] void fail(const std::string& detail) const { malformed(what, detail); }

private:
    std::string_view rest;
    const char* what;
};

// The limit itself passes: 101 samples are accepted, 102 are refused.
void requireAtMost(const Reader& reader, const char* name, std::uint64_t value, std::uint64_t limit) {
    if (value > limit) {
        reader.fail(std::string(name) + " " + std::to_string(value) + " is past the limit of " + std::to_string(limit));
    }
}

}

ScriptReply ScriptReply::failure(std::string_view text) {
    ScriptReply reply;
    reply.failed = true;
    reply.error = std::string(text.substr(0, maxErrorBytes));
    return reply;
}

std::string encodeRequest(const ScriptRequest& request) {
    std::string bytes(requestMagic);
    put<std::uint32_t>(bytes, request.componentCount);
    put<std::uint32_t>(bytes, static_cast<std::uint32_t>(request.positions.size()));
    put<std::uint64_t>(bytes, request.limits.memoryBytes);
    // A negative time wraps to a huge unsigned number, -1 ms to 2^64 - 1, which decodeRequest
    // refuses as past its limit.
    put<std::uint64_t>(bytes, static_cast<std::uint64_t>(request.limits.time.count()));
    put<std::uint64_t>(bytes, request.script.size());
    // The positions go before the script, so both variable parts can be found from the counts in
    // the header.
    for (double position : request.positions) {
        put<double>(bytes, position);
    }
    bytes += request.script;
    return bytes;
}

ScriptRequest decodeRequest(std::string_view bytes) {
    Reader reader(bytes, "Malformed script request");
    reader.expectMagic(requestMagic);
    ScriptRequest request;
    request.componentCount = reader.take<std::uint32_t>();
    const auto sampleCount = reader.take<std::uint32_t>();
    const auto memoryBytes = reader.take<std::uint64_t>();
    const auto milliseconds = reader.take<std::uint64_t>();
    const auto scriptBytes = reader.take<std::uint64_t>();
    if (request.componentCount == 0) {
        reader.fail("no components asked for");
    }
    requireAtMost(reader, "component count", request.componentCount, maxComponentCount);
    requireAtMost(reader, "sample count", sampleCount, maxSampleCount);
    requireAtMost(reader, "memory limit", memoryBytes, maxMemoryBytes);
    // Checked while still unsigned, so the conversion to the signed count of milliseconds below
    // keeps the value.
    requireAtMost(reader, "time limit", milliseconds, static_cast<std::uint64_t>(maxTime.count()));
    requireAtMost(reader, "script length", scriptBytes, maxScriptBytes);
    request.limits.memoryBytes = static_cast<std::size_t>(memoryBytes);
    request.limits.time = std::chrono::milliseconds(static_cast<std::chrono::milliseconds::rep>(milliseconds));
    request.positions.reserve(sampleCount);
    for (std::uint32_t index = 0; index < sampleCount; ++index) {
        const auto position = reader.take<double>();
        // Written as a negated range test so that NaN, for which both comparisons are false, is
        // refused too.
        if (!(position >= 0.0 && position <= 1.0)) {
            reader.fail("position " + std::to_string(index) + " lies outside 0 to 1");
        }
        request.positions.push_back(position);
    }
    // Copied into a string of its own, because the view taken points into the caller's bytes.
    request.script = std::string(reader.takeBytes(static_cast<std::size_t>(scriptBytes)));
    reader.expectEnd();
    return request;
}

std::size_t maxRequestBytes() {
    return requestHeaderBytes + maxSampleCount * sizeof(double) + static_cast<std::size_t>(maxScriptBytes);
}

std::string encodeReply(const ScriptReply& reply) {
    std::string bytes(replyMagic);
    put<std::uint8_t>(bytes, reply.failed ? 1 : 0);
    if (reply.failed) {
        put<std::uint32_t>(bytes, static_cast<std::uint32_t>(reply.error.size()));
        bytes += reply.error;
        return bytes;
    }
    // Counts single values, not positions: 3 components at 5 positions give 15.
    put<std::uint32_t>(bytes, static_cast<std::uint32_t>(reply.values.size()));
    for (double value : reply.values) {
        put<double>(bytes, value);
    }
    return bytes;
}

ScriptReply decodeReply(std::string_view bytes, std::size_t valueCount) {
    Reader reader(bytes, "Malformed reply of the script runner");
    reader.expectMagic(replyMagic);
    const auto failed = reader.take<std::uint8_t>();
    const auto count = reader.take<std::uint32_t>();
    if (failed > 1) {
        reader.fail("unknown kind of reply " + std::to_string(failed));
    }
    ScriptReply reply;
    reply.failed = failed == 1;
    if (reply.failed) {
        requireAtMost(reader, "error length", count, maxErrorBytes);
        reply.error = std::string(reader.takeBytes(count));
    } else {
        // The expected count comes from the caller's request, so a reply can not choose how much
        // is reserved below.
        if (count != valueCount) {
            reader.fail(std::to_string(count) + " values where " + std::to_string(valueCount) + " were asked for");
        }
        reply.values.reserve(count);
        for (std::uint32_t index = 0; index < count; ++index) {
            const auto value = reader.take<double>();
            if (!std::isfinite(value)) {
                reader.fail("value " + std::to_string(index) + " is not a finite number");
            }
            reply.values.push_back(value);
        }
    }
    reader.expectEnd();
    return reply;
}

std::size_t maxReplyBytes() {
    const std::size_t values = std::size_t{maxComponentCount} * maxSampleCount * sizeof(double);
    // A reply holds either values or an error text, so the larger one counts: 4 * 101 * 8 = 3232
    // bytes of values against 4096 of text, which with the 13 header bytes gives 4109.
    return replyHeaderBytes + std::max(values, maxErrorBytes);
}

}
