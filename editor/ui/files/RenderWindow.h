#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "editor/effectexport/ImageFrameList.h"
#include "editor/filebrowser/FileDialog.h"
#include "editor/graphics/GraphicsDevice.h"
#include "editor/settings/ExportSettings.h"
#include "editor/ui/MessageDialog.h"
#include "editor/ui/Window.h"
#include "editor/ui/files/ImagePanel.h"
#include "editor/ui/property/ColorPickerDialog.h"
#include "engine/asset/EffectAsset.h"
#include "engine/asset/RenderSettings.h"

namespace lumeditor::ui {

class FilePreviewCache;

// Renders the effect offscreen: a small looping preview played inside the window, and the final
// export as a sprite sheet, an image sequence, an animated image or a video. The window edits a
// working copy of the asset's render settings together with the export choices and starts work
// only through the export controller's events; the root hands back the finished preview frames
// (renderPreview) and the progress of a running render (renderProgress).
class RenderWindow final : public Window {
public:
    static constexpr int exportTypeSpriteSheet = 0;
    static constexpr int exportTypeImageSequence = 1;
    static constexpr int exportTypeAnimatedImage = 2;
    static constexpr int exportTypeVideo = 3;
    // The path field's capacity, its terminating zero included.
    static constexpr std::size_t filepathInputCapacity = 4096;
    static constexpr std::uint32_t maxFrameNumber = 100000;
    // The width, in font sizes, that the window opens with when no size of it was saved: the
    // preview, the labels and fields wide enough for two resolution numbers and a button.
    static constexpr float openingWidth = 36.0f;

    static const std::array<std::uint32_t, 11> bitrates;
    static const std::array<std::string, 11> bitrateNames;

    RenderWindow(graphics::GraphicsDevice& graphicsDevice, FilePreviewCache& previewCache);
    ~RenderWindow() override;
    RenderWindow(const RenderWindow&) = delete;
    RenderWindow& operator=(const RenderWindow&) = delete;

    // Null is allowed: the window then keeps its last settings.
    void effectAsset(const emberlume::EffectAsset* effectAsset);
    // Reloads the working settings from the asset, bounded to the ranges the window offers.
    void reset();
    void palette(std::shared_ptr<assets::Palette> shared) { backgroundColorDialog.palette(std::move(shared)); }
    void palettePresetRepository(const PaletteRepository* repository) {
        backgroundColorDialog.palettePresetRepository(repository);
    }
    // New preview frames (an empty pointer or list clears the preview); playback restarts.
    void renderPreview(std::shared_ptr<effectexport::ImageFrameList> frames);
    // Below 0 while nothing runs.
    void renderProgress(double value) { progress = value; }
    // The simulation step of exports, which decides how many frames an image sequence gets.
    void simulationTimeStep(double seconds) { timeStep = seconds; }

    // What the window's controls do, callable by the owner as well.
    void requestPreview();
    void cancelExport();
    // Asks before replacing a file the export would write when `checkExisting` is set; refuses
    // an image sequence whose range holds no frame.
    void renderAndExport(bool checkExisting);
    // The "..." button: the file dialog for the export file, which names the file as the
    // exporter of the kind will write it.
    void chooseExportFile();
    void exportType(int type);
    void fileFormat(int index);
    void exportFilepath(const std::filesystem::path& path);
    void frameRange(std::uint32_t first, std::uint32_t last);
    void bitrate(int index) { bitrateIndex = index; }
    // A value that names no corner is ignored.
    void spriteSheetOrigin(int value) {
        if (value >= 0 && value <= 3) {
            spriteSheetOriginValue = value;
        }
    }
    void autoCrop(bool enabled) { autoCropEnabled = enabled; }
    // Like the loop checkbox: switching on fills duration and delay from the effect's repeat
    // period, or is refused with a message when the effect can not loop.
    void loop(bool enabled);
    void stepPreview(int direction);
    void togglePreviewPause();

    emberlume::RenderSettings& workingSettings() { return renderSettings; }
    const emberlume::RenderSettings& workingSettings() const { return renderSettings; }
    int exportType() const { return exportTypeValue; }
    int fileFormat() const { return fileFormatIndex; }
    int spriteSheetOrigin() const { return spriteSheetOriginValue; }
    std::uint32_t frameStart() const { return firstFrame; }
    std::uint32_t frameEnd() const { return lastFrame; }
    bool autoCrop() const { return autoCropEnabled; }
    const std::filesystem::path& exportFilepath() const { return filepath; }
    const char* exportFilepathInput() const { return filepathInput.data(); }
    const std::vector<std::string>& fileFormats() const { return formats; }
    const std::vector<std::string>& fileFormatNames() const { return formatNames; }
    double renderProgress() const { return progress; }
    std::uint32_t previewFrameIndex() const { return shownFrame; }
    bool previewPaused() const { return paused; }
    std::uint32_t previewTexture() const { return texture; }
    const std::shared_ptr<effectexport::ImageFrameList>& previewFrames() const { return frames; }
    const ImagePanel& preview() const { return previewPanel; }

    bool loopSupported() const;
    bool transparencySupported() const;
    bool alphaChannelSupported() const;
    std::string exportTypeFilter() const;
    void updateAvailableFileFormats();
    void updateExportFilepathInput();
    void updatePreview();
    // The files an export with the current choices writes that exist already: the one output
    // file, named as its exporter names it (a path typed without an extension gets the
    // exporter's), or for an image sequence every numbered frame file of the range.
    std::vector<std::filesystem::path> existingOutputFiles() const;
    // The frame count a render with the working settings delivers (1 when it can not run).
    std::uint32_t exportFrameCount() const;
    // Width and height of the pictures the export writes, as the window shows them: the sprite
    // sheet of every frame delivered, otherwise one frame.
    std::pair<std::uint64_t, std::uint64_t> exportImageSize() const;
    // The preview's counter text, "01/12" for the first of twelve frames.
    std::string previewCounterText() const;

    const MessageDialog& replacePrompt() const { return replaceDialog; }
    void answerReplacePrompt(int answer) { replaceDialog.closeWithResult(answer); }
    MessageDialog& loopError() { return loopErrorDialog; }
    MessageDialog& rangeError() { return rangeErrorDialog; }
    FileDialog& fileDialog() { return exportFileDialog; }
    ColorPickerDialog& backgroundColorPicker() { return backgroundColorDialog; }

protected:
    void displayContent() override;

private:
    void displayPreviewGroup();
    void displayRenderProperties();
    void displayExportProperties();
    void displayRenderRow();
    void displayProgressRow();
    void displayDialogs();
    void applyLoopEstimate();
    void restartPlayback();
    void releasePreviewTexture();
    void uploadFrame(std::uint32_t index);
    std::uint32_t maxFrameSize() const;
    std::uint32_t bitrateValue() const;

    const emberlume::EffectAsset* asset = nullptr;
    emberlume::RenderSettings renderSettings;
    bool autoCropEnabled = false;
    int exportTypeValue = exportTypeSpriteSheet;
    int spriteSheetOriginValue = 2;
    std::uint32_t firstFrame = 1;
    std::uint32_t lastFrame = 0;
    int fileFormatIndex = 0;
    int bitrateIndex = 8;
    std::filesystem::path filepath;
    std::array<char, filepathInputCapacity> filepathInput{};
    std::vector<std::string> formats;
    std::vector<std::string> formatNames;
    graphics::GraphicsDevice& device;
    std::shared_ptr<effectexport::ImageFrameList> frames;
    std::uint32_t texture = graphics::invalidHandle;
    std::chrono::system_clock::time_point previewLastTime = std::chrono::system_clock::now();
    double previewElapsed = 0.0;
    std::uint32_t shownFrame = 0;
    bool paused = false;
    bool frameChanged = false;
    double progress = -1.0;
    double timeStep = settings::ExportSettings{}.simulationTimeStep;
    ImagePanel previewPanel;
    FileDialog exportFileDialog;
    MessageDialog replaceDialog;
    MessageDialog loopErrorDialog;
    MessageDialog rangeErrorDialog;
    ColorPickerDialog backgroundColorDialog;
    std::mt19937 randomGenerator;
};

}
