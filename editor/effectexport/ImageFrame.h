#pragma once

#include <cstdint>
#include <filesystem>
#include <vector>

namespace lumeditor::effectexport {

// One rendered frame of an image frame list: its pixels in memory, in its own PNG file, or
// both. The frame owns its file alone, so it moves but never copies, and it removes the file
// when it goes.
class ImageFrame final {
public:
    enum class DataLocation : std::int32_t {
        memory = 0,
        storage = 1,
    };

    // Copies width x height x channels bytes from `pixels` into memory, or writes them to
    // `path` and keeps no bytes in memory.
    ImageFrame(const std::uint8_t* pixels, std::uint32_t width, std::uint32_t height, std::uint32_t channels,
               std::filesystem::path path, DataLocation location);
    ~ImageFrame();

    ImageFrame(ImageFrame&& other) noexcept;
    ImageFrame& operator=(ImageFrame&& other) noexcept;
    ImageFrame(const ImageFrame&) = delete;
    ImageFrame& operator=(const ImageFrame&) = delete;

    // Reads the file back into memory when the frame is not there; the file stays.
    ImageFrame& load();
    // Writes the pixels held in memory to the file and frees the memory.
    void store();

    std::vector<std::uint8_t>& memoryData() { return pixelsInMemory; }
    const std::vector<std::uint8_t>& memoryData() const { return pixelsInMemory; }
    bool availableInMemory() const { return !pixelsInMemory.empty(); }

    std::uint32_t width() const { return frameWidth; }
    std::uint32_t height() const { return frameHeight; }
    std::uint32_t channels() const { return frameChannels; }
    const std::filesystem::path& path() const { return filePath; }

    // width x height x channels in 64 bits, so that large frames never wrap.
    static std::uint64_t byteCount(std::uint32_t width, std::uint32_t height, std::uint32_t channels);

private:
    void writeFile(const std::uint8_t* pixels);
    void removeFile() noexcept;

    std::vector<std::uint8_t> pixelsInMemory;
    std::uint32_t frameWidth = 0;
    std::uint32_t frameHeight = 0;
    std::uint32_t frameChannels = 0;
    std::filesystem::path filePath;
};

}
