#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>

#include "editor/effectexport/EffectExporter.h"
#include "editor/effectexport/ImageFileFormat.h"

namespace lumeditor::effectexport {

// Writes every frame of a range to a numbered image file of its own. The output path names the
// folder, the name pattern (the stem, with "%d" added when it holds no "%") and the format.
class ImageSequenceEffectExporter final : public EffectExporter {
public:
    static const std::array<std::string, 4> supportedFormats;
    static const std::array<std::string, 4> supportedFormatNames;

    // Frame numbers start at 1; a last frame of 0 means up to the final frame.
    ImageSequenceEffectExporter(std::filesystem::path outputPath, std::shared_ptr<emberlume::ThreadPool> threadPool,
                                rendering::EffectRenderingPipeline& pipeline, const emberlume::Effect& effect,
                                std::uint32_t particleCapacity, double timeStep,
                                const emberlume::RenderSettings& settings, std::uint32_t firstFrame,
                                std::uint32_t lastFrame);

    void onBegin(std::uint32_t finalFrameCount) override;
    void onEnd() override {}
    void onCancel() override {}
    void onFrame(const std::uint8_t* pixels) override;
    bool keepsAlpha() const override { return stillImageKeepsAlpha(outputPath); }

    // The path an export to `outputPath` names its frames after: the path, with ".png" when its
    // name has none (platform::withDefaultExtension).
    static std::filesystem::path targetPath(const std::filesystem::path& outputPath);
    // The file of frame `number` (from 1); valid after onBegin.
    std::filesystem::path framePath(std::uint32_t number) const;
    // The file an export to `outputPath` writes for frame `number`, named as framePath names it;
    // throws std::runtime_error for a path the exporter refuses.
    static std::filesystem::path sequenceFramePath(const std::filesystem::path& outputPath, std::uint32_t number);

private:
    struct Naming {
        std::filesystem::path workingPath;
        std::string namePattern;
        std::string extension;
    };
    static Naming naming(const std::filesystem::path& outputPath);
    static std::filesystem::path numberedPath(const Naming& naming, std::uint32_t number);

    std::filesystem::path outputPath;
    Naming names;
    std::uint32_t firstFrame;
    std::uint32_t lastFrame;
    std::uint32_t frameCounter = 0;
};

}
