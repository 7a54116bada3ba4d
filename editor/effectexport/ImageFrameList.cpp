/*
 * Keeps frames of one size, each either held in memory or written to a numbered file in the list's
 * own folder. The choice is made when a frame is added; afterwards load brings bytes back and
 * store pushes them out. The limit is consulted only by add and the two "IfNeeded" methods, so
 * plain load calls can take the memory held above it. Frames live in a vector, so a frame
 * reference does not outlast an add that makes the vector grow.
 */
#include "editor/effectexport/ImageFrameList.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>
#include <system_error>

namespace lumeditor::effectexport {

namespace {

std::filesystem::path makePrivateFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "emberlume-frames-XXXXXX").string();
    // mkdtemp makes the folder with mode 0700 under a name nobody can predict.
    if (::mkdtemp(pattern.data()) == nullptr) {
        int error = errno;
        throw std::system_error(error, std::generic_category(),
                                "Failed to create the frame folder \"" + pattern + "\"");
    }
    return pattern;
}

}

ImageFrameList::ImageFrameList(std::uint32_t frameWidth, std::uint32_t frameHeight, std::uint32_t frameChannels,
                               std::uint64_t memoryLimit)
    : width(frameWidth), height(frameHeight), channels(frameChannels), limit(memoryLimit) {
    // Called only for its overflow check. It runs before the folder is made because a constructor
    // that throws gets no destructor call to remove the folder.
    ImageFrame::byteCount(width, height, channels);
    folder = makePrivateFolder();
}

ImageFrameList::~ImageFrameList() {
    // Frames go first, each removing its own file, then the folder with whatever is left in it.
    // The error code keeps a failed removal from throwing out of the destructor.
    frames.clear();
    std::error_code error;
    std::filesystem::remove_all(folder, error);
}

std::filesystem::path ImageFrameList::drawFramePath() {
    // Numbers are not given back, even by remove, so this bounds the names drawn over the list's
    // life. Without it the loop below would never end once every number was used.
    if (usedFileNumbers.size() >= maxFileNumbers) {
        throw std::runtime_error("Image frame list holds no free file name: all " + std::to_string(maxFileNumbers) +
                                 " numbers are used");
    }
    std::uniform_int_distribution<std::uint32_t> numbers(0, maxFileNumbers - 1);
    while (true) {
        std::uint32_t number = numbers(randomGenerator);
        if (usedFileNumbers.contains(number)) {
            continue;
        }
        std::filesystem::path path = folder / ("frame_" + std::to_string(number) + ".png");
        // The status is that of the name itself, so a link whose target is gone still counts as
        // taken.
        if (std::filesystem::exists(std::filesystem::symlink_status(path))) {
            continue;
        }
        usedFileNumbers.insert(number);
        return path;
    }
}

void ImageFrameList::add(const std::uint8_t* pixels) {
    if (pixels == nullptr) {
        return;
    }
    std::filesystem::path path = drawFramePath();
    ImageFrame::DataLocation location = ImageFrame::DataLocation::memory;
    // With a limit of 100 and frames of 40 bytes, two stay in memory and the third, which would
    // make 120, goes to its file. A sum equal to the limit goes to a file too, while the later
    // checks act only above it.
    if (limit != 0 && memoryConsumption() + ImageFrame::byteCount(width, height, channels) >= limit) {
        location = ImageFrame::DataLocation::storage;
    }
    // When the vector grows, its frames are moved and the old objects are left with an empty path,
    // so destroying them deletes no file.
    frames.emplace_back(pixels, width, height, channels, std::move(path), location);
}

void ImageFrameList::remove() {
    if (!frames.empty()) {
        frames.pop_back();
    }
}

ImageFrame& ImageFrameList::frameAt(std::uint32_t index) {
    if (index >= frames.size()) {
        throw std::out_of_range("Frame index " + std::to_string(index) + " is not below the frame count " +
                                std::to_string(frames.size()));
    }
    return frames[index];
}

const ImageFrame& ImageFrameList::frameAt(std::uint32_t index) const {
    // The cast only shares the range check; the other overload changes nothing and the result is
    // const again.
    return const_cast<ImageFrameList*>(this)->frameAt(index);
}

ImageFrame& ImageFrameList::load(std::uint32_t index) {
    return frameAt(index).load();
}

void ImageFrameList::store(std::uint32_t index) {
    frameAt(index).store();
}

std::vector<std::uint8_t>& ImageFrameList::memoryData(std::uint32_t index) {
    return frameAt(index).memoryData();
}

const std::vector<std::uint8_t>& ImageFrameList::memoryData(std::uint32_t index) const {
    return frameAt(index).memoryData();
}

bool ImageFrameList::availableInMemory(std::uint32_t index) const {
    return frameAt(index).availableInMemory();
}

ImageFrame& ImageFrameList::loadAndStoreIfNeeded(std::uint32_t index) {
    if (frames.empty()) {
        throw std::out_of_range("Frame index " + std::to_string(index) + " of an empty frame list");
    }
    if (limit != 0) {
        for (std::uint32_t other = 0; other < frames.size(); ++other) {
            // The total is summed anew for each frame, so storing stops as soon as it is within
            // the limit. The wanted frame is skipped, and loading it afterwards can raise the
            // total above the limit again.
            if (other != index && memoryConsumption() > limit) {
                frames[other].store();
            }
        }
    }
    return load(index);
}

void ImageFrameList::storeIfNeeded(std::uint32_t index) {
    if (limit != 0 && memoryConsumption() > limit) {
        store(index);
    }
}

std::uint64_t ImageFrameList::memoryConsumption() const {
    std::uint64_t total = 0;
    for (const ImageFrame& frame : frames) {
        // A stored frame counts as 0, since store releases its buffer.
        total += frame.memoryData().size();
    }
    return total;
}

}
