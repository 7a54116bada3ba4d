/*
 * Checks a frame list that keeps frames in memory up to a byte limit and puts the others into PNG
 * files in its own folder. The tests fill lists with generated pixels, look at which frames are in
 * memory and which files exist, then load the frames and compare them with the same generator's
 * output. Further tests cover bad indices, the lifetime of folders and files, and the width of the
 * size arithmetic. The frames are tiny, 60 bytes each, so limits of a few frames are easy to
 * reckon.
 */
#include "editor/effectexport/ImageFrameList.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "tests/editor/effectexport/PngCheck.h"

namespace lumeditor::effectexport {
namespace {

using test::pngcheckAccepts;

constexpr std::uint32_t width = 5;
constexpr std::uint32_t height = 3;
constexpr std::uint32_t frameBytes = width * height * 4;

// Every frame different and every row different, so a lost flip or a swapped frame shows.
std::vector<std::uint8_t> framePixels(std::uint32_t frame) {
    std::vector<std::uint8_t> pixels(frameBytes);
    for (std::uint32_t index = 0; index < frameBytes; ++index) {
        // The cast wraps modulo 256. index / (width * 4) is the row, so frame 1 at index 20, the
        // start of row 1, gives 37 + 220 + 5 = 262, stored as 6.
        pixels[index] = static_cast<std::uint8_t>(frame * 37 + index * 11 + (index / (width * 4)) * 5);
    }
    return pixels;
}

std::vector<std::filesystem::path> filesIn(const std::filesystem::path& folder) {
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        files.push_back(entry.path());
    }
    return files;
}

// While frames are added, one stays in memory only if the total including it is below the limit.
// With limit 120 the first frame brings 60 and stays, the second would reach 120 and goes to a
// file; with 121 the second stays and the third, at 180, does not. Limit 0 switches the limit off.
TEST(ImageFrameListTest, KeepsFramesInMemoryUpToTheLimitAndSpillsTheRest) {
    struct Row {
        const char* name;
        std::uint64_t limit;
        std::uint32_t frames;
        std::uint32_t expectedInMemory;
    };
    const Row rows[] = {
        {"no limit keeps everything", 0, 6, 6},
        {"reaching the limit exactly goes to a file", 2 * frameBytes, 5, 1},
        {"one byte above two frames keeps two", 2 * frameBytes + 1, 5, 2},
        {"limit below one frame keeps none", frameBytes - 1, 3, 0},
        {"large limit keeps all", 100 * frameBytes, 4, 4},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ImageFrameList list(width, height, 4, row.limit);
        for (std::uint32_t frame = 0; frame < row.frames; ++frame) {
            list.add(framePixels(frame).data());
        }
        ASSERT_EQ(list.frameCount(), row.frames);
        std::uint32_t inMemory = 0;
        for (std::uint32_t frame = 0; frame < row.frames; ++frame) {
            inMemory += list.availableInMemory(frame) ? 1 : 0;
        }
        EXPECT_EQ(inMemory, row.expectedInMemory);
        EXPECT_EQ(list.memoryConsumption(), std::uint64_t(row.expectedInMemory) * frameBytes);
        // Spilled frames are counted a second way, by the files on disk, so a frame that is both
        // kept and written, or neither, shows up here.
        std::vector<std::filesystem::path> files = filesIn(list.directory());
        EXPECT_EQ(files.size(), row.frames - row.expectedInMemory);
        for (const std::filesystem::path& file : files) {
            EXPECT_TRUE(pngcheckAccepts(file)) << file;
        }
        for (std::uint32_t frame = 0; frame < row.frames; ++frame) {
            EXPECT_EQ(list.load(frame).memoryData(), framePixels(frame)) << "frame " << frame;
        }
    }
}

// Requests bring a frame back into memory, and spilling makes room before that load, not after it.
// The total may therefore exceed the limit by the frame just loaded until the next request.
// Spilling starts only above the limit, unlike adding, where reaching it is enough.
TEST(ImageFrameListTest, SpillsFromTheFrontButNeverTheRequestedFrame) {
    struct Row {
        const char* name;
        std::uint64_t limit;
        std::vector<std::uint32_t> requests;
        std::vector<bool> expectedInMemory;
    };
    const Row rows[] = {
        // Frames 0 and 1 start in memory, frame 2 in its file.
        {"loading the stored frame spills nothing yet", 2 * frameBytes + 1, {2}, {true, true, true}},
        {"the next request spills the front frame", 2 * frameBytes + 1, {2, 1}, {false, true, true}},
        {"the requested front frame is skipped", 2 * frameBytes + 1, {2, 0}, {true, false, true}},
        // Frame 0 in memory, 1 and 2 in files; a total equal to the limit spills nothing.
        {"a total equal to the limit is kept", 2 * frameBytes, {1, 2}, {true, true, true}},
        {"above the limit spills until it is met", 2 * frameBytes, {1, 2, 0}, {true, false, true}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ImageFrameList list(width, height, 4, row.limit);
        for (std::uint32_t frame = 0; frame < 3; ++frame) {
            list.add(framePixels(frame).data());
        }
        // With limit 120 and requests 1, 2, 0 the total goes 60, 120, 180. The last request finds
        // 180 above 120, passes over frame 0 because it is the one asked for, and spills frame 1,
        // which brings the total back to 120.
        for (std::uint32_t request : row.requests) {
            EXPECT_EQ(list.loadAndStoreIfNeeded(request).memoryData(), framePixels(request));
        }
        // Residency is checked before the contents are loaded below, so those loads can not
        // influence the result.
        for (std::uint32_t frame = 0; frame < 3; ++frame) {
            EXPECT_EQ(list.availableInMemory(frame), row.expectedInMemory[frame]) << "frame " << frame;
        }
        for (std::uint32_t frame = 0; frame < 3; ++frame) {
            EXPECT_EQ(list.load(frame).memoryData(), framePixels(frame)) << "frame " << frame;
        }
    }
}

TEST(ImageFrameListTest, RefusesIndicesOutsideTheList) {
    ImageFrameList list(width, height, 4, 0);
    EXPECT_THROW(list.loadAndStoreIfNeeded(0), std::out_of_range);
    // A null frame is ignored rather than stored as an empty entry, so the list stays empty.
    list.add(nullptr);
    EXPECT_TRUE(list.empty());
    list.add(framePixels(0).data());
    EXPECT_THROW(list.loadAndStoreIfNeeded(1), std::out_of_range);
    EXPECT_THROW(list.load(1), std::out_of_range);
    EXPECT_THROW(list.store(7), std::out_of_range);
    EXPECT_THROW(list.availableInMemory(1), std::out_of_range);
    EXPECT_NO_THROW(list.storeIfNeeded(9)) << "no store is due without a limit";
    list.remove();
    // The second call meets an empty list and must do nothing.
    list.remove();
    EXPECT_TRUE(list.empty());
}

// Limit 1 is below the size of a frame, so each added frame goes to a file. The paths are copied
// out of the inner scope to check after both lists are destroyed that their folders went too, even
// with files left in them.
TEST(ImageFrameListTest, KeepsItsFilesInAPrivateFolderThatGoesWithIt) {
    std::filesystem::path folder;
    std::filesystem::path otherFolder;
    {
        ImageFrameList list(width, height, 4, 1);
        ImageFrameList other(width, height, 4, 1);
        folder = list.directory();
        otherFolder = other.directory();
        EXPECT_NE(folder, otherFolder);
        // Masking with perms::all leaves out the set-id and sticky bits, so just the read, write
        // and execute bits are compared.
        EXPECT_EQ(std::filesystem::status(folder).permissions() & std::filesystem::perms::all,
                  std::filesystem::perms::owner_all);
        for (std::uint32_t frame = 0; frame < 3; ++frame) {
            list.add(framePixels(frame).data());
            other.add(framePixels(frame + 10).data());
        }
        // The two lists draw the same numbers, yet each reads back its own frames.
        for (std::uint32_t frame = 0; frame < 3; ++frame) {
            EXPECT_EQ(list.load(frame).memoryData(), framePixels(frame));
            EXPECT_EQ(other.load(frame).memoryData(), framePixels(frame + 10));
        }
        list.store(1);
        EXPECT_FALSE(list.availableInMemory(1));
        EXPECT_EQ(list.load(1).memoryData(), framePixels(1));
        list.remove();
        // Three files were written and remove took one frame along with its file, which leaves
        // two.
        EXPECT_EQ(filesIn(folder).size(), 2u);
    }
    EXPECT_FALSE(std::filesystem::exists(folder));
    EXPECT_FALSE(std::filesystem::exists(otherFolder));
}

TEST(ImageFrameListTest, AMovedFrameTakesItsFileAlong) {
    ImageFrameList list(width, height, 4, 0);
    std::filesystem::path path = list.directory() / "moved.png";
    std::vector<std::uint8_t> pixels = framePixels(3);
    // With the storage location the pixels are written to path during construction and not kept in
    // memory.
    ImageFrame original(pixels.data(), width, height, 4, path, ImageFrame::DataLocation::storage);
    EXPECT_FALSE(original.availableInMemory());
    {
        ImageFrame moved(std::move(original));
        // The emptied path shows that the source gave up its file; original outlives moved, so two
        // owners would both try to delete it.
        EXPECT_TRUE(original.path().empty());
        EXPECT_EQ(moved.path(), path);
        EXPECT_EQ(moved.load().memoryData(), pixels);
        EXPECT_TRUE(std::filesystem::exists(path));
    }
    EXPECT_FALSE(std::filesystem::exists(path));
}

TEST(ImageFrameListTest, FrameSizesAreCountedIn64Bits) {
    // 65536 * 65536 * 4 is 2^34, which would wrap to 0 in 32 bits.
    EXPECT_EQ(ImageFrame::byteCount(65536, 65536, 4), std::uint64_t(1) << 34);
    EXPECT_EQ(ImageFrame::byteCount(16384, 16384, 4), std::uint64_t(1) << 30);
}

}
}
