/*
 * Encodes frames with libtheora and packs the packets into Ogg pages. Construction opens the
 * stream and the encoder and writes the header pages; each write() converts one frame into three
 * planes held by the object, encodes them and puts out the pages that have filled up; finish()
 * flushes the rest and commits the file. The stream state and the encoder are plain C handles, so
 * release() frees them after a failed write() and leaves a null encoder, which later calls take as
 * a sign to refuse work.
 */
#include "editor/effectexport/BuiltInOgvVideoWriter.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

namespace lumeditor::effectexport {

namespace {

constexpr char vendorName[] = "Emberlume";
// The fill outside the picture: studio-range black. The conversion never writes there, and a
// fixed value keeps the output the same from run to run.
constexpr std::uint8_t paddingLuma = 16;
constexpr std::uint8_t paddingChroma = 128;

// The comment record owns its vendor string and frees it with th_comment_clear.
struct CommentRecord {
    th_comment comment{};
    CommentRecord() {
        th_comment_init(&comment);
        // libtheora frees this string with the C library's free, so it must come from malloc and
        // not from new; the size counts the closing zero.
        comment.vendor = static_cast<char*>(std::malloc(sizeof(vendorName)));
        if (comment.vendor == nullptr) {
            throw std::bad_alloc();
        }
        std::memcpy(comment.vendor, vendorName, sizeof(vendorName));
    }
    ~CommentRecord() { th_comment_clear(&comment); }
    CommentRecord(const CommentRecord&) = delete;
    CommentRecord& operator=(const CommentRecord&) = delete;
};

}

BuiltInOgvVideoWriter::YCbCr BuiltInOgvVideoWriter::convertPixel(std::uint8_t red, std::uint8_t green,
                                                                 std::uint8_t blue) {
    std::int64_t r = red;
    std::int64_t g = green;
    std::int64_t b = blue;
    // Each added constant is the offset plus one half, scaled by the divisor: 4207500 is 16.5
    // times 255000. It keeps the sums positive, so the truncating division rounds to nearest;
    // white gives a y of 60052500 / 255000, cut to 235, and pure blue gives a cb of 240.
    return {static_cast<std::uint8_t>((65481 * r + 128553 * g + 24966 * b + 4207500) / 255000),
            static_cast<std::uint8_t>((99232 * b - 33488 * r - 65744 * g + 29032005) / 225930),
            static_cast<std::uint8_t>((157024 * r - 131488 * g - 25536 * b + 45940035) / 357510)};
}

BuiltInOgvVideoWriter::BuiltInOgvVideoWriter(const std::filesystem::path& path, std::uint32_t frameCount,
                                             std::uint32_t width, std::uint32_t height, std::uint32_t bitrate,
                                             FrameRate frameRate)
    : BuiltInVideoWriter(path, frameCount, width, height, bitrate, frameRate), paddedWidth(paddedSide(width)),
      paddedHeight(paddedSide(height)) {
    // The destructor does not run for an object whose constructor throws, so handles opened by
    // these two calls must be freed here.
    try {
        startStream();
        writeHeaders();
    } catch (...) {
        release();
        throw;
    }
    std::size_t planeSize = std::size_t{paddedWidth} * paddedHeight;
    planeY.assign(planeSize, paddingLuma);
    planeCb.assign(planeSize, paddingChroma);
    planeCr.assign(planeSize, paddingChroma);
}

BuiltInOgvVideoWriter::~BuiltInOgvVideoWriter() {
    release();
}

void BuiltInOgvVideoWriter::release() noexcept {
    if (encoder != nullptr) {
        th_encode_free(encoder);
        encoder = nullptr;
    }
    if (streamStarted) {
        ogg_stream_clear(&stream);
        streamStarted = false;
    }
}

void BuiltInOgvVideoWriter::startStream() {
    output();
    if (ogg_stream_init(&stream, streamSerialNumber) != 0) {
        throw std::runtime_error("libogg: Failed to create stream state");
    }
    // Set as soon as the stream exists, so that release() clears it if a later step throws.
    streamStarted = true;

    th_info info;
    th_info_init(&info);
    // The coded frame has the padded size and the picture is its top-left part: a height of 1080
    // is coded as 1088, and players crop the last 8 rows.
    info.frame_width = paddedWidth;
    info.frame_height = paddedHeight;
    info.pic_width = width;
    info.pic_height = height;
    info.pic_x = 0;
    info.pic_y = 0;
    info.fps_numerator = frameRate.numerator;
    info.fps_denominator = frameRate.denominator;
    info.aspect_numerator = 1;
    info.aspect_denominator = 1;
    info.colorspace = TH_CS_UNSPECIFIED;
    info.pixel_fmt = TH_PF_444;
    // The field is a signed int; a larger bit rate would turn negative without the cap.
    info.target_bitrate = static_cast<int>(std::min<std::uint32_t>(bitrate, 0x7fffffff));
    info.quality = encoderQuality;
    encoder = th_encode_alloc(&info);
    th_info_clear(&info);
    if (encoder == nullptr) {
        throw std::runtime_error("libtheora: Failed to encode packet");
    }
}

void BuiltInOgvVideoWriter::writePage(const ogg_page& page) {
    output().write(page.header, static_cast<std::size_t>(page.header_len));
    output().write(page.body, static_cast<std::size_t>(page.body_len));
}

void BuiltInOgvVideoWriter::writeHeaders() {
    CommentRecord comments;
    ogg_packet packet;
    ogg_page page;
    // The identification header goes alone on the first page, as Ogg Theora requires.
    if (th_encode_flushheader(encoder, &comments.comment, &packet) <= 0) {
        throw std::runtime_error("libtheora: Failed to encode packet");
    }
    if (ogg_stream_packetin(&stream, &packet) != 0 || ogg_stream_pageout(&stream, &page) != 1) {
        throw std::runtime_error("libogg: Failed to submit packet");
    }
    writePage(page);

    int result = 0;
    // A positive result means another header packet, zero that the headers are complete.
    while ((result = th_encode_flushheader(encoder, &comments.comment, &packet)) > 0) {
        if (ogg_stream_packetin(&stream, &packet) != 0) {
            throw std::runtime_error("libogg: Failed to submit packet");
        }
    }
    if (result < 0) {
        throw std::runtime_error("libtheora: Failed to encode packet");
    }
    // The comment and setup headers end on pages of their own, before any video data.
    while ((result = ogg_stream_flush(&stream, &page)) > 0) {
        writePage(page);
    }
    if (result < 0) {
        throw std::runtime_error("libogg: Failed to submit packet");
    }
}

// Flips the picture: plane row 0 is read from source row height - 1. Source pixels take four
// bytes, of which the fourth is not used. Plane rows advance by paddedWidth, the stride given to
// the encoder, because stepping by width would shear the picture whenever the two differ.
void BuiltInOgvVideoWriter::convertFrame(const std::uint8_t* frame) {
    std::size_t rowBytes = std::size_t{width} * 4;
    for (std::uint32_t y = 0; y < height; ++y) {
        const std::uint8_t* source = frame + std::size_t{height - 1 - y} * rowBytes;
        std::size_t rowStart = std::size_t{y} * paddedWidth;
        for (std::uint32_t x = 0; x < width; ++x) {
            const std::uint8_t* pixel = source + std::size_t{x} * 4;
            YCbCr converted = convertPixel(pixel[0], pixel[1], pixel[2]);
            planeY[rowStart + x] = converted.y;
            planeCb[rowStart + x] = converted.cb;
            planeCr[rowStart + x] = converted.cr;
        }
    }
}

void BuiltInOgvVideoWriter::encodeFrame() {
    th_ycbcr_buffer planes;
    std::uint8_t* data[3] = {planeY.data(), planeCb.data(), planeCr.data()};
    for (int index = 0; index < 3; ++index) {
        planes[index].width = static_cast<int>(paddedWidth);
        planes[index].height = static_cast<int>(paddedHeight);
        planes[index].stride = static_cast<int>(paddedWidth);
        planes[index].data = data[index];
    }
    if (th_encode_ycbcr_in(encoder, planes) != 0) {
        throw std::runtime_error("libtheora: Failed to submit frame");
    }
    ogg_packet packet;
    // countFrame() has already run for this frame, so the counts are equal on the last one, and
    // its packet carries the end-of-stream mark.
    bool last = framesWritten() == frameCount;
    if (th_encode_packetout(encoder, last ? 1 : 0, &packet) <= 0) {
        throw std::runtime_error("libtheora: Failed to retrieve encoded packet");
    }
    if (ogg_stream_packetin(&stream, &packet) != 0) {
        throw std::runtime_error("libogg: Failed to submit packet");
    }
    ogg_page page;
    // Only full pages come out here; a partly filled one waits in the stream for a later frame or
    // for finish().
    while (ogg_stream_pageout(&stream, &page) != 0) {
        writePage(page);
    }
}

void BuiltInOgvVideoWriter::write(const std::uint8_t* frame) {
    output();
    if (encoder == nullptr) {
        throw std::runtime_error("libtheora: The encoder was released after an earlier failure");
    }
    countFrame();
    try {
        convertFrame(frame);
        encodeFrame();
    } catch (...) {
        release();
        throw;
    }
}

void BuiltInOgvVideoWriter::finish() {
    output();
    checkAllFramesWritten();
    if (encoder == nullptr) {
        throw std::runtime_error("libtheora: The encoder was released after an earlier failure");
    }
    // The packets were copied into the Ogg stream when submitted, so the encoder can go before the
    // last pages are flushed.
    th_encode_free(encoder);
    encoder = nullptr;
    ogg_page page;
    while (ogg_stream_flush(&stream, &page) > 0) {
        writePage(page);
    }
    ogg_stream_clear(&stream);
    streamStarted = false;
    commitOutput();
}

}
