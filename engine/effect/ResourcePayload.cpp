/*
 * Turns binary resource data into the text stored in a file and back, and reads the numbers and
 * the compression key that accompany it. The encoder returns the text together with the byte
 * count, because the decoder needs that count to check what the text expands to.
 */
#include "engine/effect/ResourcePayload.h"

#include <nlohmann/json.hpp>

#include "engine/common/Base64.h"
#include "engine/common/CompressionJson.h"
#include "engine/common/DecompressionException.h"
#include "engine/common/DeserializationException.h"
#include "engine/common/NumberConversion.h"
#include "engine/common/SerializationException.h"

namespace emberlume {

EncodedPayload encodePayload(std::string_view bytes) {
    if (bytes.empty()) {
        return {};
    }
    if (bytes.size() > maxUncompressedSize) {
        throw SerializationException("Payload of " + std::to_string(bytes.size()) + " bytes exceeds the limit of " +
                                     std::to_string(maxUncompressedSize) + " bytes");
    }
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
    return {compressBase64(data, bytes.size(), CompressionMethod::zlib), bytes.size()};
}

std::vector<unsigned char> decodePayload(const std::string& text, std::uint64_t uncompressedSize,
                                         CompressionMethod method) {
    if (text.empty() && uncompressedSize == 0) {
        return {};
    }
    return decompressBase64(text, uncompressedSize, method);
}

std::vector<unsigned char> decodeUnsizedPayload(const std::string& text, CompressionMethod method) {
    // The size of 0 passed on makes empty text return no bytes whatever the method; zlib text with
    // content goes on to decompressBase64, with 0 as the size it has to meet.
    if (text.empty() || method == CompressionMethod::zlib) {
        return decodePayload(text, 0, method);
    }
    std::string decoded = decodeBase64(text);
    // Text that has characters but decodes to nothing is an error, unlike the empty text handled
    // above.
    if (decoded.empty()) {
        throw DecompressionException("Compressed data is empty");
    }
    if (decoded.size() > maxUncompressedSize) {
        throw DecompressionException("Decoded size " + std::to_string(decoded.size()) + " exceeds the limit of " +
                                     std::to_string(maxUncompressedSize) + " bytes");
    }
    return std::vector<unsigned char>(decoded.begin(), decoded.end());
}

CompressionMethod readCompressionMethod(const nlohmann::ordered_json& object) {
    auto found = object.find("compression");
    return found == object.end() ? CompressionMethod::none : found->get<CompressionMethod>();
}

std::uint64_t readBoundedUnsigned(const nlohmann::ordered_json& value, std::uint64_t limit, const std::string& what) {
    // Unsigned numbers are compared without passing through a signed type, so a value of 2^63 or
    // more is still reported correctly as above the limit.
    if (value.is_number_unsigned()) {
        auto number = value.get<std::uint64_t>();
        if (number > limit) {
            throw DeserializationException(what + " " + std::to_string(number) + " exceeds the limit of " +
                                           std::to_string(limit));
        }
        return number;
    }
    std::int64_t number = readTruncatedInt(value);
    if (number < 0) {
        throw DeserializationException(what + " " + std::to_string(number) + " is negative");
    }
    // The cast relies on negatives having been refused above: -1 would become 2^64 - 1 and be
    // reported as too large instead of negative.
    if (static_cast<std::uint64_t>(number) > limit) {
        throw DeserializationException(what + " " + std::to_string(number) + " exceeds the limit of " +
                                       std::to_string(limit));
    }
    return static_cast<std::uint64_t>(number);
}

}
