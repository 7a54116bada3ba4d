/*
 * Splits an output path into folder, name pattern and format, and writes the frames of a range
 * under numbered names. onBegin has to run before onFrame and framePath, because it sets the
 * names, settles the last frame and resets the counter. onFrame then counts the frames it is
 * handed, skipped ones included, to know each number. The static sequenceFramePath uses the same
 * naming and numbering steps, so it gives the names an export uses.
 */
#include "editor/effectexport/ImageSequenceEffectExporter.h"

#include <algorithm>
#include <regex>
#include <string>
#include <stdexcept>

#include "editor/assets/ImageExport.h"
#include "editor/effectexport/ImageFileFormat.h"
#include "editor/platform/SaveTarget.h"
#include "editor/util/FramePathFormat.h"

namespace lumeditor::effectexport {

namespace {

// An output path without extension exports PNG files.
constexpr char defaultSequenceExtension[] = ".png";

}

const std::array<std::string, 4> ImageSequenceEffectExporter::supportedFormats = {".png", ".tga", ".bmp", ".jpg"};
const std::array<std::string, 4> ImageSequenceEffectExporter::supportedFormatNames = {"PNG", "TGA", "BMP", "JPEG"};

ImageSequenceEffectExporter::ImageSequenceEffectExporter(
    std::filesystem::path path, std::shared_ptr<emberlume::ThreadPool> threadPool,
    rendering::EffectRenderingPipeline& pipeline, const emberlume::Effect& effect, std::uint32_t particleCapacity,
    double timeStep, const emberlume::RenderSettings& settings, std::uint32_t first, std::uint32_t last)
    : EffectExporter(std::move(threadPool), pipeline, effect, particleCapacity, timeStep, settings),
      outputPath(std::move(path)),
      firstFrame(first),
      lastFrame(last) {}

std::filesystem::path ImageSequenceEffectExporter::targetPath(const std::filesystem::path& outputPath) {
    return platform::withDefaultExtension(outputPath, defaultSequenceExtension);
}

ImageSequenceEffectExporter::Naming ImageSequenceEffectExporter::naming(const std::filesystem::path& outputPath) {
    Naming result;
    result.workingPath = targetPath(outputPath);
    result.namePattern = result.workingPath.stem().string();
    result.extension = result.workingPath.extension().string();
    // "fx.png" has the stem "fx" and becomes the pattern "fx%d" with the extension ".png". A stem
    // that already holds a "%" is left as it is.
    if (result.namePattern.find('%') == std::string::npos) {
        result.namePattern += "%d";
    }
    // The pattern is the user's text; it is never handed to printf. A conversion that is not an
    // integer is refused because the user plainly meant something the number can not fill.
    static const std::regex nonInteger(R"(%[-+#0]*(\d+|\*)?(\.(\d*|\*))?(hh|h|l|ll|j|z|t|L)?[fFeEgGaAcspn])");
    // "fx%.2f" is refused here, while "fx%04d" passes.
    if (std::regex_search(result.namePattern, nonInteger)) {
        throw std::runtime_error("Filename format error: \"" + result.workingPath.string() + "\"");
    }
    // The check looks at the path after the default extension was applied, so a bare name counts
    // as PNG; the message quotes the path as the caller gave it.
    if (!resolveImageFormat(result.workingPath)) {
        throw std::runtime_error("Image file format not supported: \"" + outputPath.generic_string() + "\"");
    }
    return result;
}

std::filesystem::path ImageSequenceEffectExporter::numberedPath(const Naming& naming, std::uint32_t number) {
    std::filesystem::path path = naming.workingPath;
    // Only the file name is replaced, so a "%" in a folder name is never read as part of the
    // pattern. The extension is added back because the pattern comes from the stem alone.
    path.replace_filename(util::formatFramePath(naming.namePattern, number) + naming.extension);
    return path;
}

std::filesystem::path ImageSequenceEffectExporter::sequenceFramePath(const std::filesystem::path& outputPath,
                                                                     std::uint32_t number) {
    return numberedPath(naming(outputPath), number);
}

void ImageSequenceEffectExporter::onBegin(std::uint32_t finalFrameCount) {
    // A refused path throws here, before any frame is written.
    names = naming(outputPath);
    if (lastFrame == 0) {
        lastFrame = finalFrameCount;
    }
    // Frame 0 is taken for frame 1. A range that selects no frame would end as a success with
    // nothing written.
    const std::uint32_t first = std::max(firstFrame, 1u);
    // With 60 frames, a range of 50 to 100 is accepted and ends at 60, while 61 to 100 and 20 to
    // 10 are refused.
    if (first > lastFrame || first > finalFrameCount) {
        throw std::runtime_error("Frame range " + std::to_string(first) + " to " + std::to_string(lastFrame) +
                                 " holds none of the " + std::to_string(finalFrameCount) + " frames");
    }
    frameCounter = 0;
}

std::filesystem::path ImageSequenceEffectExporter::framePath(std::uint32_t number) const {
    return numberedPath(names, number);
}

void ImageSequenceEffectExporter::onFrame(const std::uint8_t* pixels) {
    const std::uint32_t number = frameCounter + 1;
    // A first frame of 0 needs no clamping here, as numbers start at 1. Skipped frames must still
    // advance the counter: with a first frame of 5 the number would otherwise stay at 1 and
    // nothing would be written.
    if (number < firstFrame || number > lastFrame) {
        frameCounter = number;
        return;
    }
    assets::writeImage(framePath(number), pixels, frameWidth(), frameHeight(), 4);
    // Advanced only after the write, so a write that throws leaves the counter at the previous
    // frame.
    ++frameCounter;
}

}
