#pragma once

#include "editor/effectexport/BuiltInVideoWriter.h"
#include "editor/effectexport/VideoFileFormat.h"

#include <cstdint>
#include <vector>

namespace lumeditor::effectexport {

// A RIFF AVI file with one Motion JPEG stream: every frame is a JPEG image of its own, stored
// as one "00db" chunk of the movi list and listed in the idx1 index that follows the list.
class BuiltInAviVideoWriter final : public BuiltInVideoWriter {
public:
    BuiltInAviVideoWriter(const std::filesystem::path& path, std::uint32_t frameCount, std::uint32_t width,
                          std::uint32_t height, std::uint32_t bitrate, FrameRate frameRate);

    void write(const std::uint8_t* frame) override;
    void finish() override;

    static bool supportsFormat(VideoFileFormat format) { return format == VideoFileFormat::AVI; }

private:
    struct IndexEntry {
        std::uint32_t offset;
        std::uint32_t size;
    };

    void writeHeader();
    void writeIndex();
    void writeWord(std::uint16_t value);
    void writeDWord(std::uint32_t value);
    void writeFourCC(const char* code);

    std::uint32_t moviDataSize = 0;
    std::uint64_t riffSizePosition = 0;
    std::uint64_t moviSizePosition = 0;
    std::vector<IndexEntry> index;
};

}
