#include "engine/common/Compression.h"

#include <zlib.h>

#include "engine/common/Base64.h"
#include "engine/common/CompressionException.h"
#include "engine/common/DecompressionException.h"

namespace emberlume {

namespace {

[[noreturn]] void throwSizeMismatch(std::size_t actual, std::size_t declared) {
    throw DecompressionException("Decompressed data size " + std::to_string(actual) +
                                 " differs from the declared size " + std::to_string(declared));
}

}

std::string compressBase64(const unsigned char* data, std::size_t size, CompressionMethod method) {
    if (size == 0) {
        throw CompressionException("No data available");
    }
    if (method != CompressionMethod::zlib) {
        return encodeBase64(data, size);
    }
    if (size > static_cast<std::size_t>(static_cast<uLong>(-1))) {
        throw CompressionException("zlib compression error: " + std::to_string(Z_BUF_ERROR));
    }
    uLongf outputLength = compressBound(static_cast<uLong>(size));
    std::vector<unsigned char> output(outputLength, 0);
    int result = compress(output.data(), &outputLength, data, static_cast<uLong>(size));
    if (result != Z_OK) {
        throw CompressionException("zlib compression error: " + std::to_string(result));
    }
    return encodeBase64(output.data(), outputLength);
}

std::vector<unsigned char> decompressBase64(const std::string& text, std::size_t uncompressedSize,
                                            CompressionMethod method) {
    if (uncompressedSize > maxUncompressedSize) {
        throw DecompressionException("Declared uncompressed size " + std::to_string(uncompressedSize) +
                                     " exceeds the limit of " + std::to_string(maxUncompressedSize) + " bytes");
    }
    std::string decoded = decodeBase64(text);
    if (decoded.empty()) {
        throw DecompressionException("Compressed data is empty");
    }
    if (method != CompressionMethod::zlib) {
        if (decoded.size() != uncompressedSize) {
            throwSizeMismatch(decoded.size(), uncompressedSize);
        }
        return std::vector<unsigned char>(decoded.begin(), decoded.end());
    }
    std::vector<unsigned char> result(uncompressedSize, 0);
    uLongf outputLength = static_cast<uLongf>(uncompressedSize);
    // uncompress wants a non-null destination even for an empty result.
    unsigned char emptyOutput = 0;
    int status = uncompress(result.empty() ? &emptyOutput : result.data(), &outputLength,
                            reinterpret_cast<const Bytef*>(decoded.data()), static_cast<uLong>(decoded.size()));
    if (status != Z_OK) {
        throw DecompressionException("zlib decompression error: " + std::to_string(status));
    }
    if (outputLength != uncompressedSize) {
        throwSizeMismatch(outputLength, uncompressedSize);
    }
    return result;
}

}
