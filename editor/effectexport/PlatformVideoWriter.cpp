/*
 * Encodes bottom-up RGBA frames as H.264 in an MP4 container through FFmpeg. The constructor
 * checks its input, builds the chain of output file, container, encoder and colour converter, and
 * writes the header. Each frame then goes through the converter into the encoder, and finished
 * packets go to the container, whose bytes reach the file through two call-backs. The caller must
 * write exactly the announced number of frames before finishing, which drains the encoder and
 * commits the file. FFmpeg's objects point at the call-back state, which refers to the file, so
 * they are released in that order.
 */
#include "editor/effectexport/PlatformVideoWriter.h"

#include "editor/effectexport/BuiltInVideoWriter.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

#include <limits>
#include <stdexcept>
#include <string>

namespace lumeditor::effectexport {

namespace {

constexpr int ioBufferSize = 64 * 1024;
constexpr char h264EncoderName[] = "libx264";

// av_strerror fills in a generic text even for a code it does not know, so its result needs no
// check.
std::string describeError(int error) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(error, text, sizeof(text));
    return text;
}

[[noreturn]] void throwAvError(const char* library, const std::string& action, int error) {
    throw std::runtime_error(std::string(library) + ": " + action + " (" + describeError(error) + ")");
}

// Looked up by name: an H.264 encoder other than libx264 does not count as support.
const AVCodec* findH264Encoder() {
    return avcodec_find_encoder_by_name(h264EncoderName);
}

// 4:2:0 chroma needs an even picture; an odd side is taken one pixel larger.
int evenSide(std::uint32_t side) {
    // 1919 becomes 1920 and 1080 stays. The largest side allowed, 16383, becomes 16384, so the
    // cast can not overflow.
    return static_cast<int>(side + side % 2);
}

}

// FFmpeg writes through these so the file goes to the checked temporary file beside the
// target. FFmpeg only sees an error code; the file's own message is kept for the report.
struct PlatformVideoWriter::Output {
    // Not owned: the file must outlive this object and the I/O context that points to it.
    platform::ReplacingOutputFile& file;
    // Stays empty until a call-back fails; rethrowFileFailure takes empty to mean that the file is
    // fine.
    std::string failure;
};

namespace {

int writePacket(void* opaque, std::uint8_t* buffer, int size) {
    auto* output = static_cast<PlatformVideoWriter::Output*>(opaque);
    // An exception must not travel through FFmpeg's C frames, so it ends here as a stored message
    // and an error code.
    try {
        output->file.write(buffer, static_cast<std::size_t>(size));
        return size;
    } catch (const std::exception& error) {
        output->failure = error.what();
        return AVERROR(EIO);
    }
}

// The MP4 muxer goes back to fill in sizes it could not know when it began, so plain appending
// would not do.
std::int64_t seekPacket(void* opaque, std::int64_t offset, int whence) {
    auto* output = static_cast<PlatformVideoWriter::Output*>(opaque);
    platform::ReplacingOutputFile* file = &output->file;
    try {
        // FFmpeg is asking for the file's size here, not for a move; a negative answer says that
        // it is not available.
        if (whence == AVSEEK_SIZE) {
            return -1;
        }
        std::int64_t base = 0;
        // AVSEEK_FORCE is a flag that can be mixed into whence, so it is masked out before
        // comparing. Seeking from the end is refused.
        if ((whence & ~AVSEEK_FORCE) == SEEK_CUR) {
            base = static_cast<std::int64_t>(file->position());
        } else if ((whence & ~AVSEEK_FORCE) != SEEK_SET) {
            return AVERROR(EINVAL);
        }
        // base is never negative, so the subtraction can not overflow, and testing it first keeps
        // base + offset in range. From position 100, an offset of -150 gives -50 and is refused.
        if (offset > std::numeric_limits<std::int64_t>::max() - base || base + offset < 0) {
            return AVERROR(EINVAL);
        }
        file->seek(static_cast<std::uint64_t>(base + offset));
        return base + offset;
    } catch (const std::exception& error) {
        output->failure = error.what();
        return AVERROR(EIO);
    }
}

}

// Owns FFmpeg's objects. Each pointer is null until its object is made, so a constructor that
// throws half-way still frees what exists.
struct PlatformVideoWriter::Session {
    AVFormatContext* format = nullptr;
    AVIOContext* io = nullptr;
    AVCodecContext* codec = nullptr;
    AVStream* stream = nullptr;
    AVFrame* picture = nullptr;
    AVPacket* packet = nullptr;
    SwsContext* scaler = nullptr;
    bool headerWritten = false;

    ~Session() {
        sws_freeContext(scaler);
        av_packet_free(&packet);
        av_frame_free(&picture);
        avcodec_free_context(&codec);
        // Frees the stream too, but not the custom I/O context, which is released separately
        // below.
        if (format != nullptr) {
            avformat_free_context(format);
        }
        // FFmpeg may have replaced the buffer first given to it, so the current one is freed
        // through the context, which does not free it itself.
        if (io != nullptr) {
            av_freep(&io->buffer);
            avio_context_free(&io);
        }
    }
};

void PlatformVideoWriter::initialize() {
    // The level is global to FFmpeg and so applies to the whole process.
    av_log_set_level(AV_LOG_ERROR);
}

bool PlatformVideoWriter::supportsFormat(VideoFileFormat format) {
    return format == VideoFileFormat::MP4 && findH264Encoder() != nullptr;
}

PlatformVideoWriter::PlatformVideoWriter(const std::filesystem::path& path, VideoFileFormat format,
                                         std::uint32_t frameCount, std::uint32_t width, std::uint32_t height,
                                         std::uint32_t bitrate, FrameRate frameRate)
    : width(width), height(height), framesPerSecond(0), frameCount(frameCount) {
    if (!supportsFormat(format)) {
        throw std::runtime_error("Video file format not supported: \"" + path.generic_string() + "\"");
    }
    // These checks come before the output file is created, so a refused format, size or rate
    // leaves no temporary file behind.
    validateVideoFrameSize(width, height, maxFrameSide);
    frameRate.validate();
    framesPerSecond = frameRate.wholeFramesPerSecond();
    outputFile = std::make_unique<platform::ReplacingOutputFile>(path);
    output = std::make_unique<Output>(Output{*outputFile, {}});
    session = std::make_unique<Session>();
    Session& s = *session;

    // The temporary file's name does not end in .mp4, so the container is named outright.
    int result = avformat_alloc_output_context2(&s.format, nullptr, "mp4", nullptr);
    if (result < 0 || s.format == nullptr) {
        throwAvError("libavformat", "Failed to create the MP4 container", result);
    }
    auto* buffer = static_cast<std::uint8_t*>(av_malloc(ioBufferSize));
    s.io = buffer == nullptr ? nullptr
                             : avio_alloc_context(buffer, ioBufferSize, 1, output.get(), nullptr, writePacket,
                                                  seekPacket);
    // Until the context exists the buffer has no other owner. av_free accepts null, which covers a
    // failed av_malloc as well.
    if (s.io == nullptr) {
        av_free(buffer);
        throw std::runtime_error("libavformat: Failed to allocate the output context");
    }
    s.io->seekable = AVIO_SEEKABLE_NORMAL;
    s.format->pb = s.io;
    // Tells libavformat that the I/O context belongs to the caller and is not its own to close.
    s.format->flags |= AVFMT_FLAG_CUSTOM_IO;

    const AVCodec* encoder = findH264Encoder();
    s.codec = avcodec_alloc_context3(encoder);
    s.stream = avformat_new_stream(s.format, nullptr);
    s.picture = av_frame_alloc();
    s.packet = av_packet_alloc();
    if (s.codec == nullptr || s.stream == nullptr || s.picture == nullptr || s.packet == nullptr) {
        throw std::runtime_error("libavcodec: Failed to allocate the encoder");
    }
    s.codec->width = evenSide(width);
    s.codec->height = evenSide(height);
    s.codec->pix_fmt = AV_PIX_FMT_YUV420P;
    // One tick lasts one frame, so a frame's index serves as its time stamp. At 30000/1001 frames
    // per second a tick is 1001/30000 s.
    s.codec->time_base = AVRational{static_cast<int>(frameRate.denominator), static_cast<int>(frameRate.numerator)};
    s.codec->framerate = AVRational{static_cast<int>(frameRate.numerator), static_cast<int>(frameRate.denominator)};
    s.codec->bit_rate = bitrate;
    // At most 12 frames from one key frame to the next, which bounds how far a player must decode
    // after a seek.
    s.codec->gop_size = 12;
    // MP4 keeps the codec's parameter sets in its own header. The encoder has to know this before
    // it is opened.
    if (s.format->oformat->flags & AVFMT_GLOBALHEADER) {
        s.codec->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    }
    av_opt_set(s.codec->priv_data, "preset", "medium", 0);
    if ((result = avcodec_open2(s.codec, encoder, nullptr)) < 0) {
        throwAvError("libavcodec", "Failed to open the H.264 encoder", result);
    }
    // Copied after opening, because the encoder's header data does not exist earlier.
    if ((result = avcodec_parameters_from_context(s.stream->codecpar, s.codec)) < 0) {
        throwAvError("libavcodec", "Failed to describe the video stream", result);
    }
    // This is a request: avformat_write_header may choose a finer time base, which is why encode
    // rescales the packets.
    s.stream->time_base = s.codec->time_base;
    s.stream->avg_frame_rate = s.codec->framerate;

    s.picture->format = s.codec->pix_fmt;
    s.picture->width = s.codec->width;
    s.picture->height = s.codec->height;
    if ((result = av_frame_get_buffer(s.picture, 0)) < 0) {
        throwAvError("libavutil", "Failed to allocate the picture", result);
    }
    // Converts from the true size to the even one, so a picture 1919 wide is stretched to 1920
    // rather than padded.
    s.scaler = sws_getContext(static_cast<int>(width), static_cast<int>(height), AV_PIX_FMT_RGBA, s.codec->width,
                              s.codec->height, AV_PIX_FMT_YUV420P, SWS_BICUBIC, nullptr, nullptr, nullptr);
    if (s.scaler == nullptr) {
        throw std::runtime_error("libswscale: Failed to create the colour converter");
    }
    if ((result = avformat_write_header(s.format, nullptr)) < 0) {
        // The file's own message goes first; FFmpeg would report just a general I/O error.
        rethrowFileFailure();
        throwAvError("libavformat", "Failed to write the MP4 header", result);
    }
    s.headerWritten = true;
}

// Defined here because Session and Output are incomplete types in the header. Members go in
// reverse order: session, output, then the file.
PlatformVideoWriter::~PlatformVideoWriter() = default;

void PlatformVideoWriter::rethrowFileFailure() const {
    if (output && !output->failure.empty()) {
        throw std::runtime_error(output->failure);
    }
}

// Submits one picture, or null to start the flush, then takes packets until the encoder has no
// more to give. Emptying it each time keeps it ready to accept the next picture. The encoder may
// hold pictures back, so a call can yield no packet or several.
void PlatformVideoWriter::encode(bool flushing) {
    Session& s = *session;
    int result = avcodec_send_frame(s.codec, flushing ? nullptr : s.picture);
    if (result < 0) {
        throwAvError("libavcodec", "Failed to submit frame", result);
    }
    while ((result = avcodec_receive_packet(s.codec, s.packet)) >= 0) {
        // If the muxer chose 1/15360 for a 1/30 encoder time base, frame 1 moves from tick 1 to
        // tick 512.
        av_packet_rescale_ts(s.packet, s.codec->time_base, s.stream->time_base);
        s.packet->stream_index = s.stream->index;
        // Takes over the packet's data and leaves it blank, so the same packet can be filled
        // again.
        result = av_interleaved_write_frame(s.format, s.packet);
        if (result < 0) {
            rethrowFileFailure();
            throwAvError("libavformat", "Failed to write frame", result);
        }
    }
    // EAGAIN means that more pictures are needed and EOF that the flush is complete; both end the
    // loop normally.
    if (result != AVERROR(EAGAIN) && result != AVERROR_EOF) {
        throwAvError("libavcodec", "Failed to retrieve encoded packet", result);
    }
}

void PlatformVideoWriter::write(const std::uint8_t* frame) {
    if (!session) {
        throw std::runtime_error("Failed to find output stream");
    }
    if (frameIndex >= frameCount) {
        throw std::runtime_error("Video frame " + std::to_string(frameIndex + 1) + " is beyond the " +
                                 std::to_string(frameCount) + " frames announced");
    }
    Session& s = *session;
    // The encoder may still refer to the previous picture's buffer. This call swaps in a new one
    // if so, instead of overwriting pixels in use.
    int result = av_frame_make_writable(s.picture);
    if (result < 0) {
        throwAvError("libavutil", "Failed to reuse the picture", result);
    }
    // Rows come bottom-up: start at the last row in memory and walk backwards.
    int rowBytes = static_cast<int>(width) * 4;
    // With 4 x 3 pixels a row takes 16 bytes: reading starts at byte 32 and a stride of -16 leads
    // on to 16 and 0.
    const std::uint8_t* source[1] = {frame + std::size_t(height - 1) * std::size_t(rowBytes)};
    int sourceStride[1] = {-rowBytes};
    sws_scale(s.scaler, source, sourceStride, 0, static_cast<int>(height), s.picture->data, s.picture->linesize);
    s.picture->pts = frameIndex;
    encode(false);
    ++frameIndex;
}

void PlatformVideoWriter::finish() {
    if (!session) {
        throw std::runtime_error("Failed to find output stream");
    }
    if (frameIndex != frameCount) {
        throw std::runtime_error("Video has " + std::to_string(frameIndex) + " of the " +
                                 std::to_string(frameCount) + " frames announced");
    }
    // Must precede the trailer: pictures still held in the encoder come out here.
    encode(true);
    Session& s = *session;
    int result = av_write_trailer(s.format);
    if (result < 0) {
        rethrowFileFailure();
        throwAvError("libavformat", "Failed to complete the MP4 file", result);
    }
    // avio_flush returns nothing, so a failed last write shows up in the stored message or in the
    // context's error field.
    avio_flush(s.io);
    rethrowFileFailure();
    if (s.io->error < 0) {
        throwAvError("libavformat", "Failed to write the MP4 file", s.io->error);
    }
    // The I/O context points to output, and output refers to the file, so they go in this order
    // before the file is closed.
    session.reset();
    output.reset();
    // Moved to a local so that the writer lets go of the file even when commit throws. A second
    // finish stops at the missing session.
    std::unique_ptr<platform::ReplacingOutputFile> closing = std::move(outputFile);
    closing->commit();
}

}
