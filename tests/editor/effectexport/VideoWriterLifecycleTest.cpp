/*
 * Takes writers from the factory through creation, writing and finishing, and compares error texts
 * and folder contents at each way this can end. A writer is told its frame count at creation,
 * takes that many frames and is then finished once; the tests leave this path at different points.
 * Each case works in its own folder, so the list of names there shows whether a temporary file was
 * left behind. Where a target file already exists, its text must survive every failure.
 */
#include "editor/effectexport/PlatformVideoWriter.h"
#include "editor/effectexport/VideoWriterFactory.h"

#include "tests/editor/effectexport/VideoTestSupport.h"
#include "tests/support/FileSizeLimit.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

// What the writers do around the frames: which formats they take, what they refuse, and that
// an unfinished or failed video never replaces the file at its target.
namespace lumeditor::effectexport {
namespace {

using test::makeFrame;
using test::PrivateFolder;
using test::writeFileText;

// WMV is left out because the factory refuses to create a writer for it.
const VideoFileFormat writableFormats[] = {VideoFileFormat::MP4, VideoFileFormat::OGV, VideoFileFormat::WEBM,
                                           VideoFileFormat::AVI};

std::string nameOf(VideoFileFormat format) {
    return std::string(videoFileFormatNames[static_cast<std::size_t>(format)]);
}

std::string fileNameOf(VideoFileFormat format) {
    return "movie" + std::string(videoFileFormatExtensions[static_cast<std::size_t>(format)]);
}

// Gives the message of a std::runtime_error, or an empty text if the action ends normally, so a
// comparison with an expected message also fails when nothing was thrown. Exceptions of other
// kinds pass through and fail the test.
std::string errorOf(const std::function<void()>& action) {
    try {
        action();
    } catch (const std::runtime_error& error) {
        return error.what();
    }
    return "";
}

std::unique_ptr<VideoWriter> createWriter(VideoFileFormat format, const std::filesystem::path& path,
                                          std::uint32_t count, std::uint32_t width = 32, std::uint32_t height = 24) {
    return VideoWriterFactory::createVideoWriter(format, path, count, width, height, 500'000, 12u);
}

TEST(VideoWriterFactoryTest, OffersEveryFormatWithAnEncoder) {
    struct Row {
        VideoFileFormat format;
        bool supported;
        bool platform;
    };
    const Row rows[] = {
        {VideoFileFormat::MP4, true, true},   {VideoFileFormat::WMV, false, false},
        {VideoFileFormat::OGV, true, false},  {VideoFileFormat::WEBM, true, false},
        {VideoFileFormat::AVI, true, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(nameOf(row.format));
        EXPECT_EQ(VideoWriterFactory::supportsFormat(row.format), row.supported);
        EXPECT_EQ(PlatformVideoWriter::supportsFormat(row.format), row.platform);
        PrivateFolder folder;
        std::filesystem::path path = folder / fileNameOf(row.format);
        if (!row.supported) {
            // The message quotes the path in its generic form, with forward slashes, so the
            // expected text is built the same way.
            EXPECT_EQ(errorOf([&] { createWriter(row.format, path, 1); }),
                      "Video file format not supported: \"" + path.generic_string() + "\"");
            // A refused format must leave no file at all, neither the target nor a temporary one.
            EXPECT_TRUE(folder.entries().empty());
            continue;
        }
        std::unique_ptr<VideoWriter> writer = createWriter(row.format, path, 1);
        // The cast tells which kind of writer the factory chose: it succeeds for MP4 and gives
        // null for the other formats that reach this line. The writer is declared after the
        // folder, so it is destroyed before the folder is removed.
        EXPECT_EQ(dynamic_cast<PlatformVideoWriter*>(writer.get()) != nullptr, row.platform);
    }
}

TEST(VideoWriterLifecycleTest, AnUnfinishedVideoLeavesTheExistingFileUntouched) {
    struct Row {
        const char* name;
        std::uint32_t framesBeforeStopping;
        bool finishEarly;
    };
    const Row rows[] = {
        {"cancelled before any frame", 0, false},
        {"cancelled after some frames", 3, false},
        {"finished with frames missing", 3, true},
    };
    for (VideoFileFormat format : writableFormats) {
        for (const Row& row : rows) {
            SCOPED_TRACE(nameOf(format) + ", " + row.name);
            PrivateFolder folder;
            std::filesystem::path path = folder / fileNameOf(format);
            writeFileText(path, "the artist's earlier export");
            {
                // The writer lives in an inner block so that its destructor has run before the
                // file and the folder are examined. In the two cancelled cases that destructor is
                // the only thing that ends the export.
                std::unique_ptr<VideoWriter> writer = createWriter(format, path, 6);
                for (std::uint32_t index = 0; index < row.framesBeforeStopping; ++index) {
                    test::Frame frame = makeFrame(32, 24, index, 6);
                    writer->write(frame.data());
                }
                if (row.finishEarly) {
                    // Finishing with 3 of 6 frames has to throw instead of publishing a short
                    // video, and the destructor still runs afterwards.
                    EXPECT_EQ(errorOf([&] { writer->finish(); }), "Video has 3 of the 6 frames announced");
                }
            }
            std::vector<std::uint8_t> content = test::readFileBytes(path);
            EXPECT_EQ(std::string(content.begin(), content.end()), "the artist's earlier export");
            // The target must be the only name left, so temporary output has to be gone by now.
            EXPECT_EQ(folder.entries(), std::vector<std::string>{fileNameOf(format)});
        }
    }
}

TEST(VideoWriterLifecycleTest, RefusesFramesBeyondTheAnnouncedCountAndUseAfterFinish) {
    for (VideoFileFormat format : writableFormats) {
        SCOPED_TRACE(nameOf(format));
        PrivateFolder folder;
        std::filesystem::path path = folder / fileNameOf(format);
        std::unique_ptr<VideoWriter> writer = createWriter(format, path, 2);
        test::Frame frame = makeFrame(32, 24, 0, 2);
        writer->write(frame.data());
        writer->write(frame.data());
        // The refused frame must not spoil the video: the two accepted frames still satisfy the
        // announced count, so the finish below has to succeed.
        EXPECT_EQ(errorOf([&] { writer->write(frame.data()); }), "Video frame 3 is beyond the 2 frames announced");
        writer->finish();
        // Once finished, the writer has no output left, so a further frame gets this message
        // rather than the one about the announced count. A second finish is an error too, not a
        // silent repeat.
        EXPECT_EQ(errorOf([&] { writer->write(frame.data()); }), "Failed to find output stream");
        EXPECT_EQ(errorOf([&] { writer->finish(); }), "Failed to find output stream");
        EXPECT_GT(std::filesystem::file_size(path), 0u);
    }
}

TEST(VideoWriterLifecycleTest, RefusesSizesAndCountsNoEncoderTakes) {
    struct Row {
        const char* name;
        std::uint32_t count;
        std::uint32_t width;
        std::uint32_t height;
        const char* message;
    };
    // Each row breaks a single value and keeps the others valid, so the message can only come from
    // that value. 16384 is the first size above the limit of 16383.
    const Row rows[] = {
        {"zero width", 1, 0, 24, "Video frame size 0 x 24 is outside 1 to 16383 pixels per side"},
        {"too tall", 1, 32, 16384, "Video frame size 32 x 16384 is outside 1 to 16383 pixels per side"},
        {"no frames", 0, 32, 24, "Video frame count 0 is below the least of 1 frame"},
    };
    // Only the formats with built-in writers run here; MP4 goes through the platform writer.
    for (VideoFileFormat format : {VideoFileFormat::OGV, VideoFileFormat::WEBM, VideoFileFormat::AVI}) {
        for (const Row& row : rows) {
            SCOPED_TRACE(nameOf(format) + ", " + row.name);
            PrivateFolder folder;
            EXPECT_EQ(errorOf([&] { createWriter(format, folder / fileNameOf(format), row.count, row.width, row.height); }),
                      row.message);
            EXPECT_TRUE(folder.entries().empty());
        }
    }
}

// Frames of noise compress badly, so a few of them pass any small size limit.
test::Frame noiseFrame(std::uint32_t width, std::uint32_t height, std::uint32_t seed) {
    test::Frame frame(std::size_t{width} * height * 4);
    // The same seed gives the same frame on each run, because unsigned arithmetic wraps at 2^32 in
    // a defined way. The top 8 bits are used since the low bits of such a generator repeat after
    // few steps. Seed 0 starts at state 1, the next state is 1,015,568,748, and the first byte is
    // 60.
    std::uint32_t state = seed * 2654435761u + 1;
    for (std::uint8_t& byte : frame) {
        state = state * 1664525u + 1013904223u;
        byte = static_cast<std::uint8_t>(state >> 24);
    }
    return frame;
}

using emberlume::test::FileSizeLimit;

TEST(VideoWriterLifecycleTest, AWriteThatFailsIsReportedAndTheExistingFileStays) {
    for (VideoFileFormat format : writableFormats) {
        SCOPED_TRACE(nameOf(format));
        PrivateFolder folder;
        std::filesystem::path path = folder / fileNameOf(format);
        writeFileText(path, "the artist's earlier export");
        constexpr std::uint32_t count = 8;
        std::string message;
        {
            // The limit begins only after the earlier export has been written, and its block
            // closes before the results are read back.
            FileSizeLimit limit(6000);
            // The error may surface in write or only in finish, depending on when data reaches the
            // disk, so the writer's whole life is inside the action. When it throws, the writer is
            // destroyed before errorOf returns, while the limit object still exists.
            message = errorOf([&] {
                std::unique_ptr<VideoWriter> writer =
                    VideoWriterFactory::createVideoWriter(format, path, count, 64, 48, 4'000'000, 12u);
                for (std::uint32_t index = 0; index < count; ++index) {
                    test::Frame frame = noiseFrame(64, 48, index);
                    writer->write(frame.data());
                }
                writer->finish();
            });
        }
        // Only the quoted path and the system's reason are looked for, because the words around
        // them may differ between the writers.
        EXPECT_NE(message.find("\"" + path.generic_string() + "\""), std::string::npos) << message;
        EXPECT_NE(message.find("File too large"), std::string::npos) << message;
        std::vector<std::uint8_t> content = test::readFileBytes(path);
        EXPECT_EQ(std::string(content.begin(), content.end()), "the artist's earlier export");
        EXPECT_EQ(folder.entries(), std::vector<std::string>{fileNameOf(format)});
    }
}

TEST(VideoWriterLifecycleTest, AMissingFolderIsReportedWithThePath) {
    for (VideoFileFormat format : writableFormats) {
        SCOPED_TRACE(nameOf(format));
        PrivateFolder folder;
        std::filesystem::path path = folder / "missing" / fileNameOf(format);
        // No frame is written, so the missing folder has to be noticed while the writer is being
        // created.
        std::string message = errorOf([&] { createWriter(format, path, 1); });
        // rfind with position 0 can match only at the start, so this checks the beginning of the
        // message and leaves the rest, such as a system reason, open.
        EXPECT_EQ(message.rfind("Failed to open file: \"" + path.generic_string() + "\"", 0), 0u) << message;
    }
}

}
}
