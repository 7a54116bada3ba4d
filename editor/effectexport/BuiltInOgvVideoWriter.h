#pragma once

#include "editor/effectexport/BuiltInVideoWriter.h"
#include "editor/effectexport/VideoFileFormat.h"

#include <ogg/ogg.h>
#include <theora/theoraenc.h>

#include <cstdint>
#include <vector>

namespace lumeditor::effectexport {

// An Ogg file with one Theora stream, encoded from full-resolution (4:4:4) Y'CbCr planes.
class BuiltInOgvVideoWriter final : public BuiltInVideoWriter {
public:
    // Every file carries this serial: the first draw of a default-seeded mt19937 over
    // 0 to 2^31 - 1, so the same effect always gives the same file.
    static constexpr int streamSerialNumber = 581869302;
    static constexpr int encoderQuality = 48;

    BuiltInOgvVideoWriter(const std::filesystem::path& path, std::uint32_t frameCount, std::uint32_t width,
                          std::uint32_t height, std::uint32_t bitrate, FrameRate frameRate);
    ~BuiltInOgvVideoWriter() override;

    void write(const std::uint8_t* frame) override;
    void finish() override;

    static bool supportsFormat(VideoFileFormat format) { return format == VideoFileFormat::OGV; }

    // The frame size raised to the next multiple of 16, which Theora codes in whole blocks.
    static std::uint32_t paddedSide(std::uint32_t side) { return (side + 15) / 16 * 16; }

    struct YCbCr {
        std::uint8_t y;
        std::uint8_t cb;
        std::uint8_t cr;
    };
    // Studio-range BT.601 conversion, rounded to the nearest integer.
    static YCbCr convertPixel(std::uint8_t red, std::uint8_t green, std::uint8_t blue);

private:
    void startStream();
    void writeHeaders();
    void convertFrame(const std::uint8_t* frame);
    void encodeFrame();
    void writePage(const ogg_page& page);
    void release() noexcept;

    bool streamStarted = false;
    ogg_stream_state stream{};
    th_enc_ctx* encoder = nullptr;
    std::uint32_t paddedWidth;
    std::uint32_t paddedHeight;
    std::vector<std::uint8_t> planeY;
    std::vector<std::uint8_t> planeCb;
    std::vector<std::uint8_t> planeCr;
};

}
