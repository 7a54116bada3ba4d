#pragma once

#include "tests/support/ProcessRunner.h"
#include "tests/support/ScratchFolder.h"

#include <gtest/gtest.h>

#include <stdlib.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace lumeditor::effectexport::test {

using Frame = std::vector<std::uint8_t>;

struct Rgba {
    std::uint8_t red;
    std::uint8_t green;
    std::uint8_t blue;
    std::uint8_t alpha;
};

// The square that moves across the synthetic frames: its top-left corner and side.
struct Square {
    std::uint32_t left;
    std::uint32_t top;
    std::uint32_t side;
};

inline Square squareOfFrame(std::uint32_t width, std::uint32_t height, std::uint32_t index, std::uint32_t count) {
    std::uint32_t side = std::max<std::uint32_t>(2, std::min(width, height) / 3);
    std::uint32_t travel = width > side ? width - side : 0;
    std::uint32_t left = count > 1 ? travel * index / (count - 1) : 0;
    // Above the middle, so a picture stored upside down does not match.
    std::uint32_t top = (height - std::min(height, side)) / 4;
    return {left, top, side};
}

// A frame as the renderer hands it over: RGBA, the bottom row of the picture first in memory.
// An opaque orange square moves from left to right over a transparent background.
inline Frame makeFrame(std::uint32_t width, std::uint32_t height, std::uint32_t index, std::uint32_t count) {
    Frame frame(std::size_t{width} * height * 4, 0);
    Square square = squareOfFrame(width, height, index, count);
    for (std::uint32_t top = square.top; top < std::min(height, square.top + square.side); ++top) {
        std::uint32_t row = height - 1 - top;
        for (std::uint32_t x = square.left; x < std::min(width, square.left + square.side); ++x) {
            std::uint8_t* pixel = frame.data() + (std::size_t{row} * width + x) * 4;
            pixel[0] = 240;
            pixel[1] = 140;
            pixel[2] = 40;
            pixel[3] = 255;
        }
    }
    return frame;
}

// The pixel at column x of row `top`, counted from the top of the picture.
inline Rgba pixelAt(const Frame& frame, std::uint32_t width, std::uint32_t height, std::uint32_t x, std::uint32_t top) {
    const std::uint8_t* pixel = frame.data() + (std::size_t{height - 1 - top} * width + x) * 4;
    return {pixel[0], pixel[1], pixel[2], pixel[3]};
}

// A private folder for the files of one test, removed with it.
class PrivateFolder {
public:
    PrivateFolder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "emberlume-video-XXXXXX").string();
        std::vector<char> name(pattern.begin(), pattern.end());
        name.push_back('\0');
        if (mkdtemp(name.data()) == nullptr) {
            throw std::runtime_error("mkdtemp failed for " + pattern);
        }
        folder = name.data();
    }
    ~PrivateFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }
    PrivateFolder(const PrivateFolder&) = delete;
    PrivateFolder& operator=(const PrivateFolder&) = delete;

    std::filesystem::path operator/(const std::string& name) const { return folder / name; }
    const std::filesystem::path& path() const { return folder; }

    // Names in the folder, so a test can see that no temporary file was left behind.
    std::vector<std::string> entries() const { return emberlume::test::folderEntries(folder); }

private:
    std::filesystem::path folder;
};

inline std::vector<std::uint8_t> readFileBytes(const std::filesystem::path& path) {
    std::ifstream stream(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>()};
}

inline void writeFileText(const std::filesystem::path& path, const std::string& text) {
    std::ofstream stream(path, std::ios::binary);
    stream << text;
}

inline std::string trimmed(std::string text) {
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ')) {
        text.pop_back();
    }
    return text;
}

// Fields of the first video stream as ffprobe reports them, by name (frames counted on
// request); one run of the tool for all of them, since each run costs a process start.
inline std::map<std::string, std::string> probeStream(const std::filesystem::path& path, const std::string& fields,
                                                      bool countFrames = false) {
    std::vector<std::string> arguments = {"ffprobe", "-v", "error", "-select_streams", "v:0"};
    if (countFrames) {
        arguments.push_back("-count_frames");
    }
    arguments.insert(arguments.end(),
                     {"-show_entries", "stream=" + fields, "-of", "default=noprint_wrappers=1", path.string()});
    emberlume::test::ProcessResult result = emberlume::test::runProcess(arguments);
    EXPECT_EQ(result.exitCode, 0) << result.output;
    std::map<std::string, std::string> values;
    std::istringstream lines(result.output);
    std::string line;
    while (std::getline(lines, line)) {
        std::size_t equals = line.find('=');
        if (equals != std::string::npos) {
            values[line.substr(0, equals)] = trimmed(line.substr(equals + 1));
        } else {
            ADD_FAILURE() << "ffprobe reported: " << line;
        }
    }
    return values;
}

// Decodes the whole video to raw pixels (top row first) in a file beside it and returns them.
inline std::vector<std::uint8_t> decodeVideo(const std::filesystem::path& path, const std::string& pixelFormat,
                                             const std::vector<std::string>& decoderArguments = {}) {
    std::filesystem::path raw = path;
    raw += "." + pixelFormat;
    std::vector<std::string> arguments = {"ffmpeg", "-nostdin", "-v", "error", "-y"};
    arguments.insert(arguments.end(), decoderArguments.begin(), decoderArguments.end());
    arguments.insert(arguments.end(), {"-i", path.string(), "-f", "rawvideo", "-pix_fmt", pixelFormat, raw.string()});
    emberlume::test::ProcessResult result = emberlume::test::runProcess(arguments);
    EXPECT_EQ(result.exitCode, 0) << result.output;
    EXPECT_EQ(result.output, "");
    return readFileBytes(raw);
}

}
