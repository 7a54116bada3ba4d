#include "engine/common/Compression.h"

#include <zlib.h>

#include <algorithm>

#include "engine/common/Base64.h"
#include "engine/common/CompressionException.h"
#include "engine/common/DecompressionException.h"

namespace emberlume {

namespace {

[[noreturn]] void throwSizeMismatch(std::size_t actual, std::size_t declared) {
    throw DecompressionException("Decompressed data size " + std::to_string(actual) +
                                 " differs from the declared size " + std::to_string(declared));
}

[[noreturn]] void throwZlibError(int status) {
    throw DecompressionException("zlib decompression error: " + std::to_string(status));
}

// A deflate stream gives at most 258 bytes for every two bits it holds, so a size beyond that
// ratio can only be a lie; it is refused before anything is allocated for it.
constexpr std::size_t maxZlibRatio = 1032;

void checkZlibCanProduce(std::size_t compressedSize, std::size_t declared) {
    const std::size_t reachable = compressedSize * maxZlibRatio;
    if (declared > reachable) {
        throw DecompressionException("Declared uncompressed size " + std::to_string(declared) + " exceeds the " +
                                     std::to_string(reachable) + " bytes that " + std::to_string(compressedSize) +
                                     " bytes of zlib data can produce");
    }
}

// Owns the inflate state so that every way out releases it.
class InflateStream {
public:
    explicit InflateStream(const std::string& input) {
        stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(input.data()));
        stream.avail_in = static_cast<uInt>(input.size());
        int status = inflateInit(&stream);
        if (status != Z_OK) {
            throwZlibError(status);
        }
    }
    ~InflateStream() { inflateEnd(&stream); }
    InflateStream(const InflateStream&) = delete;
    InflateStream& operator=(const InflateStream&) = delete;

    z_stream stream{};
};

constexpr std::size_t firstInflateStep = std::size_t(64) << 10;

// Inflates into a buffer that grows with the output, so that memory follows what the stream
// really holds rather than the size it claims. Output beyond `limit` bytes is the error that
// uncompress reports for a too small buffer (Z_BUF_ERROR); a stream that ends early or is
// corrupt is a data error (Z_DATA_ERROR), as uncompress has it.
std::vector<unsigned char> inflateAtMost(const std::string& input, std::size_t limit) {
    if (input.size() > static_cast<std::size_t>(static_cast<uInt>(-1))) {
        throwZlibError(Z_BUF_ERROR);
    }
    InflateStream inflater(input);
    z_stream& stream = inflater.stream;
    std::vector<unsigned char> output(std::min(limit, firstInflateStep));
    // Receives the first byte past the limit, which tells a stream longer than declared from
    // one that only has its trailer left.
    unsigned char overflow = 0;
    std::size_t produced = 0;
    for (;;) {
        const bool full = produced == output.size();
        if (full && output.size() < limit) {
            output.resize(std::min(limit, output.size() * 2));
        }
        if (produced < output.size()) {
            stream.next_out = output.data() + produced;
            stream.avail_out = static_cast<uInt>(std::min<std::size_t>(output.size() - produced, static_cast<uInt>(-1)));
        } else {
            stream.next_out = &overflow;
            stream.avail_out = 1;
        }
        const uInt room = stream.avail_out;
        int status = inflate(&stream, Z_NO_FLUSH);
        const std::size_t written = room - stream.avail_out;
        if (produced == output.size() && written != 0) {
            throwZlibError(Z_BUF_ERROR);
        }
        produced += written;
        if (status == Z_STREAM_END) {
            break;
        }
        // There is always room for output, so no progress means the input ran out.
        if (status == Z_NEED_DICT || status == Z_BUF_ERROR) {
            throwZlibError(Z_DATA_ERROR);
        }
        if (status != Z_OK) {
            throwZlibError(status);
        }
        if (stream.avail_in == 0 && stream.avail_out != 0) {
            throwZlibError(Z_DATA_ERROR);
        }
    }
    output.resize(produced);
    return output;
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
    checkZlibCanProduce(decoded.size(), uncompressedSize);
    std::vector<unsigned char> result = inflateAtMost(decoded, uncompressedSize);
    if (result.size() != uncompressedSize) {
        throwSizeMismatch(result.size(), uncompressedSize);
    }
    return result;
}

}
