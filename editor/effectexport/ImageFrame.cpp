#include "editor/effectexport/ImageFrame.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <stdexcept>
#include <string>
#include <system_error>
#include <unistd.h>
#include <utility>

#include "editor/assets/ImageExport.h"
#include "editor/assets/ImageImport.h"

namespace lumeditor::effectexport {

namespace {

std::string quoted(const std::filesystem::path& path) {
    return "\"" + path.string() + "\"";
}

// Claims the frame's name in its folder before the image writer puts the picture there: a
// name that something else took in the meantime, or a link planted at it, is refused instead
// of being followed or overwritten.
void claimFileName(const std::filesystem::path& path) {
    int descriptor = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (descriptor < 0) {
        int error = errno;
        throw std::runtime_error("Failed to open file: " + quoted(path) + " (" + std::strerror(error) + ")");
    }
    ::close(descriptor);
}

}

std::uint64_t ImageFrame::byteCount(std::uint32_t width, std::uint32_t height, std::uint32_t channels) {
    // Each factor is below 2^32 and channels at most a handful, so the product of the first two
    // fits 64 bits; the third is checked.
    std::uint64_t pixels = std::uint64_t(width) * height;
    if (channels != 0 && pixels > UINT64_MAX / channels) {
        throw std::length_error("Frame of " + std::to_string(width) + " x " + std::to_string(height) + " x " +
                                std::to_string(channels) + " bytes is too large");
    }
    return pixels * channels;
}

ImageFrame::ImageFrame(const std::uint8_t* pixels, std::uint32_t width, std::uint32_t height,
                       std::uint32_t channels, std::filesystem::path path, DataLocation location)
    : frameWidth(width), frameHeight(height), frameChannels(channels), filePath(std::move(path)) {
    if (location == DataLocation::memory) {
        std::uint64_t size = byteCount(width, height, channels);
        pixelsInMemory.assign(pixels, pixels + size);
    } else {
        writeFile(pixels);
    }
}

ImageFrame::~ImageFrame() {
    removeFile();
}

ImageFrame::ImageFrame(ImageFrame&& other) noexcept
    : pixelsInMemory(std::move(other.pixelsInMemory)),
      frameWidth(other.frameWidth),
      frameHeight(other.frameHeight),
      frameChannels(other.frameChannels),
      filePath(std::exchange(other.filePath, {})) {
    other.pixelsInMemory.clear();
}

ImageFrame& ImageFrame::operator=(ImageFrame&& other) noexcept {
    if (this != &other) {
        removeFile();
        pixelsInMemory = std::move(other.pixelsInMemory);
        other.pixelsInMemory.clear();
        frameWidth = other.frameWidth;
        frameHeight = other.frameHeight;
        frameChannels = other.frameChannels;
        filePath = std::exchange(other.filePath, {});
    }
    return *this;
}

ImageFrame& ImageFrame::load() {
    if (availableInMemory()) {
        return *this;
    }
    emberlume::ImageResource image = assets::loadImage(filePath, emberlume::ColorSpace::linear, true);
    // The file is ours, but it sits on disk between store and load: a picture of another size
    // must not become a frame whose buffer disagrees with its dimensions.
    if (image.width() != frameWidth || image.height() != frameHeight ||
        image.dataSize() != byteCount(frameWidth, frameHeight, 4)) {
        throw std::runtime_error("Image file corrupt: " + quoted(filePath));
    }
    pixelsInMemory = std::move(image.data());
    return *this;
}

void ImageFrame::store() {
    if (!availableInMemory()) {
        return;
    }
    writeFile(pixelsInMemory.data());
    std::vector<std::uint8_t>().swap(pixelsInMemory);
}

void ImageFrame::writeFile(const std::uint8_t* pixels) {
    std::filesystem::file_status status = std::filesystem::symlink_status(filePath);
    if (std::filesystem::is_regular_file(status) || std::filesystem::is_symlink(status)) {
        std::filesystem::remove(filePath);
    }
    claimFileName(filePath);
    assets::writeImage(filePath, pixels, frameWidth, frameHeight, frameChannels);
}

void ImageFrame::removeFile() noexcept {
    if (filePath.empty()) {
        return;
    }
    std::error_code error;
    if (std::filesystem::is_regular_file(std::filesystem::symlink_status(filePath, error))) {
        std::filesystem::remove(filePath, error);
    }
}

}
