#pragma once

#include <cstdint>
#include <filesystem>
#include <random>
#include <unordered_set>
#include <vector>

#include "editor/effectexport/ImageFrame.h"

namespace lumeditor::effectexport {

// Frames of one size kept in memory while the memory limit allows and written to PNG files in
// a folder of the list's own beyond it. The folder is made fresh and private (mode 0700) for
// each list and removed with it, so no other user can read, plant or guess its files.
class ImageFrameList final {
public:
    // File numbers are 16 bits wide, so a list names at most this many frames in its life.
    static constexpr std::uint32_t maxFileNumbers = 65536;

    // A memory limit of 0 keeps every frame in memory.
    ImageFrameList(std::uint32_t frameWidth, std::uint32_t frameHeight, std::uint32_t frameChannels,
                   std::uint64_t memoryLimit);
    ~ImageFrameList();

    ImageFrameList(const ImageFrameList&) = delete;
    ImageFrameList& operator=(const ImageFrameList&) = delete;

    // Appends a copy of one frame's bytes; nothing for a null pointer.
    void add(const std::uint8_t* pixels);
    // Drops the last frame and its file.
    void remove();

    ImageFrame& load(std::uint32_t index);
    void store(std::uint32_t index);
    std::vector<std::uint8_t>& memoryData(std::uint32_t index);
    const std::vector<std::uint8_t>& memoryData(std::uint32_t index) const;
    bool availableInMemory(std::uint32_t index) const;

    // Frame `index` in memory, after writing other frames (from the front) to their files
    // while the memory held is above the limit.
    ImageFrame& loadAndStoreIfNeeded(std::uint32_t index);
    // Stores frame `index` when the memory held is above a non-zero limit.
    void storeIfNeeded(std::uint32_t index);

    bool empty() const { return frames.empty(); }
    std::uint32_t frameCount() const { return static_cast<std::uint32_t>(frames.size()); }
    std::uint32_t frameWidth() const { return width; }
    std::uint32_t frameHeight() const { return height; }
    std::uint32_t frameChannels() const { return channels; }
    std::uint64_t memoryLimit() const { return limit; }
    std::uint64_t memoryConsumption() const;
    const std::filesystem::path& directory() const { return folder; }

private:
    ImageFrame& frameAt(std::uint32_t index);
    const ImageFrame& frameAt(std::uint32_t index) const;
    std::filesystem::path drawFramePath();

    std::vector<ImageFrame> frames;
    std::uint32_t width;
    std::uint32_t height;
    std::uint32_t channels;
    std::uint64_t limit;
    std::filesystem::path folder;
    std::unordered_set<std::uint32_t> usedFileNumbers;
    std::mt19937 randomGenerator;
};

}
