#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "editor/effectexport/AnimatedImageFileFormat.h"
#include "editor/effectexport/EffectExporter.h"
#include "editor/platform/ReplacingOutputFile.h"

namespace lumeditor::effectexport {

// Streams every rendered frame into one animated GIF or APNG, chosen by the output path's
// extension. The file is built beside its target and takes its place only when the export
// ends, so a cancelled or failed export leaves whatever file was at the target untouched.
// Each exporter keeps its own GIF frame buffer and APNG chunk numbering and leaves the
// encoders' process-wide state and stb_image_write's flip setting as they were, so exports
// and other users of the encoders do not disturb one another.
class AnimatedImageEffectExporter final : public EffectExporter {
public:
    static constexpr const auto& supportedFormats = animatedImageFileFormatExtensions;
    static constexpr const auto& supportedFormatNames = animatedImageFileFormatNames;
    // Pixels are written as 8 bits per channel.
    static constexpr std::int32_t gifBitDepth = 8;
    // Frames with a background alpha below this are written in the GIF's transparent mode.
    static constexpr double opaqueBackgroundAlpha = 0.5;

    // No file is touched here; onBegin creates it.
    AnimatedImageEffectExporter(std::filesystem::path outputPath, std::shared_ptr<emberlume::ThreadPool> threadPool,
                                rendering::EffectRenderingPipeline& pipeline, const emberlume::Effect& effect,
                                std::uint32_t particleCapacity, double timeStep,
                                const emberlume::RenderSettings& settings);
    ~AnimatedImageEffectExporter() override;

    void onBegin(std::uint32_t finalFrameCount) override;
    void onEnd() override;
    void onCancel() override;
    void onFrame(const std::uint8_t* pixels) override;

    // The file an export to `outputPath` writes: the path, with ".gif" when its name has none
    // (platform::withDefaultExtension). The render window asks before replacing this file.
    static std::filesystem::path targetPath(const std::filesystem::path& outputPath);

    // The APNG writer's call-back: `context` is the exporter's output, which records a failed
    // write instead of throwing through the writer.
    static void writeToFile(void* context, void* data, int size);

    // Frame delays: hundredths of a second for GIF, milliseconds for APNG, rounded to nearest.
    static std::uint32_t gifDelayOf(double captureRate);
    static std::int32_t apngDelayOf(double captureRate);

    const std::filesystem::path& path() const { return filePath; }
    std::optional<AnimatedImageFileFormat> format() const { return resolvedFormat; }
    bool transparentMode() const { return transparent; }
    bool hasOutput() const { return output != nullptr; }

    struct Output {
        platform::ReplacingOutputFile file;
        // The first write error of the APNG call-back, reported after the call returns.
        std::string failure;
        // GIF bytes of one call, written to the file afterwards so that errors carry the cause.
        std::ostringstream pending;
        // The GIF frame shown last, which opaque frames are compared against.
        std::vector<std::uint8_t> shownFrame;
        // Sequence number of the next APNG frame chunk.
        std::int32_t apngSequence = 0;
        // Rows of one frame turned upright for the APNG encoder.
        std::vector<std::uint8_t> uprightFrame;

        explicit Output(const std::filesystem::path& target) : file(target) {}
    };

private:
    Output& heldOutput();
    // Writes the header of the resolved format to the new output.
    void beginFile(std::uint32_t finalFrameCount);
    void writeGifFrame(const std::uint8_t* pixels);
    void writeApngFrame(const std::uint8_t* pixels);
    // Writes the GIF bytes of the last call to the file; `failure` names what the call did.
    void flushPending(bool encoded, const char* failure);
    void checkApngCall(int result, const char* failure);

    std::filesystem::path filePath;
    std::optional<AnimatedImageFileFormat> resolvedFormat;
    bool transparent;
    double captureRate;
    std::unique_ptr<Output> output;
    std::uint32_t announcedFrames = 0;
    std::uint32_t framesWritten = 0;
};

}
