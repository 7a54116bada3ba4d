#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>

#include <stb_image_write.h>

// Animated PNG writer in three steps (begin, one call per frame, end), shaped like the image
// writers of stb_image_write: each step exists for memory, file and call-back output. Every
// frame is a complete image that replaces the one before (dispose to background, blend source);
// its pixels are compressed by stb_image_write's own PNG encoding, so the frame data equals the
// image data of the PNG it writes for the same pixels and settings.
namespace lumeditor::effectexport {

// Sequence number of the next frame control chunk, shared by frame control and frame data
// chunks. The forms without a sequence argument all number their chunks with this one counter,
// so only one animated PNG at a time may use them; a writer that keeps its own counter and
// passes it to the forms that take one is independent of every other.
extern std::int32_t apng_seq_num;

// Largest numerator and denominator of a frame delay: both are 16-bit fields.
inline constexpr std::int32_t apngMaxDelayField = 65535;

struct ApngDelay {
    std::uint16_t numerator = 0;
    std::uint16_t denominator = 1000;
};

// Milliseconds as a fraction of a second; delays too long for 16 bits of milliseconds are
// expressed in hundredths, tenths or whole seconds, and clamped beyond that. Negative is 0.
ApngDelay apngDelayOf(std::int32_t delayMilliseconds);

// Memory variants: a new buffer from malloc (release it with free), or null when it cannot be made.
unsigned char* stbi_write_apng_begin_to_mem(int width, int height, int components, int frameCount, int* length);
unsigned char* stbi_write_apng_frame_to_mem(const unsigned char* pixels, int strideBytes, int width, int height,
    int components, int delayMilliseconds, int* length);
unsigned char* stbi_write_apng_end_to_mem(int* length);
unsigned char* stbi_write_apng_begin_to_mem(std::int32_t& sequenceNumber, int width, int height, int components,
    int frameCount, int* length);
unsigned char* stbi_write_apng_frame_to_mem(std::int32_t& sequenceNumber, const unsigned char* pixels,
    int strideBytes, int width, int height, int components, int delayMilliseconds, int* length);

// The file being written: a temporary file beside the target, renamed over it only once the end
// chunk is written and flushed; dropped unfinished, it is removed and any existing file stays.
class ApngFile;
struct ApngFileDeleter {
    void operator()(ApngFile* file) const;
};
using ApngFileHandle = std::unique_ptr<ApngFile, ApngFileDeleter>;

ApngFileHandle stbi_write_apng_begin(const char* fileName, int width, int height, int components, int frameCount);
// 0 without a handle, when the bytes cannot be made or cannot be written.
int stbi_write_apng_frame(ApngFile* file, int width, int height, int components, int delayMilliseconds,
    const void* pixels, int strideBytes);
// 0 without a handle or when writing, flushing, closing or renaming fails.
int stbi_write_apng_end(ApngFile* file);

int stbi_write_apng_begin_to_func(stbi_write_func* function, void* context, int width, int height, int components,
    int frameCount);
int stbi_write_apng_frame_to_func(stbi_write_func* function, void* context, int width, int height, int components,
    int delayMilliseconds, const void* pixels, int strideBytes);
int stbi_write_apng_end_to_func(stbi_write_func* function, void* context);
int stbi_write_apng_begin_to_func(std::int32_t& sequenceNumber, stbi_write_func* function, void* context, int width,
    int height, int components, int frameCount);
int stbi_write_apng_frame_to_func(std::int32_t& sequenceNumber, stbi_write_func* function, void* context, int width,
    int height, int components, int delayMilliseconds, const void* pixels, int strideBytes);

}
