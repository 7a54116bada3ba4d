#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace emberlume {

enum class CompressionMethod : std::int32_t {
    none = 0,
    zlib = 1,
};

// Largest uncompressed payload a file may declare; a larger size is refused before anything
// is allocated for it.
inline constexpr std::size_t maxUncompressedSize = std::size_t(1) << 30;

// The bytes, zlib-compressed when the method is zlib (any other value means none), as base64.
// Throws CompressionException.
std::string compressBase64(const unsigned char* data, std::size_t size, CompressionMethod method);

// Reverses compressBase64. The decoded payload must be exactly `uncompressedSize` bytes long,
// with either method; anything else throws DecompressionException (DecodingException for bad
// base64 text).
std::vector<unsigned char> decompressBase64(const std::string& text, std::size_t uncompressedSize,
                                            CompressionMethod method);

}
