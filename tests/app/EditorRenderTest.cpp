#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>

#include "editor/assets/ImageImport.h"
#include "tests/support/EditorProgram.h"
#include "tests/support/ProcessRunner.h"
#include "tests/support/ScratchFolder.h"

namespace lumeditor {
namespace {

using namespace std::chrono_literals;
using test::EditorProgram;
using test::Point;
using test::Screen;

// Where the render window's controls are in the 1280 x 720 window, measured from its
// screenshots. The window opens at the same place every time; the rows below the type move
// with the type chosen.
constexpr Point typeCombo{360, 436};
constexpr Point animatedImageItem{308, 510};
constexpr Point sheetPathField{350, 526};
constexpr Point sheetRenderButton{110, 562};
constexpr Point animationPathField{350, 496};
constexpr Point animationRenderButton{110, 532};
// Video, the type below the animated image; its bitrate row puts the path where the sprite
// sheet's texture origin row puts it.
constexpr Point videoItem{308, 532};
// The file format combo below the type, its list one item every 22 pixels from 30 below it,
// as the type's list is: MP4, OGV, WEBM, AVI (no WMV encoder here).
constexpr Point formatCombo{360, 466};
constexpr Point webmItem{308, 540};
constexpr Point videoPathField = sheetPathField;
constexpr Point videoRenderButton = sheetRenderButton;

// What the render window shows for the effect: frames of 512 x 256 (the effect's render
// resolution), 12 per second for 2 seconds, on its background.
constexpr int frameWidth = 512;
constexpr int frameHeight = 256;
constexpr int frameCount = 24;

// The render window's preview before anything is rendered: the grey checkerboard of an empty
// image, only its two greys along a row.
bool showsEmptyPreview(const Screen& screen) {
    int light = 0;
    int dark = 0;
    for (int x = 80; x < 330; ++x) {
        const std::uint32_t colour = screen.rgb(x, 200);
        light += colour == 0x666666 ? 1 : 0;
        dark += colour == 0x404040 ? 1 : 0;
    }
    return light > 100 && dark > 100 && light + dark == 250;
}

class EditorRenderTest : public ::testing::Test {
protected:
    EditorRenderTest() {
        test::copyEditorInto(folder.path());
        std::filesystem::copy_file(std::filesystem::path(EMBERLUME_TEST_DATA_DIR) / "valid" /
                                       "particles_resources_3d.emfx",
                                   folder / "effect.emfx");
    }

    static void keep(EditorProgram& editor, const std::string& name) {
        editor.savePng(std::filesystem::path("editor-frames") / ("render-" + name + ".png"));
    }

    // The path typed over the field's text, confirmed with Enter. Typed text waits in the
    // window's queue until a frame takes it, so nothing is lost to a slow frame; whether it all
    // arrived shows in the file that the render then writes.
    static bool typePath(EditorProgram& editor, Point field, const std::filesystem::path& path) {
        Screen before = editor.capture();
        if (!editor.click(field.x, field.y) ||
            !editor.waitForChange(before, field.x - 120, field.y - 8, field.x + 120, field.y + 8) ||
            !editor.key("ctrl+a")) {
            return false;
        }
        editor.pointAt(field.x, field.y);
        if (emberlume::test::runProcess({"xdotool", "type", "--delay", "0", path.string()}).exitCode != 0) {
            return false;
        }
        editor.pointAt(field.x, field.y);
        return editor.key("Return");
    }

    static bool waitForFile(const std::filesystem::path& path) {
        auto deadline = std::chrono::steady_clock::now() + 120s;
        while (std::chrono::steady_clock::now() < deadline) {
            if (std::filesystem::is_regular_file(path)) {
                return true;
            }
            std::this_thread::sleep_for(200ms);
        }
        return false;
    }

    emberlume::test::ScratchFolder folder{"editor-render"};
};

// The effect opened and the render window shown, on the sprite sheet.
void openRenderWindow(EditorProgram& editor, const std::filesystem::path& effect) {
    editor.start({effect.string()});
    ASSERT_TRUE(editor.waitForWindow()) << editor.output();
    ASSERT_TRUE(editor.waitForTitle("Emberlume - effect.emfx", test::slowStart))
        << editor.title() << "\n" << editor.log();
    // A busy popup may still swallow the first Ctrl+E while the effect goes to the graphics card.
    bool opened = false;
    for (int attempt = 0; attempt < 4 && !opened; ++attempt) {
        ASSERT_TRUE(editor.key("ctrl+e"));
        opened = editor.waitForScreen(showsEmptyPreview, 20s);
    }
    ASSERT_TRUE(opened) << "the render window did not open";
}

TEST_F(EditorRenderTest, ASpriteSheetRenderedFromTheRenderWindowIsAValidPngOfAllFrames) {
    EditorProgram editor(folder.path());
    ASSERT_NO_FATAL_FAILURE(openRenderWindow(editor, folder / "effect.emfx"));
    keep(editor, "sheet-1-window");

    const std::filesystem::path sheet = folder / "sheet.png";
    ASSERT_TRUE(typePath(editor, sheetPathField, sheet));
    keep(editor, "sheet-2-path");
    ASSERT_TRUE(editor.click(sheetRenderButton.x, sheetRenderButton.y));
    ASSERT_TRUE(waitForFile(sheet)) << editor.log();
    keep(editor, "sheet-3-rendered");
    auto check = emberlume::test::runProcess({"pngcheck", sheet.string()});
    EXPECT_EQ(check.exitCode, 0) << check.output;
    emberlume::ImageResource image = assets::loadImage(sheet, emberlume::ColorSpace::srgb, false);
    // Whole frames side by side, at least one per captured frame, on the opaque background.
    EXPECT_EQ(image.width() % frameWidth, 0u) << image.width();
    EXPECT_EQ(image.height() % frameHeight, 0u) << image.height();
    EXPECT_GE((image.width() / frameWidth) * (image.height() / frameHeight), static_cast<unsigned>(frameCount));
    const auto& pixels = image.data();
    ASSERT_EQ(pixels.size(), static_cast<std::size_t>(image.width()) * image.height() * 4);
    EXPECT_EQ(pixels[3], 255);
    EXPECT_EQ(pixels[(static_cast<std::size_t>(frameHeight / 2) * image.width() + frameWidth / 2) * 4 + 3], 255);

    // The render keeps the settings it used as an edit, so closing would ask to save: the
    // files are what this checks, the program is simply ended.
    editor.killNow();
    std::vector<std::string> lines = test::logLines(editor.log());
    EXPECT_EQ(test::indexOf(lines, "[error]"), lines.size()) << editor.log();
}

// ffprobe's codec, frame size and frame count of the first stream, as "codec,width,height,frames".
std::string probedStream(const std::filesystem::path& file) {
    auto probe = emberlume::test::runProcess({"ffprobe", "-v", "error", "-count_frames", "-select_streams", "v:0",
                                              "-show_entries", "stream=codec_name,width,height,nb_read_frames", "-of",
                                              "csv=p=0", file.string()});
    EXPECT_EQ(probe.exitCode, 0) << probe.output;
    return probe.output.substr(0, probe.output.find('\n'));
}

std::string expectedStream(const std::string& codec) {
    return codec + "," + std::to_string(frameWidth) + "," + std::to_string(frameHeight) + "," +
           std::to_string(frameCount);
}

void checkGif(const std::filesystem::path& gif) {
    auto info = emberlume::test::runProcess({"gifsicle", "--info", gif.string()});
    EXPECT_EQ(info.exitCode, 0) << info.output;
    EXPECT_NE(info.output.find(std::to_string(frameCount) + " images"), std::string::npos) << info.output;
    EXPECT_NE(info.output.find("logical screen " + std::to_string(frameWidth) + "x" + std::to_string(frameHeight)),
              std::string::npos)
        << info.output;
    EXPECT_NE(info.output.find("loop forever"), std::string::npos) << info.output;
    EXPECT_EQ(probedStream(gif), expectedStream("gif"));
}

void checkWebm(const std::filesystem::path& video) {
    auto format = emberlume::test::runProcess(
        {"ffprobe", "-v", "error", "-show_entries", "format=format_name", "-of", "csv=p=0", video.string()});
    EXPECT_EQ(format.exitCode, 0) << format.output;
    EXPECT_EQ(format.output.substr(0, format.output.find('\n')), "\"matroska,webm\"");
    EXPECT_EQ(probedStream(video), expectedStream("vp8"));
}

TEST_F(EditorRenderTest, AnimationsRenderedFromTheRenderWindowPassTheirDecoders) {
    struct Row {
        std::string name;
        // The type chosen, and where the path field and the Render button are below it.
        Point typeItem;
        Point pathField;
        Point renderButton;
        // The format chosen from the list, none for the first of the type.
        std::optional<Point> formatItem;
        std::string file;
        void (*check)(const std::filesystem::path&);
    };
    const Row rows[] = {
        {"gif", animatedImageItem, animationPathField, animationRenderButton, std::nullopt, "animation.gif", checkGif},
        {"webm", videoItem, videoPathField, videoRenderButton, webmItem, "animation.webm", checkWebm},
    };
    EditorProgram editor(folder.path());
    ASSERT_NO_FATAL_FAILURE(openRenderWindow(editor, folder / "effect.emfx"));
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ASSERT_TRUE(editor.clickAndAwait(typeCombo, row.typeItem.x - 40, row.typeItem.y - 8, row.typeItem.x + 40,
                                         row.typeItem.y + 8));
        keep(editor, row.name + "-1-types");
        ASSERT_TRUE(editor.clickAndAwait(row.typeItem, row.renderButton.x - 30, row.renderButton.y - 8,
                                         row.renderButton.x + 30, row.renderButton.y + 8));
        if (row.formatItem) {
            const Point item = *row.formatItem;
            ASSERT_TRUE(editor.clickAndAwait(formatCombo, item.x - 40, item.y - 8, item.x + 40, item.y + 8));
            ASSERT_TRUE(editor.clickAndAwait(item, formatCombo.x - 120, formatCombo.y - 8, formatCombo.x + 60,
                                             formatCombo.y + 8));
        }
        keep(editor, row.name + "-2-type-chosen");
        const std::filesystem::path output = folder / row.file;
        ASSERT_TRUE(typePath(editor, row.pathField, output));
        ASSERT_TRUE(editor.click(row.renderButton.x, row.renderButton.y));
        ASSERT_TRUE(waitForFile(output)) << editor.log();
        keep(editor, row.name + "-3-rendered");
        row.check(output);
    }

    editor.killNow();
    std::vector<std::string> lines = test::logLines(editor.log());
    EXPECT_EQ(test::indexOf(lines, "[error]"), lines.size()) << editor.log();
}

}
}
