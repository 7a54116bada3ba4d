/*
 * Sets up the rendering of an effect, plays its preview and requests the export. reset() copies
 * the asset's settings and brings them into range, the tables edit them in place, and queued
 * events carry them out; no frame is rendered and no file written here. Preview frames return
 * through renderPreview(), which keeps a single texture that updatePreview() refills as time
 * passes. Type, format and path are linked: a change to the first two may alter the path's
 * extension, after which the text field must be refilled. A negative `progress` means idle;
 * otherwise Preview and Render are locked and Cancel is enabled.
 */
#include "editor/ui/files/RenderWindow.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <stdexcept>
#include <system_error>
#include <utility>

#include <imgui.h>

#include "editor/effectexport/AnimatedImageEffectExporter.h"
#include "editor/effectexport/AnimatedImageFileFormat.h"
#include "editor/effectexport/EffectExporter.h"
#include "editor/effectexport/ImageFileFormat.h"
#include "editor/effectexport/ImageSequenceEffectExporter.h"
#include "editor/effectexport/SpriteSheetEffectExporter.h"
#include "editor/effectexport/VideoEffectExporter.h"
#include "editor/effectexport/VideoFileFormat.h"
#include "editor/events/EventChannel.h"
#include "editor/events/ExportEvents.h"
#include "editor/localization/LocalizedString.h"
#include "editor/platform/SystemPaths.h"
#include "editor/rendering/SimulationUtil.h"
#include "editor/ui/Icons.h"
#include "editor/ui/ImGuiWidgetUtil.h"
#include "editor/util/Constants.h"

namespace lumeditor::ui {
namespace {

using emberlume::RenderSettings;
using localization::LocalizedString;
namespace fs = std::filesystem;

constexpr char defaultExportFilename[] = "result.png";
// The sides the window offers never exceed this, whatever the device allows.
constexpr std::uint32_t frameSizeCeiling = 4096;
// The loop estimate: simulation step, extra time and particle count of its trial run.
constexpr double loopEstimateTimeStep = 0.02;
constexpr double loopEstimateExtraTime = 10.0;
constexpr std::uint32_t loopEstimateParticles = 128;
// A node starting up to this late still counts as starting at once.
constexpr double loopStartTolerance = 0.001;

// How one export type appears in the type combo.
struct ExportKind {
    const char* labelKey;
    const char* icon;
};
// The position of an entry is the export type value itself: the combo passes the index straight to
// exportType(), so the order must follow the exportType constants.
constexpr std::array<ExportKind, 4> exportKinds = {{
    {"export_spritesheet", icons::imageAlbum},
    {"export_spritesequence", icons::imageMultiple},
    {"export_animated", icons::animation},
    {"export_video", icons::video},
}};
// Indexed by spriteSheetOriginValue, which renderAndExport() casts to SpriteSheetOrigin, so the
// order here must follow that enum.
constexpr std::array<const char*, 4> originKeys = {"origin_bl", "origin_br", "origin_tl", "origin_tr"};

// Appends to both lists in step, so one index names the same format in each. `names` needs at
// least as many entries as `extensions`, and the caller clears the lists first.
template <typename Table>
void loadFormats(const Table& extensions, const Table& names, std::vector<std::string>& formats,
                 std::vector<std::string>& formatNames) {
    for (std::size_t index = 0; index < extensions.size(); ++index) {
        formats.emplace_back(extensions[index]);
        formatNames.emplace_back(names[index]);
    }
}

// A row of a two-column settings table: the label aligned to the controls' frame padding, then
// the control column made current with its full width.
void propertyRow(const char* labelKey) {
    ImGui::TableNextRow();
    ImGui::TableSetColumnIndex(0);
    ImGui::AlignTextToFramePadding();
    ImGui::TextUnformatted(LocalizedString(labelKey).c_str());
    ImGui::TableSetColumnIndex(1);
    // A tiny negative width stretches the control to the right edge, whereas 0 would select
    // ImGui's default width. Rows that share the column with a button set a smaller width
    // afterwards, which replaces this one.
    ImGui::SetNextItemWidth(-std::numeric_limits<float>::min());
}

// Edits a copy, so `value` is only written once the input has proved finite. Returns true when it
// was written, which may happen with an unchanged number.
bool dragDouble(const char* id, double& value, float speed, double minimum, double maximum, const char* format) {
    // Typed text such as "nan" or "1e999" would get past the clamp; such a value is dropped.
    double edited = value;
    if (!ImGui::DragScalar(id, ImGuiDataType_Double, &edited, speed, &minimum, &maximum, format,
                           ImGuiSliderFlags_AlwaysClamp)) {
        return false;
    }
    if (!std::isfinite(edited)) {
        return false;
    }
    value = std::clamp(edited, minimum, maximum);
    return true;
}

// The icon is the button's label, so the pushed id is what separates two buttons showing the same
// icon. BeginDisabled opens a scope even when nothing is disabled, hence the unconditional
// EndDisabled.
bool iconButton(const char* icon, const char* id, float width, bool enabled = true) {
    ImGui::PushID(id);
    ImGui::BeginDisabled(!enabled);
    const bool pressed = ImGui::Button(icon, ImVec2(width, 0.0f));
    ImGui::EndDisabled();
    ImGui::PopID();
    return pressed;
}

// Counts the divisions by 10 until one digit is left: 120 becomes 12, then 1, giving 3. A value of
// 0 counts as one digit.
unsigned decimalDigits(std::uint32_t value) {
    unsigned digits = 1;
    while (value >= 10) {
        value /= 10;
        ++digits;
    }
    return digits;
}

}

// In bits per second, parallel to bitrateNames: bitrateIndex selects from both, so an entry must
// be added or moved in the two arrays together.
const std::array<std::uint32_t, 11> RenderWindow::bitrates = {50000,   100000,  200000,  400000,   500000,  1000000,
                                                              2000000, 4000000, 8000000, 12000000, 16000000};
const std::array<std::string, 11> RenderWindow::bitrateNames = {
    "50 kbps", "100 kbps", "200 kbps", "400 kbps", "500 kbps", "1 Mbps",
    "2 Mbps",  "4 Mbps",   "8 Mbps",   "12 Mbps",  "16 Mbps"};

// The 1 x 1 frame size is a placeholder until an asset is set, so that size calculations have
// nonzero sides. The random generator is seeded with whole seconds, so two windows created within
// the same second draw the same seeds.
RenderWindow::RenderWindow(graphics::GraphicsDevice& graphicsDevice, FilePreviewCache& previewCache)
    : Window(constants::windowIdRenderWindow, "title_renderwindow", icons::video, 0, true),
      device(graphicsDevice),
      previewPanel("render_preview", graphicsDevice),
      exportFileDialog(previewCache, "label_export", icons::fileExport),
      backgroundColorDialog(previewCache, "label_color", "",
                            ImGuiColorEditFlags_NoAlpha | ImGuiColorEditFlags_NoLabel |
                                ImGuiColorEditFlags_NoSmallPreview | ImGuiColorEditFlags_NoSidePreview),
      randomGenerator(static_cast<std::mt19937::result_type>(
          std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
              .count())) {
    renderSettings.frameWidth = 1;
    renderSettings.frameHeight = 1;
    previewPanel.enableCheckerboard(true);
    replaceDialog.title("title_replace", icons::fileExport);
    replaceDialog.content("text_replace", "", true, false);
    replaceDialog.actions({{1, "label_replace"}, {0, "label_cancel"}});
    loopErrorDialog.title("title_error", icons::alertCircle);
    loopErrorDialog.content("text_looperror", "", true, false);
    rangeErrorDialog.title("title_error", icons::alertCircle);
    rangeErrorDialog.content("text_framerangeerror", "", true, false);
    // The order matters: the path must exist before the format list is built, because that step
    // may replace its extension, and the text field is filled from the result.
    filepath = platform::userHomeDirectory() / defaultExportFilename;
    updateAvailableFileFormats();
    updateExportFilepathInput();
}

// Releases the preview texture and the frames through the same path as an empty preview; the
// graphics device must therefore outlive the window.
RenderWindow::~RenderWindow() { renderPreview(nullptr); }

// Keeps the pointer without owning it, so the asset must live until another asset or null is set.
// Null leaves the previous render settings in place, since reset() then returns at once.
void RenderWindow::effectAsset(const emberlume::EffectAsset* effectAsset) {
    asset = effectAsset;
    reset();
}

// Discards the user's edits and takes the asset's settings again, each brought into the range its
// control offers. Export choices such as type, path, bitrate and frame range are left alone.
void RenderWindow::reset() {
    if (asset == nullptr) {
        return;
    }
    renderSettings = asset->renderSettings();
    const std::uint32_t maxSide = maxFrameSize();
    // std::clamp needs its lower bound not to exceed the upper; maxFrameSize() ensures that by
    // never returning less than minFrameSize.
    renderSettings.frameWidth = std::clamp(renderSettings.frameWidth, constants::minFrameSize, maxSide);
    renderSettings.frameHeight = std::clamp(renderSettings.frameHeight, constants::minFrameSize, maxSide);
    // A stored value that is not a number takes the lower bound rather than passing the clamp.
    auto bound = [](double value, double lower, double upper) {
        return std::isnan(value) ? lower : std::clamp(value, lower, upper);
    };
    renderSettings.captureRate = bound(renderSettings.captureRate, constants::minCaptureRate, constants::maxCaptureRate);
    renderSettings.duration = bound(renderSettings.duration, constants::minRenderDuration, constants::maxRenderDuration);
    renderSettings.delay = bound(renderSettings.delay, constants::minRenderDelay, constants::maxRenderDelay);
    renderSettings.playbackSpeed =
        bound(renderSettings.playbackSpeed, constants::minPlaybackSpeed, constants::maxPlaybackSpeed);
    // The colour picker and the swatch offer no alpha, so a stored transparency could be neither
    // seen nor changed here.
    renderSettings.backgroundColor.a = 1.0;
    // The seamless row is hidden for 3D effects, so a stored flag would stay on with no control to
    // clear it.
    if (asset->effect().is3d()) {
        renderSettings.seamlessRenderingEnabled = false;
    }
    // A stored loop flag the effect cannot honour is dropped silently; only the user's own
    // request, through loop(), opens the error dialog.
    if (renderSettings.loop) {
        if (loopSupported()) {
            applyLoopEstimate();
        } else {
            renderSettings.loop = false;
        }
    }
    restartPlayback();
}

// Goes back to the first frame and starts timing from now, so time spent before this call does not
// count as playback. It also sets `progress` to idle, which unlocks the Preview and Render
// buttons.
void RenderWindow::restartPlayback() {
    previewLastTime = std::chrono::system_clock::now();
    previewElapsed = 0.0;
    shownFrame = 0;
    paused = false;
    frameChanged = false;
    progress = -1.0;
}

// Overwrites duration and delay with values measured in a trial simulation, cut to the ranges of
// the controls. Needs a non-null asset; both callers have checked that through loopSupported() or
// before it.
void RenderWindow::applyLoopEstimate() {
    const auto [duration, delay] = rendering::estimateEffectDurationAndDelayForRendering(
        asset->effect(), true, loopEstimateTimeStep, loopEstimateExtraTime, loopEstimateParticles);
    renderSettings.duration = std::clamp(duration, constants::minRenderDuration, constants::maxRenderDuration);
    renderSettings.delay = std::clamp(delay, constants::minRenderDelay, constants::maxRenderDelay);
}

bool RenderWindow::loopSupported() const {
    if (asset == nullptr) {
        return false;
    }
    const auto& nodes = asset->effect().sceneGraph().nodes();
    return std::all_of(nodes.begin(), nodes.end(), [](const auto& node) {
        return node->repeat() && node->start() <= loopStartTolerance;
    });
}

// Turning the loop on replaces the current duration and delay, and turning it off does not bring
// the earlier values back. A refused request leaves the flag off, so the checkbox shows unchecked
// again in the next frame.
void RenderWindow::loop(bool enabled) {
    if (!enabled) {
        renderSettings.loop = false;
        return;
    }
    if (loopSupported()) {
        renderSettings.loop = true;
        applyLoopEstimate();
    } else {
        renderSettings.loop = false;
        loopErrorDialog.open();
    }
}

// Invalidating the handle makes a repeated call do nothing and lets the preview panel fall back to
// its background.
void RenderWindow::releasePreviewTexture() {
    if (texture != graphics::invalidHandle) {
        device.destroyTexture(texture);
        texture = graphics::invalidHandle;
    }
}

// Replaces the preview. The old texture goes first, because its size belongs to the old frames;
// the new one is created at the size of the new list and filled with frame 0. A null or empty list
// leaves no texture, only the background.
void RenderWindow::renderPreview(std::shared_ptr<effectexport::ImageFrameList> newFrames) {
    releasePreviewTexture();
    frames = std::move(newFrames);
    restartPlayback();
    if (!frames || frames->empty()) {
        return;
    }
    const std::vector<std::uint8_t>& pixels = frames->loadAndStoreIfNeeded(0).memoryData();
    texture = device.create2dTexture(graphics::TextureDataFormat::rgba8, frames->frameWidth(), frames->frameHeight(),
                                     graphics::DataType::uint8, graphics::PixelFormat::rgba, false, pixels.data());
}

// Needs a frame list that is not empty, an index below its frame count and the texture
// renderPreview() created for that list. The texture is refilled rather than recreated, so the
// frame must have the list's common size.
void RenderWindow::uploadFrame(std::uint32_t index) {
    const std::vector<std::uint8_t>& pixels = frames->loadAndStoreIfNeeded(index).memoryData();
    device.uploadTextureData(texture, graphics::DataType::uint8, graphics::PixelFormat::rgba, pixels.data());
}

// Uploads the frame chosen earlier, then advances the clock, so a frame reached by playback is
// uploaded at the next call. The upload comes before the pause test; otherwise stepping while
// paused would change the counter but not the picture.
void RenderWindow::updatePreview() {
    if (!frames || frames->empty()) {
        return;
    }
    if (frameChanged) {
        uploadFrame(shownFrame);
        frameChanged = false;
    }
    if (paused) {
        return;
    }
    const auto now = std::chrono::system_clock::now();
    const auto micros = std::chrono::duration_cast<std::chrono::microseconds>(now - previewLastTime).count();
    previewElapsed += static_cast<double>(micros) / 1e6;
    previewLastTime = now;
    // Uses the rate as it stands in the controls now, so editing it changes the speed of a preview
    // already rendered.
    const double interval = 1.0 / renderSettings.captureRate;
    // A capture rate that is not a positive number would never use up the elapsed time.
    if (!(interval > 0.0) || !std::isfinite(interval)) {
        previewElapsed = 0.0;
        return;
    }
    // Late calls skip frames instead of slowing playback. At 25 fps the interval is 0.04 s: with
    // 0.1 s elapsed, shownFrame moves on by two and about 0.02 s is carried over. Only the last
    // frame reached gets uploaded.
    while (previewElapsed > interval) {
        previewElapsed -= interval;
        shownFrame = (shownFrame + 1) % frames->frameCount();
        frameChanged = true;
    }
}

// Moves one frame and wraps at both ends: with 5 frames, back from 0 gives 4 and forward from 4
// gives 0. Going back from 0 is a case of its own because the index is unsigned. The upload is
// left to updatePreview().
void RenderWindow::stepPreview(int direction) {
    if (!frames || frames->empty()) {
        return;
    }
    const std::uint32_t count = frames->frameCount();
    shownFrame = direction < 0 ? (shownFrame == 0 ? count - 1 : shownFrame - 1) : (shownFrame + 1) % count;
    frameChanged = true;
}

// Restarting the clock keeps the paused time out of playback, which would otherwise race through
// all the frames missed. The part of an interval already elapsed is kept.
void RenderWindow::togglePreviewPause() {
    paused = !paused;
    previewLastTime = std::chrono::system_clock::now();
}

// Pads the one-based number with zeros to the width of the total, so index 6 of 120 frames reads
// "007/120" and the digit count stays constant. The longest text, two ten-digit numbers and a
// slash, fits the buffer.
std::string RenderWindow::previewCounterText() const {
    if (!frames || frames->empty()) {
        return {};
    }
    const std::uint32_t count = frames->frameCount();
    char text[32];
    std::snprintf(text, sizeof(text), "%0*u/%u", static_cast<int>(decimalDigits(count)), shownFrame + 1, count);
    return text;
}

// Rebuilds the format lists for the current export type, then brings the index and the path's
// extension in line with them. It does not touch the text field, so callers follow it with
// updateExportFilepathInput().
void RenderWindow::updateAvailableFileFormats() {
    formats.clear();
    formatNames.clear();
    switch (exportTypeValue) {
    case exportTypeSpriteSheet:
    case exportTypeImageSequence:
        loadFormats(effectexport::imageFileFormatExtensions, effectexport::imageFileFormatNames, formats, formatNames);
        break;
    case exportTypeAnimatedImage:
        loadFormats(effectexport::animatedImageFileFormatExtensions, effectexport::animatedImageFileFormatNames,
                    formats, formatNames);
        break;
    case exportTypeVideo:
        // Formats the platform cannot encode are left out, so an index into these lists is not
        // necessarily the VideoFileFormat value.
        for (std::size_t index = 0; index < effectexport::videoFileFormatCount; ++index) {
            if (effectexport::VideoEffectExporter::supportsFormatOnPlatform(
                    static_cast<effectexport::VideoFileFormat>(index))) {
                formats.emplace_back(effectexport::videoFileFormatExtensions[index]);
                formatNames.emplace_back(effectexport::videoFileFormatNames[index]);
            }
        }
        break;
    default:
        break;
    }
    // The index may come from a longer list of the previous type. It is otherwise kept, and is 0
    // when the list is empty, so users of `formats` still check its size.
    if (fileFormatIndex < 0 || static_cast<std::size_t>(fileFormatIndex) >= formats.size()) {
        fileFormatIndex = 0;
    }
    // Compared exactly: ".PNG" is not taken for ".png", so the path gets the extension the
    // exporter is known to write.
    const std::string extension = filepath.extension().string();
    if (!formats.empty() && std::find(formats.begin(), formats.end(), extension) == formats.end()) {
        filepath.replace_extension(formats[static_cast<std::size_t>(fileFormatIndex)]);
    }
}

// Copies the path into the fixed buffer ImGui edits. Filling it with zeros and copying at most
// size - 1 bytes keeps the text terminated; `filepath` itself keeps its full length.
void RenderWindow::updateExportFilepathInput() {
    filepathInput.fill('\0');
    const std::string text = filepath.generic_string();
    std::size_t length = std::min(text.size(), filepathInput.size() - 1);
    // Never cut a UTF-8 sequence: step back over continuation bytes.
    while (length > 0 && length < text.size() && (static_cast<unsigned char>(text[length]) & 0xC0) == 0x80) {
        --length;
    }
    std::memcpy(filepathInput.data(), text.data(), length);
}

// The list update may change the path's extension, so the text field is refilled after it.
void RenderWindow::exportType(int type) {
    exportTypeValue = type;
    updateAvailableFileFormats();
    updateExportFilepathInput();
}

// Ignores an index outside the current list. A valid one replaces the path's extension even when
// it is already the selected format, which restores an extension typed over by hand.
void RenderWindow::fileFormat(int index) {
    if (index < 0 || static_cast<std::size_t>(index) >= formats.size()) {
        return;
    }
    fileFormatIndex = index;
    filepath.replace_extension(formats[static_cast<std::size_t>(index)]);
    updateExportFilepathInput();
}

// Takes the path as given: neither its extension nor the selected format is adjusted to the other.
void RenderWindow::exportFilepath(const std::filesystem::path& path) {
    filepath = path;
    updateExportFilepathInput();
}

// Frames count from 1, and a last frame of 0 means through to the end. A last frame before the
// first is accepted here and turned away when the export is requested.
void RenderWindow::frameRange(std::uint32_t first, std::uint32_t last) {
    firstFrame = std::clamp(first, 1u, maxFrameNumber);
    lastFrame = std::min(last, maxFrameNumber);
}

// Builds the file dialog's filter for the selected format, with a second entry for all files. With
// the label "Image" and ".png" it reads "Image (.png){.png},.*"; an unknown type gets just the
// entry for all files.
std::string RenderWindow::exportTypeFilter() const {
    const char* labelKey = nullptr;
    switch (exportTypeValue) {
    case exportTypeSpriteSheet:
    case exportTypeImageSequence:
        labelKey = "label_image";
        break;
    case exportTypeAnimatedImage:
        labelKey = "label_animatedimage";
        break;
    case exportTypeVideo:
        labelKey = "label_video";
        break;
    default:
        return ".*";
    }
    const std::string extension = static_cast<std::size_t>(fileFormatIndex) < formats.size()
                                      ? formats[static_cast<std::size_t>(fileFormatIndex)]
                                      : std::string();
    return LocalizedString(labelKey).value() + " (" + extension + "){" + extension + "},.*";
}

namespace {

// The file an export of the kind writes for the path typed, named by the exporter itself (for an
// image sequence, the path its numbered files follow): the file asked about is the one written.
fs::path exportTarget(int exportType, const fs::path& path) {
    switch (exportType) {
    case RenderWindow::exportTypeSpriteSheet:
        return effectexport::SpriteSheetEffectExporter::targetPath(path);
    case RenderWindow::exportTypeImageSequence:
        return effectexport::ImageSequenceEffectExporter::targetPath(path);
    case RenderWindow::exportTypeAnimatedImage:
        return effectexport::AnimatedImageEffectExporter::targetPath(path);
    case RenderWindow::exportTypeVideo:
        return effectexport::VideoEffectExporter::targetPath(path);
    default:
        return path;
    }
}

// Resolves the path's extension with the format table of the export kind and asks `check` about
// the format found; false when the extension names none.
template <typename Check>
bool exportFormatSupports(int exportType, const fs::path& path, const Check& check) {
    switch (exportType) {
    case RenderWindow::exportTypeSpriteSheet:
    case RenderWindow::exportTypeImageSequence: {
        const auto format = effectexport::resolveImageFormat(path);
        return format && check(*format);
    }
    case RenderWindow::exportTypeAnimatedImage: {
        const auto format = effectexport::resolveAnimatedImageFormat(path);
        return format && check(*format);
    }
    case RenderWindow::exportTypeVideo: {
        const auto format = effectexport::resolveVideoFormat(path);
        return format && check(*format);
    }
    default:
        return false;
    }
}

}

// Judged by the extension in the path, not by the format selected in the combo, so a path edited
// by hand counts at once. The lambda is generic because each format table yields its own enum
// type; an unrecognised extension gives false.
bool RenderWindow::transparencySupported() const {
    return exportFormatSupports(exportTypeValue, filepath,
                                [](auto format) { return effectexport::supportsTransparency(format); });
}

// Asked separately from transparencySupported(), because a format may allow transparency without a
// full alpha channel; displayRenderRow() words its warning according to both answers.
bool RenderWindow::alphaChannelSupported() const {
    return exportFormatSupports(exportTypeValue, filepath,
                                [](auto format) { return effectexport::supportsAlphaChannel(format); });
}

// Takes the count from the exporter, so the size shown, the range test and the search for existing
// files agree with it. The fallback of 1 keeps those usable while the timing is invalid.
std::uint32_t RenderWindow::exportFrameCount() const {
    try {
        return effectexport::EffectExporter::frameCountFor(timeStep, renderSettings);
    } catch (const std::invalid_argument&) {
        // The export refuses such a timing itself, writing nothing.
        return 1;
    }
}

// Gives the frame size, or for a sprite sheet the size of the whole sheet. Auto crop does not
// enter into it, so the figure is the size before cropping.
std::pair<std::uint64_t, std::uint64_t> RenderWindow::exportImageSize() const {
    if (exportTypeValue != exportTypeSpriteSheet) {
        return {renderSettings.frameWidth, renderSettings.frameHeight};
    }
    // The sheet holds the frames the export delivers, counted as the exporter counts them.
    return effectexport::SpriteSheetEffectExporter::calculateSpriteSheetDimensions(
        renderSettings.frameWidth, renderSettings.frameHeight, exportFrameCount());
}

// Lists the files the export would replace, for renderAndExport() to decide whether to ask.
// Directories are left out, and so is a path whose status cannot be read: the error_code overload
// reports that without throwing.
std::vector<std::filesystem::path> RenderWindow::existingOutputFiles() const {
    std::vector<fs::path> existing;
    auto keepExisting = [&existing](const fs::path& path) {
        std::error_code error;
        const fs::file_status status = fs::status(path, error);
        if (!error && fs::exists(status) && !fs::is_directory(status)) {
            existing.push_back(path);
        }
    };
    if (exportTypeValue != exportTypeImageSequence) {
        keepExisting(exportTarget(exportTypeValue, filepath));
        return existing;
    }
    // The sequence writes numbered files, never the path as typed: those are the ones to check.
    const std::uint32_t count = exportFrameCount();
    // With 120 frames, a last frame of 0 gives 120, 50 stays 50 and 500 becomes 120, so no numbers
    // beyond the export are looked up.
    const std::uint32_t last = lastFrame == 0 ? count : std::min(lastFrame, count);
    for (std::uint32_t number = std::max(firstFrame, 1u); number <= last; ++number) {
        try {
            keepExisting(effectexport::ImageSequenceEffectExporter::sequenceFramePath(filepath, number));
        } catch (const std::exception&) {
            // A pattern the exporter refuses writes nothing.
            break;
        }
    }
    return existing;
}

// Falls back to the highest bitrate when the index is outside the table.
std::uint32_t RenderWindow::bitrateValue() const {
    return bitrateIndex >= 0 && static_cast<std::size_t>(bitrateIndex) < bitrates.size()
               ? bitrates[static_cast<std::size_t>(bitrateIndex)]
               : bitrates.back();
}

// Checks the request and queues it. With checkExisting set, files in the way open the replace
// dialog and end the call; if the user agrees, displayDialogs() calls again with false, which
// skips that question but repeats the range check.
void RenderWindow::renderAndExport(bool checkExisting) {
    if (exportTypeValue == exportTypeImageSequence) {
        // A range that holds no frame would write nothing and still report success.
        const std::uint32_t count = exportFrameCount();
        const std::uint32_t last = lastFrame == 0 ? count : lastFrame;
        // With 100 frames, 20 to 10 is refused by the first test and 150 to 200 by the second. A
        // range of 50 to 200 passes, because part of it exists.
        if (last < firstFrame || firstFrame > count) {
            rangeErrorDialog.open();
            return;
        }
    }
    if (checkExisting && !existingOutputFiles().empty()) {
        replaceDialog.open();
        return;
    }
    // The path goes out as typed, not as the target used for the existence check. Origin, bitrate
    // and frame range are filled in whatever the type.
    ui::RenderAndExportEvent event;
    event.outputPath = filepath;
    event.exportType = exportTypeValue;
    event.spriteSheetOrigin = static_cast<effectexport::SpriteSheetOrigin>(spriteSheetOriginValue);
    event.bitrate = bitrateValue();
    event.firstFrame = firstFrame;
    event.lastFrame = lastFrame;
    event.renderSettings = renderSettings;
    event.autoCrop = autoCropEnabled;
    events::EventChannel::queue(std::move(event));
}

// Starts in the path's folder if that exists, otherwise in the working directory, as for a bare
// file name. The type is captured by value, so the callback needs nothing from the window and
// keeps the type the dialog was opened with.
void RenderWindow::chooseExportFile() {
    std::error_code error;
    const fs::path parent = filepath.parent_path();
    const fs::path start = !parent.empty() && fs::is_directory(parent, error) ? parent : fs::current_path(error);
    exportFileDialog.saveFile(exportTypeFilter(), start,
                              [type = exportTypeValue](const fs::path& path) { return exportTarget(type, path); });
    exportFileDialog.open();
}

void RenderWindow::requestPreview() { events::EventChannel::queue(ui::RenderPreviewEvent{renderSettings, autoCropEnabled}); }

void RenderWindow::cancelExport() { events::EventChannel::queue(ui::CancelExportEvent{}); }

// Limits the device's maximum to the ceiling: 8192 gives 4096, 2048 stays. A device value below
// the minimum, zero and negatives included, gives the minimum; testing it before the cast keeps a
// negative from turning into a huge unsigned number.
std::uint32_t RenderWindow::maxFrameSize() const {
    const int deviceMaximum = device.getMaxTextureSize();
    if (deviceMaximum < static_cast<int>(constants::minFrameSize)) {
        return constants::minFrameSize;
    }
    return std::min(static_cast<std::uint32_t>(deviceMaximum), frameSizeCeiling);
}

// Runs once per frame. The preview is updated before it is drawn, so a pending frame appears at
// once, and the dialogs come after the controls that open them.
void RenderWindow::displayContent() {
    // Its height follows the contents.
    openingSize(openingWidth, 0.0f);
    updatePreview();
    displayPreviewGroup();
    ImGui::SameLine();
    displayRenderProperties();
    ImGui::Spacing();
    ImGui::Separator();
    ImGui::Spacing();
    displayExportProperties();
    ImGui::Spacing();
    displayRenderRow();
    displayProgressRow();
    displayDialogs();
}

void RenderWindow::displayPreviewGroup() {
    const float fontSize = ImGui::GetFontSize();
    const float side = 15.0f * fontSize;
    ImVec2 size(side, side);
    if (frames && !frames->empty() && frames->frameWidth() > 0 && frames->frameHeight() > 0) {
        const float width = static_cast<float>(frames->frameWidth());
        const float height = static_cast<float>(frames->frameHeight());
        // Fits the frame into the square by its longer side: 800 x 400 gets the full 15 font sizes
        // in width and 7.5 in height. The panel stretches its texture, so the ratio has to be kept
        // here.
        size = width >= height ? ImVec2(side, side * height / width) : ImVec2(side * width / height, side);
    }
    ImGui::BeginGroup();
    // The panel's texture coordinates show the frames, rendered bottom row first, upright.
    previewPanel.size(size);
    previewPanel.texture(texture);
    previewPanel.display();
    ImGui::Spacing();
    // A preview cannot be requested while a render is in progress; the playback buttons below stay
    // usable.
    ImGui::BeginDisabled(progress >= 0.0);
    if (ImGui::Button(localization::LSPrefix(icons::video, "label_preview", " ").c_str())) {
        requestPreview();
    }
    ImGui::EndDisabled();
    if (frames && !frames->empty()) {
        const float spacing = ImGui::GetStyle().ItemInnerSpacing.x;
        ImGui::SameLine(0.0f, spacing);
        if (iconButton(icons::menuLeft, "previous_frame", 1.5f * fontSize)) {
            stepPreview(-1);
        }
        ImGui::SameLine(0.0f, spacing);
        // The icon shows what a click will do, not the current state.
        if (iconButton(paused ? icons::play : icons::pause, "play_pause", 2.0f * fontSize)) {
            togglePreviewPause();
        }
        ImGui::SameLine(0.0f, spacing);
        if (iconButton(icons::menuRight, "next_frame", 1.5f * fontSize)) {
            stepPreview(1);
        }
        ImGui::SameLine(0.0f, spacing);
        ImGui::AlignTextToFramePadding();
        const std::string counter = previewCounterText();
        ImGui::TextUnformatted(counter.c_str());
    }
    ImGui::EndGroup();
}

void RenderWindow::displayRenderProperties() {
    const float fontSize = ImGui::GetFontSize();
    const float innerSpacing = ImGui::GetStyle().ItemInnerSpacing.x;
    if (!ImGui::BeginTable("render_properties", 2, ImGuiTableFlags_SizingFixedFit)) {
        return;
    }
    ImGui::TableSetupColumn("label", ImGuiTableColumnFlags_WidthFixed, 6.0f * fontSize);
    ImGui::TableSetupColumn("property", ImGuiTableColumnFlags_WidthStretch);

    propertyRow("label_resolution");
    // Leaves room for the crop button, 2 font sizes wide, and the gap before it.
    ImGui::SetNextItemWidth(ImGui::GetContentRegionAvail().x - 2.0f * fontSize - innerSpacing);
    // Edited as a copy, because the control needs both sides in one array; they are clamped again
    // before being stored.
    std::uint32_t size[2] = {renderSettings.frameWidth, renderSettings.frameHeight};
    const std::uint32_t minSide = constants::minFrameSize;
    const std::uint32_t maxSide = maxFrameSize();
    if (ImGui::DragIntegerN("##resolution", ImGuiDataType_U32, size, 2, 0.1f, &minSide, &maxSide, "%u px",
                           ImGuiSliderFlags_AlwaysClamp)) {
        renderSettings.frameWidth = std::clamp(size[0], minSide, maxSide);
        renderSettings.frameHeight = std::clamp(size[1], minSide, maxSide);
    }
    ImGui::SameLine(0.0f, innerSpacing);
    // The button looks pressed while auto crop is on. The colour is chosen before the click can
    // toggle the flag and pushed in either state, so the pop below matches.
    ImGui::PushStyleColor(ImGuiCol_Button, ImGui::GetStyleColorVec4(autoCropEnabled ? ImGuiCol_ButtonActive
                                                                                    : ImGuiCol_Button));
    if (iconButton(icons::fitToScreen, "auto_crop", 2.0f * fontSize)) {
        autoCropEnabled = !autoCropEnabled;
    }
    ImGui::PopStyleColor();

    propertyRow("label_capturerate");
    dragDouble("##capture_rate", renderSettings.captureRate, 0.1f, constants::minCaptureRate,
               constants::maxCaptureRate, "%.0f fps");
    propertyRow("label_duration");
    dragDouble("##duration", renderSettings.duration, 0.01f, constants::minRenderDuration,
               constants::maxRenderDuration, "%.2f s");
    propertyRow("label_delay");
    // While looping, the delay comes from the loop estimate, so it is shown but cannot be edited.
    ImGui::BeginDisabled(renderSettings.loop);
    dragDouble("##delay", renderSettings.delay, 0.01f, constants::minRenderDelay, constants::maxRenderDelay, "%.2f s");
    ImGui::EndDisabled();
    propertyRow("label_playback");
    dragDouble("##playback_speed", renderSettings.playbackSpeed, 0.01f, constants::minPlaybackSpeed,
               constants::maxPlaybackSpeed, "%.1fx");

    propertyRow("label_seed");
    ImGui::SetNextItemWidth(ImGui::GetContentRegionAvail().x - 2.0f * fontSize - innerSpacing);
    ImGui::DragInteger("##seed", ImGuiDataType_U32, &renderSettings.simulationSeed, 0.1f, nullptr, nullptr, "%u");
    ImGui::SameLine(0.0f, innerSpacing);
    if (iconButton(icons::diceMultiple, "random_seed", 2.0f * fontSize)) {
        renderSettings.simulationSeed = static_cast<std::uint32_t>(randomGenerator());
    }

    propertyRow("label_loop");
    // The checkbox works on a copy because loop() may refuse, and because enabling has to run the
    // estimate as well.
    bool loopEnabled = renderSettings.loop;
    if (ImGui::Checkbox("##loop", &loopEnabled)) {
        loop(loopEnabled);
    }
    // Offered for 2D effects only, matching reset(), which clears the flag for 3D ones.
    if (asset != nullptr && !asset->effect().is3d()) {
        propertyRow("label_seamless");
        ImGui::Checkbox("##seamless", &renderSettings.seamlessRenderingEnabled);
    }
    propertyRow("label_background");
    ImGui::Checkbox("##background", &renderSettings.backgroundEnabled);
    if (renderSettings.backgroundEnabled) {
        ImGui::SameLine();
        const glm::dvec4& color = renderSettings.backgroundColor;
        const ImVec4 swatch(static_cast<float>(color.r), static_cast<float>(color.g), static_cast<float>(color.b), 1.0f);
        if (ImGui::ColorButton("##background_color", swatch,
                               ImGuiColorEditFlags_NoAlpha | ImGuiColorEditFlags_NoTooltip |
                                   ImGuiColorEditFlags_NoDragDrop,
                               ImVec2(ImGui::GetContentRegionAvail().x, 0.0f))) {
            // The picker starts from the current colour; the choice is stored in displayDialogs()
            // once it is confirmed.
            backgroundColorDialog.reset(color);
            backgroundColorDialog.open();
        }
    }
    propertyRow("label_imageeffects");
    ImGui::Checkbox("##image_effects", &renderSettings.postProcessingEnabled);
    ImGui::EndTable();
}

void RenderWindow::displayExportProperties() {
    const float fontSize = ImGui::GetFontSize();
    if (!ImGui::BeginTable("export_properties", 2, ImGuiTableFlags_SizingFixedFit)) {
        return;
    }
    ImGui::TableSetupColumn("label", ImGuiTableColumnFlags_WidthFixed, 8.0f * fontSize);
    ImGui::TableSetupColumn("property", ImGuiTableColumnFlags_WidthStretch);

    propertyRow("label_type");
    const bool knownType = exportTypeValue >= 0 && exportTypeValue < static_cast<int>(exportKinds.size());
    const std::string preview =
        knownType ? std::string(exportKinds[static_cast<std::size_t>(exportTypeValue)].icon) + "  " +
                        LocalizedString(exportKinds[static_cast<std::size_t>(exportTypeValue)].labelKey).value()
                  : std::string();
    if (ImGui::BeginCombo("##type", preview.c_str())) {
        for (std::size_t kind = 0; kind < exportKinds.size(); ++kind) {
            const std::string label = LocalizedString(exportKinds[kind].labelKey).value();
            // ImGui does not display what follows "##" but includes it in the id, so entries stay
            // distinct even with equal translations.
            const std::string item = std::string(exportKinds[kind].icon) + "  " + label + "##" + std::to_string(kind);
            // Picking the current type again is ignored, so it neither rebuilds the lists nor
            // touches the path.
            if (ImGui::Selectable(item.c_str(), static_cast<int>(kind) == exportTypeValue) &&
                static_cast<int>(kind) != exportTypeValue) {
                exportType(static_cast<int>(kind));
            }
        }
        ImGui::EndCombo();
    }

    propertyRow("label_fileformat");
    // Read after the type combo, which may just have rebuilt formatNames. The cast turns a
    // negative index into a huge one, so a single comparison covers both ends; an empty list
    // previews as blank.
    const char* formatPreview = static_cast<std::size_t>(fileFormatIndex) < formatNames.size()
                                    ? formatNames[static_cast<std::size_t>(fileFormatIndex)].c_str()
                                    : "";
    if (ImGui::BeginCombo("##file_format", formatPreview)) {
        for (std::size_t index = 0; index < formatNames.size(); ++index) {
            ImGui::PushID(static_cast<int>(index));
            if (ImGui::Selectable(formatNames[index].c_str(), static_cast<int>(index) == fileFormatIndex)) {
                fileFormat(static_cast<int>(index));
            }
            ImGui::PopID();
        }
        ImGui::EndCombo();
    }

    if (exportTypeValue == exportTypeSpriteSheet) {
        propertyRow("label_textureorigin");
        // spriteSheetOriginValue must lie within 0 to 3, as it indexes the table directly.
        const std::string originPreview =
            LocalizedString(originKeys[static_cast<std::size_t>(spriteSheetOriginValue)]).value();
        if (ImGui::BeginCombo("##texture_origin", originPreview.c_str())) {
            for (std::size_t origin = 0; origin < originKeys.size(); ++origin) {
                ImGui::PushID(static_cast<int>(origin));
                if (ImGui::Selectable(LocalizedString(originKeys[origin]).c_str(),
                                      static_cast<int>(origin) == spriteSheetOriginValue)) {
                    spriteSheetOrigin(static_cast<int>(origin));
                }
                ImGui::PopID();
            }
            ImGui::EndCombo();
        }
    }
    if (exportTypeValue == exportTypeImageSequence) {
        propertyRow("label_framerange");
        const float spacing = ImGui::GetStyle().ItemInnerSpacing.x;
        const float width = (ImGui::GetContentRegionAvail().x - spacing) / 2.0f;
        const std::uint32_t minStart = 1;
        const std::uint32_t minEnd = 0;
        const std::uint32_t maxNumber = maxFrameNumber;
        const std::string startFormat = std::string(icons::rayStart) + " %u";
        // At 0 the format has no conversion, so the field reads "Max" instead of a number that
        // would look like a frame. The range is not checked against the frame count here but when
        // Render is pressed.
        const std::string endFormat = std::string(icons::rayEnd) + (lastFrame == 0 ? " Max" : " %u");
        ImGui::SetNextItemWidth(width);
        ImGui::DragInteger("##frame_start", ImGuiDataType_U32, &firstFrame, 0.1f, &minStart, &maxNumber,
                          startFormat.c_str(), ImGuiSliderFlags_AlwaysClamp);
        ImGui::SameLine(0.0f, spacing);
        ImGui::SetNextItemWidth(width);
        ImGui::DragInteger("##frame_end", ImGuiDataType_U32, &lastFrame, 0.1f, &minEnd, &maxNumber, endFormat.c_str(),
                          ImGuiSliderFlags_AlwaysClamp);
    }
    // Needs a usable format too, so the row disappears when the platform offers no video format.
    if (exportTypeValue == exportTypeVideo && static_cast<std::size_t>(fileFormatIndex) < formats.size()) {
        propertyRow("label_bitrate");
        const char* bitratePreview = bitrateIndex >= 0 && static_cast<std::size_t>(bitrateIndex) < bitrateNames.size()
                                         ? bitrateNames[static_cast<std::size_t>(bitrateIndex)].c_str()
                                         : "";
        if (ImGui::BeginCombo("##bitrate", bitratePreview)) {
            for (std::size_t index = 0; index < bitrateNames.size(); ++index) {
                if (ImGui::Selectable(bitrateNames[index].c_str(), static_cast<int>(index) == bitrateIndex)) {
                    bitrateIndex = static_cast<int>(index);
                }
            }
            ImGui::EndCombo();
        }
    }

    propertyRow("label_filepath");
    // The button's width is worked out ahead, as its text plus padding on both sides, because the
    // field before it must leave that space free.
    const float buttonWidth = ImGui::CalcTextSize("...").x + 2.0f * ImGui::GetStyle().FramePadding.x;
    const float innerSpacing = ImGui::GetStyle().ItemInnerSpacing.x;
    ImGui::SetNextItemWidth(ImGui::GetContentRegionAvail().x - buttonWidth - innerSpacing);
    // Each edit replaces the path with the field's text. The buffer is not rewritten from the path
    // here, so typing is undisturbed; the selected format stays as it was.
    if (ImGui::InputText("##filepath", filepathInput.data(), filepathInput.size())) {
        filepath = fs::path(std::string(filepathInput.data()));
    }
    ImGui::SameLine(0.0f, innerSpacing);
    if (ImGui::Button("...")) {
        chooseExportFile();
    }
    ImGui::EndTable();
}

void RenderWindow::displayRenderRow() {
    // Locked from the moment progress reaches 0, so a second export cannot be started from here
    // during a render.
    ImGui::BeginDisabled(progress >= 0.0);
    if (ImGui::Button(localization::LSPrefix(icons::video, "label_render", " ").c_str())) {
        renderAndExport(true);
    }
    ImGui::EndDisabled();
    ImGui::SameLine();
    const auto [width, height] = exportImageSize();
    const std::string sizeText = LocalizedString("label_imagesize").value() + ": " + std::to_string(width) + " x " +
                                 std::to_string(height);
    ImGui::PushStyleColor(ImGuiCol_Text, ImGui::GetStyleColorVec4(ImGuiCol_TextDisabled));
    ImGui::TextUnformatted(sizeText.c_str());
    // Without a background the output has transparent areas, so the format matters. The text tells
    // a format with no transparency at all from one that lacks only a full alpha channel.
    if (!renderSettings.backgroundEnabled && !alphaChannelSupported()) {
        ImGui::SameLine(0.0f, ImGui::GetStyle().ItemSpacing.x);
        const std::string warning =
            std::string(icons::alertCircleOutline) + " " +
            LocalizedString(transparencySupported() ? "text_formatalphatransparencynotsupported"
                                                    : "text_formattransparencynotsupported")
                .value();
        // A wrap position of 0 breaks the warning at the window's edge rather than letting it run
        // past.
        ImGui::PushTextWrapPos(0.0f);
        ImGui::TextUnformatted(warning.c_str());
        ImGui::PopTextWrapPos();
    }
    ImGui::PopStyleColor();
}

// The row is drawn while idle as well, only disabled, so the layout does not jump when an export
// starts.
void RenderWindow::displayProgressRow() {
    ImGui::BeginDisabled(progress < 0.0);
    ImGui::Spacing();
    const ImGuiStyle& style = ImGui::GetStyle();
    const float cancelWidth = ImGui::CalcTextSize(icons::closeThick).x + 2.0f * style.FramePadding.x;
    // An empty overlay suppresses the percentage ImGui would draw by default for a null one. The
    // bar therefore has no text when idle or at 0, and reads "50%" at 0.5.
    char overlay[32] = "";
    if (progress > 0.0) {
        std::snprintf(overlay, sizeof(overlay), "%.0f%%", progress * 100.0);
    }
    // The idle value of -1 is raised to 0, an empty bar.
    ImGui::ProgressBar(static_cast<float>(std::max(progress, 0.0)),
                       ImVec2(ImGui::GetContentRegionAvail().x - cancelWidth - style.ItemInnerSpacing.x, 0.0f),
                       overlay);
    ImGui::SameLine(0.0f, style.ItemInnerSpacing.x);
    ImGui::PushID("cancel_export");
    if (ImGui::Button(icons::closeThick)) {
        cancelExport();
    }
    ImGui::PopID();
    ImGui::EndDisabled();
}

// Displays the dialogs and acts on their results. Each result is reset once handled; otherwise the
// same answer would be acted on again in the next frame. The two error dialogs only inform, so
// their results are not read.
void RenderWindow::displayDialogs() {
    exportFileDialog.display();
    if (exportFileDialog.hasResult()) {
        // A confirmation without a path is treated like a cancel and keeps the present path.
        if (exportFileDialog.result() == 1 && !exportFileDialog.filepath().empty()) {
            exportFilepath(exportFileDialog.filepath());
        }
        exportFileDialog.resetResult();
    }
    replaceDialog.display();
    if (replaceDialog.hasResult()) {
        if (replaceDialog.result() == 1) {
            // The user has agreed to the replacement, so asking again would only reopen this
            // dialog.
            renderAndExport(false);
        }
        replaceDialog.resetResult();
    }
    backgroundColorDialog.display();
    if (backgroundColorDialog.hasResult()) {
        if (backgroundColorDialog.result() == ColorPickerDialog::resultOk) {
            renderSettings.backgroundColor = backgroundColorDialog.color();
        }
        backgroundColorDialog.resetResult();
    }
    loopErrorDialog.display();
    rangeErrorDialog.display();
}

}
