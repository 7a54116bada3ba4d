/*
 * Exports still images from a real render pipeline and reads the PNG files back to check their
 * names, sizes and pixels. The fixture builds one scene, one thread pool and one effect with a
 * single particle, which its tests share, while each exporter gets its own capture rate and
 * duration. Exporters are stepped with advance() until they finish or fail, except where the
 * placement test calls onBegin, onFrame and onEnd itself to feed frames of known colour. The
 * sheet's grid arithmetic is plain calculation and is tested without the fixture.
 */
#include "editor/effectexport/ImageSequenceEffectExporter.h"
#include "editor/effectexport/SpriteSheetEffectExporter.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "editor/assets/ImageImport.h"
#include "tests/editor/rendering/PipelineTestScene.h"
#include "tests/support/ScratchFolder.h"
#include "tests/editor/effectexport/PngCheck.h"

namespace lumeditor::effectexport {
namespace {

using emberlume::test::PipelineTestScene;
using test::pngcheckAccepts;

// A frame is a square of this side, so one frame fills one cell of a sheet and takes cell * cell *
// 4 bytes.
constexpr std::uint32_t cell = PipelineTestScene::frameSize;

// As a set, the names compare without regard to the order in which the folder lists them.
std::set<std::string> fileNames(const std::filesystem::path& folder) {
    const std::vector<std::string> names = emberlume::test::folderEntries(folder);
    return {names.begin(), names.end()};
}

// A frame of one colour that says which frame it is.
std::vector<std::uint8_t> solidFrame(std::uint32_t index) {
    std::vector<std::uint8_t> pixels(std::size_t(cell) * cell * 4);
    for (std::size_t pixel = 0; pixel < pixels.size(); pixel += 4) {
        // Red carries the index: frame 0 gives 40 and frame 6 gives 160. Index 10, at 240, is the
        // last that fits in a byte. Full alpha tells a frame from an empty cell, which is
        // transparent.
        pixels[pixel] = static_cast<std::uint8_t>(40 + index * 20);
        pixels[pixel + 1] = 7;
        pixels[pixel + 2] = 9;
        pixels[pixel + 3] = 255;
    }
    return pixels;
}

// The shared objects are static, so the pipeline is built once for the suite and not for each
// test. Tests must therefore leave the scene and the effect as they found them.
class StillImageExporterGlTest : public testing::Test {
protected:
    static void SetUpTestSuite() {
        scene = std::make_unique<PipelineTestScene>();
        pool = std::make_shared<emberlume::ThreadPool>(2);
        effect = std::make_unique<emberlume::Effect>();
        effect->resources().images().emplace("white", emberlume::test::whiteImage());
        emberlume::test::addSingleParticle(*effect, glm::dvec3(0.0), glm::dvec4(0.2, 0.9, 0.3, 1.0), 0.4);
        // Takes the effect as it stands now, so the image and the particle have to be in it first.
        scene->pipeline->rebuildMaterials(*effect);
    }
    static void TearDownTestSuite() {
        // Released in the reverse order of their making, the scene with its pipeline last. Left
        // alone, these statics would live until the process ends.
        effect.reset();
        pool.reset();
        scene.reset();
    }

    // Works on a copy, so the shared scene's settings stay as they are. The frame count is the
    // rate times the duration: 10.0 over 1.0 gives 10 frames, 4.0 over 0.5 gives 2.
    static emberlume::RenderSettings settings(double captureRate, double duration) {
        emberlume::RenderSettings result = scene->settings;
        result.captureRate = captureRate;
        result.duration = duration;
        return result;
    }

    // The cap of 10000 steps turns an exporter that never finishes into a failure instead of a
    // hang. An exception from advance() passes through to the caller, which the write failure test
    // relies on.
    static void runToEnd(EffectExporter& exporter) {
        for (int step = 0; step < 10000 && !exporter.finished(); ++step) {
            exporter.advance();
        }
        ASSERT_TRUE(exporter.finished());
    }

    static inline std::unique_ptr<PipelineTestScene> scene;
    static inline std::shared_ptr<emberlume::ThreadPool> pool;
    static inline std::unique_ptr<emberlume::Effect> effect;
};

TEST_F(StillImageExporterGlTest, ImageSequenceWritesTheFramesOfItsRange) {
    struct Row {
        const char* name;
        const char* fileName;
        // Frames count from 1. A first of 0 is taken as 1, a last of 0 as the final frame, and a
        // last beyond the end is cut: of ten frames, 9 to 0 writes 9 and 10, and 10 to 12 writes
        // only 10.
        std::uint32_t first;
        std::uint32_t last;
        std::set<std::string> expected;
    };
    // Ten frames: a capture rate of 10 over one second.
    const Row rows[] = {
        {"plain stem gets a number", "smoke.png", 1, 3, {"smoke1.png", "smoke2.png", "smoke3.png"}},
        {"zero padded pattern", "frame_%03d.png", 5, 7, {"frame_005.png", "frame_006.png", "frame_007.png"}},
        {"no extension is png", "sparks", 9, 0, {"sparks9.png", "sparks10.png"}},
        {"hex numbers, first 0 is 1", "img_%x.png", 0, 0,
         {"img_1.png", "img_2.png", "img_3.png", "img_4.png", "img_5.png", "img_6.png", "img_7.png", "img_8.png",
          "img_9.png", "img_a.png"}},
        {"upper case extension kept", "Fire%d.PNG", 10, 12, {"Fire10.PNG"}},
        {"a literal percent names one file", "all%%.png", 1, 0, {"all%.png"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        emberlume::test::ScratchFolder folder("sequence");
        ImageSequenceEffectExporter exporter(folder.path() / row.fileName, pool, *scene->pipeline, *effect, 100,
                                             0.05, settings(10.0, 1.0), row.first, row.last);
        // The rows with an open or overlong range expect names that are right only for exactly ten
        // frames, so the test stops here on any other count.
        ASSERT_EQ(exporter.calculateFinalFrameCount(), 10u);
        runToEnd(exporter);
        // Equality of the sets also rules out extra files, such as a frame outside the range or a
        // leftover temporary.
        EXPECT_EQ(fileNames(folder.path()), row.expected);
        for (const std::string& name : row.expected) {
            std::filesystem::path path = folder.path() / name;
            EXPECT_TRUE(pngcheckAccepts(path)) << name;
            emberlume::ImageResource image = assets::loadImage(path, emberlume::ColorSpace::linear, false);
            EXPECT_EQ(image.width(), cell);
            EXPECT_EQ(image.height(), cell);
        }
    }
}

TEST_F(StillImageExporterGlTest, ImageSequenceRefusesPatternsAndFormatsItCanNotWrite) {
    struct Row {
        const char* name;
        const char* fileName;
        const char* message;
        // Rows that give no numbers ask for the whole range, so that only their file name can be
        // at fault.
        std::uint32_t first = 1;
        // Zero stands for the final frame, which is why a first of 3 with a last of 0 is reported
        // as "3 to 2" when there are 2 frames.
        std::uint32_t last = 0;
    };
    // Two frames: a capture rate of 4 over half a second. A range without frames used to finish
    // as a success with nothing written.
    const Row rows[] = {
        {"string conversion", "frame%s.png", "Filename format error: "},
        {"float conversion", "frame%5.2f.png", "Filename format error: "},
        {"count conversion", "frame%n.png", "Filename format error: "},
        {"jpeg extension", "frame%d.jpeg", "Image file format not supported: "},
        {"animated extension", "frame.gif", "Image file format not supported: "},
        {"last below first", "frame%d.png", "Frame range 2 to 1 holds none of the 2 frames", 2, 1},
        {"first past the frames", "frame%d.png", "Frame range 3 to 2 holds none of the 2 frames", 3, 0},
        {"both past the frames", "frame%d.png", "Frame range 5 to 9 holds none of the 2 frames", 5, 9},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        emberlume::test::ScratchFolder folder("sequence-refused");
        // Construction stands outside the try: a bad name or range is accepted here and refused by
        // the first advance().
        ImageSequenceEffectExporter exporter(folder.path() / row.fileName, pool, *scene->pipeline, *effect, 100,
                                             0.25, settings(4.0, 0.5), row.first, row.last);
        try {
            exporter.advance();
            FAIL() << "no error";
        } catch (const std::runtime_error& error) {
            // Only the start of the message is compared, so the rows need not spell out what
            // follows the colon.
            EXPECT_EQ(std::string(error.what()).rfind(row.message, 0), 0u) << error.what();
        }
        // The refusal has to come before any file is created.
        EXPECT_TRUE(fileNames(folder.path()).empty());
    }
}

TEST_F(StillImageExporterGlTest, ImageSequenceWriteFailureIsReported) {
    emberlume::test::ScratchFolder folder("sequence-missing");
    // The pattern and the range are good here; only the folder is absent, so the failure comes
    // from writing and not from the checks of the name.
    ImageSequenceEffectExporter exporter(folder.path() / "missing" / "f%d.png", pool, *scene->pipeline, *effect,
                                         100, 0.25, settings(4.0, 0.5), 1, 0);
    // The whole run is wrapped, since the test does not fix the step at which the error surfaces.
    EXPECT_THROW(runToEnd(exporter), std::runtime_error);
    // A failed export must not count as finished, or a caller that only asks finished() would take
    // it for a success.
    EXPECT_FALSE(exporter.finished());
}

TEST(SpriteSheetGridTest, AddsColumnsWhileTheSheetGetsNoLessSquareUpTo32) {
    struct Row {
        const char* name;
        std::uint32_t width;
        std::uint32_t height;
        std::uint32_t count;
        std::uint32_t columns;
        // In the last row the sides are 2097120 and 4128705. Each fits in 32 bits but their
        // product does not, so arithmetic on areas in 32 bits could choose the wrong number of
        // columns.
        std::uint64_t sheetWidth;
        std::uint64_t sheetHeight;
    };
    // The number of rows is the count over the columns, rounded up: ten frames in 3 columns need 4
    // rows, so the sheet is 3 * 128 = 384 by 4 * 128 = 512, and 2000 frames in 32 columns need 63.
    // Four frames of 256 by 64 are already square in one column; a second would make the sheet 512
    // by 128.
    const Row rows[] = {
        {"one frame", 128, 128, 1, 1, 128, 128},
        {"four frames", 128, 128, 4, 2, 256, 256},
        {"ten frames", 128, 128, 10, 3, 384, 512},
        {"sixty-four frames", 128, 128, 64, 8, 1024, 1024},
        {"two thousand frames stop at 32 columns", 128, 128, 2000, 32, 4096, 63 * 128},
        {"no frames sized as one", 128, 128, 0, 1, 128, 128},
        {"wide frames stack", 256, 64, 4, 1, 256, 256},
        {"large products do not wrap", 65535, 65535, 2000, 32, 32ull * 65535, 63ull * 65535},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(SpriteSheetEffectExporter::numSpritesPerRow(row.width, row.height, row.count), row.columns);
        auto [width, height] = SpriteSheetEffectExporter::calculateSpriteSheetDimensions(row.width, row.height,
                                                                                         row.count);
        EXPECT_EQ(width, row.sheetWidth);
        EXPECT_EQ(height, row.sheetHeight);
    }
}

TEST_F(StillImageExporterGlTest, SpriteSheetPlacesTheFirstFrameAtItsOrigin) {
    struct Row {
        const char* name;
        SpriteSheetOrigin origin;
        // Frame index shown in each cell of the upright image, top row first; -1 for an empty cell.
        std::vector<std::vector<int>> cells;
    };
    // Seven frames in a grid of 3 columns and 3 rows.
    const Row rows[] = {
        {"bottom left", SpriteSheetOrigin::bottomLeft, {{6, -1, -1}, {3, 4, 5}, {0, 1, 2}}},
        {"bottom right", SpriteSheetOrigin::bottomRight, {{-1, -1, 6}, {5, 4, 3}, {2, 1, 0}}},
        {"top left", SpriteSheetOrigin::topLeft, {{0, 1, 2}, {3, 4, 5}, {6, -1, -1}}},
        {"top right", SpriteSheetOrigin::topRight, {{2, 1, 0}, {5, 4, 3}, {-1, -1, 6}}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        emberlume::test::ScratchFolder folder("sheet-origin");
        std::filesystem::path path = folder.path() / "sheet.png";
        SpriteSheetEffectExporter exporter(path, pool, *scene->pipeline, *effect, 100, 0.25, settings(4.0, 1.0),
                                           row.origin);
        // The settings alone would give 4.0 * 1.0 = 4 frames, so a grid of 3 by 3 shows that the
        // count passed here decides the size of the sheet.
        exporter.onBegin(7);
        ASSERT_EQ(exporter.columns(), 3u);
        ASSERT_EQ(exporter.rows(), 3u);
        for (std::uint32_t frame = 0; frame < 7; ++frame) {
            // The pixels live only until the end of this statement, so onFrame has to be done with
            // them, or have its own copy, when it returns.
            exporter.onFrame(solidFrame(frame).data());
        }
        // The file is complete only after this call, so nothing may read it earlier.
        exporter.onEnd();
        ASSERT_TRUE(pngcheckAccepts(path));
        // The copy goes to a folder under the working directory and so outlives the scratch
        // folder; a later run overwrites it.
        std::filesystem::create_directories("sprite-sheets");
        std::filesystem::copy_file(path, std::filesystem::path("sprite-sheets") / (std::string(row.name) + ".png"),
                                   std::filesystem::copy_options::overwrite_existing);
        // Loaded without flipping: the first row is the top of the image as it is shown.
        emberlume::ImageResource image = assets::loadImage(path, emberlume::ColorSpace::linear, false);
        ASSERT_EQ(image.width(), 3 * cell);
        ASSERT_EQ(image.height(), 3 * cell);
        for (std::size_t cellRow = 0; cellRow < 3; ++cellRow) {
            for (std::size_t cellColumn = 0; cellColumn < 3; ++cellColumn) {
                const int expected = row.cells[cellRow][cellColumn];
                // Samples the middle of the cell, far from its neighbours: column 2 gives x = 2 *
                // cell + cell / 2.
                const std::size_t x = cellColumn * cell + cell / 2;
                const std::size_t y = cellRow * cell + cell / 2;
                const std::uint8_t* pixel = image.data().data() + (y * image.width() + x) * 4;
                SCOPED_TRACE(std::to_string(cellRow) + "," + std::to_string(cellColumn));
                if (expected < 0) {
                    // Only the alpha is checked, as the colour of a fully transparent pixel does
                    // not show.
                    EXPECT_EQ(pixel[3], 0);
                } else {
                    // The red value gives back the frame's index: the cell of frame 6 must read 40
                    // + 6 * 20 = 160.
                    EXPECT_EQ(pixel[0], 40 + expected * 20);
                    EXPECT_EQ(pixel[3], 255);
                }
            }
        }
    }
}

TEST_F(StillImageExporterGlTest, SpriteSheetOfTheRenderedEffectReplacesTheFileOnlyWhenComplete) {
    const std::filesystem::path folder = "sprite-sheets";
    std::filesystem::create_directories(folder);
    const std::filesystem::path path = folder / "effect-sheet.png";
    // A sheet from an earlier run would make the check for no file fail after the abandoned
    // export.
    std::filesystem::remove(path);
    {
        SpriteSheetEffectExporter exporter(path, pool, *scene->pipeline, *effect, 100, 0.125, settings(8.0, 1.0),
                                           SpriteSheetOrigin::topLeft);
        // The settings ask for 8.0 * 1.0 = 8 frames, so the sheet is still incomplete when the
        // exporter is destroyed after two steps.
        exporter.advance();
        exporter.advance();
        // Abandoned half-way: nothing is written.
    }
    EXPECT_FALSE(std::filesystem::exists(path));
    SpriteSheetEffectExporter exporter(path, pool, *scene->pipeline, *effect, 100, 0.125, settings(8.0, 1.0),
                                       SpriteSheetOrigin::topLeft);
    runToEnd(exporter);
    ASSERT_TRUE(pngcheckAccepts(path));
    emberlume::ImageResource image = assets::loadImage(path, emberlume::ColorSpace::linear, false);
    // Eight frames in 3 columns take 3 rows, with the ninth cell left empty.
    EXPECT_EQ(exporter.columns(), 3u);
    EXPECT_EQ(image.width(), 3 * cell);
    EXPECT_EQ(image.height(), 3 * cell);
    // The particle sits in the middle of the first cell (top left) in its green.
    const std::uint8_t* centre = image.data().data() + (std::size_t(cell / 2) * image.width() + cell / 2) * 4;
    // The particle's colour is 0.2, 0.9, 0.3, so green has to dominate. The wide bounds leave room
    // for blending and tell the particle from an empty or wrongly coloured cell.
    EXPECT_GT(centre[1], 150);
    EXPECT_LT(centre[0], 120);
}

}
}
