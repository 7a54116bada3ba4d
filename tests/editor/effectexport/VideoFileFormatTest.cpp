/*
 * Checks how a path is turned into a video format, what each format promises, and how frame rates
 * are kept as fractions. Every test runs a table of rows through one loop, with the row's name in
 * the trace so a failure tells which row broke. Rows share no state, so a new case only needs a
 * new row.
 */
#include "editor/effectexport/FrameRate.h"
#include "editor/effectexport/VideoFileFormat.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <string>

namespace lumeditor::effectexport {
namespace {

TEST(VideoFileFormatTest, ResolvesTheFormatFromTheLastExtensionWithoutRegardToCase) {
    struct Row {
        const char* name;
        const char* path;
        std::optional<VideoFileFormat> expected;
    };
    // Only a dot in the last path component with text on both sides starts an extension:
    // "folder.webm/movie" and ".webm" give no format, while "movie.final.WebM" is judged by "WebM"
    // alone.
    const Row rows[] = {
        {"mixed case webm", "renders/movie.final.WebM", VideoFileFormat::WEBM},
        {"upper case avi", "clip.AVI", VideoFileFormat::AVI},
        {"ogv", "/tmp/a/b.ogv", VideoFileFormat::OGV},
        {"mp4", "out.mp4", VideoFileFormat::MP4},
        {"wmv", "out.Wmv", VideoFileFormat::WMV},
        {"image extension", "sheet.png", std::nullopt},
        {"other video extension", "movie.mov", std::nullopt},
        {"no dot", "movie", std::nullopt},
        {"ends in a dot", "movie.", std::nullopt},
        {"hidden file only", ".webm", std::nullopt},
        {"dot only in the folder", "folder.webm/movie", std::nullopt},
        {"empty", "", std::nullopt},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(resolveVideoFormat(row.path), row.expected);
    }
}

TEST(VideoFileFormatTest, OnlyWebMKeepsTransparencyAndAlpha) {
    struct Row {
        VideoFileFormat format;
        const char* extension;
        const char* name;
        bool transparency;
    };
    const Row rows[] = {
        {VideoFileFormat::MP4, ".mp4", "MP4 (H.264)", false},
        {VideoFileFormat::WMV, ".wmv", "WMV (WMV3)", false},
        {VideoFileFormat::OGV, ".ogv", "OGV (Theora)", false},
        {VideoFileFormat::WEBM, ".webm", "WEBM (VP8)", true},
        {VideoFileFormat::AVI, ".avi", "AVI (Motion JPEG)", false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The enum value is the index into both tables, so the order of the enumerators and of the
        // table entries must change together.
        auto index = static_cast<std::size_t>(row.format);
        EXPECT_EQ(videoFileFormatExtensions[index], row.extension);
        EXPECT_EQ(videoFileFormatNames[index], row.name);
        EXPECT_EQ(resolveVideoFormat(std::string("x") + row.extension), row.format);
        EXPECT_EQ(supportsTransparency(row.format), row.transparency);
        EXPECT_EQ(supportsAlphaChannel(row.format), row.transparency);
    }
}

TEST(FrameRateTest, CaptureRatesKeepTheirFraction) {
    struct Row {
        const char* name;
        double rate;
        FrameRate expected;
        std::uint32_t whole;
    };
    // The expected fractions match rounding to thousandths and then reducing: 7.9 becomes
    // 7900/1000, then 79/10. A rate of 0.0001 would round to 0/1000 but is raised to 1/1000, so a
    // tiny positive rate does not become zero.
    const Row rows[] = {
        {"whole rate", 12.0, {12, 1}, 12},
        {"fraction that truncation would cut", 7.9, {79, 10}, 7},
        {"NTSC-like rate", 29.97, {2997, 100}, 29},
        {"one frame per second", 1.0, {1, 1}, 1},
        {"slow rate", 0.5, {1, 2}, 0},
        {"limit", 1000.0, {1000, 1}, 1000},
        {"below the rounding step", 0.0001, {1, 1000}, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        FrameRate rate = FrameRate::fromCaptureRate(row.rate);
        EXPECT_EQ(rate, row.expected);
        EXPECT_EQ(rate.wholeFramesPerSecond(), row.whole);
    }
}

TEST(FrameRateTest, RefusesRatesThatNameNoFrameTime) {
    struct Row {
        const char* name;
        double rate;
    };
    // NaN fails every ordered comparison, so a check that only looks for values below or above the
    // range would let it through.
    const Row rows[] = {
        {"zero", 0.0},
        {"negative", -12.0},
        {"not a number", std::numeric_limits<double>::quiet_NaN()},
        {"infinite", std::numeric_limits<double>::infinity()},
        {"above the limit", 1000.5},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_THROW(FrameRate::fromCaptureRate(row.rate), std::runtime_error);
    }
    EXPECT_THROW(FrameRate::whole(0), std::runtime_error);
    EXPECT_THROW((FrameRate{5, 0}.validate()), std::runtime_error);
    // 3001/3 is about 1000.33, yet integer division gives 1000, so the limit must be checked
    // without dropping the remainder. The extra parentheses keep the comma inside the braces from
    // splitting the macro argument.
    EXPECT_THROW((FrameRate{3001, 3}.validate()), std::runtime_error);
}

TEST(FrameRateTest, FrameStartsAreRoundedDownNanoseconds) {
    struct Row {
        const char* name;
        FrameRate rate;
        std::int64_t index;
        std::int64_t expected;
    };
    // A start is index * 10^9 * denominator / numerator, rounded down. In the last row the plain
    // product is 10^19, above the signed 64-bit maximum of about 9.22 * 10^18, although the result
    // itself fits.
    const Row rows[] = {
        {"12 fps frame 3", {12, 1}, 3, 250'000'000},
        {"12 fps frame 1", {12, 1}, 1, 83'333'333},
        {"7.9 fps frame 79", {79, 10}, 79, 10'000'000'000},
        {"30000/1001 frame 1", {30000, 1001}, 1, 33'366'666},
        {"long video does not overflow", {1000, 1000}, 10'000'000, 10'000'000'000'000'000},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(row.rate.frameStartNanoseconds(row.index), row.expected);
    }
}

}
}
