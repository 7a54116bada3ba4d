/*
 * Collects the frames of an effect in one in-memory RGBA sheet and writes it as a single image at
 * the end. Beginning an export settles the file name and format, picks a grid that is close to
 * square and allocates a zeroed sheet. Each frame is then copied into the next cell, counted from
 * the chosen corner. Ending writes the image and frees the sheet, while cancelling just frees it.
 * Frames are accepted only between beginning and ending, since an empty sheet counts as not begun.
 */
#include "editor/effectexport/SpriteSheetEffectExporter.h"

#include <cmath>
#include <cstring>
#include <stdexcept>

#include "editor/assets/ImageExport.h"
#include "editor/effectexport/ImageFileFormat.h"
#include "editor/platform/SaveTarget.h"

namespace lumeditor::effectexport {

const std::array<std::string, 4> SpriteSheetEffectExporter::supportedFormats = {".png", ".tga", ".bmp", ".jpg"};
const std::array<std::string, 4> SpriteSheetEffectExporter::supportedFormatNames = {"PNG", "TGA", "BMP", "JPEG"};

namespace {

// An output path without extension exports a PNG.
constexpr char defaultSheetExtension[] = ".png";

// Rounds up, so a partly filled last row counts: 10 frames in 4 columns give 13 / 4 = 3 rows. The
// divisor must not be 0.
std::uint64_t ceilDivide(std::uint64_t count, std::uint64_t divisor) {
    return (count + divisor - 1) / divisor;
}

// Distance of the sheet's width-to-height ratio from 1, where 0 is square. It is not symmetric:
// 300 x 400 gives 0.25 but 400 x 300 gives 0.33, so a tall sheet beats its wide mirror image. The
// frame sides and columns must not be 0.
double aspectDeviation(std::uint32_t width, std::uint32_t height, std::uint32_t count, std::uint32_t columns) {
    const double sheetWidth = double(std::uint64_t(width) * columns);
    const double sheetHeight = double(std::uint64_t(height) * ceilDivide(count, columns));
    return std::abs(1.0 - sheetWidth / sheetHeight);
}

}

SpriteSheetEffectExporter::SpriteSheetEffectExporter(std::filesystem::path path,
                                                     std::shared_ptr<emberlume::ThreadPool> threadPool,
                                                     rendering::EffectRenderingPipeline& pipeline,
                                                     const emberlume::Effect& effect, std::uint32_t particleCapacity,
                                                     double timeStep, const emberlume::RenderSettings& settings,
                                                     SpriteSheetOrigin sheetOrigin)
    : EffectExporter(std::move(threadPool), pipeline, effect, particleCapacity, timeStep, settings),
      outputPath(std::move(path)),
      origin(sheetOrigin) {}

std::uint32_t SpriteSheetEffectExporter::numSpritesPerRow(std::uint32_t frameWidth, std::uint32_t frameHeight,
                                                          std::uint32_t frameCount) {
    const std::uint32_t count = frameCount == 0 ? 1 : frameCount;
    // An empty frame would lead to a division by zero in the ratio.
    if (frameWidth == 0 || frameHeight == 0) {
        return 1;
    }
    std::uint32_t columns = 1;
    while (columns < maxColumns) {
        // Stops at the first column that makes the sheet less square; a tie goes on. Ten 100 x 100
        // frames give deviations of 0.9, 0.6 and 0.25 for 1, 2 and 3 columns, then 0.33 for 4, so
        // the result is 3 columns and a 300 x 400 sheet.
        if (aspectDeviation(frameWidth, frameHeight, count, columns + 1) >
            aspectDeviation(frameWidth, frameHeight, count, columns)) {
            return columns;
        }
        ++columns;
    }
    return maxColumns;
}

std::pair<std::uint64_t, std::uint64_t> SpriteSheetEffectExporter::calculateSpriteSheetDimensions(
    std::uint32_t frameWidth, std::uint32_t frameHeight, std::uint32_t frameCount) {
    // No frames are treated as one, so the sheet keeps at least one cell.
    const std::uint32_t count = frameCount == 0 ? 1 : frameCount;
    return calculateSpriteSheetDimensions(frameWidth, frameHeight, count,
                                          numSpritesPerRow(frameWidth, frameHeight, count));
}

std::pair<std::uint64_t, std::uint64_t> SpriteSheetEffectExporter::calculateSpriteSheetDimensions(
    std::uint32_t frameWidth, std::uint32_t frameHeight, std::uint32_t frameCount, std::uint32_t columns) {
    if (columns == 0) {
        throw std::invalid_argument("A sprite sheet needs at least one column");
    }
    return {std::uint64_t(frameWidth) * columns, std::uint64_t(frameHeight) * ceilDivide(frameCount, columns)};
}

std::filesystem::path SpriteSheetEffectExporter::targetPath(const std::filesystem::path& outputPath) {
    return platform::withDefaultExtension(outputPath, defaultSheetExtension);
}

void SpriteSheetEffectExporter::onBegin(std::uint32_t finalFrameCount) {
    // The extension decides the format, so the default one has to be added before the format is
    // resolved.
    outputPath = targetPath(outputPath);
    if (!resolveImageFormat(outputPath)) {
        throw std::runtime_error("Image file format not supported: \"" + outputPath.generic_string() + "\"");
    }
    const std::uint32_t count = finalFrameCount == 0 ? 1 : finalFrameCount;
    auto [width, height] = calculateSpriteSheetDimensions(frameWidth(), frameHeight(), count);
    // Checked in 64 bits before the sides are narrowed and the memory is taken. At the limit,
    // 16384 x 16384 pixels of 4 bytes need 1 GiB.
    if (width > maxSheetSize || height > maxSheetSize) {
        throw std::runtime_error("Image width and height limited to " + std::to_string(maxSheetSize) + " pixels");
    }
    // Uses the same frame sizes and count as the dimensions above, so the grid matches the sheet's
    // width and height.
    columnCount = numSpritesPerRow(frameWidth(), frameHeight(), count);
    rowCount = static_cast<std::uint32_t>(ceilDivide(count, columnCount));
    sheetWidth = static_cast<std::uint32_t>(width);
    sheetHeight = static_cast<std::uint32_t>(height);
    // Zeroed because the last row may have cells that no frame fills: 10 frames in 3 columns and 4
    // rows leave 2 of them.
    sheetPixels.assign(static_cast<std::size_t>(ImageFrame::byteCount(sheetWidth, sheetHeight, 4)), 0);
    frameCounter = 0;
}

void SpriteSheetEffectExporter::onFrame(const std::uint8_t* pixels) {
    if (sheetPixels.empty() || frameCounter >= std::uint64_t(columnCount) * rowCount) {
        // More frames than announced would fall outside the sheet.
        throw std::logic_error("Sprite sheet received frame " + std::to_string(frameCounter + 1) + " of " +
                               std::to_string(std::uint64_t(columnCount) * rowCount) + " cells");
    }
    // Frames fill a row of cells before moving on to the next; the origin then mirrors the column,
    // the row or both.
    const std::uint32_t index = frameCounter % columnCount;
    const std::uint32_t row = frameCounter / columnCount;
    const bool fromRight = origin == SpriteSheetOrigin::bottomRight || origin == SpriteSheetOrigin::topRight;
    const bool fromTop = origin == SpriteSheetOrigin::topLeft || origin == SpriteSheetOrigin::topRight;
    const std::size_t cellColumn = fromRight ? columnCount - 1 - index : index;
    // Sheet rows are stored bottom-up, so the top row of cells is the last in memory. With 3
    // columns, 4 rows and a top left origin, the fifth frame has index 1 and row 1, and lands in
    // cell column 1, cell row 2.
    const std::size_t cellRow = fromTop ? rowCount - 1 - row : row;
    const std::size_t rowBytes = std::size_t(frameWidth()) * 4;
    for (std::size_t y = 0; y < frameHeight(); ++y) {
        const std::size_t sheetY = cellRow * frameHeight() + y;
        std::uint8_t* target = sheetPixels.data() + (sheetY * sheetWidth + cellColumn * frameWidth()) * 4;
        std::memcpy(target, pixels + y * rowBytes, rowBytes);
    }
    ++frameCounter;
}

void SpriteSheetEffectExporter::onEnd() {
    assets::writeImage(outputPath, sheetPixels.data(), sheetWidth, sheetHeight, 4);
    // Swapping with an empty vector gives the memory back, which clear() need not do. The empty
    // sheet also makes a late onFrame throw.
    std::vector<std::uint8_t>().swap(sheetPixels);
}

void SpriteSheetEffectExporter::onCancel() {
    // Nothing has been written to disk before onEnd, so dropping the pixels is enough to cancel.
    std::vector<std::uint8_t>().swap(sheetPixels);
}

}
