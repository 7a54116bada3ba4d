/*
 * Draws the render window in headless ImGui frames and checks the settings it holds, the messages
 * it opens and the preview and export requests it sends. Test bodies load an asset or set the
 * export choices, call the window or click in it, and then compare. Where a test loops over a
 * table, its rows share the fixture's one window, so a row has to set up or clean up whatever the
 * next one depends on. The tests that count requests read them from a QueuedRequests object, after
 * draining it. Within a row the kind of export is set before the path, because changing the kind
 * can rewrite the path's extension.
 */
#include "tests/editor/ui/files/RenderWindowFixture.h"

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "editor/effectexport/ImageFrameList.h"
#include "editor/effectexport/VideoEffectExporter.h"
#include "editor/effectexport/VideoFileFormat.h"
#include "editor/rendering/SimulationUtil.h"
#include "engine/effect/ParticleEmitter.h"
#include "tests/support/HeadlessImGui.h"

#include <imgui_internal.h>

namespace lumeditor::ui::test {
namespace {

namespace fs = std::filesystem;
using emberlume::RenderSettings;

// Stored settings with every bounded value out of its range (or in it), and what the window
// shows after opening.
TEST_F(RenderWindowTest, OpeningReloadsTheStoredSettingsBoundedAndKeepsTheExportChoices) {
    // The rows touch different fields, so each brings two functions: store edits the asset's
    // settings before it is opened, and shown checks the window's working copy afterwards.
    struct Row {
        const char* name;
        std::function<void(RenderSettings&)> store;
        std::function<void(const RenderSettings&)> shown;
    };
    const Row rows[] = {
        {"capture rate 60 shows 12", [](RenderSettings& s) { s.captureRate = 60.0; },
         [](const RenderSettings& s) { EXPECT_EQ(s.captureRate, 12.0); }},
        {"capture rate 0.5 shows 1", [](RenderSettings& s) { s.captureRate = 0.5; },
         [](const RenderSettings& s) { EXPECT_EQ(s.captureRate, 1.0); }},
        {"duration 10 shows 2", [](RenderSettings& s) { s.duration = 10.0; },
         [](const RenderSettings& s) { EXPECT_EQ(s.duration, 2.0); }},
        {"duration 0 shows 0.01", [](RenderSettings& s) { s.duration = 0.0; },
         [](const RenderSettings& s) { EXPECT_EQ(s.duration, 0.01); }},
        {"delay 5000 shows 1000", [](RenderSettings& s) { s.delay = 5000.0; },
         [](const RenderSettings& s) { EXPECT_EQ(s.delay, 1000.0); }},
        {"delay not a number shows 0", [](RenderSettings& s) { s.delay = std::nan(""); },
         [](const RenderSettings& s) { EXPECT_EQ(s.delay, 0.0); }},
        {"playback speed 5 shows 2", [](RenderSettings& s) { s.playbackSpeed = 5.0; },
         [](const RenderSettings& s) { EXPECT_EQ(s.playbackSpeed, 2.0); }},
        {"playback speed 0.01 shows 0.1", [](RenderSettings& s) { s.playbackSpeed = 0.01; },
         [](const RenderSettings& s) { EXPECT_EQ(s.playbackSpeed, 0.1); }},
        {"frame 1 x 100000 shows 4 x 4096",
         [](RenderSettings& s) {
             // The two sides are bounded independently: 1 rises to 4 and 100000 falls to 4096,
             // with no attempt to keep the proportions.
             s.frameWidth = 1;
             s.frameHeight = 100000;
         },
         [](const RenderSettings& s) {
             EXPECT_EQ(s.frameWidth, 4u);
             EXPECT_EQ(s.frameHeight, 4096u);
         }},
        {"background made opaque", [](RenderSettings& s) { s.backgroundColor = glm::dvec4(0.1, 0.2, 0.3, 0.4); },
         [](const RenderSettings& s) { EXPECT_EQ(s.backgroundColor, glm::dvec4(0.1, 0.2, 0.3, 1.0)); }},
        {"values in range stay",
         [](RenderSettings& s) {
             // These values lie inside the bounds the other rows establish (7 in 1 to 12, 1.5 in
             // 0.01 to 2), so a window that fell back to defaults instead of clamping would fail
             // here.
             s.captureRate = 7.0;
             s.duration = 1.5;
             s.simulationSeed = 77;
             s.seamlessRenderingEnabled = true;
         },
         [](const RenderSettings& s) {
             EXPECT_EQ(s.captureRate, 7.0);
             EXPECT_EQ(s.duration, 1.5);
             EXPECT_EQ(s.simulationSeed, 77u);
             EXPECT_TRUE(s.seamlessRenderingEnabled);
         }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        emberlume::EffectAsset stored = particleAsset();
        // The settings have to be written before openAsset, because the asset is moved into that
        // call and must not be used after it.
        row.store(stored.renderSettings());
        openAsset(std::move(stored));
        // Chosen after the asset is open and just before reset(), so the check further down shows
        // that reloading the settings leaves the kind of export alone.
        window.exportType(RenderWindow::exportTypeVideo);
        window.bitrate(3);
        window.reset();
        row.shown(window.workingSettings());
        EXPECT_EQ(window.exportType(), RenderWindow::exportTypeVideo) << "the export choices are kept";
        // Leaves the video kind, so that selecting it in the next row is a real change and not a
        // leftover.
        window.exportType(RenderWindow::exportTypeSpriteSheet);
    }
}

// Both assets store seamless rendering as on and differ only in enable3d. The flat one, opened
// second in the same window, shows that the flag is dropped because of the third dimension, and
// that the loss does not carry over to the next asset.
TEST_F(RenderWindowTest, ThreeDimensionalEffectsLoseSeamlessRenderingOnOpening) {
    emberlume::EffectAsset stored = particleAsset();
    stored.renderSettings().seamlessRenderingEnabled = true;
    stored.effect().enable3d(true);
    openAsset(std::move(stored));
    EXPECT_FALSE(window.workingSettings().seamlessRenderingEnabled);
    emberlume::EffectAsset flat = particleAsset();
    flat.renderSettings().seamlessRenderingEnabled = true;
    openAsset(std::move(flat));
    EXPECT_TRUE(window.workingSettings().seamlessRenderingEnabled);
}

TEST_F(RenderWindowTest, LoopIsFilledFromTheRepeatPeriodOrRefusedWithAMessage) {
    struct Row {
        const char* name;
        bool repeat;
        double start;
        bool accepted;
    };
    const Row rows[] = {
        {"repeating from 0", true, 0.0, true},
        {"repeating from 0.001", true, 0.001, true},
        {"starting later", true, 0.5, false},
        {"not repeating", false, 0.0, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        emberlume::EffectAsset stored = particleAsset();
        // The nodes all get the same timing, so no single node with another start or repeat flag
        // can decide the outcome of a row.
        for (const auto& node : stored.effect().sceneGraph().nodes()) {
            node->repeat(row.repeat);
            node->start(row.start);
            node->duration(0.75);
        }
        // 0.3 and 4.0 are within the window's bounds, so opening keeps them. They serve as
        // markers: still there after a refusal, replaced after an accepted loop.
        stored.renderSettings().duration = 0.3;
        stored.renderSettings().delay = 4.0;
        openAsset(std::move(stored));
        frame();
        window.loop(true);
        frame();
        frame();
        EXPECT_EQ(window.workingSettings().loop, row.accepted);
        EXPECT_EQ(window.loopError().isOpen(), !row.accepted);
        if (row.accepted) {
            // The expected values come from the estimator itself, run on the opened effect, and
            // are then limited to the window's ranges of 0.01 to 2 for the duration and 0 to 1000
            // for the delay. The comparison is exact, so a change to the arguments the window
            // passes may need the same change here.
            const auto [duration, delay] =
                rendering::estimateEffectDurationAndDelayForRendering(asset().effect(), true, 0.02, 10.0, 128);
            EXPECT_EQ(window.workingSettings().duration, std::clamp(duration, 0.01, 2.0));
            EXPECT_EQ(window.workingSettings().delay, std::clamp(delay, 0.0, 1000.0));
            // Had the estimate happened to be 4.0, the delay check above would pass even if
            // nothing had been filled in. This rules that out.
            EXPECT_NE(window.workingSettings().delay, 4.0);
            // Turning it off keeps both.
            window.loop(false);
            EXPECT_EQ(window.workingSettings().duration, std::clamp(duration, 0.01, 2.0));
        } else {
            EXPECT_EQ(window.workingSettings().duration, 0.3);
            EXPECT_EQ(window.workingSettings().delay, 4.0);
        }
        // Close the message before the next row.
        window.loopError().close();
        frame();
    }
}

// A path keeps its extension if the new kind lists it in exactly that letter case; otherwise the
// extension is replaced. The format index is handled apart from the path: it stays when it fits
// the new list and becomes 0 when it does not. Index 3 (JPEG) does not fit the two animated
// formats, so it becomes 0 and smoke.jpg turns into smoke.gif, while smoke.apng keeps its name
// although the index stays 0.
TEST_F(RenderWindowTest, TheExportKindOffersItsFormatsAndGivesThePathTheirExtension) {
    struct Row {
        const char* name;
        // Kinds are plain numbers here: 0 sprite sheet, 1 image sequence, 2 animated image, 3
        // video.
        int fromType;
        int formatIndex;
        const char* path;
        int toType;
        const char* expectedFile;
        int expectedIndex;
    };
    const Row rows[] = {
        {"sequence png to animated gif", 1, 0, "/tmp/out/smoke.png", 2, "smoke.gif", 0},
        {"apng kept as it is", 1, 0, "/tmp/out/smoke.apng", 2, "smoke.apng", 0},
        {"jpeg index out of the animated list", 1, 3, "/tmp/out/smoke.jpg", 2, "smoke.gif", 0},
        {"letter case is not a match", 2, 0, "/tmp/out/smoke.PNG", 1, "smoke.png", 0},
        {"sheet to sequence keeps the index", 0, 2, "/tmp/out/smoke.bmp", 1, "smoke.bmp", 2},
        {"animated to video", 2, 1, "/tmp/out/smoke.apng", 3, "smoke.ogv", 1},
        {"no extension gets one", 0, 0, "/tmp/out/smoke", 0, "smoke.png", 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The order matters: switching the kind can correct both the index and the path, so the
        // starting kind goes first and the row's own index and path are put in after it.
        window.exportType(row.fromType);
        window.fileFormat(row.formatIndex);
        window.exportFilepath(row.path);
        window.exportType(row.toType);
        EXPECT_EQ(window.exportFilepath(), fs::path("/tmp/out") / row.expectedFile);
        // The text in the path field is checked as well as the path, since the user would
        // otherwise go on seeing the old extension.
        EXPECT_EQ(std::string(window.exportFilepathInput()), "/tmp/out/" + std::string(row.expectedFile));
        EXPECT_EQ(window.fileFormat(), row.expectedIndex);
        frame();
    }
}

TEST_F(RenderWindowTest, FormatListsAndFiltersFollowTheKind) {
    std::vector<std::string> videoExtensions;
    std::vector<std::string> videoNames;
    // Which video formats exist depends on the platform, so the expected lists are built by asking
    // the exporter about each format, in the order of their numbers.
    for (std::size_t index = 0; index < effectexport::videoFileFormatCount; ++index) {
        if (effectexport::VideoEffectExporter::supportsFormatOnPlatform(
                static_cast<effectexport::VideoFileFormat>(index))) {
            // Name and extension are added in the same branch, which keeps equal indexes in the
            // two lists pointing at the same format.
            videoExtensions.emplace_back(effectexport::videoFileFormatExtensions[index]);
            videoNames.emplace_back(effectexport::videoFileFormatNames[index]);
        }
    }
    struct Row {
        const char* name;
        int type;
        std::vector<std::string> extensions;
        std::vector<std::string> names;
        std::string filter;
    };
    // The filter names the first extension of the kind's list. The video row takes it with
    // front(), so at least one video format has to be supported. Kind 7 has no list and offers
    // only the catch-all filter.
    const Row rows[] = {
        {"sprite sheet", 0, {".png", ".tga", ".bmp", ".jpg"}, {"PNG", "TGA", "BMP", "JPEG"}, "Image (.png){.png},.*"},
        {"image sequence", 1, {".png", ".tga", ".bmp", ".jpg"}, {"PNG", "TGA", "BMP", "JPEG"},
         "Image (.png){.png},.*"},
        {"animated image", 2, {".gif", ".apng"}, {"GIF", "APNG"}, "Animated image (.gif){.gif},.*"},
        {"video", 3, videoExtensions, videoNames, "Video (" + videoExtensions.front() + "){" + videoExtensions.front() + "},.*"},
        {"unknown kind", 7, {}, {}, ".*"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        window.exportFilepath("/tmp/out/result.png");
        window.exportType(row.type);
        EXPECT_EQ(window.fileFormats(), row.extensions);
        EXPECT_EQ(window.fileFormatNames(), row.names);
        // The comparison starts at the first bracket, so a sheet's filter is compared as
        // "(.png){.png},.*" whatever the word before it. The unknown kind's filter has no bracket;
        // find then gives npos and the whole string is compared.
        const std::string filter = window.exportTypeFilter();
        // Translations may be missing in the test's language table: compare the structure.
        EXPECT_EQ(filter.substr(filter.find('(') == std::string::npos ? 0 : filter.find('(')),
                  row.filter.substr(row.filter.find('(') == std::string::npos ? 0 : row.filter.find('(')));
        frame();
    }
    // The built-in writers give these three.
    for (const char* extension : {".ogv", ".webm", ".avi"}) {
        // The expected video list above comes from the exporter's own support check, so it would
        // shrink along with it. Asking for these by name catches a format that drops out.
        EXPECT_NE(std::find(videoExtensions.begin(), videoExtensions.end(), extension), videoExtensions.end())
            << extension;
    }
}

TEST_F(RenderWindowTest, TheBitrateListSendsItsValueAndTheLastOneOutsideIt) {
    QueuedRequests queued;
    struct Row {
        const char* name;
        // Valid positions are 0 to 10. Both 11 and -1 give the value of position 10, so a bad
        // index never reads outside the list.
        int index;
        std::uint32_t bitrate;
    };
    const Row rows[] = {
        {"first", 0, 50000}, {"1 Mbps", 5, 1000000}, {"default 8 Mbps", 8, 8000000},
        {"last", 10, 16000000}, {"past the end", 11, 16000000}, {"negative", -1, 16000000},
    };
    // Ties the label the user sees at position 8 to the 8000000 that the table expects for it.
    EXPECT_EQ(RenderWindow::bitrateNames[8], "8 Mbps");
    window.exportType(RenderWindow::exportTypeVideo);
    window.exportFilepath(folder / "clip.ogv");
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        window.bitrate(row.index);
        window.renderAndExport(true);
        queued.drain();
        // An ASSERT, because front() on an empty list would be undefined behaviour.
        ASSERT_EQ(queued.exports.size(), 1u);
        EXPECT_EQ(queued.exports.front().bitrate, row.bitrate);
        EXPECT_EQ(queued.exports.front().outputPath, folder / "clip.ogv");
        EXPECT_EQ(queued.exports.front().exportType, RenderWindow::exportTypeVideo);
        // Emptied so that the count of one in the next row can only be that row's own request.
        queued.exports.clear();
    }
}

// The image sequence writes numbered files: the check looks at those, not at the typed path.
TEST_F(RenderWindowTest, ReplacingAsksForEveryFileTheExportWouldWrite) {
    // Four frames per second for one second give 4 frames. A sequence path without a pattern gets
    // the frame number before its extension, so frame.png stands for frame1.png to frame4.png.
    QueuedRequests queued;
    RenderSettings& settings = window.workingSettings();
    settings.captureRate = 4.0;
    settings.duration = 1.0;
    // The rows rely on this count: frame3.png must be among the written files and frame5.png must
    // not.
    ASSERT_EQ(window.exportFrameCount(), 4u);
    struct Row {
        const char* name;
        int type;
        const char* path;
        // Frames count from 1 and both ends are included. A last frame of 0 means up to the end,
        // so 1 and 0 together are the whole sequence.
        std::uint32_t first;
        std::uint32_t last;
        std::vector<const char*> existing;
        bool asks;
    };
    // For the pattern shot_%02d.png with range 2 to 3 the files are shot_02.png and shot_03.png,
    // so an existing shot_03.png asks while shot_01.png and shot_04.png do not. An existing
    // frame.png does not ask either, as the sequence never writes that name. A folder in the place
    // of the sheet does not count as a file to replace.
    const Row rows[] = {
        {"sheet over an existing file", 0, "sheet.png", 1, 0, {"sheet.png"}, true},
        {"sheet to a new file", 0, "sheet.png", 1, 0, {"other.png"}, false},
        {"sheet path is a folder", 0, "sheet.png", 1, 0, {"sheet.png/inner.png"}, false},
        {"sequence over its third frame", 1, "frame.png", 1, 0, {"frame3.png"}, true},
        {"sequence base path only", 1, "frame.png", 1, 0, {"frame.png"}, false},
        {"sequence pattern", 1, "shot_%02d.png", 2, 3, {"shot_03.png"}, true},
        {"sequence file outside the range", 1, "shot_%02d.png", 2, 3, {"shot_04.png", "shot_01.png"}, false},
        {"sequence past the last frame", 1, "frame.png", 1, 0, {"frame5.png"}, false},
        {"animated over an existing file", 2, "anim.gif", 1, 0, {"anim.gif"}, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // A new folder for each row, so files made for an earlier row cannot raise the prompt.
        emberlume::test::ScratchFolder output("render-replace");
        for (const char* name : row.existing) {
            output.write(name, "x");
        }
        window.exportType(row.type);
        window.exportFilepath(output / row.path);
        window.frameRange(row.first, row.last);
        window.renderAndExport(true);
        frame();
        queued.drain();
        EXPECT_EQ(window.replacePrompt().isOpen(), row.asks);
        if (row.asks) {
            EXPECT_TRUE(queued.exports.empty()) << "sent before the user agreed";
            // Answer 0 is Cancel and 1 agrees. After Cancel nothing may be sent, not even a frame
            // later.
            window.answerReplacePrompt(0);
            frame();
            queued.drain();
            EXPECT_TRUE(queued.exports.empty()) << "Cancel still exported";
            // Cancel drops the attempt, so the export has to be started again before the prompt
            // can be agreed to.
            window.renderAndExport(true);
            frame();
            window.answerReplacePrompt(1);
            frame();
            frame();
            queued.drain();
        }
        // Both ways end in exactly one request: sent at once, or after agreeing. It carries the
        // path as typed, with the pattern not yet filled in, and the range unchanged.
        ASSERT_EQ(queued.exports.size(), 1u);
        EXPECT_EQ(queued.exports.front().outputPath, output / row.path);
        EXPECT_EQ(queued.exports.front().firstFrame, row.first);
        EXPECT_EQ(queued.exports.front().lastFrame, row.last);
        queued.exports.clear();
    }
}

// A range without frames used to be sent, and the export finished without writing anything.
TEST_F(RenderWindowTest, AnImageSequenceRangeWithoutFramesIsRefused) {
    // With 4 frames, a range is refused when its start lies past frame 4 or past its own end. An
    // end beyond the last frame is allowed as long as a frame is left: 4 to 9 still holds frame 4.
    QueuedRequests queued;
    window.workingSettings().captureRate = 4.0;
    window.workingSettings().duration = 1.0;
    window.exportType(RenderWindow::exportTypeImageSequence);
    window.exportFilepath(folder / "frame.png");
    struct Row {
        const char* name;
        std::uint32_t first;
        std::uint32_t last;
        bool refused;
    };
    const Row rows[] = {
        {"end before start", 5, 3, true},
        {"start past the frames", 5, 0, true},
        {"start past the frames with an end", 6, 9, true},
        {"one frame", 3, 3, false},
        {"to the last frame", 2, 0, false},
        {"end past the frames", 4, 9, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        window.frameRange(row.first, row.last);
        window.renderAndExport(true);
        frame();
        frame();
        queued.drain();
        // A refusal has two halves, the open message and the absence of a request, and a row must
        // show both or neither.
        EXPECT_EQ(window.rangeError().isOpen(), row.refused);
        EXPECT_EQ(queued.exports.size(), row.refused ? 0u : 1u);
        queued.exports.clear();
        // A message left open would make the next row look refused.
        window.rangeError().close();
        frame();
    }
}

TEST_F(RenderWindowTest, PreviewFramesStepAndCountFromOne) {
    // Two by two pixels of four bytes each make 16 bytes.
    std::vector<std::uint8_t> pixels(16, 0);
    auto frames = std::make_shared<effectexport::ImageFrameList>(2, 2, 4, 1000000);
    for (int index = 0; index < 12; ++index) {
        // All bytes of a frame hold its index times 20, so one byte is enough to recognise it. The
        // largest, 11 * 20 = 220, still fits in a byte.
        pixels.assign(16, static_cast<std::uint8_t>(index * 20));
        frames->add(pixels.data());
    }
    window.renderPreview(frames);
    EXPECT_NE(window.previewTexture(), graphics::invalidHandle);
    EXPECT_EQ(window.previewCounterText(), "01/12");
    // Paused so that the steps alone decide which frame is shown.
    window.togglePreviewPause();
    // Stepping wraps at both ends: back from 1 to 12, then forward twice through 1 to 2. The
    // counter pads the number to the width of the total.
    window.stepPreview(-1);
    EXPECT_EQ(window.previewCounterText(), "12/12");
    window.stepPreview(1);
    window.stepPreview(1);
    EXPECT_EQ(window.previewCounterText(), "02/12");
    frame();
    // The shown frame reaches the texture in the next display.
    std::vector<std::uint8_t> texel(16);
    screen.gl.device->downloadTextureData(window.previewTexture(), graphics::DataType::uint8, graphics::PixelFormat::rgba,
                                          texel.data());
    // The counter's 02 is the frame at index 1, whose bytes are 1 * 20.
    EXPECT_EQ(texel[0], 20);
    window.renderPreview(nullptr);
    EXPECT_EQ(window.previewTexture(), graphics::invalidHandle);
    EXPECT_EQ(window.previewCounterText(), "");
}

// Fitted to its contents, the window gave the fields of its property tables no room at all.
TEST_F(RenderWindowTest, WithoutASavedSizeTheWindowOpensWithRoomForItsFields) {
    float width = 0.0f;
    float fieldsWidth = 0.0f;
    // ImGui can need more than one frame to settle a new window's size, so the values compared are
    // those of the last of three frames.
    for (int index = 0; index < 3; ++index) {
        screen.frame([&] {
            window.display();
            cache.releaseResources();
            const float fontSize = ImGui::GetFontSize();
            const ImGuiStyle& style = ImGui::GetStyle();
            // Preview, labels, two resolution numbers with their frames, the auto-crop button.
            fieldsWidth = 15.0f * fontSize + 6.0f * fontSize + 2.0f * (ImGui::CalcTextSize("4096 px").x +
                                                                       2.0f * style.FramePadding.x) +
                          2.0f * fontSize;
            // Looked up after display(), because ImGui knows a window by name only once it has
            // been begun.
            width = ImGui::FindWindowByName(window.name().c_str())->Size.x;
        });
    }
    // A lower bound, so a wider window passes. With a 13 pixel font the fixed parts take (15 + 6 +
    // 2) * 13 = 299 pixels, and the two number fields come on top.
    EXPECT_GE(width, fieldsWidth);
}

}
}

namespace lumeditor::ui::test {
namespace {

// The preview button, pressed with the mouse: it asks for a preview while idle and is disabled
// while a render runs.
TEST_F(RenderWindowTest, ThePreviewButtonAsksOnlyWhileNothingRuns) {
    QueuedRequests queued;
    frame();
    // Below the empty 15-font-size preview square, after one item spacing and one spacing.
    const ImGuiStyle& style = ImGui::GetStyle();
    // The positions are worked out from the window's corner, taken to be at (10, 10). Below it
    // come the title bar, one font size plus twice the frame padding high, and the window padding.
    // A change to the layout above the button has to be followed here.
    const float left = 10.0f + style.WindowPadding.x;
    const float top = 10.0f + ImGui::GetFontSize() + 2.0f * style.FramePadding.y + style.WindowPadding.y;
    const ImVec2 button(left + 10.0f, top + 15.0f * ImGui::GetFontSize() + 2.0f * style.ItemSpacing.y +
                                          ImGui::GetFrameHeight() / 2.0f);
    struct Row {
        const char* name;
        // A negative progress means that no render runs. Zero already counts as running, so the
        // button must be disabled before the first frame is finished.
        double progress;
        std::size_t requests;
    };
    const Row rows[] = {{"idle", -1.0, 1}, {"rendering", 0.0, 0}, {"half way", 0.5, 0}, {"idle again", -1.0, 1}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Set before the click, because the button is enabled or disabled as it is drawn.
        window.renderProgress(row.progress);
        screen.click(button, drawer());
        queued.drain();
        EXPECT_EQ(queued.previews.size(), row.requests);
        // Rows that expect no request have no front element to look at.
        if (!queued.previews.empty()) {
            EXPECT_EQ(queued.previews.front().renderSettings, window.workingSettings());
        }
        queued.previews.clear();
    }
}

}
}

namespace lumeditor::ui::test {
namespace {

// Transparency is asked of the format the kind's own table finds for the path's extension.
TEST_F(RenderWindowTest, TransparencyIsThatOfTheFormatTheKindResolves) {
    // Transparency and an alpha channel are separate answers: a GIF pixel can be fully transparent
    // but not partly so, which gives true for the first and false for the second.
    struct Row {
        const char* name;
        int type;
        const char* path;
        bool transparency;
        bool alpha;
    };
    // An extension the kind does not list gives false for both, even when the format itself could
    // do it, as with a PNG typed for a video. Letter case is ignored in this lookup, unlike in the
    // extension correction when the kind changes, where .PNG is not a match.
    const Row rows[] = {
        {"sheet PNG", 0, "a.png", true, true},
        {"sequence JPEG", 1, "a.jpg", false, false},
        {"sequence upper-case PNG", 1, "a.PNG", true, true},
        {"animated GIF", 2, "a.gif", true, false},
        {"animated APNG", 2, "a.apng", true, true},
        {"PNG typed for a video", 3, "a.png", false, false},
        {"GIF typed for a sheet", 0, "a.gif", false, false},
        {"no extension", 2, "a", false, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The kind goes first. The other way round, switching to video would replace the .png that
        // the row wants to test.
        window.exportType(row.type);
        // Typed, so no extension is corrected.
        window.exportFilepath(folder / row.path);
        EXPECT_EQ(window.transparencySupported(), row.transparency);
        EXPECT_EQ(window.alphaChannelSupported(), row.alpha);
        frame();
    }
}

// OK takes all four components of the picked colour; Cancel keeps the colour.
TEST_F(RenderWindowTest, TheBackgroundColourChangesOnlyOnOk) {
    window.workingSettings().backgroundEnabled = true;
    frame();
    struct Row {
        const char* name;
        // The cancel row expects the colour the ok row left behind, so the two must stay in this
        // order.
        glm::dvec4 picked;
        int result;
        glm::dvec4 expected;
    };
    const Row rows[] = {
        {"ok", glm::dvec4(0.2, 0.4, 0.6, 0.5), ColorPickerDialog::resultOk, glm::dvec4(0.2, 0.4, 0.6, 0.5)},
        {"cancel", glm::dvec4(0.9, 0.9, 0.9, 1.0), ColorPickerDialog::resultCancel, glm::dvec4(0.2, 0.4, 0.6, 0.5)},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The alpha of 0.5 has to survive OK here, although opening an asset makes its stored
        // background opaque.
        window.backgroundColorPicker().reset(row.picked);
        window.backgroundColorPicker().open();
        frame();
        frame();
        window.backgroundColorPicker().closeWithResult(row.result);
        // The window picks up the picker's result while drawing, so the colour is checked after
        // this frame.
        frame();
        EXPECT_EQ(window.workingSettings().backgroundColor, row.expected);
        // The result must be used up once it is handled; otherwise a later frame could apply the
        // same colour again.
        EXPECT_FALSE(window.backgroundColorPicker().hasResult());
    }
}

}
}
