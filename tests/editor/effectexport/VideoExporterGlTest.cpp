/*
 * Takes a video exporter through its whole life: built without a writer, given one when the export
 * begins, then finished, cancelled, destroyed or stopped by a failing write. Exporters are built
 * on the fixture's shared scene, and the settings that use() returns go to the exporter and, where
 * pixels are compared, to the direct rendering as well. Finished videos are judged by their mean
 * error per channel, as the codecs do not return exact pixels. The other exports are judged by
 * their messages and by the files left in a private folder.
 */
#include "editor/effectexport/VideoEffectExporter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "tests/editor/effectexport/EffectFileExport.h"
#include "tests/editor/effectexport/VideoTestSupport.h"
#include "tests/support/FileSizeLimit.h"
#include "tests/support/FailureMessage.h"

// Video exports of the effect files of tests/data through every writer of this system, read
// back by ffprobe and ffmpeg and compared with the frames the pipeline renders.
namespace lumeditor::effectexport {
namespace {

using test::darkBackground;
using test::decodeVideo;
using test::EffectFileExport;
using test::RenderedEffectExportGlTest;
using test::PrivateFolder;
using test::probeStream;
using test::readFileBytes;
using test::writeFileText;

using Frame = std::vector<std::uint8_t>;

constexpr std::uint32_t side = EffectFileExport::side;
// Handed to every exporter built here, and expected back unchanged from bitrate().
constexpr std::uint32_t exportBitrate = 2'000'000;

// Mean absolute difference of one channel between the rendered frames (bottom row first) and
// the decoded RGBA pixels (top row first): over every pixel of every frame, and over the pixels
// where the rendered frame differs from its top-left corner, that is where the particles are,
// so that a few small particles misplaced or lost do not vanish in the average.
struct ChannelError {
    // The huge defaults make a comparison that could not be carried out exceed any tolerance;
    // zeros would pass as a perfect match.
    double everywhere = 1e9;
    double onParticles = 1e9;
};

// Walks both sets of pixels in step, one channel at a time, and takes the two means in a single
// pass. Which pixels count as particles is decided from the rendered frames alone, so noise from
// the codec can not add to them.
ChannelError renderedChannelError(const std::vector<Frame>& rendered, const std::vector<std::uint8_t>& decoded,
                                  std::size_t channel) {
    const std::size_t frameBytes = std::size_t{side} * side * 4;
    // The loops index both buffers by the same frame count, so a missing or extra decoded frame
    // has to end the comparison here, before anything is read out of range.
    if (decoded.size() != frameBytes * rendered.size()) {
        ADD_FAILURE() << "decoded " << decoded.size() << " bytes for " << rendered.size() << " frames";
        return {};
    }
    double total = 0.0;
    double particleTotal = 0.0;
    std::size_t particlePixels = 0;
    for (std::size_t index = 0; index < rendered.size(); ++index) {
        const Frame& frame = rendered[index];
        // Rendered frames start with the bottom row, so the top-left corner is the first pixel of
        // the last stored row. It stands for the background, which holds as long as no particle
        // covers it.
        const std::size_t cornerAt = (side - 1) * side * 4;
        for (std::size_t top = 0; top < side; ++top) {
            for (std::size_t x = 0; x < side; ++x) {
                // Turns the row over: top row 0 of the decoded picture is compared with stored row
                // side - 1.
                const std::size_t stored = ((side - 1 - top) * side + x) * 4;
                const int error = std::abs(int(decoded[index * frameBytes + (top * side + x) * 4 + channel]) -
                                           int(frame[stored + channel]));
                total += error;
                // All four channels are compared, and exactly, so a pixel that differs from the
                // corner only in alpha, or by a single level, still counts as particle.
                if (!std::equal(frame.begin() + std::ptrdiff_t(stored), frame.begin() + std::ptrdiff_t(stored + 4),
                                frame.begin() + std::ptrdiff_t(cornerAt))) {
                    particleTotal += error;
                    ++particlePixels;
                }
            }
        }
    }
    // Without a particle the stricter mean would measure nothing. The failure is recorded here,
    // and the 1e9 below also avoids a division by zero.
    EXPECT_GT(particlePixels, 0u) << "the rendered frames show no particle";
    // Why there are two means: in a frame of 10000 pixels, 100 particle pixels that are each off
    // by 50 give only 0.5 over the whole frame, but 50 on the particles.
    return {total / (double(side) * side * double(rendered.size())),
            particlePixels == 0 ? 1e9 : particleTotal / double(particlePixels)};
}

// Reads the fixture's static scene, so it can be called only while that fixture is set up. The
// pool, the pipeline and the effect come from the scene, and only the path and the settings vary
// from one exporter to the next.
std::unique_ptr<VideoEffectExporter> exporterFor(const std::filesystem::path& path,
                                                 const emberlume::RenderSettings& settings) {
    EffectFileExport& scene = *RenderedEffectExportGlTest::scene;
    return std::make_unique<VideoEffectExporter>(path, scene.pool, *scene.scene.pipeline, scene.asset.effect(),
                                                 EffectFileExport::particleCapacity, EffectFileExport::timeStep,
                                                 settings, exportBitrate);
}

TEST_F(RenderedEffectExportGlTest, VideoEveryWriterHoldsTheRenderedFrames) {
    struct Row {
        const char* name;
        const char* fileName;
        // Differs from the name asked for when the exporter adds the extension itself, as "fire"
        // becomes "fire.ogv".
        const char* writtenName;
        const char* codec;
        double captureRate;
        // Spelled as ffprobe prints it, a fraction in lowest terms: 7.9 frames a second is
        // "79/10".
        const char* frameRate;
        // Empty means a transparent background.
        std::optional<glm::dvec4> background;
        // Largest mean error of a channel where the particles are; a quarter of it over the
        // whole frame.
        double codecError;
        // Whether the format keeps the alpha channel, which is then compared too.
        bool alpha;
    };
    const Row rows[] = {
        {"avi with motion jpeg", "fire.avi", "fire.avi", "mjpeg", 12.0, "12/1", darkBackground, 2.0, false},
        {"ogg theora", "fire.ogv", "fire.ogv", "theora", 12.0, "12/1", darkBackground, 12.0, false},
        {"webm keeps the alpha of a transparent background", "fire.webm", "fire.webm", "vp8", 12.0, "12/1",
         std::nullopt, 8.0, true},
        {"mp4 through the system's encoder", "fire.mp4", "fire.mp4", "h264", 12.0, "12/1", darkBackground, 10.0, false},
        {"no extension is ogg theora, a fractional rate stays", "fire", "fire.ogv", "theora", 7.9, "79/10",
         darkBackground, 12.0, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        PrivateFolder folder;
        emberlume::RenderSettings settings = scene->use(row.captureRate, 0.5, row.background);
        // Rendered from the same settings as the export, so that frame n of one can be compared
        // with frame n of the other.
        std::vector<Frame> rendered = scene->renderedFrames(settings);
        auto exporter = exporterFor(folder / row.fileName, settings);
        EffectFileExport::runToEnd(*exporter);
        const std::filesystem::path file = folder / row.writtenName;
        // The path has to name the file really written, including an extension the caller left
        // out.
        EXPECT_EQ(exporter->path(), file);
        // The writer is let go once the export has finished, so the file is complete before the
        // tools below open it.
        EXPECT_FALSE(exporter->hasWriter());
        EXPECT_EQ(folder.entries(), std::vector<std::string>{row.writtenName});
        const std::uint32_t count = exporter->calculateFinalFrameCount();
        ASSERT_EQ(rendered.size(), count);
        // The rate goes into the kept name because two rows write "fire.ogv": 12.0 gives
        // "120-fire.ogv" and 7.9 gives "79-fire.ogv", so neither overwrites the other.
        EffectFileExport::keepForViewing(file,
                                         std::to_string(std::lround(row.captureRate * 10)) + "-" + row.writtenName);

        // ffprobe finds nb_read_frames by reading the stream through, so it counts the frames
        // really there and not what a header claims.
        auto fields = probeStream(file, "codec_name,width,height,r_frame_rate,nb_read_frames", true);
        EXPECT_EQ(fields["codec_name"], row.codec);
        EXPECT_EQ(fields["width"], std::to_string(side));
        EXPECT_EQ(fields["height"], std::to_string(side));
        EXPECT_EQ(fields["r_frame_rate"], row.frameRate);
        EXPECT_EQ(fields["nb_read_frames"], std::to_string(count));

        // Only FFmpeg's own VP8 decoder drops the alpha; libvpx's keeps it.
        const std::vector<std::string> decoder =
            row.alpha ? std::vector<std::string>{"-c:v", "libvpx"} : std::vector<std::string>{};
        std::vector<std::uint8_t> decoded = decodeVideo(file, "rgba", decoder);
        // The fourth channel joins only for formats that keep it; from the others the decoder
        // simply fills in an opaque alpha.
        for (std::size_t channel = 0; channel < (row.alpha ? 4u : 3u); ++channel) {
            SCOPED_TRACE("channel " + std::to_string(channel));
            ChannelError error = renderedChannelError(rendered, decoded, channel);
            // For Theora, with 12.0 on the particles, this allows a mean error of 3 levels over
            // the whole frame.
            EXPECT_LE(error.everywhere, row.codecError / 4.0);
            EXPECT_LE(error.onParticles, row.codecError);
        }
        // A wrong size was only recorded as a failure above and did not stop the test, so the four
        // reads below need this check of their own.
        ASSERT_GE(decoded.size(), 4u);
        // The top-left corner of the first frame shows the background, or nothing without one.
        const glm::ivec4 corner(decoded[0], decoded[1], decoded[2], decoded[3]);
        if (row.background) {
            const glm::ivec4 expected = EffectFileExport::backgroundPixel(*row.background);
            EXPECT_LE(std::abs(corner.r - expected.r), 4);
            EXPECT_LE(std::abs(corner.g - expected.g), 4);
            EXPECT_LE(std::abs(corner.b - expected.b), 4);
        } else {
            // Without a background only the alpha is held to a bound, as the colour of a nearly
            // transparent pixel says little.
            EXPECT_LE(corner.a, 8);
        }
    }
}

// The writer made at the beginning decides the pixel format and the encoder; before it there
// is none to ask or write to.
void checkWriterMadeAtTheBeginning(EffectFileExport& scene) {
    struct Row {
        const char* fileName;
        bool platformEncoder;
    };
    const Row rows[] = {{"pick.mp4", true}, {"pick.avi", false}, {"pick.ogv", false}, {"pick.webm", false}};
    emberlume::RenderSettings settings = scene.use(12.0, 0.25, darkBackground);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.fileName);
        PrivateFolder folder;
        auto exporter = exporterFor(folder / row.fileName, settings);
        EXPECT_EQ(exporter->bitrate(), exportBitrate);
        EXPECT_EQ(emberlume::test::runtimeErrorOf([&] { exporter->requiredPixelFormat(); }), "No video writer available for export");
        // A buffer of the full frame size, so that the absent writer is the only reason for the
        // call to fail.
        Frame black(std::size_t{side} * side * 4, 0);
        EXPECT_EQ(emberlume::test::runtimeErrorOf([&] { exporter->onFrame(black.data()); }), "No video writer available for export");
        EXPECT_EQ(emberlume::test::runtimeErrorOf([&] { exporter->onEnd(); }), "No video writer available for export");
        EXPECT_TRUE(folder.entries().empty()) << "nothing is written before the export begins";

        // Called directly instead of through advance(), so that the writer can be examined before
        // any frame has reached it.
        exporter->onBegin(exporter->calculateFinalFrameCount());
        EXPECT_TRUE(exporter->hasWriter());
        EXPECT_EQ(exporter->usesPlatformEncoder(), row.platformEncoder);
        EXPECT_EQ(exporter->requiredPixelFormat(), graphics::PixelFormat::rgba);
        // Cancelled after the beginning and before the first frame, when a writer exists but the
        // video holds nothing yet.
        exporter->onCancel();
        EXPECT_FALSE(exporter->hasWriter());
        EXPECT_TRUE(folder.entries().empty()) << "a cancelled video leaves nothing behind";
        // The first cancel has already taken the writer away, so a second one must do nothing,
        // unlike onFrame and onEnd, which throw without a writer.
        EXPECT_NO_THROW(exporter->onCancel());
    }
}

// Paths it can not write fail at the beginning, before any file is created.
void checkRefusedPaths(EffectFileExport& scene) {
    struct Row {
        const char* name;
        const char* fileName;
        const char* message;
    };
    // The missing folder is tried with an AVI and with an MP4, as the two go through different
    // encoders and must still report it in the same words.
    const Row rows[] = {
        {"windows media has no encoder here", "clip.wmv", "Video file format not supported: "},
        {"an animated image extension", "clip.gif", "Video file format not supported: "},
        {"a folder that does not exist", "missing/clip.avi", "Failed to open file: "},
        {"a folder that does not exist, system encoder", "missing/clip.mp4", "Failed to open file: "},
    };
    emberlume::RenderSettings settings = scene.use(12.0, 0.25, darkBackground);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        PrivateFolder folder;
        const std::filesystem::path path = folder / row.fileName;
        auto exporter = exporterFor(path, settings);
        // The exporter is built without complaint; it is the first advance() that has to refuse
        // the path.
        const std::string message = emberlume::test::runtimeErrorOf([&] { exporter->advance(); });
        EXPECT_EQ(message.rfind(row.message, 0), 0u) << message;
        // The full path must appear in quotes whatever the reason, so the user can tell which
        // export failed.
        EXPECT_NE(message.find("\"" + path.generic_string() + "\""), std::string::npos) << message;
        EXPECT_FALSE(exporter->hasWriter());
        EXPECT_TRUE(folder.entries().empty());
    }
}

// One test for both, since each test pays for building the scene's pipeline.
TEST_F(RenderedEffectExportGlTest, VideoWriterIsChosenAtTheBeginningOrRefusedBeforeAnyFile) {
    checkWriterMadeAtTheBeginning(*scene);
    checkRefusedPaths(*scene);
}

TEST_F(RenderedEffectExportGlTest, VideoAbandonedOrFailedExportKeepsTheFileThatWasThere) {
    // "cancel" calls onCancel, "destroy" drops the exporter without a word, so its destructor has
    // to clean up, and "fullDisk" lets a write fail in the middle of the export.
    enum class Ending { cancel, destroy, fullDisk };
    struct Row {
        const char* name;
        const char* fileName;
        Ending ending;
    };
    const Row rows[] = {
        {"avi cancelled", "keep.avi", Ending::cancel},
        {"ogv dropped half-way", "keep.ogv", Ending::destroy},
        {"webm cancelled", "keep.webm", Ending::cancel},
        {"mp4 dropped half-way", "keep.mp4", Ending::destroy},
        {"avi on a full disk", "keep.avi", Ending::fullDisk},
        {"webm on a full disk", "keep.webm", Ending::fullDisk},
        {"mp4 on a full disk", "keep.mp4", Ending::fullDisk},
    };
    // 12.0 over 0.5 seconds makes 6 frames, so the rows that stop after 2 leave the video
    // unfinished.
    emberlume::RenderSettings settings = scene->use(12.0, 0.5, darkBackground);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        PrivateFolder folder;
        const std::filesystem::path path = folder / row.fileName;
        writeFileText(path, "the artist's earlier export");
        auto exporter = exporterFor(path, settings);
        switch (row.ending) {
        case Ending::cancel:
            EffectFileExport::runFrames(*exporter, 2);
            exporter->onCancel();
            break;
        case Ending::destroy:
            EffectFileExport::runFrames(*exporter, 2);
            exporter.reset();
            break;
        case Ending::fullDisk: {
            std::string message;
            {
                // The limit holds only inside this block. It has to be lifted before the checks,
                // whose own output could otherwise be cut by it.
                emberlume::test::FileSizeLimit limit(500);
                message = emberlume::test::runtimeErrorOf([&] { EffectFileExport::runToEnd(*exporter); });
            }
            EXPECT_NE(message.find("File too large"), std::string::npos) << message;
            break;
        }
        }
        // Cancelled and failed exporters are destroyed here too, so the folder is examined after
        // the destructor has had its turn. For the row that already dropped its exporter this does
        // nothing.
        exporter.reset();
        const std::vector<std::uint8_t> kept = readFileBytes(path);
        // Compared inside EXPECT_TRUE so that a failure prints a byte count and not the contents
        // of a whole video.
        EXPECT_TRUE(std::string(kept.begin(), kept.end()) == "the artist's earlier export")
            << "the target holds " << kept.size() << " other bytes";
        EXPECT_EQ(folder.entries(), std::vector<std::string>{row.fileName});
    }
}

TEST(VideoExporterFormats, OffersTheFormatsThisSystemCanWrite) {
    struct Row {
        VideoFileFormat format;
        bool supported;
    };
    // Each row names its format, so the table does not depend on the order of the enumeration.
    const Row rows[] = {{VideoFileFormat::MP4, true},
                        {VideoFileFormat::WMV, false},
                        {VideoFileFormat::OGV, true},
                        {VideoFileFormat::WEBM, true},
                        {VideoFileFormat::AVI, true}};
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(videoFileFormatNames[static_cast<std::size_t>(row.format)]));
        EXPECT_EQ(VideoEffectExporter::supportsFormatOnPlatform(row.format), row.supported);
    }
    // The extensions are looked up by the value of the enumeration, so the array has to follow its
    // order; a shifted entry would give a format the wrong extension.
    EXPECT_EQ(VideoEffectExporter::supportedFormats[static_cast<std::size_t>(VideoFileFormat::WEBM)], ".webm");
}
}
}
