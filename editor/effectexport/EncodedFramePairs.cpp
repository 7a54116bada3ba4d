/*
 * Matches two streams of encoded frames by presentation time: each side waits in its own queue,
 * and next takes one frame off both fronts once their times agree.
 */
#include "editor/effectexport/EncodedFramePairs.h"

#include <stdexcept>
#include <string>

namespace lumeditor::effectexport {

namespace {

void append(std::deque<EncodedFrame>& queue, EncodedFrame frame, const char* side) {
    // Times must rise strictly within a queue, so a repeated time is refused too; with nothing
    // waiting, a frame is accepted unchecked.
    if (!queue.empty() && frame.presentationTime <= queue.back().presentationTime) {
        throw std::runtime_error(std::string("libvpx: ") + side + " frame at " +
                                 std::to_string(frame.presentationTime) + " does not follow the frame at " +
                                 std::to_string(queue.back().presentationTime));
    }
    queue.push_back(std::move(frame));
}

}

void EncodedFramePairs::addColour(EncodedFrame frame) {
    append(colour, std::move(frame), "Colour");
}

void EncodedFramePairs::addAlpha(EncodedFrame frame) {
    append(alpha, std::move(frame), "Alpha");
}

std::optional<EncodedFramePair> EncodedFramePairs::next() {
    if (colour.empty() || alpha.empty()) {
        return std::nullopt;
    }
    // Both queues ascend, so with fronts at 3 and 4 no later arrival could supply the missing 3,
    // and waiting would not help.
    if (colour.front().presentationTime != alpha.front().presentationTime) {
        throw std::runtime_error("libvpx: Colour frame at " + std::to_string(colour.front().presentationTime) +
                                 " and alpha frame at " + std::to_string(alpha.front().presentationTime) +
                                 " do not pair up");
    }
    EncodedFramePair pair{std::move(colour.front()), std::move(alpha.front())};
    colour.pop_front();
    alpha.pop_front();
    return pair;
}

}
