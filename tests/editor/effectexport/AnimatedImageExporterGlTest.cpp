/*
 * Exports a particle effect as GIF and APNG and compares the files with frames rendered separately
 * under the same settings. The export tests call the shared scene's use() for the settings, build
 * an exporter through animatedExporterFor and step it with runToEnd, runFrames or advance. Outside
 * tools then decode the result: APNG pixels must match exactly, GIF pixels only as closely as the
 * frame's palette permits. Further tests check which files remain after a refused, cancelled,
 * dropped or failed export, and that two exporters can run interleaved. The scene is a static
 * member of the fixture, so settings last chosen with use() belong to state that all these tests
 * share.
 */
#include "editor/effectexport/AnimatedImageEffectExporter.h"

#include <gtest/gtest.h>

#include <stb_image.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "editor/effectexport/apng.h"
#include "editor/effectexport/gif.h"
#include "tests/editor/effectexport/AnimationTestSupport.h"
#include "tests/editor/effectexport/EffectFileExport.h"
#include "tests/editor/effectexport/GifStructure.h"
#include "tests/support/FileSizeLimit.h"
#include "tests/support/ScratchFolder.h"
#include "tests/support/FailureMessage.h"

// Animated GIF and APNG exports of the effect files of tests/data, read back by gifsicle,
// pngcheck, apngdis and Pillow and compared with the frames the pipeline renders.
namespace lumeditor::effectexport {
namespace {

using emberlume::test::decodeWithPillow;
using emberlume::test::DecodedAnimation;
using emberlume::test::flipRows;
using emberlume::test::GifBlocks;
using emberlume::test::GifWalker;
using emberlume::test::l1;
using emberlume::test::ProcessResult;
using emberlume::test::readBytes;
using emberlume::test::runProcess;
using emberlume::test::ScratchFolder;
using emberlume::test::writeBytes;
using test::darkBackground;
using test::EffectFileExport;
using test::RenderedEffectExportGlTest;

using Frame = std::vector<std::uint8_t>;

// Frames are square; the signed copy suits the helpers that take int widths and heights.
constexpr int frameSide = static_cast<int>(EffectFileExport::side);

// The distance from a colour to the nearest entry of a GIF colour table, the transparent
// entry 0 aside: the largest error the palette allows for that colour.
int nearestEntryDistance(const std::vector<std::uint8_t>& table, const std::uint8_t* colour) {
    // A table with no entry beyond 0 returns this maximum, which no pixel error can exceed.
    int best = std::numeric_limits<int>::max();
    // Entries are three bytes each, so a 768-byte table has 256 entries and the loop covers 1 to
    // 255.
    for (std::size_t entry = 1; entry < table.size() / 3; ++entry) {
        best = std::min(best, l1(&table[entry * 3], colour));
    }
    return best;
}

// Returns the pixels as RGBA with the top row first. A file that cannot be decoded records a
// failure and yields an empty frame, so the caller carries on and its pixel comparison fails as
// well.
Frame pngPixels(const std::filesystem::path& file, int& width, int& height) {
    std::vector<std::uint8_t> png = readBytes(file);
    int channels = 0;
    // The final 4 makes stb_image expand every layout to RGBA, which the copy below relies on for
    // its length; channels only receives the count stored in the file.
    stbi_uc* decoded = stbi_load_from_memory(png.data(), static_cast<int>(png.size()), &width, &height, &channels, 4);
    if (decoded == nullptr) {
        ADD_FAILURE() << "cannot decode " << file;
        return {};
    }
    // The width is widened before multiplying so that the byte count is not computed in int. The
    // copy has to be complete before the decoder's buffer is freed.
    Frame pixels(decoded, decoded + static_cast<std::ptrdiff_t>(width) * height * 4);
    stbi_image_free(decoded);
    return pixels;
}

// Borrows the pool, pipeline and effect of the fixture's static scene, so it may only be called
// while that scene exists. Pass settings obtained from the scene's use(), so that exporter and
// scene agree.
std::unique_ptr<AnimatedImageEffectExporter> animatedExporterFor(const std::filesystem::path& path,
                                                                 const emberlume::RenderSettings& settings) {
    EffectFileExport& scene = *RenderedEffectExportGlTest::scene;
    return std::make_unique<AnimatedImageEffectExporter>(path, scene.pool, *scene.scene.pipeline, scene.asset.effect(),
                                                         EffectFileExport::particleCapacity, EffectFileExport::timeStep,
                                                         settings);
}

TEST_F(RenderedEffectExportGlTest, ApngHoldsExactlyTheRenderedFrames) {
    struct Row {
        const char* name;
        double captureRate;
        std::optional<glm::dvec4> background;
        // Milliseconds, the unit Pillow reports: 1000 / 12 = 83.3 gives 83 and 1000 / 7 = 142.9
        // gives 143.
        int delay;
    };
    const Row rows[] = {
        {"12 frames a second with the alpha of a transparent background", 12.0, std::nullopt, 83},
        {"7 frames a second over a background", 7.0, darkBackground, 143},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ScratchFolder folder("apng-export");
        emberlume::RenderSettings settings = scene->use(row.captureRate, 0.5, row.background);
        // The reference frames come from the same settings as the export, with their rows stored
        // bottom-up.
        std::vector<Frame> rendered = scene->renderedFrames(settings);
        std::filesystem::path file = folder.path() / "fire.apng";
        auto exporter = animatedExporterFor(file, settings);
        EffectFileExport::runToEnd(*exporter);
        const std::size_t count = exporter->calculateFinalFrameCount();
        // Fatal, because the loop below indexes the rendered frames up to this count.
        ASSERT_EQ(rendered.size(), count);
        // The listing must come before apngdis and the Pillow script run, since both put their
        // frames into this same folder. Here it shows that the export left nothing but the
        // finished file.
        EXPECT_EQ(emberlume::test::folderEntries(folder.path()), std::vector<std::string>{"fire.apng"});
        EffectFileExport::keepForViewing(file, row.background ? "fire-background.apng" : "fire-transparent.apng");

        ProcessResult check = runProcess({"pngcheck", "-v", file.string()});
        EXPECT_EQ(check.exitCode, 0) << check.output;
        EXPECT_NE(check.output.find("No errors detected"), std::string::npos) << check.output;

        // Writes each frame as a numbered PNG with the prefix "out" next to the input, where the
        // loop picks it up.
        ProcessResult split = runProcess({"apngdis", file.string(), "out"});
        ASSERT_EQ(split.exitCode, 0) << split.output;
        DecodedAnimation pillow = decodeWithPillow(file, folder.path());
        EXPECT_EQ(pillow.frames.size(), count);
        EXPECT_EQ(pillow.durations, std::vector<int>(count, row.delay));
        for (std::size_t f = 0; f < count; ++f) {
            SCOPED_TRACE("frame " + std::to_string(f));
            // apngdis pads the numbers to the digits of the frame count.
            std::string number = std::to_string(f + 1);
            // With 12 frames the first becomes "01" and the last stays "12". f + 1 never exceeds
            // the count, so the subtraction cannot wrap below zero.
            number.insert(0, std::to_string(count).size() - number.size(), '0');
            int width = 0;
            int height = 0;
            Frame extracted = pngPixels(folder.path() / ("out" + number + ".png"), width, height);
            EXPECT_EQ(width, frameSide);
            EXPECT_EQ(height, frameSide);
            // Both decoders deliver the top row first, so the bottom-up render is flipped once and
            // serves both comparisons.
            const Frame upright = flipRows(rendered[f], frameSide, frameSide);
            // Comparing inside EXPECT_TRUE keeps gtest from printing the contents of two pixel
            // buffers on a mismatch.
            EXPECT_TRUE(extracted == upright) << "apngdis frame differs from the rendered one";
            // The frame count check above is not fatal, so this one stops the test before an index
            // past the decoded frames.
            ASSERT_LT(f, pillow.frames.size());
            EXPECT_TRUE(pillow.frames[f] == upright) << "Pillow frame differs from the rendered one";
        }
        // The top-left corner shows the background, or nothing at all without one.
        const glm::ivec4 corner = row.background ? EffectFileExport::backgroundPixel(*row.background) : glm::ivec4(0);
        ASSERT_FALSE(pillow.frames.empty());
        const Frame& first = pillow.frames.front();
        EXPECT_EQ(glm::ivec4(first[0], first[1], first[2], first[3]), corner);
    }
}

TEST_F(RenderedEffectExportGlTest, GifHoldsTheRenderedFramesWithinThePaletteError) {
    struct Row {
        const char* name;
        const char* fileName;
        // The name expected on disk, which differs from the requested one only in the row without
        // an extension.
        const char* writtenName;
        double captureRate;
        double duration;
        std::optional<glm::dvec4> background;
        bool transparent;
        // Hundredths of a second, the unit of the GIF format: 100 / 12 = 8.3 gives 8, 100 / 7 =
        // 14.3 gives 14 and 100 / 250 = 0.4 gives 0.
        int delay;
    };
    const Row rows[] = {
        {"opaque background: later frames only carry the changes", "fire.gif", "fire.gif", 12.0, 0.5, darkBackground,
         false, 8},
        {"background alpha below one half is transparent mode", "fire.gif", "fire.gif", 12.0, 0.5,
         glm::dvec4(0.1, 0.1, 0.15, 0.49), true, 8},
        {"no background, no extension: a transparent gif", "fire", "fire.gif", 7.0, 0.5, std::nullopt, true, 14},
        {"above 200 frames a second: delay 0 and no loop", "fire.gif", "fire.gif", 250.0, 0.02, darkBackground,
         false, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ScratchFolder folder("gif-export");
        emberlume::RenderSettings settings = scene->use(row.captureRate, row.duration, row.background);
        std::vector<Frame> rendered = scene->renderedFrames(settings);
        auto exporter = animatedExporterFor(folder.path() / row.fileName, settings);
        EXPECT_EQ(exporter->transparentMode(), row.transparent);
        EffectFileExport::runToEnd(*exporter);
        const std::filesystem::path file = folder.path() / row.writtenName;
        // The exporter must report the name it really wrote, so a request for "fire" has to come
        // back as "fire.gif".
        EXPECT_EQ(exporter->path(), file);
        // Checked before decodeWithPillow adds its frame files to the folder.
        EXPECT_EQ(emberlume::test::folderEntries(folder.path()), std::vector<std::string>{row.writtenName});
        const std::size_t count = exporter->calculateFinalFrameCount();
        ASSERT_EQ(rendered.size(), count);
        EffectFileExport::keepForViewing(file, std::string(row.transparent ? "transparent-" : "opaque-") +
                                                   std::to_string(int(row.captureRate)) + "fps.gif");

        ProcessResult info = runProcess({"gifsicle", "--info", file.string()});
        ASSERT_EQ(info.exitCode, 0) << info.output;
        EXPECT_NE(info.output.find(std::to_string(count) + " images"), std::string::npos) << info.output;
        // Compares two truths: the loop marker must be present exactly when the delay is not zero,
        // so a missing loop and an unwanted one both fail.
        EXPECT_EQ(info.output.find("loop forever") != std::string::npos, row.delay != 0) << info.output;
        // A warning fails the row even if gifsicle exits with 0.
        EXPECT_EQ(info.output.find("warning"), std::string::npos) << info.output;

        // The walker supplies what is stored per frame, the delay and the colour table, while
        // Pillow supplies the composited picture. The pixel check needs both, so both counts are
        // asserted before the loop indexes them.
        GifBlocks blocks = GifWalker(readBytes(file)).walk();
        ASSERT_EQ(blocks.frames.size(), count);
        DecodedAnimation decoded = decodeWithPillow(file, folder.path());
        ASSERT_EQ(decoded.frames.size(), count);
        EXPECT_EQ(decoded.width, frameSide);
        EXPECT_EQ(decoded.height, frameSide);
        // Pillow reports milliseconds, hence ten times the stored hundredths: a delay of 8 reads
        // back as 80.
        EXPECT_EQ(decoded.durations, std::vector<int>(count, row.delay * 10));
        for (std::size_t f = 0; f < count; ++f) {
            SCOPED_TRACE("frame " + std::to_string(f));
            EXPECT_EQ(blocks.frames[f].delay, row.delay);
            const Frame upright = flipRows(rendered[f], frameSide, frameSide);
            const Frame& shown = decoded.frames[f];
            // Counting gives one failure per frame instead of one per pixel. A single pixel can
            // add two, for a wrong alpha and for a wrong colour.
            int mismatches = 0;
            for (std::size_t p = 0; p < shown.size(); p += 4) {
                // In transparent mode the rendered alpha decides pixel by pixel. Below the
                // threshold only full transparency is required, as the colour of an invisible
                // pixel has no meaning.
                if (row.transparent && upright[p + 3] < gif::alphaThreshold) {
                    mismatches += shown[p + 3] != 0;
                    continue;
                }
                // Shown opaque, either left as the frame before showed it (the exact colour) or
                // the nearest entry of this frame's palette.
                mismatches += shown[p + 3] != 255;
                // Suppose the nearest palette entry is 3 away from the rendered colour: an error
                // of 0 or 3 passes and 4 counts as a mismatch. Testing for 0 first also spares
                // exact pixels the search through the table.
                const int error = l1(&shown[p], &upright[p]);
                mismatches += error != 0 && error > nearestEntryDistance(blocks.frames[f].colourTable, &upright[p]);
            }
            EXPECT_EQ(mismatches, 0);
        }
        // The corner shows the background colour, or is see-through without a background.
        const Frame& first = decoded.frames.front();
        // Goes by the background and not by row.transparent: the row with alpha 0.49 is in
        // transparent mode, yet its corner must still be opaque and show the background colour.
        if (!row.background) {
            EXPECT_EQ(first[3], 0);
        } else {
            const glm::ivec4 background = EffectFileExport::backgroundPixel(*row.background);
            const std::uint8_t expected[3] = {std::uint8_t(background.r), std::uint8_t(background.g),
                                              std::uint8_t(background.b)};
            EXPECT_EQ(first[3], 255);
            // The palette may shift the colour slightly; 6 is the sum over three channels, for
            // instance 2 in each.
            EXPECT_LE(l1(first.data(), expected), 6);
        }
    }
}

// Paths it can not write fail at the beginning, before any file is created.
void checkRefusedAnimationPaths(EffectFileExport& scene) {
    struct Row {
        const char* name;
        const char* fileName;
        const char* message;
    };
    // The first two rows are turned down for their extension. The last has a valid one and gets as
    // far as opening the file, hence the different message.
    const Row rows[] = {
        {"a still image extension", "still.png", "Image file format not supported: "},
        {"an upper-case video extension", "clip.MP4", "Image file format not supported: "},
        {"a folder that does not exist", "missing/anim.gif", "Failed to open file: "},
    };
    emberlume::RenderSettings settings = scene.use(12.0, 0.25, std::nullopt);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ScratchFolder folder("animated-refused");
        const std::filesystem::path path = folder.path() / row.fileName;
        auto exporter = animatedExporterFor(path, settings);
        // Building the exporter does not fail; the error comes out of the first advance().
        const std::string message = emberlume::test::runtimeErrorOf([&] { exporter->advance(); });
        // rfind with position 0 can only match at the very start, so this is a prefix test.
        EXPECT_EQ(message.rfind(row.message, 0), 0u) << message;
        // The message has to name the full path in quotes, written with forward slashes.
        EXPECT_NE(message.find("\"" + path.generic_string() + "\""), std::string::npos) << message;
        EXPECT_FALSE(exporter->hasOutput());
        EXPECT_TRUE(emberlume::test::folderEntries(folder.path()).empty());
    }
}

TEST_F(RenderedEffectExportGlTest, AnimatedImageAbandonedOrFailedExportKeepsTheFileThatWasThere) {
    // Three ways to stop short: an explicit cancel, destruction without cancel or end, and a write
    // error during the run.
    enum class Ending { cancel, destroy, fullDisk };
    struct Row {
        const char* name;
        const char* fileName;
        Ending ending;
        // Only read for fullDisk, so the other rows can leave it null.
        const char* messageStart;
    };
    const Row rows[] = {
        {"gif cancelled", "keep.gif", Ending::cancel, nullptr},
        {"apng cancelled", "keep.apng", Ending::cancel, nullptr},
        {"gif dropped half-way", "keep.gif", Ending::destroy, nullptr},
        {"apng dropped half-way", "keep.apng", Ending::destroy, nullptr},
        {"gif on a full disk", "keep.gif", Ending::fullDisk, "gif: Failed to "},
        {"apng on a full disk", "keep.apng", Ending::fullDisk, "apng: Failed to "},
    };
    emberlume::RenderSettings settings = scene->use(12.0, 0.5, darkBackground);
    const std::vector<std::uint8_t> earlier = {'e', 'a', 'r', 'l', 'i', 'e', 'r'};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ScratchFolder folder("animated-kept");
        const std::filesystem::path path = folder.path() / row.fileName;
        // The target already exists before the export starts. Whatever the ending, these seven
        // bytes have to survive, which rules out writing over the target while frames are still
        // coming in.
        writeBytes(path, earlier);
        auto exporter = animatedExporterFor(path, settings);
        switch (row.ending) {
        case Ending::cancel:
            // Two frames take the export past its beginning, so the cancel meets work in progress.
            EffectFileExport::runFrames(*exporter, 2);
            exporter->onCancel();
            EXPECT_FALSE(exporter->hasOutput());
            // After a cancel, further frames and the end must be refused rather than start a new
            // file. The temporary buffer lives until the call returns, so the pointer stays valid
            // throughout.
            EXPECT_EQ(emberlume::test::runtimeErrorOf([&] { exporter->onFrame(std::vector<std::uint8_t>(frameSide * frameSide * 4).data()); }),
                      "Failed to find output stream");
            EXPECT_EQ(emberlume::test::runtimeErrorOf([&] { exporter->onEnd(); }), "Failed to find output stream");
            break;
        case Ending::destroy:
            EffectFileExport::runFrames(*exporter, 2);
            // Runs only the destructor, with neither onCancel nor onEnd before it.
            exporter.reset();
            break;
        case Ending::fullDisk: {
            std::string message;
            {
                // The limit stands in for a full disk by making writes fail part-way. The inner
                // block ends it before the checks and the following rows, while message is
                // declared outside so that it outlives the block.
                emberlume::test::FileSizeLimit limit(1500);
                message = emberlume::test::runtimeErrorOf([&] { EffectFileExport::runToEnd(*exporter); });
            }
            EXPECT_EQ(message.rfind(row.messageStart, 0), 0u) << message;
            // The system's text for the write error must be carried through into the exporter's
            // message.
            EXPECT_NE(message.find("File too large"), std::string::npos) << message;
            EXPECT_NE(message.find("\"" + path.generic_string() + "\""), std::string::npos) << message;
            break;
        }
        }
        EXPECT_EQ(readBytes(path), earlier);
        // The folder is listed only once the exporter is gone, so anything its destructor leaves
        // behind would show up. After the destroy ending the pointer is already null and this does
        // nothing.
        exporter.reset();
        EXPECT_EQ(emberlume::test::folderEntries(folder.path()), std::vector<std::string>{row.fileName});
    }
}

// Every exporter keeps its own GIF frame buffer and APNG chunk numbering: two exports stepped
// in turns write the same bytes as one alone, and the encoders' process-wide state is left as
// it was.
TEST_F(RenderedEffectExportGlTest, AnimatedImageExportsRunInTurnsWithoutSharingEncoderState) {
    const char* const fileNames[] = {"turns.gif", "turns.apng"};
    emberlume::RenderSettings settings = scene->use(12.0, 0.5, darkBackground);
    for (const char* fileName : fileNames) {
        SCOPED_TRACE(fileName);
        ScratchFolder folder("animated-turns");
        // Recognisable values are planted in the encoders' globals. An export that used either one
        // instead of its own state would change it and fail the comparison at the end of the loop.
        gif::outFrame = {1, 2, 3, 4};
        apng_seq_num = 41;
        auto alone = animatedExporterFor(folder.path() / ("alone-" + std::string(fileName)), settings);
        EffectFileExport::runToEnd(*alone);
        auto first = animatedExporterFor(folder.path() / ("first-" + std::string(fileName)), settings);
        auto second = animatedExporterFor(folder.path() / ("second-" + std::string(fileName)), settings);
        // The steps alternate strictly, so each exporter resumes after the other has just encoded.
        // Shared state would mix one's previous frame or chunk numbers into the other's file.
        while (!first->finished() || !second->finished()) {
            first->advance();
            second->advance();
        }
        const std::vector<std::uint8_t> expected = readBytes(alone->path());
        // Without this check, three empty files would count as equal.
        EXPECT_FALSE(expected.empty());
        EXPECT_TRUE(readBytes(first->path()) == expected);
        EXPECT_TRUE(readBytes(second->path()) == expected);
        EXPECT_EQ(gif::outFrame, std::vector<std::uint8_t>({1, 2, 3, 4}));
        EXPECT_EQ(apng_seq_num, 41);
    }
    // Puts the globals back so the planted values do not reach later tests in the same process.
    gif::outFrame.clear();
    apng_seq_num = 0;
}

// The GIF mode follows the background; before the beginning there is no file to write to.
void checkModeAndNothingBeforeTheBeginning(EffectFileExport& scene) {
    struct Row {
        const char* name;
        std::optional<glm::dvec4> background;
        bool transparent;
    };
    // The two alphas 0.5 and 0.49 pin down the boundary: one half still counts as opaque, anything
    // lower selects transparent mode, and so does having no background.
    const Row rows[] = {
        {"no background", std::nullopt, true},
        {"opaque background", glm::dvec4(0.2, 0.3, 0.4, 1.0), false},
        {"half transparent background is opaque", glm::dvec4(0.2, 0.3, 0.4, 0.5), false},
        {"background alpha 0.49", glm::dvec4(0.2, 0.3, 0.4, 0.49), true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ScratchFolder folder("animated-mode");
        // use() is evaluated as an argument, so the scene is already set up when the helper builds
        // the exporter from it.
        auto exporter = animatedExporterFor(folder.path() / "mode.gif", scene.use(12.0, 0.25, row.background));
        EXPECT_EQ(exporter->transparentMode(), row.transparent);
        // The format is decided at the beginning, not by the constructor, so even a ".gif" path
        // has none yet.
        EXPECT_FALSE(exporter->format().has_value());
        Frame black(std::size_t{frameSide} * frameSide * 4, 0);
        // The callbacks are called directly, bypassing advance(), which would otherwise perform
        // the beginning first.
        EXPECT_EQ(emberlume::test::runtimeErrorOf([&] { exporter->onFrame(black.data()); }), "Failed to find output stream");
        EXPECT_EQ(emberlume::test::runtimeErrorOf([&] { exporter->onEnd(); }), "Failed to find output stream");
        // Cancelling an export that never began must be harmless and create no file.
        EXPECT_NO_THROW(exporter->onCancel());
        EXPECT_TRUE(emberlume::test::folderEntries(folder.path()).empty());
    }
}

// One test for both, since each test pays for building the scene's pipeline.
TEST_F(RenderedEffectExportGlTest, AnimatedImageWritesNothingBeforeABeginningThatSucceeds) {
    // Each helper calls use() itself, so neither depends on the settings the other leaves in the
    // scene.
    checkRefusedAnimationPaths(*scene);
    checkModeAndNothingBeforeTheBeginning(*scene);
}

TEST(AnimatedImageExporterDelays, FollowTheCaptureRate) {
    struct Row {
        const char* name;
        double captureRate;
        std::uint32_t gifDelay;
        std::int32_t apngDelay;
    };
    // GIF delays are 100 / rate and APNG delays 1000 / rate, rounded. At 40 a second 2.5 becomes 3
    // while 25 is exact; at 250 the GIF delay of 0.4 drops to 0 while APNG still holds 4. A rate
    // of 1e-9 would need 1e11 and 1e12 units, so both are held at their maximum, and a rate that
    // is not a number gives 0.
    const Row rows[] = {
        {"12 frames a second", 12.0, 8, 83},
        {"7 frames a second", 7.0, 14, 143},
        {"30 frames a second", 30.0, 3, 33},
        {"halves round away from zero", 40.0, 3, 25},
        {"one frame a second", 1.0, 100, 1000},
        {"above 200 frames a second", 250.0, 0, 4},
        {"the highest capture rate", 1000.0, 0, 1},
        {"not a number", std::nan(""), 0, 0},
        {"a rate near zero is clamped, not wrapped", 1e-9, gif::maxDelay, std::numeric_limits<std::int32_t>::max()},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(AnimatedImageEffectExporter::gifDelayOf(row.captureRate), row.gifDelay);
        EXPECT_EQ(AnimatedImageEffectExporter::apngDelayOf(row.captureRate), row.apngDelay);
    }
}

}
}
