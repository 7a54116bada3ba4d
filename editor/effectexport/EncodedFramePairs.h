#pragma once

#include <cstdint>
#include <deque>
#include <optional>
#include <vector>

namespace lumeditor::effectexport {

// One frame out of a VP8 encoder.
struct EncodedFrame {
    std::int64_t presentationTime = 0;
    std::vector<std::uint8_t> data;
    bool keyFrame = false;
};

// The colour frame and the alpha frame of one picture.
struct EncodedFramePair {
    EncodedFrame colour;
    EncodedFrame alpha;
};

// Holds the frames of the colour and the alpha encoder until both have delivered the frame of
// the same presentation time. An encoder may hand a frame over later than the other one; the
// pair is formed when the second arrives, never by order of arrival alone.
class EncodedFramePairs final {
public:
    void addColour(EncodedFrame frame);
    void addAlpha(EncodedFrame frame);

    // The oldest complete pair, or nothing while either side is still missing. Throws a
    // runtime error when the oldest frames of the two sides have different times: the other
    // side skipped that picture, and storing either frame alone would break its stream.
    std::optional<EncodedFramePair> next();

    std::size_t waitingColour() const { return colour.size(); }
    std::size_t waitingAlpha() const { return alpha.size(); }

private:
    std::deque<EncodedFrame> colour;
    std::deque<EncodedFrame> alpha;
};

}
