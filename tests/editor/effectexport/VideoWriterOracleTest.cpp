/*
 * Encodes generated frames into short videos and has command-line tools read the files back. Tests
 * call writeVideo, which keeps the source frames beside the path, so that decoded pixels, sizes,
 * rates and counts can be held against what went in. Colour and alpha are judged by a mean error
 * under a limit, since the codecs lose detail; structure is judged from the text that the tools
 * print. The last test needs no tool and compares two files byte for byte. Platform encoding is
 * set up once around the whole test program, not for each test.
 */
#include "editor/effectexport/PlatformVideoWriter.h"
#include "editor/effectexport/VideoWriterFactory.h"

#include "tests/editor/effectexport/VideoTestSupport.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

// Every writer against the real tools: ffprobe and ffmpeg decode what was written, and the
// format's own checkers (oggz-validate, mkvinfo) read its structure.
namespace lumeditor::effectexport {
namespace {

using emberlume::test::runProcess;
using test::decodeVideo;
using test::Frame;
using test::makeFrame;
using test::pixelAt;
using test::PrivateFolder;
using test::probeStream;

// All videos here are written at this rate, so the error limits further down depend on it: a lower
// rate generally costs more detail and could push a mean error over its limit.
constexpr std::uint32_t testBitrate = 800'000;

// As the application does at start-up.
class PlatformEncoderEnvironment : public ::testing::Environment {
public:
    // googletest calls this once before the first test of the program and TearDown once after the
    // last, so no test may shut the platform encoder down itself.
    void SetUp() override { PlatformVideoWriter::initialize(); }
    void TearDown() override { PlatformVideoWriter::deinitialize(); }
};
// The constant exists for the call in its initialiser, which registers the environment before main
// runs the tests. googletest takes ownership of the pointer, so it must not be deleted here.
const ::testing::Environment* const platformEncoder =
    ::testing::AddGlobalTestEnvironment(new PlatformEncoderEnvironment);

// The frames stay in the order they were written, so index i here is compared with the i-th
// decoded frame.
struct WrittenVideo {
    std::filesystem::path path;
    std::vector<Frame> frames;
};

// Frames depend only on size, index and count, so two calls with equal arguments feed the writer
// the same pictures. The comparison of two files at the end of this file relies on that.
WrittenVideo writeVideo(const PrivateFolder& folder, VideoFileFormat format, const std::string& name,
                        std::uint32_t width, std::uint32_t height, std::uint32_t count, FrameRate rate) {
    // The extension is looked up by the numeric value of the format, so the table must list its
    // entries in the order of the enumeration.
    WrittenVideo video{folder / (name + std::string(videoFileFormatExtensions[static_cast<std::size_t>(format)])), {}};
    // The writer is told the number of frames before it gets the first one; the loop below writes
    // exactly that many.
    std::unique_ptr<VideoWriter> writer =
        VideoWriterFactory::createVideoWriter(format, video.path, count, width, height, testBitrate, rate);
    for (std::uint32_t index = 0; index < count; ++index) {
        video.frames.push_back(makeFrame(width, height, index, count));
        // The pointer is taken after push_back, from the stored frame: growing the vector can move
        // its elements, so a pointer from an earlier round must not be kept.
        writer->write(video.frames.back().data());
    }
    // The file has to be complete before the path is returned, because the callers hand it
    // straight to other programs.
    writer->finish();
    return video;
}

// Mean absolute difference of one channel between the source frames and decoded pixels
// (top row first, `channels` bytes per pixel), over all frames.
double meanChannelError(const WrittenVideo& video, const std::vector<std::uint8_t>& decoded, std::uint32_t width,
                        std::uint32_t height, std::size_t channels, std::size_t channel, bool sourceAlpha) {
    std::size_t frameBytes = std::size_t{width} * height * channels;
    // An ASSERT cannot be used in a function that returns a value, so a wrong size is recorded
    // here. The huge result below then also fails the caller's limit, and the loops never read
    // past the decoded bytes.
    EXPECT_EQ(decoded.size(), frameBytes * video.frames.size());
    if (decoded.size() != frameBytes * video.frames.size()) {
        return 1e9;
    }
    double total = 0;
    for (std::size_t index = 0; index < video.frames.size(); ++index) {
        for (std::uint32_t top = 0; top < height; ++top) {
            for (std::uint32_t x = 0; x < width; ++x) {
                // The source pixel is asked for by its row from the top, as the decoded rows are
                // ordered, so a video stored upside down shows up as a large error.
                test::Rgba source = pixelAt(video.frames[index], width, height, x, top);
                // With sourceAlpha the source side is the alpha value whatever the channel; the
                // channel number still selects the decoded byte. An alpha comparison therefore
                // passes 4 channels and channel 3.
                std::uint8_t expected = sourceAlpha ? source.alpha
                                                    : (channel == 0 ? source.red
                                                                    : channel == 1 ? source.green : source.blue);
                // For 64x48 with 3 channels a frame takes 9216 bytes, so channel 1 of pixel x 2,
                // row 1 in frame 1 is at 9216 + (64 + 2) * 3 + 1 = 9415.
                std::uint8_t actual = decoded[index * frameBytes + (std::size_t{top} * width + x) * channels + channel];
                total += std::abs(int(expected) - int(actual));
            }
        }
    }
    // Divides by the number of pixels in all frames, 36864 for 12 frames of 64x48, so the result
    // is in steps of the 0 to 255 scale and does not grow with size or length.
    return total / (double(width) * height * video.frames.size());
}

// Decodes the whole file and throws the pictures away. Only errors are printed at this log level,
// so the output must be empty; the exit code alone is not enough, since ffmpeg can complain about
// damaged frames and still return 0.
void expectCleanDecode(const std::filesystem::path& path) {
    emberlume::test::ProcessResult result =
        runProcess({"ffmpeg", "-nostdin", "-v", "error", "-i", path.string(), "-f", "null", "-"});
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.output, "");
}

// The rate is what the writer is asked for, while probedRate is the same fraction as ffprobe
// prints it: {79, 10} must come back as "79/10", not as a rounded decimal.
struct SizeRow {
    const char* name;
    VideoFileFormat format;
    std::uint32_t width;
    std::uint32_t height;
    std::uint32_t count;
    FrameRate rate;
    const char* codec;
    const char* probedRate;
};

TEST(VideoWriterOracleTest, ToolsReportTheCodecSizeRateAndFrameCountAsked) {
    // The odd sizes and the 50x30 Theora row are the edge cases. Theora codes whole blocks of 16
    // pixels, so 50x30 is held in a 64x32 frame, and the probe must still report the picture size
    // of 50x30.
    const SizeRow rows[] = {
        {"AVI 64x48 at 12 fps", VideoFileFormat::AVI, 64, 48, 24, {12, 1}, "mjpeg", "12/1"},
        {"AVI odd size at 7.9 fps", VideoFileFormat::AVI, 37, 29, 10, {79, 10}, "mjpeg", "79/10"},
        {"Theora 64x48 at 12 fps", VideoFileFormat::OGV, 64, 48, 24, {12, 1}, "theora", "12/1"},
        {"Theora picture inside padded frame at 7.9 fps", VideoFileFormat::OGV, 50, 30, 12, {79, 10}, "theora",
         "79/10"},
        {"WebM 64x48 at 12 fps", VideoFileFormat::WEBM, 64, 48, 24, {12, 1}, "vp8", "12/1"},
        {"WebM odd size at 25 fps", VideoFileFormat::WEBM, 41, 27, 20, {25, 1}, "vp8", "25/1"},
        {"MP4 64x48 at 12 fps", VideoFileFormat::MP4, 64, 48, 24, {12, 1}, "h264", "12/1"},
        {"MP4 at 7.9 fps", VideoFileFormat::MP4, 48, 32, 16, {79, 10}, "h264", "79/10"},
        {"MP4 odd size", VideoFileFormat::MP4, 37, 29, 6, {12, 1}, "h264", "12/1"},
    };
    // H.264 in 4:2:0 needs even sides: MP4 scales an odd size up by one pixel.
    auto storedSide = [](VideoFileFormat format, std::uint32_t side) {
        // A side of 37 becomes 38 and 29 becomes 30, while 64 stays 64; the other formats must
        // keep the side as asked.
        return format == VideoFileFormat::MP4 ? side + side % 2 : side;
    };
    for (const SizeRow& row : rows) {
        SCOPED_TRACE(row.name);
        // A new folder for each row, so that the count of entries at the end of the loop sees this
        // row's file alone.
        PrivateFolder folder;
        WrittenVideo video = writeVideo(folder, row.format, "movie", row.width, row.height, row.count, row.rate);
        std::map<std::string, std::string> probed =
            probeStream(video.path, "codec_name,width,height,r_frame_rate,nb_read_frames", true);
        // A field that ffprobe did not report is created empty by the map lookup, so it fails as a
        // mismatch instead of throwing.
        EXPECT_EQ(probed["codec_name"], row.codec);
        EXPECT_EQ(probed["width"], std::to_string(storedSide(row.format, row.width)));
        EXPECT_EQ(probed["height"], std::to_string(storedSide(row.format, row.height)));
        EXPECT_EQ(probed["r_frame_rate"], row.probedRate);
        // This number comes from reading the frames, not from a header, so it also catches a file
        // that announces more frames than it holds.
        EXPECT_EQ(probed["nb_read_frames"], std::to_string(row.count));
        if (row.format == VideoFileFormat::AVI) {
            expectCleanDecode(video.path);
        }
        EXPECT_EQ(folder.entries().size(), 1u) << "a temporary file was left behind";
    }
}

// The limits differ by codec and apply to the mean over all 12 frames. The 80x32 row is there
// because swapped sides or a wrong row length would be harder to miss than with a nearly square
// picture.
TEST(VideoWriterOracleTest, DecodedColoursMatchTheFramesWithinTheCodecError) {
    struct Row {
        const char* name;
        VideoFileFormat format;
        std::uint32_t width;
        std::uint32_t height;
        double maxMeanError;
    };
    // Theora and Motion JPEG drop alpha: the transparent background decodes as black, which
    // is what the frames hold there.
    const Row rows[] = {
        {"AVI", VideoFileFormat::AVI, 64, 48, 3.0},
        {"Theora", VideoFileFormat::OGV, 64, 48, 6.0},
        {"Theora non-square, upright", VideoFileFormat::OGV, 80, 32, 6.0},
        {"WebM", VideoFileFormat::WEBM, 64, 48, 8.0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        PrivateFolder folder;
        WrittenVideo video = writeVideo(folder, row.format, "colours", row.width, row.height, 12, {12, 1});
        std::vector<std::uint8_t> decoded = decodeVideo(video.path, "rgb24");
        // Each colour has to pass alone, so that a fault in one, or two swapped channels, is not
        // averaged away by the others.
        for (std::size_t channel = 0; channel < 3; ++channel) {
            SCOPED_TRACE("channel " + std::to_string(channel));
            EXPECT_LT(meanChannelError(video, decoded, row.width, row.height, 3, channel, false), row.maxMeanError);
        }
    }
}

// Checks alpha twice: a mean over the whole video, then two pixels in each frame. The mean alone
// could hide one frame of 24 that lost its alpha.
TEST(VideoWriterOracleTest, WebMKeepsTheAlphaChannelOfEveryFrame) {
    struct Row {
        const char* name;
        std::uint32_t width;
        std::uint32_t height;
        std::uint32_t count;
    };
    const Row rows[] = {
        {"64x48", 64, 48, 24},
        {"odd width", 41, 30, 12},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        PrivateFolder folder;
        WrittenVideo video = writeVideo(folder, VideoFileFormat::WEBM, "alpha", row.width, row.height, row.count,
                                        {12, 1});
        // FFmpeg's own VP8 decoder ignores block additions; libvpx's wrapper decodes them.
        std::vector<std::uint8_t> decoded = decodeVideo(video.path, "rgba", {"-c:v", "libvpx"});
        EXPECT_LT(meanChannelError(video, decoded, row.width, row.height, 4, 3, true), 8.0);
        std::size_t frameBytes = std::size_t{row.width} * row.height * 4;
        // This must stop the test, because the loop below reads through a raw pointer; the size
        // check inside meanChannelError only records a failure and goes on.
        ASSERT_EQ(decoded.size(), frameBytes * row.count);
        for (std::uint32_t index = 0; index < row.count; ++index) {
            SCOPED_TRACE("frame " + std::to_string(index));
            test::Square square = test::squareOfFrame(row.width, row.height, index, row.count);
            // The centre of the square is used because lossy coding blurs its edges, where alpha
            // lies between the two extremes.
            std::uint32_t centreX = square.left + square.side / 2;
            std::uint32_t centreY = square.top + square.side / 2;
            // Picks the border column away from the square: at width 64 a square starting at 40
            // gives column 0, one starting at 10 gives column 63.
            std::uint32_t emptyX = square.left > row.width / 2 ? 0 : row.width - 1;
            const std::uint8_t* frame = decoded.data() + index * frameBytes;
            // The last of the four bytes is alpha. The limits leave about 25 steps of coding loss
            // at either end: above 230 inside the square, below 25 in the empty corner of the top
            // row.
            EXPECT_GT(frame[(std::size_t{centreY} * row.width + centreX) * 4 + 3], 230);
            EXPECT_LT(frame[(std::size_t{0} * row.width + emptyX) * 4 + 3], 25);
        }
    }
}

// One frame is the shortest stream tried, where the first frame is also the last. The files share
// a folder, so the frame count is part of each name.
TEST(VideoWriterOracleTest, OggzValidateAcceptsTheTheoraFile) {
    PrivateFolder folder;
    for (std::uint32_t count : {1u, 10u, 30u}) {
        SCOPED_TRACE(std::to_string(count) + " frames");
        WrittenVideo video = writeVideo(folder, VideoFileFormat::OGV, "theora" + std::to_string(count), 48, 32,
                                        count, {12, 1});
        emberlume::test::ProcessResult result = runProcess({"oggz-validate", video.path.string()});
        EXPECT_EQ(result.exitCode, 0) << result.output;
    }
}

// The search resumes one character after the start of a match, so overlapping matches would count
// too; the labels searched for here cannot overlap themselves.
int countOccurrences(const std::string& text, const std::string& needle) {
    int count = 0;
    for (std::size_t at = text.find(needle); at != std::string::npos; at = text.find(needle, at + 1)) {
        ++count;
    }
    return count;
}

// Reads the structure from the text of mkvinfo, so the searched labels depend on its wording. The
// row of 140 frames passes 128, the spacing of the cue points, and so needs a second one.
TEST(VideoWriterOracleTest, MkvinfoShowsAlphaModeBlockAdditionsOnEveryFrameAndCues) {
    struct Row {
        const char* name;
        std::uint32_t count;
        FrameRate rate;
    };
    const Row rows[] = {
        {"short at 12 fps", 24, {12, 1}},
        {"past the key frame interval", 140, {30, 1}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        PrivateFolder folder;
        WrittenVideo video = writeVideo(folder, VideoFileFormat::WEBM, "tracks", 32, 24, row.count, row.rate);
        // The option is given twice to raise the level of detail, because the checks below count
        // elements inside the clusters.
        emberlume::test::ProcessResult info = runProcess({"mkvinfo", "-v", "-v", video.path.string()});
        ASSERT_EQ(info.exitCode, 0) << info.output;
        // This mkvinfo names the alpha mode element without decoding it: an element of 4 bytes
        // (2 of id, 1 of size, 1 of value); ffprobe below reads its value.
        EXPECT_NE(info.output.find("VideoAlphaMode; ID: 0x53c0 size: 4"), std::string::npos) << info.output;
        EXPECT_NE(info.output.find("Maximum block additional ID: 1"), std::string::npos);
        EXPECT_NE(info.output.find("Codec ID: V_VP8"), std::string::npos);
        EXPECT_NE(info.output.find("|+ Cues"), std::string::npos);
        // The duration runs to the end of the last frame.
        std::size_t duration = info.output.find("+ Duration: ");
        ASSERT_NE(duration, std::string::npos);
        int hours = 0;
        int minutes = 0;
        double seconds = 0;
        // The scan starts at the label that was found and must fill all three fields; otherwise
        // the sum below would be built from zeros.
        ASSERT_EQ(std::sscanf(info.output.c_str() + duration, "+ Duration: %d:%d:%lf", &hours, &minutes, &seconds), 3);
        // 24 frames at 12/1 last 24 * 1 / 12 = 2 seconds and 140 at 30/1 about 4.667, with one
        // millisecond of tolerance. The count is converted first so that the division is not done
        // in integers.
        EXPECT_NEAR(hours * 3600.0 + minutes * 60.0 + seconds,
                    double(row.count) * row.rate.denominator / row.rate.numerator, 0.001);
        EXPECT_EQ(countOccurrences(info.output, "+ Block group"), static_cast<int>(row.count));
        EXPECT_EQ(countOccurrences(info.output, "+ Block additional ID: 1"), static_cast<int>(row.count));
        // Rounds up to one cue point for each started run of 128 frames: 24 gives 151 / 128 = 1,
        // 140 gives 267 / 128 = 2.
        EXPECT_EQ(countOccurrences(info.output, "+ Cue point"), static_cast<int>((row.count + 127) / 128));
        std::map<std::string, std::string> probed = probeStream(video.path, "nb_read_frames:stream_tags=alpha_mode", true);
        EXPECT_EQ(probed["nb_read_frames"], std::to_string(row.count));
        EXPECT_EQ(probed["TAG:alpha_mode"], "1");
        emberlume::test::ProcessResult packets =
            runProcess({"ffprobe", "-v", "error", "-select_streams", "v:0", "-show_entries", "packet=pts", "-of",
                        "csv=p=0", video.path.string()});
        // One line per packet, its time first; lines of side data (the alpha additions) follow.
        std::vector<std::string> times;
        std::istringstream lines(packets.output);
        for (std::string line; std::getline(lines, line);) {
            // The cast is needed because isdigit is undefined for negative values, which a plain
            // char can hold.
            if (!line.empty() && std::isdigit(static_cast<unsigned char>(line[0]))) {
                // Keeps the leading digits only. If the line is all digits the search returns
                // npos, and substr then takes the whole line.
                times.push_back(line.substr(0, line.find_first_not_of("0123456789")));
            }
        }
        ASSERT_EQ(times.size(), row.count);
        // At 30 frames per second frame 1 starts at 33.33 ms and must be listed as 33, and frame 2
        // at 66.67 ms as 66, not 67.
        for (std::uint32_t index = 0; index < row.count; ++index) {
            // Each frame starts at its exact time rounded down to the file's millisecond ticks.
            EXPECT_EQ(times[index], std::to_string(row.rate.frameStartNanoseconds(index) / 1'000'000)) << index;
        }
    }
}

// Both files come from equal frames and differ in name only, so a writer that stored a random
// identifier or its own file name would fail here. MP4 is not among the formats compared.
TEST(VideoWriterOracleTest, TheSameFramesGiveTheSameFile) {
    for (VideoFileFormat format : {VideoFileFormat::AVI, VideoFileFormat::OGV, VideoFileFormat::WEBM}) {
        SCOPED_TRACE(std::string(videoFileFormatNames[static_cast<std::size_t>(format)]));
        PrivateFolder folder;
        WrittenVideo first = writeVideo(folder, format, "first", 41, 27, 8, {12, 1});
        WrittenVideo second = writeVideo(folder, format, "second", 41, 27, 8, {12, 1});
        // Comparing inside EXPECT_TRUE keeps a failure short; EXPECT_EQ would try to print the
        // bytes of both files.
        EXPECT_TRUE(test::readFileBytes(first.path) == test::readFileBytes(second.path));
    }
}

}
}
