/*
 * Encodes each frame as two VP8 streams, one for colour and one whose luma carries the alpha
 * channel, and muxes them into a WebM file. write() converts a frame into two images, runs both
 * encoders, queues their packets and hands matched pairs to the muxer. The streams must match
 * frame for frame, so both encoders get the same settings, times and flags. finish() drains the
 * encoders, finalizes the muxer and commits the file. A failure while encoding releases the codecs
 * and the muxer, after which further calls throw.
 */
#include "editor/effectexport/BuiltInWebMVideoWriter.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <string>

namespace lumeditor::effectexport {

namespace {

constexpr unsigned long goodQualityDeadline = 1'000'000;
// In nanoseconds, so 1 ms; muxPairs() uses it.
constexpr std::int64_t minTimestampStep = 1'000'000;
// Studio-range black for the colour picture, transparent for the alpha picture; chroma 128
// (no colour). The conversion overwrites the picture, the rest keeps these values, so the same
// frames always give the same file.
constexpr std::uint8_t blackLuma = 16;
constexpr std::uint8_t transparentLuma = 0;
constexpr std::uint8_t neutralChroma = 128;

[[noreturn]] void throwVpxError(vpx_codec_err_t error) {
    throw std::runtime_error(std::string("libvpx: ") + vpx_codec_err_to_string(error));
}

void fillImage(vpx_image_t& image, std::uint8_t luma, std::uint8_t chroma) {
    // Chroma planes have half the rows, rounded up: a picture 5 rows high has 3.
    std::size_t chromaRows = (image.d_h + 1) / 2;
    std::memset(image.planes[VPX_PLANE_Y], luma, std::size_t(image.stride[VPX_PLANE_Y]) * image.d_h);
    std::memset(image.planes[VPX_PLANE_U], chroma, std::size_t(image.stride[VPX_PLANE_U]) * chromaRows);
    std::memset(image.planes[VPX_PLANE_V], chroma, std::size_t(image.stride[VPX_PLANE_V]) * chromaRows);
}

}

struct BuiltInWebMVideoWriter::Encoder {
    vpx_codec_ctx_t context{};
    explicit Encoder(const vpx_codec_enc_cfg_t& configuration) {
        vpx_codec_err_t error = vpx_codec_enc_init(&context, vpx_codec_vp8_cx(), &configuration, 0);
        if (error != VPX_CODEC_OK) {
            throwVpxError(error);
        }
    }
    ~Encoder() { vpx_codec_destroy(&context); }
    Encoder(const Encoder&) = delete;
    Encoder& operator=(const Encoder&) = delete;
};

BuiltInWebMVideoWriter::YuvPixel BuiltInWebMVideoWriter::convertPixel(std::uint8_t red, std::uint8_t green,
                                                                      std::uint8_t blue) {
    int r = red;
    int g = green;
    int b = blue;
    // Fixed-point weights in 256ths, cut down instead of rounded: pure red gives y = (16830 >> 8)
    // + 16 = 81. Negative sums need an arithmetic shift, which rounds toward minus infinity: for
    // the same red, u is (-9690 >> 8) + 128 = -38 + 128 = 90.
    return {static_cast<std::uint8_t>(((66 * r + 129 * g + 25 * b) >> 8) + 16),
            static_cast<std::uint8_t>(((-38 * r - 74 * g + 112 * b) >> 8) + 128),
            static_cast<std::uint8_t>(((112 * r - 94 * g - 18 * b) >> 8) + 128)};
}

BuiltInWebMVideoWriter::BuiltInWebMVideoWriter(const std::filesystem::path& path, std::uint32_t frameCount,
                                               std::uint32_t width, std::uint32_t height, std::uint32_t bitrate,
                                               FrameRate frameRate)
    : BuiltInVideoWriter(path, frameCount, width, height, bitrate, frameRate) {
    muxer = std::make_unique<WebMMuxer>(output(), width, height, frameRate);

    vpx_codec_err_t error = vpx_codec_enc_config_default(vpx_codec_vp8_cx(), &configuration, 0);
    if (error != VPX_CODEC_OK) {
        throwVpxError(error);
    }
    configuration.g_w = width;
    configuration.g_h = height;
    // The time base is one frame, the inverse of the frame rate, so frame numbers serve as
    // presentation times and each frame lasts 1 tick.
    configuration.g_timebase.num = static_cast<int>(frameRate.denominator);
    configuration.g_timebase.den = static_cast<int>(frameRate.numerator);
    // libvpx refuses a target of 0 kbit/s; below 1000 bit/s ask for its least.
    configuration.rc_target_bitrate = std::max<std::uint32_t>(1, bitrate / 1000);
    // The two streams must stay frame for frame in step: neither encoder may drop a frame,
    // hold frames back for look-ahead, or choose its own key frames.
    configuration.rc_dropframe_thresh = 0;
    configuration.g_lag_in_frames = 0;
    // Takes the default spacing of key frames, which write() then forces itself. The floor of 1
    // keeps the modulo there from dividing by zero.
    keyInterval = std::max(1u, configuration.kf_max_dist);
    configuration.kf_mode = VPX_KF_DISABLED;

    colourEncoder = std::make_unique<Encoder>(configuration);
    alphaEncoder = std::make_unique<Encoder>(configuration);
    colourImage.reset(vpx_img_alloc(nullptr, VPX_IMG_FMT_I420, width, height, 1));
    alphaImage.reset(vpx_img_alloc(nullptr, VPX_IMG_FMT_I420, width, height, 1));
    if (!colourImage || !alphaImage) {
        throw std::runtime_error("libvpx: Failed to allocate image");
    }
    fillImage(*colourImage, blackLuma, neutralChroma);
    fillImage(*alphaImage, transparentLuma, neutralChroma);
}

BuiltInWebMVideoWriter::~BuiltInWebMVideoWriter() {
    release();
}

// The null muxer left here is what write() and finish() test for. A second call does nothing, as
// the pointers are already empty.
void BuiltInWebMVideoWriter::release() noexcept {
    colourImage.reset();
    alphaImage.reset();
    colourEncoder.reset();
    alphaEncoder.reset();
    muxer.reset();
}

void BuiltInWebMVideoWriter::convertFrame(const std::uint8_t* frame) {
    std::size_t rowBytes = std::size_t{width} * 4;
    vpx_image_t& colour = *colourImage;
    vpx_image_t& alpha = *alphaImage;
    for (std::uint32_t y = 0; y < height; ++y) {
        const std::uint8_t* source = frame + std::size_t{height - 1 - y} * rowBytes;
        std::uint8_t* colourRow = colour.planes[VPX_PLANE_Y] + std::size_t{y} * colour.stride[VPX_PLANE_Y];
        std::uint8_t* alphaRow = alpha.planes[VPX_PLANE_Y] + std::size_t{y} * alpha.stride[VPX_PLANE_Y];
        std::uint8_t* uRow = colour.planes[VPX_PLANE_U] + std::size_t{y / 2} * colour.stride[VPX_PLANE_U];
        std::uint8_t* vRow = colour.planes[VPX_PLANE_V] + std::size_t{y / 2} * colour.stride[VPX_PLANE_V];
        for (std::uint32_t x = 0; x < width; ++x) {
            const std::uint8_t* pixel = source + std::size_t{x} * 4;
            YuvPixel converted = convertPixel(pixel[0], pixel[1], pixel[2]);
            colourRow[x] = converted.y;
            // Alpha is stored as it is, over the full 0 to 255, without the studio-range scaling
            // used for colour; the chroma of this image stays at the 128 set in the constructor.
            alphaRow[x] = pixel[3];
            // Chroma from the top-left pixel of each 2 x 2 block.
            if (y % 2 == 0 && x % 2 == 0) {
                uRow[x / 2] = converted.u;
                vRow[x / 2] = converted.v;
            }
        }
    }
}

void BuiltInWebMVideoWriter::encode(Encoder& encoder, const vpx_image_t* image, vpx_codec_pts_t time,
                                    vpx_enc_frame_flags_t flags) {
    vpx_codec_err_t error = vpx_codec_encode(&encoder.context, image, time, 1, flags, goodQualityDeadline);
    if (error != VPX_CODEC_OK) {
        throwVpxError(error);
    }
}

std::size_t BuiltInWebMVideoWriter::collect(Encoder& encoder, bool colourSide) {
    std::size_t collected = 0;
    vpx_codec_iter_t iterator = nullptr;
    while (const vpx_codec_cx_pkt_t* packet = vpx_codec_get_cx_data(&encoder.context, &iterator)) {
        if (packet->kind != VPX_CODEC_CX_FRAME_PKT) {
            continue;
        }
        const auto* data = static_cast<const std::uint8_t*>(packet->data.frame.buf);
        // The packet's buffer belongs to the encoder and lasts only until its next encode call, so
        // the bytes are copied.
        EncodedFrame frame{packet->data.frame.pts, std::vector<std::uint8_t>(data, data + packet->data.frame.sz),
                           (packet->data.frame.flags & VPX_FRAME_IS_KEY) != 0};
        if (colourSide) {
            pairs.addColour(std::move(frame));
        } else {
            pairs.addAlpha(std::move(frame));
        }
        ++collected;
    }
    return collected;
}

void BuiltInWebMVideoWriter::muxPairs() {
    while (std::optional<EncodedFramePair> pair = pairs.next()) {
        std::int64_t timestamp = frameRate.frameStartNanoseconds(pair->colour.presentationTime);
        // Keeps the timestamps strictly rising: if the last was 5000000 ns and this one comes out
        // the same, it becomes 6000000.
        if (lastTimestamp >= timestamp) {
            timestamp = lastTimestamp + minTimestampStep;
        }
        lastTimestamp = timestamp;
        // A pair counts as a key frame only if both halves are, since a decoder starting there
        // needs both.
        muxer->addFrame(timestamp, pair->colour.data, pair->alpha.data, pair->colour.keyFrame && pair->alpha.keyFrame);
    }
}

void BuiltInWebMVideoWriter::write(const std::uint8_t* frame) {
    output();
    if (!muxer) {
        throw std::runtime_error("libvpx: The encoders were released after an earlier failure");
    }
    countFrame();
    try {
        convertFrame(frame);
        // Both encoders get the same flag, so key frames fall together; with an interval of 128
        // they are frames 0, 128 and 256. frameIndex is still the zero-based number of this frame,
        // as it rises only after success, while countFrame() has already counted it.
        vpx_enc_frame_flags_t flags = frameIndex % keyInterval == 0 ? VPX_EFLAG_FORCE_KF : 0;
        encode(*colourEncoder, colourImage.get(), frameIndex, flags);
        encode(*alphaEncoder, alphaImage.get(), frameIndex, flags);
        collect(*colourEncoder, true);
        collect(*alphaEncoder, false);
        muxPairs();
    } catch (...) {
        release();
        throw;
    }
    ++frameIndex;
}

void BuiltInWebMVideoWriter::finish() {
    output();
    checkAllFramesWritten();
    if (!muxer) {
        throw std::runtime_error("libvpx: The encoders were released after an earlier failure");
    }
    try {
        // Signal the end of input until neither encoder has anything left.
        bool drained = false;
        while (!drained) {
            encode(*colourEncoder, nullptr, -1, 0);
            encode(*alphaEncoder, nullptr, -1, 0);
            std::size_t collected = collect(*colourEncoder, true);
            collected += collect(*alphaEncoder, false);
            drained = collected == 0;
            muxPairs();
        }
        if (pairs.waitingColour() != 0 || pairs.waitingAlpha() != 0) {
            throw std::runtime_error("libvpx: " + std::to_string(pairs.waitingColour()) + " colour and " +
                                     std::to_string(pairs.waitingAlpha()) + " alpha frames left without a partner");
        }
        // frameIndex now equals the frame count, so its start time is the end of the last frame:
        // 50 frames at 25 per second end at 2000000000 ns. If muxPairs() pushed the last timestamp
        // to or past that point, the end becomes 1 ns after it, so it still lies beyond the last
        // frame.
        muxer->finalize(std::max(lastTimestamp, frameRate.frameStartNanoseconds(frameIndex) - 1) + 1);
    } catch (...) {
        release();
        throw;
    }
    // The muxer was built on the output file, so it goes before that file is closed.
    release();
    commitOutput();
}

}
