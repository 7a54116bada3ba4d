/*
 * Feeds colour and alpha frames to EncodedFramePairs as two encoders with different lag would, and
 * checks that a pair comes out only when both sides hold a frame of the same presentation time.
 * pairUp() drives the table tests: it adds one frame, drains next() until it is empty and notes
 * which times came out at that step. A missing, repeated or backward time has to surface as a
 * runtime_error, which pairUp() lets through to the test.
 */
#include "editor/effectexport/EncodedFramePairs.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace lumeditor::effectexport {
namespace {

// The marker is the frame's only data byte, so a pair's origin can be read back from its contents.
EncodedFrame frameAt(std::int64_t time, std::uint8_t marker, bool key = false) {
    return {time, {marker}, key};
}

// Feeds the frames in the order given ('c' colour, 'a' alpha) and records the times of the
// pairs as they become complete, one string per step.
struct Arrival {
    char side;
    std::int64_t time;
};

// Colour frames carry their time as data and alpha frames 100 more: at time 2 the bytes are 2 and
// 102. Swapped sides or mixed times therefore show up in the data even if the timestamps agree.
std::vector<std::string> pairUp(const std::vector<Arrival>& arrivals) {
    EncodedFramePairs pairs;
    std::vector<std::string> steps;
    for (const Arrival& arrival : arrivals) {
        if (arrival.side == 'c') {
            pairs.addColour(frameAt(arrival.time, static_cast<std::uint8_t>(arrival.time)));
        } else {
            pairs.addAlpha(frameAt(arrival.time, static_cast<std::uint8_t>(100 + arrival.time)));
        }
        std::string step;
        // Draining after every single frame pins down the moment a pair completes. A step that
        // released two pairs would read "0;1;", one that released none reads "".
        while (std::optional<EncodedFramePair> pair = pairs.next()) {
            EXPECT_EQ(pair->colour.presentationTime, pair->alpha.presentationTime);
            EXPECT_EQ(pair->colour.data, std::vector<std::uint8_t>{static_cast<std::uint8_t>(pair->colour.presentationTime)});
            EXPECT_EQ(pair->alpha.data,
                      std::vector<std::uint8_t>{static_cast<std::uint8_t>(100 + pair->alpha.presentationTime)});
            step += std::to_string(pair->colour.presentationTime) + ";";
        }
        steps.push_back(step);
    }
    return steps;
}

TEST(EncodedFramePairsTest, PairsFramesOfTheSameTimeWhicheverEncoderIsLate) {
    struct Row {
        const char* name;
        std::vector<Arrival> arrivals;
        std::vector<std::string> expected;
    };
    const Row rows[] = {
        {"in step", {{'c', 0}, {'a', 0}, {'c', 1}, {'a', 1}}, {"", "0;", "", "1;"}},
        {"alpha encoder holds two frames back",
         {{'c', 0}, {'c', 1}, {'c', 2}, {'a', 0}, {'a', 1}, {'a', 2}},
         {"", "", "", "0;", "1;", "2;"}},
        {"colour encoder late, alpha delivers in a burst",
         {{'a', 0}, {'a', 1}, {'c', 0}, {'c', 1}, {'a', 2}, {'c', 2}},
         {"", "", "0;", "1;", "", "2;"}},
        {"both deliver several at once", {{'c', 0}, {'c', 1}, {'a', 0}, {'a', 1}}, {"", "", "0;", "1;"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(pairUp(row.arrivals), row.expected);
    }
}

// The first two rows put different times at the head of the two queues. The last two break the
// order within one side, so they must fail without a frame from the other side.
TEST(EncodedFramePairsTest, AFrameMissingOnOneSideIsAnErrorNotAMixedPair) {
    struct Row {
        const char* name;
        std::vector<Arrival> arrivals;
        const char* message;
    };
    const Row rows[] = {
        {"alpha skipped a picture", {{'c', 0}, {'a', 1}},
         "libvpx: Colour frame at 0 and alpha frame at 1 do not pair up"},
        {"colour skipped a picture", {{'a', 0}, {'a', 1}, {'c', 1}},
         "libvpx: Colour frame at 1 and alpha frame at 0 do not pair up"},
        {"time going backwards", {{'c', 3}, {'c', 2}}, "libvpx: Colour frame at 2 does not follow the frame at 3"},
        {"repeated time", {{'a', 3}, {'a', 3}}, "libvpx: Alpha frame at 3 does not follow the frame at 3"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        try {
            pairUp(row.arrivals);
            // Reached only if the whole sequence went through without an exception.
            ADD_FAILURE() << "no error";
        } catch (const std::runtime_error& error) {
            EXPECT_STREQ(error.what(), row.message);
        }
    }
}

// The sides get different key flags on purpose, so a pair that copied one side's flag to the other
// would fail.
TEST(EncodedFramePairsTest, KeepsTheKeyFlagsOfBothSides) {
    EncodedFramePairs pairs;
    pairs.addColour(frameAt(0, 1, true));
    pairs.addAlpha(frameAt(0, 2, false));
    std::optional<EncodedFramePair> pair = pairs.next();
    ASSERT_TRUE(pair.has_value());
    EXPECT_TRUE(pair->colour.keyFrame);
    EXPECT_FALSE(pair->alpha.keyFrame);
    // Taking the pair must remove both frames, leaving nothing to hand out twice.
    EXPECT_FALSE(pairs.next().has_value());
    EXPECT_EQ(pairs.waitingColour(), 0u);
    EXPECT_EQ(pairs.waitingAlpha(), 0u);
}

}
}
