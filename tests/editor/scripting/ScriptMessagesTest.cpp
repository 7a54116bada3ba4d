/*
 * Checks the message format that carries a script request from the editor to the script runner and
 * a reply back. Valid messages are encoded, decoded and compared field by field. Broken ones are
 * built by encoding values beyond the limits, by encoding the other kind of message, or by cutting
 * or lengthening good bytes, and the decoder must then raise a runtime error with the expected
 * text. The encoders therefore have to write out-of-range values without complaint, since the
 * limits are tested on the decoding side.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <limits>
#include <string>
#include <vector>

#include "editor/scripting/ScriptMessages.h"
#include "tests/support/FailureMessage.h"

namespace lumeditor::scripting {
namespace {

// Leaves the limits as a new ScriptRequest has them, so a test that is about memory or time sets
// them afterwards.
ScriptRequest requestOf(std::uint32_t components, std::vector<double> positions, std::string script) {
    ScriptRequest request;
    request.componentCount = components;
    request.positions = std::move(positions);
    request.script = std::move(script);
    return request;
}

TEST(ScriptMessagesTest, MessagesReadBackAsTheyWereWritten) {
    // The largest sample list that is accepted: with a limit of 101 the positions run from 0 /
    // 100.0 = 0 to 100 / 100.0 = 1, so both ends of the allowed range are covered too.
    std::vector<double> most;
    for (std::uint32_t index = 0; index < maxSampleCount; ++index) {
        most.push_back(index / 100.0);
    }
    // The explicit length carries the script past its embedded NUL, where a plain C string would
    // stop after 8 bytes. The 35 bytes are the 34 written ones and the literal's own terminator.
    ScriptRequest limited = requestOf(4, most, std::string("return t\0 -- bytes of every kind \xff", 35));
    // Both limits sit exactly on their maximum, which must still be accepted;
    // MalformedRequestsAreRefused goes one past each.
    limited.limits = {std::size_t{1} << 30, std::chrono::milliseconds(600'000)};
    for (const ScriptRequest& request : {requestOf(1, {0.0}, "return t"), requestOf(2, {}, ""), limited}) {
        SCOPED_TRACE(request.script);
        const ScriptRequest read = decodeRequest(encodeRequest(request));
        EXPECT_EQ(read.componentCount, request.componentCount);
        EXPECT_EQ(read.positions, request.positions);
        EXPECT_EQ(read.script, request.script);
        EXPECT_EQ(read.limits.memoryBytes, request.limits.memoryBytes);
        EXPECT_EQ(read.limits.time, request.limits.time);
    }
    // The 3 given to decodeReply is the number of values the caller asked for, and a successful
    // reply must hold exactly that many.
    const ScriptReply values{false, {0.0, -1.5, 1e300}, ""};
    const ScriptReply read = decodeReply(encodeReply(values), 3);
    EXPECT_FALSE(read.failed);
    EXPECT_EQ(read.values, values.values);
    // An empty error must still read back as a failure, so failing is told by the flag and not by
    // whether there is error text. A failure carries no values, yet the expected count of 3 does
    // not make it malformed.
    for (const std::string& error : {std::string(), std::string("[string \"x\"]:1: boom")}) {
        const ScriptReply failure = decodeReply(encodeReply(ScriptReply::failure(error)), 3);
        EXPECT_TRUE(failure.failed);
        EXPECT_EQ(failure.error, error);
    }
}

// The runner reads what the editor sends, bounded before anything is sized by it.
TEST(ScriptMessagesTest, MalformedRequestsAreRefused) {
    // NaN compares false with everything, so a range check written as "below 0 or above 1" would
    // let it through.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    ScriptRequest tooMuchMemory = requestOf(1, {0.0}, "");
    tooMuchMemory.limits.memoryBytes = (std::size_t{1} << 30) + 1;
    ScriptRequest tooLong = requestOf(1, {0.0}, "");
    tooLong.limits.time = std::chrono::milliseconds(600'001);
    const std::string longScript = encodeRequest(requestOf(1, {0.0}, std::string(maxScriptBytes + 1, ' ')));
    struct Row {
        std::string name;
        std::string bytes;
        std::string refusal;
    };
    // The numbers in the refusals follow from the rows: 2^30 + 1 = 1073741825 bytes of memory,
    // 2^24 + 1 = 16777217 bytes of script, and positions counted from 0, so the NaN in second
    // place is position 1.
    const std::vector<Row> rows = {
        {"nothing", "", "Malformed script request: cut short"},
        {"another kind of message", encodeReply(ScriptReply::failure("x")), "not a message of this editor's"},
        {"no component", encodeRequest(requestOf(0, {0.0}, "")), "no components asked for"},
        {"five components", encodeRequest(requestOf(5, {0.0}, "")), "component count 5 is past the limit of 4"},
        {"a sample too many", encodeRequest(requestOf(1, std::vector<double>(102, 0.5), "")),
         "sample count 102 is past the limit of 101"},
        {"a position that is no number", encodeRequest(requestOf(1, {0.0, nan}, "")), "position 1 lies outside 0 to 1"},
        {"a position past 1", encodeRequest(requestOf(1, {2.0}, "")), "position 0 lies outside 0 to 1"},
        {"memory past the limit", encodeRequest(tooMuchMemory), "memory limit 1073741825 is past the limit"},
        {"time past the limit", encodeRequest(tooLong), "time limit 600001 is past the limit of 600000"},
        {"a script past the limit", longScript, "script length 16777217 is past the limit of 16777216"},
        // The length is refused before anything is read by it.
        {"a script past the limit, cut short", longScript.substr(0, 100), "script length 16777217 is past"},
        {"a byte more", encodeRequest(requestOf(1, {0.0}, "return t")) + "x", "1 bytes past its end"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const std::string refusal = emberlume::test::runtimeErrorOf([&] { decodeRequest(row.bytes); });
        // Matching a part of the message lets most rows leave out the common prefix, which the
        // first row covers.
        EXPECT_NE(refusal.find(row.refusal), std::string::npos) << refusal;
    }
    // Each proper prefix, from no bytes to all but the last, must be reported as cut short, so no
    // field may be read beyond the bytes that are there.
    const std::string whole = encodeRequest(requestOf(3, {0.0, 0.5, 1.0}, "return t"));
    for (std::size_t length = 0; length < whole.size(); ++length) {
        SCOPED_TRACE(length);
        const std::string refusal = emberlume::test::runtimeErrorOf([&] { decodeRequest(whole.substr(0, length)); });
        EXPECT_NE(refusal.find("cut short"), std::string::npos) << refusal;
    }
}

// The editor reads what the runner sends: a reply cut short, running on or with values that
// were not asked for is an error, never values.
TEST(ScriptMessagesTest, MalformedRepliesAreRefused) {
    const double infinity = std::numeric_limits<double>::infinity();
    // Filled in by hand because ScriptReply::failure shortens its text to maxErrorBytes, as the
    // end of this test checks, and could not produce an error that is too long.
    ScriptReply longError;
    longError.failed = true;
    longError.error = std::string(maxErrorBytes + 1, 'x');
    struct Row {
        std::string name;
        std::string bytes;
        std::string refusal;
    };
    const std::vector<Row> rows = {
        {"nothing", "", "Malformed reply of the script runner: cut short"},
        {"another kind of message", encodeRequest(requestOf(1, {0.0}, "")), "not a message of this editor's"},
        {"a value too few", encodeReply({false, {1.0, 2.0}, ""}), "2 values where 3 were asked for"},
        {"a value too many", encodeReply({false, {1.0, 2.0, 3.0, 4.0}, ""}), "4 values where 3 were asked for"},
        {"a value that is not finite", encodeReply({false, {1.0, infinity, 3.0}, ""}),
         "value 1 is not a finite number"},
        {"an error past the limit", encodeReply(longError), "error length 4097 is past the limit of 4096"},
        {"a byte more", encodeReply({false, {1.0, 2.0, 3.0}, ""}) + "x", "1 bytes past its end"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const std::string refusal = emberlume::test::runtimeErrorOf([&] { decodeReply(row.bytes, 3); });
        EXPECT_NE(refusal.find(row.refusal), std::string::npos) << refusal;
    }
    const std::string values = encodeReply({false, {1.0, 2.0, 3.0}, ""});
    // Both kinds of reply are cut at every length, as a failure is laid out with an error where a
    // success has values.
    for (const std::string& whole : {values, encodeReply(ScriptReply::failure("boom"))}) {
        for (std::size_t length = 0; length < whole.size(); ++length) {
            SCOPED_TRACE(length);
            const std::string refusal = emberlume::test::runtimeErrorOf([&] { decodeReply(whole.substr(0, length), 3); });
            EXPECT_NE(refusal.find("cut short"), std::string::npos) << refusal;
        }
    }
    // 4097 bytes go in and 4096 are kept, so a reply made by failure() stays within what
    // decodeReply accepts.
    EXPECT_EQ(ScriptReply::failure(longError.error).error.size(), maxErrorBytes);
}

}
}
