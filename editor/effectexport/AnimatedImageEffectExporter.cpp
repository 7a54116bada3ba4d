/*
 * Turns a run of rendered RGBA frames into one looping-style stream of encoder bytes, GIF or APNG,
 * written through a replacing output file. onBegin settles path and format, opens the output and
 * writes the header; onFrame then encodes one frame at a time, and onEnd closes the stream and
 * commits it. GIF bytes collect in a string stream that flushPending drains after each encoder
 * call, while APNG bytes go straight to the file through the writeToFile callback and
 * checkApngCall reports its errors. Both paths share the held Output, which exists only between a
 * successful onBegin and onEnd or onCancel.
 */
#include "editor/effectexport/AnimatedImageEffectExporter.h"

#include <cmath>
#include <cstring>
#include <stdexcept>

#include "editor/effectexport/apng.h"
#include "editor/effectexport/gif.h"
#include "editor/platform/SaveTarget.h"

namespace lumeditor::effectexport {

namespace {

// An output path without extension exports a GIF.
constexpr char defaultAnimationExtension[] = ".gif";
// Serves both as the component count given to the APNG encoder and as the bytes per pixel in the
// row arithmetic.
constexpr int rgbaComponents = 4;

std::string sizeText(std::uint32_t width, std::uint32_t height) {
    return std::to_string(width) + " x " + std::to_string(height) + " pixels";
}

// round(numerator / rate), halves away from zero, kept within [0, limit] so that no rate
// reaches an integer conversion out of range.
std::int64_t roundedDelay(double numerator, double captureRate, std::int64_t limit) {
    const double delay = numerator / captureRate;
    // The negated test also catches NaN, for which every comparison is false; a negative rate ends
    // here too.
    if (!(delay >= 0.0)) {
        return 0;
    }
    // A rate of zero gives an infinite delay, which becomes the limit here instead of reaching
    // llround.
    if (delay >= static_cast<double>(limit)) {
        return limit;
    }
    return std::llround(delay);
}

}

// The format is not known yet, so transparency is settled from the background settings alone; only
// the GIF path reads it.
AnimatedImageEffectExporter::AnimatedImageEffectExporter(std::filesystem::path path,
                                                         std::shared_ptr<emberlume::ThreadPool> threadPool,
                                                         rendering::EffectRenderingPipeline& pipeline,
                                                         const emberlume::Effect& effect,
                                                         std::uint32_t particleCapacity, double timeStep,
                                                         const emberlume::RenderSettings& settings)
    : EffectExporter(std::move(threadPool), pipeline, effect, particleCapacity, timeStep, settings),
      filePath(std::move(path)),
      transparent(!settings.backgroundEnabled || settings.backgroundColor.a < opaqueBackgroundAlpha),
      captureRate(settings.captureRate) {}

// Dropping an unfinished output removes its temporary file; the target stays as it was.
AnimatedImageEffectExporter::~AnimatedImageEffectExporter() = default;

// At 30 frames per second 100 / 30 = 3.33 gives 3 hundredths; at 60, 1.67 gives 2.
std::uint32_t AnimatedImageEffectExporter::gifDelayOf(double rate) {
    return static_cast<std::uint32_t>(roundedDelay(100.0, rate, gif::maxDelay));
}

// At 30 frames per second 1000 / 30 = 33.33 gives 33 milliseconds; at 60, 16.67 gives 17.
std::int32_t AnimatedImageEffectExporter::apngDelayOf(double rate) {
    return static_cast<std::int32_t>(roundedDelay(1000.0, rate, INT32_MAX));
}

void AnimatedImageEffectExporter::writeToFile(void* context, void* data, int size) {
    auto* target = static_cast<Output*>(context);
    // After one failed write the remaining chunks are skipped, so the text keeps the first cause
    // and nothing is appended after a gap.
    if (!target->failure.empty() || size <= 0) {
        return;
    }
    try {
        target->file.write(data, static_cast<std::size_t>(size));
    } catch (const std::runtime_error& error) {
        target->failure = error.what();
    }
}

// Turns a frame or an end that arrives without a begun output, such as after onCancel, into an
// exception instead of a null dereference.
AnimatedImageEffectExporter::Output& AnimatedImageEffectExporter::heldOutput() {
    if (!output) {
        throw std::runtime_error("Failed to find output stream");
    }
    return *output;
}

std::filesystem::path AnimatedImageEffectExporter::targetPath(const std::filesystem::path& outputPath) {
    return platform::withDefaultExtension(outputPath, defaultAnimationExtension);
}

void AnimatedImageEffectExporter::onBegin(std::uint32_t finalFrameCount) {
    // The extension must be completed before the format is resolved from it: "spark" becomes
    // "spark.gif" and so resolves as GIF.
    filePath = targetPath(filePath);
    resolvedFormat = resolveAnimatedImageFormat(filePath);
    if (!resolvedFormat) {
        throw std::runtime_error("Image file format not supported: \"" + filePath.generic_string() + "\"");
    }
    // An output left from an earlier begin is destroyed before the new one is constructed, so the
    // two never exist together.
    output.reset();
    output = std::make_unique<Output>(filePath);
    announcedFrames = finalFrameCount;
    framesWritten = 0;
    try {
        beginFile(finalFrameCount);
    } catch (...) {
        // Nothing was written that a later frame could complete: the temporary file goes now.
        output.reset();
        throw;
    }
}

void AnimatedImageEffectExporter::beginFile(std::uint32_t finalFrameCount) {
    if (*resolvedFormat == AnimatedImageFileFormat::GIF) {
        bool begun = gif::begin(output->pending, output->shownFrame, frameWidth(), frameHeight(),
                                gifDelayOf(captureRate));
        flushPending(begun, ("gif: Failed to initialize encoder for " + sizeText(frameWidth(), frameHeight())).c_str());
        return;
    }
    // The encoder takes the count as a signed int, so a larger one is refused before the cast. GIF
    // returns earlier because its header call takes no count.
    if (finalFrameCount > static_cast<std::uint32_t>(INT32_MAX)) {
        throw std::runtime_error("apng: Failed to initialize encoder: " + std::to_string(finalFrameCount) +
                                 " frames exceed the limit of " + std::to_string(INT32_MAX));
    }
    // The callback casts its context back to Output*, so exactly that pointer has to be passed.
    int result = stbi_write_apng_begin_to_func(output->apngSequence, writeToFile, output.get(),
                                               static_cast<int>(frameWidth()), static_cast<int>(frameHeight()),
                                               rgbaComponents, static_cast<int>(finalFrameCount));
    checkApngCall(result, ("apng: Failed to initialize encoder for " + sizeText(frameWidth(), frameHeight())).c_str());
}

void AnimatedImageEffectExporter::onFrame(const std::uint8_t* pixels) {
    // Called only for its check; the writers below use the output directly.
    heldOutput();
    if (*resolvedFormat == AnimatedImageFileFormat::GIF) {
        writeGifFrame(pixels);
    } else {
        writeApngFrame(pixels);
    }
    // Reached only when the write did not throw, so the count covers completed frames.
    ++framesWritten;
}

void AnimatedImageEffectExporter::writeGifFrame(const std::uint8_t* pixels) {
    // The encoder compares with and updates the frame buffer held in the output, so the same
    // buffer must go to begin, write and end.
    bool written = gif::write(output->pending, output->shownFrame, pixels, frameWidth(), frameHeight(),
                              gifDelayOf(captureRate), gifBitDepth, transparent, false, true);
    flushPending(written, "gif: Failed to write frame");
}

void AnimatedImageEffectExporter::writeApngFrame(const std::uint8_t* pixels) {
    // The file announced its frame count up front; one more frame would make it invalid.
    if (framesWritten >= announcedFrames) {
        throw std::runtime_error("apng: Failed to write frame " + std::to_string(framesWritten + 1) +
                                 " beyond the " + std::to_string(announcedFrames) + " frames announced");
    }
    // Rows arrive bottom row first. They are turned upright here rather than through the
    // encoder's flip switch, which the whole process shares.
    const std::size_t rowBytes = std::size_t(frameWidth()) * rgbaComponents;
    // With three rows, output row 0 is copied from source row 2, row 1 from row 1 and row 2 from
    // row 0. The buffer keeps its allocation between frames of the same size.
    const std::size_t rows = frameHeight();
    output->uprightFrame.resize(rowBytes * rows);
    for (std::size_t row = 0; row < rows; ++row) {
        std::memcpy(output->uprightFrame.data() + row * rowBytes, pixels + (rows - 1 - row) * rowBytes, rowBytes);
    }
    int result = stbi_write_apng_frame_to_func(output->apngSequence, writeToFile, output.get(),
                                               static_cast<int>(frameWidth()), static_cast<int>(frameHeight()),
                                               rgbaComponents, apngDelayOf(captureRate), output->uprightFrame.data(),
                                               static_cast<int>(rowBytes));
    checkApngCall(result, "apng: Failed to write frame");
}

void AnimatedImageEffectExporter::onEnd() {
    Output& current = heldOutput();
    if (*resolvedFormat == AnimatedImageFileFormat::GIF) {
        bool ended = gif::end(current.pending, current.shownFrame);
        flushPending(ended, "gif: Failed to finish encoding");
    } else {
        // With 10 frames announced and 9 written this throws before the commit, so the target is
        // not replaced. The output stays held until onCancel, a new onBegin or destruction.
        if (framesWritten != announcedFrames) {
            throw std::runtime_error("apng: Failed to finish encoding: " + std::to_string(framesWritten) + " of the " +
                                     std::to_string(announcedFrames) + " frames announced were written");
        }
        checkApngCall(stbi_write_apng_end_to_func(writeToFile, output.get()), "apng: Failed to finish encoding");
    }
    // The output goes whether or not the commit succeeds; a failed commit has already dropped
    // the temporary file.
    std::unique_ptr<Output> closing = std::move(output);
    try {
        closing->file.commit();
    } catch (const std::runtime_error& error) {
        throw std::runtime_error(std::string(*resolvedFormat == AnimatedImageFileFormat::GIF ? "gif" : "apng") +
                                 ": Failed to finish encoding: " + error.what());
    }
}

// Does nothing when no output is held, so it may follow a failed onBegin or a finished export.
void AnimatedImageEffectExporter::onCancel() {
    output.reset();
}

void AnimatedImageEffectExporter::flushPending(bool encoded, const char* failure) {
    if (!encoded) {
        throw std::runtime_error(failure);
    }
    // The bytes are copied out and the stream emptied before writing, so the next encoder call
    // starts with an empty stream and no bytes are written twice.
    const std::string bytes = output->pending.str();
    output->pending.str({});
    try {
        output->file.write(bytes.data(), bytes.size());
    } catch (const std::runtime_error& error) {
        throw std::runtime_error(std::string(failure) + ": " + error.what());
    }
}

void AnimatedImageEffectExporter::checkApngCall(int result, const char* failure) {
    // The callback returns nothing to the encoder, so a failed write is looked up here first,
    // whatever the result says; its text also names the cause, which a zero result cannot.
    if (!output->failure.empty()) {
        throw std::runtime_error(std::string(failure) + ": " + output->failure);
    }
    if (result == 0) {
        throw std::runtime_error(failure);
    }
}

}
