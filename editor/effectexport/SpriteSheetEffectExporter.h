#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "editor/effectexport/EffectExporter.h"
#include "editor/effectexport/ImageFileFormat.h"
#include "editor/effectexport/SpriteSheetOrigin.h"

namespace lumeditor::effectexport {

// Packs every frame into the cells of one image, written when the export ends: a cancelled or
// failed export leaves the file that was there untouched.
class SpriteSheetEffectExporter final : public EffectExporter {
public:
    static const std::array<std::string, 4> supportedFormats;
    static const std::array<std::string, 4> supportedFormatNames;
    static constexpr std::uint32_t maxColumns = 32;
    static constexpr std::uint32_t maxSheetSize = 16384;

    SpriteSheetEffectExporter(std::filesystem::path outputPath, std::shared_ptr<emberlume::ThreadPool> threadPool,
                              rendering::EffectRenderingPipeline& pipeline, const emberlume::Effect& effect,
                              std::uint32_t particleCapacity, double timeStep,
                              const emberlume::RenderSettings& settings, SpriteSheetOrigin origin);

    void onBegin(std::uint32_t finalFrameCount) override;
    void onEnd() override;
    void onCancel() override;
    void onFrame(const std::uint8_t* pixels) override;
    bool keepsAlpha() const override { return stillImageKeepsAlpha(outputPath); }

    // The file an export to `outputPath` writes: the path, with ".png" when its name has none
    // (platform::withDefaultExtension). The render window asks before replacing this file.
    static std::filesystem::path targetPath(const std::filesystem::path& outputPath);
    // Columns are added while the sheet gets no less square, up to 32.
    static std::uint32_t numSpritesPerRow(std::uint32_t frameWidth, std::uint32_t frameHeight,
                                          std::uint32_t frameCount);
    // Sheet width and height in pixels, in 64 bits so that no product wraps.
    static std::pair<std::uint64_t, std::uint64_t> calculateSpriteSheetDimensions(std::uint32_t frameWidth,
                                                                                   std::uint32_t frameHeight,
                                                                                   std::uint32_t frameCount);
    static std::pair<std::uint64_t, std::uint64_t> calculateSpriteSheetDimensions(std::uint32_t frameWidth,
                                                                                   std::uint32_t frameHeight,
                                                                                   std::uint32_t frameCount,
                                                                                   std::uint32_t columns);

    std::uint32_t columns() const { return columnCount; }
    std::uint32_t rows() const { return rowCount; }
    const std::filesystem::path& path() const { return outputPath; }

private:
    std::filesystem::path outputPath;
    SpriteSheetOrigin origin;
    std::uint32_t columnCount = 0;
    std::uint32_t rowCount = 0;
    std::uint32_t sheetWidth = 0;
    std::uint32_t sheetHeight = 0;
    std::uint32_t frameCounter = 0;
    std::vector<std::uint8_t> sheetPixels;
};

}
