#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "engine/common/Compression.h"

namespace emberlume {

// A binary payload as stored in a file: base64 text of the zlib-compressed bytes, and the
// byte count before compression.
struct EncodedPayload {
    std::string text;
    std::uint64_t uncompressedSize = 0;
};

// Compresses the bytes with zlib. No bytes give the empty text: a resource with an empty
// array must still be savable. More than `maxUncompressedSize` bytes could never be read
// back, so they throw SerializationException instead of producing such a file.
EncodedPayload encodePayload(std::string_view bytes);

// Reverses encodePayload. The empty text with a declared size of 0 gives no bytes; anything
// else goes through decompressBase64, which demands exactly `uncompressedSize` bytes.
std::vector<unsigned char> decodePayload(const std::string& text, std::uint64_t uncompressedSize,
                                         CompressionMethod method);

// For objects whose size key is optional: without a size, uncompressed text is taken as it
// decodes, while a zlib stream (which needs a size) fails as if the size were 0.
std::vector<unsigned char> decodeUnsizedPayload(const std::string& text, CompressionMethod method);

// The "compression" key of a resource object; missing or unknown means none.
CompressionMethod readCompressionMethod(const nlohmann::ordered_json& object);

// A JSON number as an unsigned value no greater than `limit` (fractions truncated). A value
// of another JSON type raises the JSON library's type error; a negative value or one above
// the limit raises DeserializationException naming `what`, the value and the limit.
std::uint64_t readBoundedUnsigned(const nlohmann::ordered_json& value, std::uint64_t limit, const std::string& what);

}
