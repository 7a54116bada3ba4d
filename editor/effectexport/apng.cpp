/*
 * Produces animated PNGs in three steps, begin, frames and end, delivered as allocated memory,
 * through a call-back or into a file. The functions ending in to_mem do the encoding; the others
 * call them, pass the buffer on and free it. stb_image_write encodes each frame as a complete PNG,
 * from which the image data is cut out and wrapped in animation chunks. A sequence number ties the
 * calls together: begin sets it to 0 and every encoded frame advances it, so the steps must run in
 * order.
 */
#include "editor/effectexport/apng.h"

#include "editor/platform/ReplacingOutputFile.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <vector>

namespace lumeditor::effectexport {

// Used by the file functions and by the overloads without a sequence number parameter. It can
// number one animation at a time; animations written side by side need the overloads that take a
// counter of their own.
std::int32_t apng_seq_num = 0;

namespace {

// The signature takes 8 bytes, the IHDR chunk 12 + 13 and the acTL chunk 12 + 8. The 12 are the
// length, type and CRC that surround the data of a chunk.
constexpr int beginLength = 53;
constexpr int endLength = 12;
// The 12 surrounding bytes and 26 of data.
constexpr int frameControlLength = 38;
constexpr unsigned char pngSignature[8] = {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A};
// The IEND chunk has no data, so all of it, including the CRC, is the same in every file.
constexpr unsigned char endBytes[endLength] = {0, 0, 0, 0, 'I', 'E', 'N', 'D', 0xAE, 0x42, 0x60, 0x82};

// Computes the CRC-32 table at compile time. Entry n is the result of eight single-bit steps on n,
// which lets crcOf take a whole byte per step.
constexpr std::array<std::uint32_t, 256> makeCrcTable() {
    std::array<std::uint32_t, 256> table{};
    for (std::uint32_t n = 0; n < 256; ++n) {
        std::uint32_t c = n;
        for (int k = 0; k < 8; ++k) {
            c = (c & 1u) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        }
        table[n] = c;
    }
    return table;
}

constexpr std::array<std::uint32_t, 256> crcTable = makeCrcTable();

// PNG's CRC starts with all bits set and is inverted at the end.
std::uint32_t crcOf(const unsigned char* bytes, std::size_t length) {
    std::uint32_t crc = 0xFFFFFFFFu;
    for (std::size_t i = 0; i < length; ++i) {
        crc = crcTable[(crc ^ bytes[i]) & 0xFF] ^ (crc >> 8);
    }
    return crc ^ 0xFFFFFFFFu;
}

void putBigEndian32(unsigned char* at, std::uint32_t value) {
    at[0] = static_cast<unsigned char>(value >> 24);
    at[1] = static_cast<unsigned char>(value >> 16);
    at[2] = static_cast<unsigned char>(value >> 8);
    at[3] = static_cast<unsigned char>(value);
}

void putBigEndian16(unsigned char* at, std::uint16_t value) {
    at[0] = static_cast<unsigned char>(value >> 8);
    at[1] = static_cast<unsigned char>(value);
}

std::uint32_t getBigEndian32(const unsigned char* at) {
    return (std::uint32_t(at[0]) << 24) | (std::uint32_t(at[1]) << 16) | (std::uint32_t(at[2]) << 8) | at[3];
}

// Writes the CRC of the chunk whose type starts at typeAt and whose data has the given length.
void putChunkCrc(unsigned char* typeAt, std::size_t dataLength) {
    // The CRC covers the type and the data but not the length field before them, and it is stored
    // directly behind the data.
    putBigEndian32(typeAt + 4 + dataLength, crcOf(typeAt, 4 + dataLength));
}

unsigned char colourTypeOf(int components) {
    // PNG's colour types for grey, grey with alpha, RGB and RGBA, so 4 components give 6. The
    // count must have passed imageFits, or the index leaves the table.
    static constexpr unsigned char types[4] = {0, 4, 2, 6};
    return types[components - 1];
}

// The image sizes stb_image_write can encode: its sizes and row lengths are ints.
bool imageFits(int width, int height, int components) {
    if (width <= 0 || height <= 0 || components < 1 || components > 4) {
        return false;
    }
    // Every row gains one filter byte: 100 x 50 pixels of 4 components make (400 + 1) * 50 = 20050
    // bytes.
    return (static_cast<std::int64_t>(width) * components + 1) * height <= INT_MAX - 1024;
}

// The call-back given to stb_image_write, with the vector as its context. It appends, so the PNG
// may arrive in any number of pieces.
void appendBytes(void* context, void* data, int size) {
    auto* bytes = static_cast<std::vector<unsigned char>*>(context);
    auto* begin = static_cast<unsigned char*>(data);
    bytes->insert(bytes->end(), begin, begin + size);
}

// The image data of the single IDAT chunk of stb_image_write's PNG of these pixels.
bool encodeImageData(const unsigned char* pixels, int strideBytes, int width, int height, int components,
    std::vector<unsigned char>& png, std::size_t& dataOffset, std::size_t& dataLength) {
    if (stbi_write_png_to_func(appendBytes, &png, width, height, components, pixels, strideBytes) == 0) {
        return false;
    }
    std::size_t at = sizeof(pngSignature);
    // Walks the chunks behind the signature. At least 12 bytes must remain, the size of a chunk
    // without data.
    while (at + 12 <= png.size()) {
        std::size_t length = getBigEndian32(png.data() + at);
        // Compares with what remains instead of adding to `at`; the loop condition ensures that
        // the subtraction does not wrap around.
        if (length > png.size() - at - 12) {
            return false;
        }
        if (std::memcmp(png.data() + at + 4, "IDAT", 4) == 0) {
            dataOffset = at + 8;
            dataLength = length;
            return true;
        }
        at += 12 + length;
    }
    return false;
}

// Fills the 38 bytes of an fcTL chunk, for which the caller must have room. The zero offsets place
// the frame at the top left corner of the canvas.
void putFrameControl(unsigned char* at, std::int32_t sequence, int width, int height, ApngDelay delay) {
    putBigEndian32(at, 26);
    std::memcpy(at + 4, "fcTL", 4);
    putBigEndian32(at + 8, static_cast<std::uint32_t>(sequence));
    putBigEndian32(at + 12, static_cast<std::uint32_t>(width));
    putBigEndian32(at + 16, static_cast<std::uint32_t>(height));
    putBigEndian32(at + 20, 0);
    putBigEndian32(at + 24, 0);
    putBigEndian16(at + 28, delay.numerator);
    putBigEndian16(at + 30, delay.denominator);
    // Disposal 1 clears the frame's area to transparent before the next frame, and blending 0
    // replaces pixels instead of compositing them, so earlier frames do not show through
    // transparent pixels.
    at[32] = 1;
    at[33] = 0;
    putChunkCrc(at + 4, 26);
}

// Uses malloc because these buffers are released with std::free, here by passOn and
// ApngFile::write. `length` may be null and is left untouched on failure.
unsigned char* copyToMalloc(const unsigned char* bytes, int count, int* length) {
    auto* buffer = static_cast<unsigned char*>(std::malloc(static_cast<std::size_t>(count)));
    if (buffer == nullptr) {
        return nullptr;
    }
    std::memcpy(buffer, bytes, static_cast<std::size_t>(count));
    if (length != nullptr) {
        *length = count;
    }
    return buffer;
}

// Hands a made buffer to the call-back in one call and frees it.
int passOn(stbi_write_func* function, void* context, unsigned char* buffer, int length) {
    if (buffer == nullptr) {
        return 0;
    }
    if (function == nullptr) {
        std::free(buffer);
        return 0;
    }
    function(context, buffer, length);
    std::free(buffer);
    return 1;
}

}

// The output behind the handle of the file functions. It turns the output's runtime errors into
// false, which those functions report as 0 or a null handle.
class ApngFile {
public:
    explicit ApngFile(const std::filesystem::path& target) : output(target) {}

    // Takes over the buffer and frees it whether or not the write succeeds. Null counts as a
    // failure, so callers can pass on an encoder's result without checking it.
    bool write(unsigned char* buffer, int length) {
        if (buffer == nullptr) {
            return false;
        }
        bool written = true;
        try {
            output.write(buffer, static_cast<std::size_t>(length));
        } catch (const std::runtime_error&) {
            written = false;
        }
        std::free(buffer);
        return written;
    }

    // The file variants report failure as 0, so the cause of a failed write or commit is dropped.
    bool commit() {
        try {
            output.commit();
            return true;
        } catch (const std::runtime_error&) {
            return false;
        }
    }

private:
    platform::ReplacingOutputFile output;
};

// Defined here because ApngFile is complete in this source, which `delete` needs in order to run
// the destructor.
void ApngFileDeleter::operator()(ApngFile* file) const {
    delete file;
}

// Expresses the delay as a fraction of a second in the finest unit whose numerator fits the field:
// 40 ms become 40/1000. Zero and negative delays become 0/1000.
ApngDelay apngDelayOf(std::int32_t delayMilliseconds) {
    if (delayMilliseconds <= 0) {
        return {0, 1000};
    }
    static constexpr std::int64_t denominators[3] = {1000, 100, 10};
    for (std::int64_t denominator : denominators) {
        std::int64_t divisor = 1000 / denominator;
        // Half the divisor is added to round to the nearest unit. If 70000 ms exceeds the field in
        // thousandths, the next turn computes (70000 + 5) / 10 and gives 7000/100.
        std::int64_t numerator = (delayMilliseconds + divisor / 2) / divisor;
        if (numerator <= apngMaxDelayField) {
            return {static_cast<std::uint16_t>(numerator), static_cast<std::uint16_t>(denominator)};
        }
    }
    // Not even tenths fit, so the delay is rounded to whole seconds and capped at the field's
    // largest value.
    std::int64_t seconds = (static_cast<std::int64_t>(delayMilliseconds) + 500) / 1000;
    return {static_cast<std::uint16_t>(std::min<std::int64_t>(seconds, apngMaxDelayField)), 1};
}

// Builds the signature, the IHDR chunk and the acTL chunk. The sequence number is reset only once
// the buffer exists, so a failed call leaves it as it was.
unsigned char* stbi_write_apng_begin_to_mem(std::int32_t& sequenceNumber, int width, int height, int components,
    int frameCount, int* length) {
    if (!imageFits(width, height, components) || frameCount < 0) {
        return nullptr;
    }
    unsigned char bytes[beginLength] = {};
    std::memcpy(bytes, pngSignature, sizeof(pngSignature));
    putBigEndian32(bytes + 8, 13);
    std::memcpy(bytes + 12, "IHDR", 4);
    putBigEndian32(bytes + 16, static_cast<std::uint32_t>(width));
    putBigEndian32(bytes + 20, static_cast<std::uint32_t>(height));
    // Eight bits per channel. The three bytes after the colour type keep the 0 of the initialiser:
    // standard compression and filtering, no interlacing.
    bytes[24] = 8;
    bytes[25] = colourTypeOf(components);
    putChunkCrc(bytes + 12, 13);
    // The IHDR chunk starts at 8 and takes 25 bytes, so the acTL chunk starts at 33.
    putBigEndian32(bytes + 33, 8);
    std::memcpy(bytes + 37, "acTL", 4);
    putBigEndian32(bytes + 41, static_cast<std::uint32_t>(frameCount));
    // A play count of 0 repeats the animation without end.
    putBigEndian32(bytes + 45, 0);
    putChunkCrc(bytes + 37, 8);
    unsigned char* buffer = copyToMalloc(bytes, beginLength, length);
    if (buffer != nullptr) {
        sequenceNumber = 0;
    }
    return buffer;
}

unsigned char* stbi_write_apng_begin_to_mem(int width, int height, int components, int frameCount, int* length) {
    return stbi_write_apng_begin_to_mem(apng_seq_num, width, height, components, frameCount, length);
}

// Returns an fcTL chunk and the chunk with the frame's image data in one buffer, which the caller
// frees. On failure the result is null and the sequence number stays unchanged, so the call can be
// repeated.
unsigned char* stbi_write_apng_frame_to_mem(std::int32_t& sequenceNumber, const unsigned char* pixels,
    int strideBytes, int width, int height, int components, int delayMilliseconds, int* length) {
    // A later frame uses up two numbers, so starting at INT32_MAX - 2 at most keeps the additions
    // below from overflowing.
    if (pixels == nullptr || !imageFits(width, height, components) || strideBytes < 0 || sequenceNumber < 0
        || sequenceNumber > INT32_MAX - 2) {
        return nullptr;
    }
    std::vector<unsigned char> png;
    std::size_t dataOffset = 0;
    std::size_t dataLength = 0;
    if (!encodeImageData(pixels, strideBytes, width, height, components, png, dataOffset, dataLength)) {
        return nullptr;
    }
    // The number 0 marks the first frame, whose image data goes into a plain IDAT chunk without a
    // number. It uses up 0 alone; the second frame takes 1 for its fcTL and 2 for its fdAT, the
    // third 3 and 4.
    const bool first = sequenceNumber == 0;
    const std::size_t numberLength = first ? 0 : 4;
    const std::size_t total = frameControlLength + 12 + numberLength + dataLength;
    if (total > static_cast<std::size_t>(INT_MAX)) {
        return nullptr;
    }
    auto* buffer = static_cast<unsigned char*>(std::malloc(total));
    if (buffer == nullptr) {
        return nullptr;
    }
    putFrameControl(buffer, sequenceNumber, width, height, apngDelayOf(delayMilliseconds));
    unsigned char* chunk = buffer + frameControlLength;
    // The number inside an fdAT chunk is part of the chunk's data, so both the length and the CRC
    // include it.
    putBigEndian32(chunk, static_cast<std::uint32_t>(dataLength + numberLength));
    std::memcpy(chunk + 4, first ? "IDAT" : "fdAT", 4);
    if (!first) {
        putBigEndian32(chunk + 8, static_cast<std::uint32_t>(sequenceNumber + 1));
    }
    std::memcpy(chunk + 8 + numberLength, png.data() + dataOffset, dataLength);
    putChunkCrc(chunk + 4, numberLength + dataLength);
    sequenceNumber += first ? 1 : 2;
    if (length != nullptr) {
        *length = static_cast<int>(total);
    }
    return buffer;
}

unsigned char* stbi_write_apng_frame_to_mem(const unsigned char* pixels, int strideBytes, int width, int height,
    int components, int delayMilliseconds, int* length) {
    return stbi_write_apng_frame_to_mem(apng_seq_num, pixels, strideBytes, width, height, components,
        delayMilliseconds, length);
}

unsigned char* stbi_write_apng_end_to_mem(int* length) {
    return copyToMalloc(endBytes, endLength, length);
}

// Encodes the header before opening the file, so unusable dimensions are refused without touching
// the target. This also restarts the shared apng_seq_num.
ApngFileHandle stbi_write_apng_begin(const char* fileName, int width, int height, int components, int frameCount) {
    if (fileName == nullptr) {
        return nullptr;
    }
    int length = 0;
    unsigned char* bytes = stbi_write_apng_begin_to_mem(width, height, components, frameCount, &length);
    if (bytes == nullptr) {
        return nullptr;
    }
    ApngFileHandle file;
    try {
        file.reset(new ApngFile(fileName));
    } catch (const std::runtime_error&) {
        // ApngFile::write, which would have freed the bytes, is not reached on this path.
        std::free(bytes);
        return nullptr;
    }
    if (!file->write(bytes, length)) {
        return nullptr;
    }
    return file;
}

int stbi_write_apng_frame(ApngFile* file, int width, int height, int components, int delayMilliseconds,
    const void* pixels, int strideBytes) {
    if (file == nullptr) {
        return 0;
    }
    int length = 0;
    unsigned char* bytes = stbi_write_apng_frame_to_mem(static_cast<const unsigned char*>(pixels), strideBytes,
        width, height, components, delayMilliseconds, &length);
    return file->write(bytes, length) ? 1 : 0;
}

// Commits only after the closing chunk has been written. The file object itself is not deleted
// here but by the deleter of its handle.
int stbi_write_apng_end(ApngFile* file) {
    if (file == nullptr) {
        return 0;
    }
    int length = 0;
    unsigned char* bytes = stbi_write_apng_end_to_mem(&length);
    if (!file->write(bytes, length)) {
        return 0;
    }
    return file->commit() ? 1 : 0;
}

// Returns 1 once the call-back has run, and 0 if encoding failed or there is no call-back. The
// bytes are freed as soon as the call-back returns, so it must copy what it wants to keep.
int stbi_write_apng_begin_to_func(std::int32_t& sequenceNumber, stbi_write_func* function, void* context, int width,
    int height, int components, int frameCount) {
    int length = 0;
    unsigned char* bytes = stbi_write_apng_begin_to_mem(sequenceNumber, width, height, components, frameCount, &length);
    return passOn(function, context, bytes, length);
}

int stbi_write_apng_begin_to_func(stbi_write_func* function, void* context, int width, int height, int components,
    int frameCount) {
    return stbi_write_apng_begin_to_func(apng_seq_num, function, context, width, height, components, frameCount);
}

// Both chunks of the frame reach the call-back in a single call.
int stbi_write_apng_frame_to_func(std::int32_t& sequenceNumber, stbi_write_func* function, void* context, int width,
    int height, int components, int delayMilliseconds, const void* pixels, int strideBytes) {
    int length = 0;
    unsigned char* bytes = stbi_write_apng_frame_to_mem(sequenceNumber, static_cast<const unsigned char*>(pixels),
        strideBytes, width, height, components, delayMilliseconds, &length);
    return passOn(function, context, bytes, length);
}

int stbi_write_apng_frame_to_func(stbi_write_func* function, void* context, int width, int height, int components,
    int delayMilliseconds, const void* pixels, int strideBytes) {
    return stbi_write_apng_frame_to_func(apng_seq_num, function, context, width, height, components,
        delayMilliseconds, pixels, strideBytes);
}

// Needs no sequence number, because the closing chunk does not carry one.
int stbi_write_apng_end_to_func(stbi_write_func* function, void* context) {
    int length = 0;
    unsigned char* bytes = stbi_write_apng_end_to_mem(&length);
    return passOn(function, context, bytes, length);
}

}
