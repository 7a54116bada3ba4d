#pragma once

#include "editor/effectexport/FrameRate.h"
#include "editor/platform/ReplacingOutputFile.h"

#include <cstdint>
#include <vector>

namespace lumeditor::effectexport {

// Writes a WebM (Matroska) file with one VP8 video track whose frames carry their alpha
// picture as block addition 1. Element sizes that are known only at the end (segment,
// clusters, duration, seek head) are written as placeholders and patched by `finalize`, so
// the output must be seekable.
class WebMMuxer final {
public:
    static constexpr std::uint64_t trackNumber = 1;
    static constexpr std::uint64_t alphaBlockAdditionId = 1;
    // One tick of every timestamp in the file is one millisecond.
    static constexpr std::uint64_t timecodeScaleNanoseconds = 1'000'000;

    // Writes the EBML header and the start of the segment: room for the seek head, the segment
    // information and the track.
    WebMMuxer(platform::ReplacingOutputFile& output, std::uint32_t width, std::uint32_t height, FrameRate frameRate);

    // Adds one frame. Timestamps must increase; a key frame starts a cluster and gets a cue.
    void addFrame(std::int64_t timestampNanoseconds, const std::vector<std::uint8_t>& colour,
                  const std::vector<std::uint8_t>& alpha, bool keyFrame);

    // Ends the last cluster, writes the cues and patches the sizes, the seek head and the
    // duration (the end of the last frame).
    void finalize(std::int64_t durationNanoseconds);

private:
    struct CuePoint {
        std::uint64_t timeTicks;
        std::uint64_t clusterPosition;
    };

    void writeHeader(std::uint32_t width, std::uint32_t height, FrameRate frameRate);
    void startCluster(std::uint64_t timeTicks);
    void endCluster();
    std::uint64_t segmentOffset(std::uint64_t filePosition) const;

    platform::ReplacingOutputFile& output;
    std::uint64_t segmentSizePosition = 0;
    std::uint64_t segmentDataStart = 0;
    std::uint64_t seekHeadPosition = 0;
    std::uint64_t infoPosition = 0;
    std::uint64_t durationPosition = 0;
    std::uint64_t tracksPosition = 0;
    bool clusterOpen = false;
    std::uint64_t clusterSizePosition = 0;
    std::uint64_t clusterTimeTicks = 0;
    bool anyFrame = false;
    std::uint64_t lastTimeTicks = 0;
    std::vector<CuePoint> cues;
};

}
