#include "tests/editor/ui/files/RenderWindowFixture.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "editor/assets/EffectAssetExport.h"
#include "editor/assets/MaterialExport.h"
#include "editor/effectexport/SpriteSheetEffectExporter.h"
#include "editor/filebrowser/FileDialog.h"
#include "editor/platform/Glfw.h"
#include "tests/editor/effectexport/VideoTestSupport.h"
#include "tests/support/ProcessRunner.h"

namespace lumeditor::ui::test {
namespace {

namespace fs = std::filesystem;

// What Pillow reads in an image file: format, width, height and frame count.
struct ImageFacts {
    std::string format;
    int width = 0;
    int height = 0;
    int frames = 0;
};

ImageFacts readWithPillow(const fs::path& path) {
    const emberlume::test::ProcessResult result = emberlume::test::runProcess(
        {"/usr/bin/python3", "-c",
         "import sys\nfrom PIL import Image\nimage = Image.open(sys.argv[1])\nimage.load()\n"
         "print(image.format, image.size[0], image.size[1], getattr(image, 'n_frames', 1))",
         path.string()});
    EXPECT_EQ(result.exitCode, 0) << result.output;
    ImageFacts facts;
    std::istringstream line(result.output);
    line >> facts.format >> facts.width >> facts.height >> facts.frames;
    return facts;
}

std::string containerDuration(const fs::path& path) {
    const emberlume::test::ProcessResult result = emberlume::test::runProcess(
        {"ffprobe", "-v", "error", "-show_entries", "format=duration", "-of", "default=noprint_wrappers=1:nokey=1",
         path.string()});
    EXPECT_EQ(result.exitCode, 0) << result.output;
    return effectexport::test::trimmed(result.output);
}

class RenderWindowExportGlTest : public RenderWindowTest {
protected:
    RenderWindowExportGlTest() {
        startController();
        emberlume::RenderSettings& settings = window.workingSettings();
        settings.frameWidth = 32;
        settings.frameHeight = 16;
        settings.captureRate = 4.0;
        settings.duration = 1.0;
    }
};

// The preview button's request renders through the controller and the frames play in the window.
TEST_F(RenderWindowExportGlTest, APreviewRendersThroughTheControllerAndPlaysInTheWindow) {
    window.requestPreview();
    frame();
    runToEnd();
    ASSERT_TRUE(errors.empty()) << errors.front().title << ": " << errors.front().message;
    const auto& frames = window.previewFrames();
    ASSERT_TRUE(frames);
    EXPECT_EQ(frames->frameWidth(), 128u);
    EXPECT_EQ(frames->frameHeight(), 64u);
    EXPECT_EQ(frames->frameCount(), window.exportFrameCount());
    EXPECT_EQ(frames->frameCount(), 4u);
    EXPECT_NE(window.previewTexture(), graphics::invalidHandle);
    EXPECT_EQ(window.renderProgress(), -1.0);
    ASSERT_GE(root.progresses.size(), 2u);
    EXPECT_GE(root.progresses.front(), 0.0);
    EXPECT_EQ(window.previewCounterText(), "1/4");

    // A quarter second per frame at 4 frames a second.
    frame();
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    frame();
    EXPECT_GE(window.previewFrameIndex(), 1u);
    window.togglePreviewPause();
    const std::uint32_t paused = window.previewFrameIndex();
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    frame();
    EXPECT_EQ(window.previewFrameIndex(), paused);

    const fs::path png = screen.writePng(std::filesystem::path(framesFolder) / "render-window-preview.png");
    SCOPED_TRACE(png.string());
    // Default style: the content starts after the window padding below a title bar of one
    // font size and twice the frame padding; the 2:1 preview is 15 font sizes wide.
    const ImGuiStyle& style = ImGui::GetStyle();
    const float left = 10.0f + style.WindowPadding.x;
    const float top = 10.0f + ImGui::GetFontSize() + 2.0f * style.FramePadding.y + style.WindowPadding.y;
    const float width = 15.0f * ImGui::GetFontSize();
    const auto centre = screen.at(static_cast<int>(left + width / 2.0f), static_cast<int>(top + width / 4.0f));
    EXPECT_GT(centre[1], centre[0] + 60) << "the green particle in the middle of the preview";
    EXPECT_GT(centre[1], centre[2] + 60);
    // Around it the frame is transparent and the checkerboard shows through, grey.
    const auto corner = screen.at(static_cast<int>(left + 3.0f), static_cast<int>(top + 3.0f));
    EXPECT_EQ(corner[0], corner[1]);
    EXPECT_EQ(corner[1], corner[2]);
    EXPECT_GE(corner[0], 60);
}

TEST_F(RenderWindowExportGlTest, CancelStopsTheRenderAndClearsThePreview) {
    window.workingSettings().captureRate = 12.0;
    window.workingSettings().duration = 2.0;
    window.requestPreview();
    applicationFrame(2);
    frame();
    EXPECT_GE(window.renderProgress(), 0.0) << "a render runs";
    EXPECT_TRUE(controller->running());
    frame();
    const fs::path png = screen.writePng(std::filesystem::path(framesFolder) / "render-window-busy.png");
    SCOPED_TRACE(png.string());
    // The progress bar's fill, in the histogram colour, starts at the left of the progress row.
    const ImVec4 fill = ImGui::GetStyle().Colors[ImGuiCol_PlotHistogram];
    bool filled = false;
    for (int y = 300; y < 590 && !filled; ++y) {
        const auto pixel = screen.at(20, y);
        filled = std::abs(pixel[0] - static_cast<int>(fill.x * 255.0f)) <= 2 &&
                 std::abs(pixel[1] - static_cast<int>(fill.y * 255.0f)) <= 2 &&
                 std::abs(pixel[2] - static_cast<int>(fill.z * 255.0f)) <= 2;
    }
    EXPECT_TRUE(filled) << "no progress shown";
    window.cancelExport();
    applicationFrame(0);
    frame();
    EXPECT_FALSE(controller->running());
    EXPECT_EQ(window.renderProgress(), -1.0);
    EXPECT_FALSE(window.previewFrames());
    EXPECT_EQ(window.previewTexture(), graphics::invalidHandle);
    runToEnd();
    EXPECT_FALSE(window.previewFrames()) << "the cancelled run still delivered";
    EXPECT_TRUE(errors.empty());
}

// The controller refuses such a range too, also when it comes from elsewhere than this window.
TEST_F(RenderWindowExportGlTest, TheControllerReportsASequenceRangeWithoutFramesAsAFailure) {
    RenderAndExportEvent event;
    event.outputPath = folder / "frame.png";
    event.exportType = RenderWindow::exportTypeImageSequence;
    event.firstFrame = 4;
    event.lastFrame = 2;
    event.renderSettings = window.workingSettings();
    events::EventChannel::queue(event);
    runToEnd();
    // The controller's report, then the task queue's as the application gives it.
    ASSERT_EQ(errors.size(), 2u);
    EXPECT_EQ(errors.front().title, "Failed to render effect");
    EXPECT_NE(errors.front().message.find("Frame range 4 to 2 holds none of the 4 frames"), std::string::npos)
        << errors.front().message;
    EXPECT_TRUE(emberlume::test::folderEntries(folder.path()).empty());
    EXPECT_EQ(window.renderProgress(), -1.0);
}

// The window shows the sprite sheet of the frames asked for, the whole part of duration x
// capture rate / playback speed (counted here on integers), and the export writes the sheet it
// shows, also at the preferences' time steps, where the steps' sums round below the interval.
TEST_F(RenderWindowExportGlTest, TheSpriteSheetIsWrittenAtTheSizeTheWindowShows) {
    struct Row {
        const char* name;
        const char* file;
        int rate;
        int hundredthsOfDuration;
        int tenthsOfSpeed;
        double timeStep;
    };
    const Row rows[] = {
        {"10 fps x 1 s", "ten.png", 10, 100, 10, 0.01},
        {"8 fps x 1 s", "eight.png", 8, 100, 10, 0.01},
        {"11 fps x 2 s", "eleven.png", 11, 200, 10, 0.01},
        {"10 fps x 1 s at speed 2", "double.png", 10, 100, 20, 0.01},
        {"10 fps x 1 s in steps of 1/60", "sixtieth.png", 10, 100, 10, 1.0 / 60.0},
        {"7 fps x 1.3 s at speed 1.3", "seven.png", 7, 130, 13, 0.01},
    };
    emberlume::RenderSettings& settings = window.workingSettings();
    settings.frameWidth = 200;
    settings.frameHeight = 150;
    window.exportType(RenderWindow::exportTypeSpriteSheet);
    window.fileFormat(0);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        userSettings.exportSettings.simulationTimeStep = row.timeStep;
        window.simulationTimeStep(row.timeStep);
        settings.captureRate = row.rate;
        settings.duration = row.hundredthsOfDuration / 100.0;
        settings.playbackSpeed = row.tenthsOfSpeed / 10.0;
        const auto asked =
            static_cast<std::uint32_t>(std::max(1, row.hundredthsOfDuration * row.rate / (10 * row.tenthsOfSpeed)));
        const auto expected = effectexport::SpriteSheetEffectExporter::calculateSpriteSheetDimensions(200, 150, asked);
        EXPECT_EQ(window.exportImageSize(), expected);
        window.exportFilepath(folder / row.file);
        window.renderAndExport(true);
        frame();
        runToEnd();
        ASSERT_TRUE(errors.empty()) << errors.front().title << ": " << errors.front().message;
        const ImageFacts facts = readWithPillow(folder / row.file);
        EXPECT_EQ(static_cast<std::uint64_t>(facts.width), expected.first);
        EXPECT_EQ(static_cast<std::uint64_t>(facts.height), expected.second);
    }
}

// Every kind and format the window offers, exported from the window and read back by tools of
// their own.
TEST_F(RenderWindowExportGlTest, EachFormatExportsFromTheWindowAndReadsBack) {
    struct Row {
        const char* name;
        int type;
        const char* format;
        const char* file;
        // For an image sequence, the files of the frames.
        std::vector<const char*> sequence;
        std::string pillowFormat;
        int frames;
        std::string codec;
    };
    const Row rows[] = {
        {"sprite sheet PNG", 0, ".png", "sheet.png", {}, "PNG", 1, ""},
        {"sprite sheet TGA", 0, ".tga", "sheet.tga", {}, "TGA", 1, ""},
        {"sprite sheet BMP", 0, ".bmp", "sheet.bmp", {}, "BMP", 1, ""},
        {"sprite sheet JPEG", 0, ".jpg", "sheet.jpg", {}, "JPEG", 1, ""},
        {"image sequence PNG", 1, ".png", "frame.png", {"frame1.png", "frame2.png", "frame3.png", "frame4.png"},
         "PNG", 1, ""},
        {"image sequence JPEG", 1, ".jpg", "shot_%02d.jpg", {"shot_01.jpg", "shot_02.jpg", "shot_03.jpg", "shot_04.jpg"},
         "JPEG", 1, ""},
        {"animated GIF", 2, ".gif", "anim.gif", {}, "GIF", 4, ""},
        {"animated PNG", 2, ".apng", "anim.apng", {}, "PNG", 4, ""},
        {"video OGV", 3, ".ogv", "clip.ogv", {}, "", 4, "theora"},
        {"video WEBM", 3, ".webm", "clip.webm", {}, "", 4, "vp8"},
        {"video AVI", 3, ".avi", "clip.avi", {}, "", 4, "mjpeg"},
    };
    const auto [sheetWidth, sheetHeight] =
        effectexport::SpriteSheetEffectExporter::calculateSpriteSheetDimensions(32, 16, 4);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        window.exportType(row.type);
        const auto& formats = window.fileFormats();
        const auto found = std::find(formats.begin(), formats.end(), std::string(row.format));
        ASSERT_NE(found, formats.end());
        window.fileFormat(static_cast<int>(found - formats.begin()));
        window.exportFilepath(folder / row.file);
        window.frameRange(1, 0);
        window.renderAndExport(true);
        frame();
        runToEnd();
        ASSERT_TRUE(errors.empty()) << errors.front().title << ": " << errors.front().message;
        EXPECT_EQ(asset().renderSettings().frameWidth, 32u) << "the window's settings were stored";
        EXPECT_EQ(asset().renderSettings().captureRate, 4.0);
        if (row.type == RenderWindow::exportTypeImageSequence) {
            for (const char* name : row.sequence) {
                const ImageFacts facts = readWithPillow(folder / name);
                EXPECT_EQ(facts.format, row.pillowFormat) << name;
                EXPECT_EQ(facts.width, 32) << name;
                EXPECT_EQ(facts.height, 16) << name;
            }
            EXPECT_FALSE(fs::exists(folder / "frame5.png"));
        } else if (row.type == RenderWindow::exportTypeVideo) {
            auto stream = effectexport::test::probeStream(folder / row.file, "codec_name,width,height,nb_read_frames", true);
            EXPECT_EQ(stream["codec_name"], row.codec);
            EXPECT_EQ(stream["width"], "32");
            EXPECT_EQ(stream["height"], "16");
            // Theora stores a repeated picture as an empty packet, which the decoder skips: the
            // still particle then counts as one decoded frame, shown for the whole second.
            if (row.codec != "theora") {
                EXPECT_EQ(stream["nb_read_frames"], std::to_string(row.frames));
            }
            EXPECT_EQ(containerDuration(folder / row.file), "1.000000") << "four frames of a quarter second";
        } else {
            const ImageFacts facts = readWithPillow(folder / row.file);
            EXPECT_EQ(facts.format, row.pillowFormat);
            EXPECT_EQ(facts.frames, row.frames);
            if (row.type == RenderWindow::exportTypeSpriteSheet) {
                EXPECT_EQ(static_cast<std::uint64_t>(facts.width), sheetWidth);
                EXPECT_EQ(static_cast<std::uint64_t>(facts.height), sheetHeight);
            } else {
                EXPECT_EQ(facts.width, 32);
                EXPECT_EQ(facts.height, 16);
            }
        }
    }
}

// Every question about replacing a file asks about the file then written, extension and all:
// the file dialog's for a save, the render window's for an export. A name typed without an
// extension used to be asked about as typed, and then written under the extension its writer
// adds, over a file nobody was asked about: an effect saved under "All files", an export
// typed into the window.
TEST_F(RenderWindowExportGlTest, TheFileAskedAboutIsTheFileWritten) {
    enum class Writer { effect, material, spriteSheet, spriteSheetNamedInItsDialog, animatedImage, video };
    struct Row {
        const char* name;
        Writer writer;
        const char* typed;
        // The file dialog's filter, when one is used: all files, or the writer's own kind.
        bool allFiles;
        // The render window's file format, for an export.
        const char* format;
        std::vector<const char*> existing;
        bool asks;
        const char* written;
    };
    const Row rows[] = {
        {"effect, Effect filter, a new name", Writer::effect, "fire", false, "", {}, false, "fire.emfx"},
        {"effect, Effect filter, an existing name", Writer::effect, "other", false, "", {"other.emfx"}, true,
         "other.emfx"},
        {"effect, all files, an existing name", Writer::effect, "other", true, "", {"other.emfx"}, true, "other.emfx"},
        {"effect, all files, beside a file of the name typed", Writer::effect, "other", true, "", {"other"}, false,
         "other.emfx"},
        {"effect, all files, an extension typed", Writer::effect, "notes.txt", true, "", {"notes.txt"}, true,
         "notes.txt"},
        {"material, all files, written as typed", Writer::material, "glow", true, "", {"glow", "glow.emmt"}, true,
         "glow"},
        {"sprite sheet, a new name", Writer::spriteSheet, "fresh", false, ".png", {"fresh"}, false, "fresh.png"},
        {"sprite sheet, an existing name", Writer::spriteSheet, "out", false, ".png", {"out.png"}, true, "out.png"},
        {"sprite sheet named in its dialog, all files", Writer::spriteSheetNamedInItsDialog, "out", true, ".png",
         {"out", "out.png"}, true, "out.png"},
        {"animated image, an existing name", Writer::animatedImage, "anim", false, ".gif", {"anim.gif"}, true,
         "anim.gif"},
        {"video, an existing name", Writer::video, "clip", false, ".ogv", {"clip.ogv"}, true, "clip.ogv"},
    };
    FileDialog dialog{cache};
    const auto drawDialog = [&] {
        dialog.display();
        cache.releaseResources();
    };
    // The name typed into the open dialog's name field, which has the keyboard, then Enter; the
    // replace prompt, if it asks, answered with Replace. The path the prompt asks about is the
    // dialog's choice while it asks.
    const auto typeAndConfirm = [&](FileDialog& shown, const std::function<void()>& draw, const Row& row) {
        shown.panel().filterIndex(row.allFiles ? 1 : 0);
        screen.frame(draw);
        shown.panel().directoryLister().waitUntilIdle();
        screen.frame(draw);
        ImGui::GetIO().AddInputCharactersUTF8(row.typed);
        screen.frame(draw);
        screen.pressKey(GLFW_KEY_ENTER, draw);
        EXPECT_EQ(shown.replacePrompt().isOpen(), row.asks);
        if (shown.replacePrompt().isOpen()) {
            EXPECT_EQ(shown.filepath(), folder / row.written) << "the dialog asked about another file";
            shown.answerReplacePrompt(1);
            screen.frame(draw);
            screen.frame(draw);
        }
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        for (const char* name : row.existing) {
            folder.write(name, "old");
        }
        if (row.writer == Writer::effect || row.writer == Writer::material) {
            dialog.saveFile(row.writer == Writer::effect ? FileUse::effects : FileUse::materials, folder.path());
            dialog.open();
            typeAndConfirm(dialog, drawDialog, row);
            ASSERT_EQ(dialog.result(), 1);
            if (row.writer == Writer::effect) {
                assets::writeEffectAsset(dialog.filepath(), asset());
            } else {
                assets::writeMaterial(dialog.filepath(), emberlume::MaterialAsset());
            }
            dialog.resetResult();
        } else {
            const int type = row.writer == Writer::animatedImage ? RenderWindow::exportTypeAnimatedImage
                             : row.writer == Writer::video        ? RenderWindow::exportTypeVideo
                                                                  : RenderWindow::exportTypeSpriteSheet;
            window.exportType(type);
            const auto& formats = window.fileFormats();
            window.fileFormat(static_cast<int>(std::find(formats.begin(), formats.end(), row.format) - formats.begin()));
            if (row.writer == Writer::spriteSheetNamedInItsDialog) {
                window.exportFilepath(folder / "start.png");
                window.chooseExportFile();
                typeAndConfirm(window.fileDialog(), drawer(), row);
            } else {
                window.exportFilepath(folder / row.typed);
            }
            window.renderAndExport(true);
            frame();
            EXPECT_EQ(window.replacePrompt().isOpen(), row.asks);
            if (window.replacePrompt().isOpen()) {
                EXPECT_EQ(window.existingOutputFiles(), std::vector<fs::path>{folder / row.written})
                    << "the window asked about another file";
                window.answerReplacePrompt(1);
                frame();
            }
            runToEnd();
            ASSERT_TRUE(errors.empty()) << errors.front().title << ": " << errors.front().message;
        }
        ASSERT_TRUE(fs::exists(folder / row.written)) << "nothing written where it was asked about";
        EXPECT_NE(emberlume::test::readFileBytes(folder / row.written), "old");
        for (const char* name : row.existing) {
            if (name != std::string(row.written)) {
                EXPECT_EQ(emberlume::test::readFileBytes(folder / name), "old") << name << " replaced";
            }
        }
        fs::remove_all(folder.path());
        fs::create_directories(folder.path());
    }
}

}
}
