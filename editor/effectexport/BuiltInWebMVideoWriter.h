#pragma once

#include "editor/effectexport/BuiltInVideoWriter.h"
#include "editor/effectexport/EncodedFramePairs.h"
#include "editor/effectexport/VideoFileFormat.h"
#include "editor/effectexport/WebMMuxer.h"

#include <vpx/vp8cx.h>
#include <vpx/vpx_encoder.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace lumeditor::effectexport {

// A WebM file with one VP8 track that keeps the frames' alpha: one encoder codes the colour
// picture, a second one a picture whose luma is the alpha channel, and each frame is stored as
// one block with the alpha frame as its block addition 1.
class BuiltInWebMVideoWriter final : public BuiltInVideoWriter {
public:
    BuiltInWebMVideoWriter(const std::filesystem::path& path, std::uint32_t frameCount, std::uint32_t width,
                           std::uint32_t height, std::uint32_t bitrate, FrameRate frameRate);
    ~BuiltInWebMVideoWriter() override;

    void write(const std::uint8_t* frame) override;
    void finish() override;

    static bool supportsFormat(VideoFileFormat format) { return format == VideoFileFormat::WEBM; }

    struct YuvPixel {
        std::uint8_t y;
        std::uint8_t u;
        std::uint8_t v;
    };
    // The encoder's colour conversion, in fixed point without rounding.
    static YuvPixel convertPixel(std::uint8_t red, std::uint8_t green, std::uint8_t blue);

    // Both encoders are told to code a key frame at the same frames, this often.
    std::uint32_t keyFrameInterval() const { return keyInterval; }

private:
    struct Encoder;
    struct ImageDeleter {
        void operator()(vpx_image_t* image) const { vpx_img_free(image); }
    };
    using Image = std::unique_ptr<vpx_image_t, ImageDeleter>;

    void convertFrame(const std::uint8_t* frame);
    void encode(Encoder& encoder, const vpx_image_t* image, vpx_codec_pts_t time, vpx_enc_frame_flags_t flags);
    // Moves the encoder's finished frames to its side of the pairs; returns how many.
    std::size_t collect(Encoder& encoder, bool colourSide);
    void muxPairs();
    void release() noexcept;

    vpx_codec_enc_cfg_t configuration{};
    std::unique_ptr<Encoder> colourEncoder;
    std::unique_ptr<Encoder> alphaEncoder;
    Image colourImage;
    Image alphaImage;
    EncodedFramePairs pairs;
    std::unique_ptr<WebMMuxer> muxer;
    std::int64_t lastTimestamp = -1;
    std::uint32_t frameIndex = 0;
    std::uint32_t keyInterval = 1;
};

}
