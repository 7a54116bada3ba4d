/*
 * Tests a window that turns a Lua script into one keyframe curve. A test gives the window a
 * property, a component count, a text and a number of steps; applyScript then starts a runner
 * process, update calls carry the run to its end, and the outcome is either one
 * KeyframesUpdatedEvent or one marker in the editor. The first fixture subscribes itself to the
 * event bus and collects events in two vectors, which table rows share and therefore clear before
 * they count. The last fixture puts real controllers behind the same window and checks the stored
 * asset and its undo entry instead.
 */
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "editor/codeeditor/Utf8.h"
#include "editor/controller/NodeController.h"
#include "editor/controller/ParticleTypeController.h"
#include "editor/controller/PropertyUpdateController.h"
#include "editor/events/ErrorEvent.h"
#include "editor/events/EventChannel.h"
#include "editor/events/EventQueueRegistry.h"
#include "editor/events/PropertyNotificationEvents.h"
#include "editor/platform/FileUtilities.h"
#include "editor/scripting/LuaContext.h"
#include "editor/scripting/ScriptOutput.h"
#include "editor/ui/graph/ScriptEditorWindow.h"
#include "tests/support/ScratchFolder.h"
#include "tests/support/ControllerTestSupport.h"
#include "tests/support/StandardOutput.h"
#include "tests/editor/ui/graph/ScriptRunFrames.h"

namespace lumeditor::ui {
namespace {

using emberlume::Curve;
using events::EventChannel;
using property::EffectObjectId;
using property::EffectObjectType;
using property::EffectPropertyId;

// One keyframe as (position, components); unused components are 0.
struct Keyframe {
    double position;
    // Holds one entry for a scalar curve and one per vector component otherwise, so comparisons
    // check the size before they index.
    std::vector<double> value;
};

// Flattens whichever curve type the variant holds into one plain form, so that expectations for
// one to four components can be written in the same table.
std::vector<Keyframe> keyframesOf(const property::KeyframeCurveVariant& curve) {
    std::vector<Keyframe> result;
    std::visit(
        [&](const auto& typed) {
            for (const auto& point : typed.points()) {
                Keyframe keyframe{point.position, {}};
                // The choice has to be made at compile time: the lambda is instantiated for each
                // curve type, and a double has neither length() nor an index operator, so an
                // ordinary if would not compile.
                if constexpr (std::is_same_v<std::decay_t<decltype(point.value)>, double>) {
                    keyframe.value.push_back(point.value);
                } else {
                    for (int index = 0; index < point.value.length(); ++index) {
                        keyframe.value.push_back(point.value[index]);
                    }
                }
                result.push_back(keyframe);
            }
        },
        curve);
    return result;
}

// Records what the window sends; the bus is fresh for each test. The window is open, as it is
// when its Apply is pressed.
class ScriptEditorWindowTest : public ::testing::Test {
protected:
    // Subscribing waits for the constructor body, because sent and errors are declared after
    // window and exist only once the member initialisation is done.
    ScriptEditorWindowTest() {
        events::EventQueueRegistry::resetAll();
        EventChannel::subscribe<KeyframesUpdatedEvent>(this);
        EventChannel::subscribe<ErrorEvent>(this);
        window.open();
    }
    // The body runs before the members are destroyed, so both vectors are still there while the
    // fixture takes itself off the bus. The window is destroyed after that, and whatever it did
    // then would no longer be recorded.
    ~ScriptEditorWindowTest() override {
        EventChannel::unsubscribe<KeyframesUpdatedEvent>(this);
        EventChannel::unsubscribe<ErrorEvent>(this);
        events::EventQueueRegistry::resetAll();
    }

public:
    // Public because the event channel calls the handlers from outside the class. The event is
    // copied, so a test can look at it after the run that sent it is over.
    void onEvent(const KeyframesUpdatedEvent& event) { sent.push_back(event); }
    void onEvent(const ErrorEvent& event) { errors.push_back(event); }

protected:
    // The order matters: set() replaces the editor's text with the default script for the
    // component count, so a script written before it would be overwritten.
    void setScript(std::uint32_t components, const std::string& script) {
        window.set(particleType, EffectPropertyId{45}, components);
        window.editor().text(script);
    }

    const EffectObjectId particleType{emberlume::id_t(0u), EffectObjectType::particleType};
    // Empty braces leave the limits at their defaults, which the failure test below sees as 3000
    // ms and 67108864 bytes in the messages.
    ScriptEditorWindow window{{}, lumeditor::test::builtScriptRunner()};
    std::vector<KeyframesUpdatedEvent> sent;
    // Gets failures of fonts and script files. A script that fails is reported by a marker in the
    // editor and adds nothing here.
    std::vector<ErrorEvent> errors;
};

// The split looks for "]:", a line number and then ": ". Where one of these is absent the whole
// text stays as the message and the line is 0, so no part of an unusual error is lost.
TEST(ScriptErrorMessageTest, LuaErrorTextsSplitIntoLineAndMessage) {
    struct Row {
        std::string name;
        std::string text;
        std::string message;
        // 0 stands for "no line known"; Lua counts lines from 1, so it can't be mistaken for a
        // real one.
        std::uint32_t line;
    };
    // The first "]:" decides. In the row with brackets it lies inside the quoted script and is
    // followed by " b", not a number, so the later "]:2: " is not tried. The two large numbers
    // stand on either side of what 32 bits hold: 4294967295 is read as a line, 4294967296 leaves
    // the text unsplit.
    const std::vector<Row> rows = {
        {"syntax error", "[string \"return t +\"]:1: unexpected symbol near <eof>", "unexpected symbol near <eof>", 1},
        {"run-time error on line 12", "[string \"local a = 1...\"]:12: attempt to call a nil value", "attempt to call a nil value", 12},
        {"blanks before the number", "[string \"x\"]:  7: boom", "boom", 7},
        {"no position", "boom", "boom", 0},
        {"no message separator", "[string \"x\"]:3:boom", "[string \"x\"]:3:boom", 0},
        {"brackets in the first line take the split", "[string \"a]: b\"]:2: oops", "[string \"a]: b\"]:2: oops", 0},
        {"line beyond 32 bits", "[string \"x\"]:4294967296: big", "[string \"x\"]:4294967296: big", 0},
        {"largest line", "[string \"x\"]:4294967295: big", "big", 4294967295u},
        {"empty", "", "", 0},
        {"only the separator", "]:", "]:", 0},
    };
    for (const Row& row : rows) {
        // Adds the row's name to a failure message, since the assertions are the same lines for
        // each row.
        SCOPED_TRACE(row.name);
        const auto message = ScriptEditorWindow::ErrorMessage::fromLua(row.text);
        EXPECT_EQ(message.message, row.message);
        EXPECT_EQ(message.line, row.line);
    }
}

TEST_F(ScriptEditorWindowTest, ApplySamplesTheScriptIntoOneCurve) {
    struct Row {
        std::string name;
        std::uint32_t components;
        // Counts the steps between keyframes, so the curve has one keyframe more: 4 gives five, at
        // 0, 0.25, 0.5, 0.75 and 1.
        std::uint32_t keyframeCount;
        std::string script;
        std::vector<Keyframe> expected;
    };
    std::vector<Keyframe> twenty;
    for (int index = 0; index <= 20; ++index) {
        // The divisor is a double on purpose; index / 20 in integers would be 0 for each index
        // below 20.
        const double t = index / 20.0;
        twenty.push_back({t, {t}});
    }
    // The script runs once per keyframe with t set anew. With two steps the sandbox row gives
    // floor(0) + 2 = 2, floor(5) + 2 = 7 and floor(10) + 2 = 12. In the last row the script
    // removes t and then traps new globals: __newindex is called for absent keys, so an ordinary
    // assignment of the next t would enter the endless loop, while the expected values need t to
    // arrive without it.
    const std::vector<Row> rows = {
        {"default script, twenty steps end at 1", 1, 20, "return t", twenty},
        {"three components, four steps", 3, 4, "return t, 1 - t, 0.5",
         {{0.0, {0.0, 1.0, 0.5}}, {0.25, {0.25, 0.75, 0.5}}, {0.5, {0.5, 0.5, 0.5}}, {0.75, {0.75, 0.25, 0.5}}, {1.0, {1.0, 0.0, 0.5}}}},
        {"missing results are 0", 4, 1, "return t, 2", {{0.0, {0.0, 2.0, 0.0, 0.0}}, {1.0, {1.0, 2.0, 0.0, 0.0}}}},
        {"tables and words are 0, numeric strings count", 3, 1, "return {}, 'x', '0.25'",
         {{0.0, {0.0, 0.0, 0.25}}, {1.0, {0.0, 0.0, 0.25}}}},
        {"extra results are dropped", 2, 1, "return 1, 2, 3", {{0.0, {1.0, 2.0}}, {1.0, {1.0, 2.0}}}},
        {"globals live through one apply", 1, 2, "n = (n or 0) + 1\nreturn n", {{0.0, {1.0}}, {0.5, {2.0}}, {1.0, {3.0}}}},
        {"the sandbox libraries", 1, 2, "return math.floor(t * 10) + #string.rep('x', 2)", {{0.0, {2.0}}, {0.5, {7.0}}, {1.0, {12.0}}}},
        // Setting t ran the globals' __newindex unprotected, where the instruction limit ended
        // the editor.
        {"globals that trap the setting of t", 1, 2,
         "local now = t\nt = nil\nsetmetatable(_G, {__newindex = function() while true do end end})\nreturn now",
         {{0.0, {0.0}}, {0.5, {0.5}}, {1.0, {1.0}}}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        sent.clear();
        setScript(row.components, row.script);
        window.keyframeCount(row.keyframeCount);
        lumeditor::test::applyAndWait(window);
        // Twice: nothing of one apply (globals) reaches the next.
        lumeditor::test::applyAndWait(window);
        // One event per apply, however many keyframes it carries. The assertion also guards the
        // front() and back() calls below.
        ASSERT_EQ(sent.size(), 2u);
        EXPECT_EQ(sent.front().objectId, particleType);
        EXPECT_EQ(sent.front().propertyId, EffectPropertyId{45});
        EXPECT_TRUE(sent.front().refreshProperty);
        // The variant's alternatives are ordered by component count: index 0 is the scalar curve,
        // index 3 the one with four components.
        EXPECT_EQ(sent.front().curve.index(), row.components - 1);
        const std::vector<Keyframe> keyframes = keyframesOf(sent.front().curve);
        // Stops here on a wrong size, as the loop below indexes both vectors with the same index.
        ASSERT_EQ(keyframes.size(), row.expected.size());
        for (std::size_t index = 0; index < keyframes.size(); ++index) {
            SCOPED_TRACE(index);
            EXPECT_NEAR(keyframes[index].position, row.expected[index].position, 1e-12);
            ASSERT_EQ(keyframes[index].value.size(), row.expected[index].value.size());
            for (std::size_t component = 0; component < keyframes[index].value.size(); ++component) {
                EXPECT_NEAR(keyframes[index].value[component], row.expected[index].value[component], 1e-12);
            }
        }
        // Equality is what shows the fresh start: in the globals row a counter that survived the
        // first apply would give 4, 5, 6 here in place of 1, 2, 3.
        EXPECT_EQ(sent.back().curve, sent.front().curve);
        EXPECT_TRUE(window.editor().errorMarkers().empty());
    }
}

// N keyframes of a script stand at i / N for i = 0 to N, the last at 1 itself, for every count
// the window offers; counts beyond them are held to the nearest.
TEST_F(ScriptEditorWindowTest, ApplyPlacesTheKeyframesAtEveryStepUpToOne) {
    // Pairs of the count given to the window and the number of steps expected from it. The first
    // two lie outside the range and are held to its ends, 0 to 1 and 500 to 100.
    std::vector<std::pair<std::uint32_t, std::uint32_t>> rows = {{0, 1}, {500, 100}};
    for (std::uint32_t count = ScriptEditorWindow::minNumKeyframes; count <= ScriptEditorWindow::maxNumKeyframes;
         ++count) {
        rows.emplace_back(count, count);
    }
    // Set once for the whole loop, since changing the keyframe count leaves the script as it is.
    setScript(1, "return t");
    for (const auto& [count, steps] : rows) {
        SCOPED_TRACE(count);
        sent.clear();
        window.keyframeCount(count);
        lumeditor::test::applyAndWait(window);
        ASSERT_EQ(sent.size(), 1u);
        const std::vector<Keyframe> keyframes = keyframesOf(sent.front().curve);
        EXPECT_EQ(keyframes.size(), steps + 1);
        // A wrong size is recorded and the row left, so the other counts are still tried and the
        // loop below doesn't index past the end.
        if (keyframes.size() != steps + 1) {
            continue;
        }
        for (std::uint32_t i = 0; i <= steps; ++i) {
            const double position = static_cast<double>(i) / static_cast<double>(steps);
            // Compared exactly, which asks for a division per keyframe. Adding up steps would
            // drift: 0.1 added ten times gives 0.9999999999999999, not 1.
            EXPECT_EQ(keyframes[i].position, position);
            ASSERT_EQ(keyframes[i].value.size(), 1u);
            EXPECT_NEAR(keyframes[i].value[0], position, 1e-12);
        }
        EXPECT_EQ(keyframes.back().position, 1.0);
    }
}

// The component count is held to 1 to 4, and the default script returns t once per component used,
// not per component asked for: 7 gives four, and 0 still gives one.
TEST_F(ScriptEditorWindowTest, SetClampsTheCountAndPutsItsDefaultScript) {
    const std::vector<std::tuple<std::uint32_t, std::uint32_t, std::string>> rows = {
        {0, 1, "return t"}, {1, 1, "return t"}, {2, 2, "return t, t"}, {3, 3, "return t, t, t"},
        {4, 4, "return t, t, t, t"}, {7, 4, "return t, t, t, t"}};
    for (const auto& [given, used, script] : rows) {
        SCOPED_TRACE(given);
        window.set(particleType, EffectPropertyId{45}, given);
        EXPECT_EQ(window.componentCount(), used);
        EXPECT_EQ(window.editor().text(), script);
    }
}

// Replacing the text for another property can be taken back: the script written before is
// not lost.
TEST_F(ScriptEditorWindowTest, SetIsUndoable) {
    window.set(particleType, EffectPropertyId{45}, 1);
    window.editor().cursor({0, 8});
    window.editor().insert(" * 2");
    window.set(particleType, EffectPropertyId{45}, 2);
    EXPECT_EQ(window.editor().text(), "return t, t");
    // A single undo has to bring the text back, so set() must replace the script in one undoable
    // step and keep the earlier history.
    window.editor().undo();
    EXPECT_EQ(window.editor().text(), "return t * 2");
}

TEST_F(ScriptEditorWindowTest, FailuresBecomeErrorMarkersAndSendNothing) {
    struct Row {
        std::string name;
        std::string script;
        // 0 is the marker line for an error that has no position in the script.
        std::size_t line;
        std::string messagePart;
    };
    const std::vector<Row> rows = {
        {"dangling plus", "return t +", 1, "unexpected symbol near <eof>"},
        {"run-time error", "local x = 1\nreturn x + nil", 2, "attempt to perform arithmetic on a nil value"},
        {"error without position", "error('no place', 0)", 0, "no place"},
        {"message bytes that are not UTF-8", "error('bad \\255 byte')", 1, "bad \xEF\xBF\xBD byte"},
        // The script's own clock stops a loop of Lua code at the line it has reached.
        {"endless loop", "local n = 0\nwhile true do\n  n = n + 1\nend", 3,
         "script stopped: it ran past the time limit of 3000 ms"},
        {"not a number", "local x = 0 / 0\nreturn x", 2, "result 1 at t = 0.000000 is not a finite number"},
        {"infinity", "return t, 1 / (t - 0.5)", 1, "result 2 at t = 0.500000 is not a finite number"},
        {"minus infinity", "return -math.huge", 1, "not a finite number"},
        {"memory, without position", "local s = 'x' while true do s = s .. s end", 0,
         "not enough memory: the script ran past its memory limit of 67108864 bytes"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        sent.clear();
        // Two components are needed for the infinity row: with one, its second result would be
        // dropped and the script would apply.
        setScript(2, row.script);
        window.keyframeCount(4);
        ASSERT_TRUE(lumeditor::test::applyAndWait(window).ended);
        EXPECT_TRUE(sent.empty());
        const auto& markers = window.editor().errorMarkers();
        ASSERT_EQ(markers.size(), 1u);
        // The markers are a map from line to message, so with one entry begin() is the marker
        // itself.
        EXPECT_EQ(markers.begin()->first, row.line);
        EXPECT_NE(markers.begin()->second.find(row.messagePart), std::string::npos) << markers.begin()->second;

        // Corrected, the script applies and the marker goes.
        window.editor().text("return t, t");
        lumeditor::test::applyAndWait(window);
        EXPECT_EQ(sent.size(), 1u);
        EXPECT_TRUE(window.editor().errorMarkers().empty());
    }
    // Checked after the loop because errors isn't cleared between rows: a single ErrorEvent from
    // one of the runs would show here.
    EXPECT_TRUE(errors.empty());
}

// Apply with the editor's standard output captured: what the script printed, and how the run
// ended. Nothing is printed while the output is captured, so the caller checks afterwards.
struct PrintedRun {
    lumeditor::test::ScriptRunFrames frames;
    std::size_t bytes = 0;
    std::string text;
};

PrintedRun applyPrinting(ScriptEditorWindow& window) {
    PrintedRun run;
    emberlume::test::StandardOutputCapture output;
    run.frames = lumeditor::test::applyAndWait(window);
    // The capture is finished before it is read, so the byte count and the text cover the complete
    // run.
    output.finish();
    run.bytes = output.totalBytes();
    run.text = output.text();
    return run;
}

// What Lua's print writes for `line` printed `times` times.
std::string printedLines(const std::string& line, std::size_t times) {
    std::string text;
    for (std::size_t count = 0; count < times; ++count) {
        text += line + "\n";
    }
    return text;
}

// What a script prints reaches the editor's standard output as Lua's print writes it, up to a
// bound for the whole Apply; past it the rest is dropped and one line says so. A script that
// printed in a loop wrote a gigabyte a second into the terminal, or the file that the editor's
// output is logged to, until its time limit.
TEST_F(ScriptEditorWindowTest, WhatAScriptPrintsReachesStandardOutputUpToABound) {
    // The expected bound and the closing line come from the code under test, so a changed default
    // needs no change here as long as the long rows still pass it.
    const std::size_t bound = scripting::LuaContext::Limits{}.outputBytes;
    const std::string droppedLine = scripting::ScriptOutput::droppedLine(bound);
    std::string euros;
    for (int count = 0; count < 30000; ++count) {
        // Three bytes per character, 90000 in total, so that the bound can fall inside a
        // character.
        euros += "\xE2\x82\xAC";
    }
    std::string numbers;
    for (int number = 1; number <= 10000; ++number) {
        numbers += std::to_string(number) + "\n";
    }
    struct Row {
        std::string name;
        std::string script;
        // What Lua's own print writes for the whole Apply, or enough of it to pass the bound.
        std::string printed;
        // Part of the marker's message; empty when the script applies.
        std::string error;
    };
    // Four steps mean five samples, so "t == 0" limits a row's printing to the first one, while
    // the row of 'y' prints five lines. 10 / 2 prints as 5.0 because Lua's / gives a float. In the
    // failing __tostring row the 1 has already gone out when the second argument fails, so the
    // output ends in "1" with no line end.
    const std::vector<Row> rows = {
        {"three short lines, in order",
         "if t == 0 then\n  print('one')\n  print('two', 2, 10 / 2, nil, true)\n"
         "  print(setmetatable({}, {__tostring = function() return 'three' end}))\nend\nreturn t",
         "one\ntwo\t2\t5.0\tnil\ttrue\nthree\n", ""},
        {"a line each sample", "print(t)\nreturn t", "0.0\n0.25\n0.5\n0.75\n1.0\n", ""},
        // As in Lua: what was written before stays, and the error is the script's.
        {"a __tostring that fails", "print('before')\nprint(1, setmetatable({}, {__tostring = function() error('no text') end}))",
         "before\n1", "no text"},
        {"warn writes nothing", "warn('@on')\nwarn('a warning')\nreturn t", "", ""},
        {"lines past the bound", "if t == 0 then\n  for i = 1, 10000 do print(i) end\nend\nreturn t", numbers, ""},
        {"one long line past the bound", "print(string.rep('y', 100000))\nreturn t",
         printedLines(std::string(100000, 'y'), 5), ""},
        {"three-byte characters past the bound", "print(string.rep('\\u{20AC}', 30000))\nreturn t",
         printedLines(euros, 1), ""},
        {"printing in a loop until the time limit", "while true do\n  print(string.rep('x', 100000))\nend",
         printedLines(std::string(100000, 'x'), 1), "script stopped: it ran past the time limit of 1000 ms"},
    };
    // Memory stays at 64 MiB, but the time limit is 1000 ms, which shortens the row that loops
    // until it is stopped and shows up in that row's message.
    ScriptEditorWindow printing({std::size_t{64} << 20, std::chrono::milliseconds(1000)},
                                lumeditor::test::builtScriptRunner());
    printing.open();
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        sent.clear();
        printing.set(particleType, EffectPropertyId{45}, 1);
        printing.editor().text(row.script);
        printing.keyframeCount(4);
        const PrintedRun run = applyPrinting(printing);
        ASSERT_TRUE(run.frames.ended);
        // The bound covers the closing line too, so room for it has to be left when the script's
        // own output is cut.
        EXPECT_LE(run.bytes, bound);
        const std::string& text = run.text;
        // Output that fits, even exactly, must come through unchanged and without the closing
        // line.
        if (row.printed.size() <= bound) {
            EXPECT_EQ(text, row.printed);
        } else {
            // Filled up to the bound (a character's bytes and a line end aside), then the line
            // that says the rest is dropped, once.
            EXPECT_GE(text.size(), bound - 5) << text.size() << " bytes";
            // Guards the subtraction below: the sizes are unsigned, and a shorter text would wrap
            // to a huge position.
            ASSERT_GE(text.size(), droppedLine.size());
            EXPECT_EQ(text.substr(text.size() - droppedLine.size()), droppedLine);
            // find() gives the first occurrence, so finding it at the very end shows that the line
            // appears once.
            EXPECT_EQ(text.find(droppedLine), text.size() - droppedLine.size());
            std::string kept = text.substr(0, text.size() - droppedLine.size());
            // Output cut in the middle of a line gets a line end, so that the closing line starts
            // on its own. Where Lua's output has another character at that position, the line end
            // was added and is taken off before the comparison. In the row of 'y', for instance,
            // the expected character there is 'y'; in the row of numbers it may be a real line
            // end, which stays.
            if (!kept.empty() && kept.back() == '\n' && row.printed[kept.size() - 1] != '\n') {
                kept.pop_back();
            }
            EXPECT_EQ(row.printed.compare(0, kept.size(), kept), 0) << "not what Lua prints";
            // sanitize() replaces invalid UTF-8, so text that comes back unchanged has no partial
            // character at its cut end.
            EXPECT_EQ(codeeditor::utf8::sanitize(kept), kept) << "a character cut in two";
        }
        // Dropped output is no failure: a script that prints past the bound still sends its curve,
        // and only the rows with an error expect a marker instead.
        if (row.error.empty()) {
            EXPECT_EQ(sent.size(), 1u);
            EXPECT_TRUE(printing.editor().errorMarkers().empty());
        } else {
            EXPECT_TRUE(sent.empty());
            const auto& markers = printing.editor().errorMarkers();
            ASSERT_EQ(markers.size(), 1u);
            EXPECT_NE(markers.begin()->second.find(row.error), std::string::npos) << markers.begin()->second;
        }
    }
}

// The editor's standard output may take nothing: a pipe whose reader has gone (a terminal
// closed, a log reader ended), a full disk, or no output at all. A script that prints still
// applies; from a pipe whose reader had gone, SIGPIPE ended the runner and failed the Apply.
TEST_F(ScriptEditorWindowTest, AScriptThatPrintsAppliesWhereStandardOutputTakesNothing) {
    struct Row {
        std::string name;
        // The descriptor standard output is pointed at, or nothing to close it.
        std::function<std::optional<int>()> open;
    };
    // Each target is opened by a function, so its descriptor exists only while its row runs. An
    // empty optional asks for a closed output, and -1 reports that opening failed.
    const std::vector<Row> rows = {
        {"a pipe whose reader has gone", []() -> std::optional<int> {
             int ends[2];
             // O_CLOEXEC keeps these descriptors from staying open in a program the process
             // executes. The read end is closed right after, which leaves a pipe without a reader.
             if (::pipe2(ends, O_CLOEXEC) != 0) {
                 return -1;
             }
             ::close(ends[0]);
             return ends[1];
         }},
        {"a full disk", []() -> std::optional<int> { return ::open("/dev/full", O_WRONLY | O_CLOEXEC); }},
        {"closed", []() -> std::optional<int> { return std::nullopt; }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        sent.clear();
        setScript(1, "print('sampled at', t)\nreturn 2 * t");
        window.keyframeCount(4);
        const std::optional<int> target = row.open();
        // Has to come before the redirect, where -1 means "close the output": a failed open would
        // otherwise pass for the "closed" row.
        ASSERT_TRUE(!target || *target >= 0);
        // Declared outside the block so that the result outlives the redirect; the assertions then
        // run with the test's own standard output back in place.
        lumeditor::test::ScriptRunFrames run;
        {
            emberlume::test::StandardOutputRedirect redirect(target.value_or(-1));
            run = lumeditor::test::applyAndWait(window);
        }
        if (target) {
            ::close(*target);
        }
        ASSERT_TRUE(run.ended);
        // The text after << is evaluated only when the check fails, so begin() isn't dereferenced
        // on an empty map.
        EXPECT_TRUE(window.editor().errorMarkers().empty()) << window.editor().errorMarkers().begin()->second;
        ASSERT_EQ(sent.size(), 1u);
        const std::vector<Keyframe> keyframes = keyframesOf(sent.front().curve);
        ASSERT_EQ(keyframes.size(), 5u);
        EXPECT_EQ(keyframes.back().value, std::vector<double>{2.0});
    }
}

// Without a set() there is no property to send a curve for, so applyScript starts no runner and
// can be checked at once, with no frames to wait for.
TEST_F(ScriptEditorWindowTest, BeforeAnySetApplyOnlyClearsTheMarkers) {
    window.editor().errorMarkers({{1, "old"}});
    window.applyScript();
    EXPECT_FALSE(window.scriptRunning());
    EXPECT_TRUE(sent.empty());
    EXPECT_TRUE(window.editor().errorMarkers().empty());
}

TEST_F(ScriptEditorWindowTest, FontsThatCanNotBeAddedRaiseAnError) {
    // Not-a-number is a value that no font can be loaded with, so the failure path is reached
    // without touching font files.
    window.reloadFont(std::nanf(""));
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors.front().title, "Failed to load font");
    EXPECT_EQ(errors.front().message, "");
}

TEST_F(ScriptEditorWindowTest, ScriptFilesLoadAndSave) {
    emberlume::test::ScratchFolder folder{"script-files"};
    const auto script = folder.write("wave.lua", "-- wave\nreturn math.sin(t * 6.28)\n");
    const auto crlf = folder.write("dos.lua", "return t\r\n");
    const auto invalid = folder.write("bytes.lua", "return 1 -- \xFF\n");
    const auto fifo = folder / "pipe.lua";
    // Nothing opens this fifo for writing, so an ordinary blocking open for reading would hang the
    // test.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const auto huge = folder / "huge.lua";
    {
        // resize_file needs an existing file. The block creates an empty one and closes it;
        // growing it then fills it with zero bytes, which is why the row at the limit expects a
        // text of '\0' characters.
        std::ofstream file(huge);
    }
    std::filesystem::resize_file(huge, ScriptEditorWindow::maxScriptFileSize + 1);
    const auto atLimit = folder / "limit.lua";
    {
        std::ofstream file(atLimit);
    }
    std::filesystem::resize_file(atLimit, ScriptEditorWindow::maxScriptFileSize);

    struct Row {
        std::string name;
        std::filesystem::path path;
        bool loads;
        std::string text;
    };
    // Loading normalises the text: "\r\n" becomes "\n", and the lone byte FF becomes the three
    // bytes of the replacement character. The two sized files differ by one byte and fix the limit
    // as inclusive.
    const std::vector<Row> rows = {
        {"lua file", script, true, "-- wave\nreturn math.sin(t * 6.28)\n"},
        {"windows line ends", crlf, true, "return t\n"},
        {"invalid bytes are replaced", invalid, true, "return 1 -- \xEF\xBF\xBD\n"},
        {"a fifo is refused without blocking", fifo, false, ""},
        {"a huge file is refused", huge, false, ""},
        {"a folder is refused", folder.path(), false, ""},
        {"a missing file", folder / "missing.lua", false, ""},
        {"a file at the limit loads", atLimit, true, std::string(ScriptEditorWindow::maxScriptFileSize, '\0')},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        errors.clear();
        // A known text for both outcomes: a refused file must leave it in place, and one undo must
        // return to it after a load.
        window.editor().text("return 42");
        window.loadScript(row.path);
        if (row.loads) {
            EXPECT_TRUE(errors.empty());
            EXPECT_EQ(window.editor().text(), row.text);
            // Loading can be taken back.
            window.editor().undo();
            EXPECT_EQ(window.editor().text(), "return 42");
        } else {
            ASSERT_EQ(errors.size(), 1u);
            EXPECT_EQ(errors.front().title, "Failed to load script");
            EXPECT_FALSE(errors.front().message.empty());
            EXPECT_EQ(window.editor().text(), "return 42");
        }
        // The directory is remembered even when the load fails. For the folder row that is the
        // folder's parent, since the path is treated like that of a file.
        EXPECT_EQ(window.lastDirectory(), row.path.parent_path());
    }

    errors.clear();
    window.editor().text("return t * 2\n");
    window.saveScript(folder / "saved.lua");
    EXPECT_TRUE(errors.empty());
    EXPECT_EQ(platform::readTextFile(folder / "saved.lua", 1000), "return t * 2\n");
    // Saving doesn't create missing folders; it reports an error, and the directory is remembered
    // here as well.
    window.saveScript(folder / "no-folder" / "saved.lua");
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors.front().title, "Failed to write script");
    EXPECT_EQ(window.lastDirectory(), folder / "no-folder");
}

// Whatever the window saves it loads again: a script longer than a script file may be is not
// written (the file keeps what it held), and the longest one that may be comes back whole.
TEST_F(ScriptEditorWindowTest, EveryScriptThatSavesLoadsAgain) {
    emberlume::test::ScratchFolder folder{"script-limit"};
    const std::size_t limit = ScriptEditorWindow::maxScriptFileSize;
    const std::string line = "return t -- a comment to fill the line up to sixty-four bytes\n";
    // Builds a script of exactly size bytes: whole lines until the size is reached, a cut to size
    // - 1, then a line end. For 64 that is two lines cut to 63 bytes plus one. The size must be at
    // least 1, as size - 1 would wrap at 0.
    auto scriptOf = [&](std::size_t size) {
        std::string text;
        while (text.size() < size) {
            text += line;
        }
        text.resize(size - 1);
        return text + "\n";
    };
    struct Row {
        std::string name;
        std::size_t size;
        bool saves;
    };
    const std::vector<Row> rows = {
        {"a short script", 64, true},
        {"a script at the limit", limit, true},
        {"one byte more", limit + 1, false},
        {"two megabytes pasted", 2 * limit, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Written anew for each row, so a refused save can be told by the old content still being
        // there.
        const auto path = folder.write("kept.lua", "return 1 - t\n");
        const std::string script = scriptOf(row.size);
        errors.clear();
        window.editor().text(script);
        window.saveScript(path);
        if (row.saves) {
            EXPECT_TRUE(errors.empty()) << errors.front().message;
            // Replaces the text before loading, so that the comparison can't succeed on what the
            // editor already held.
            window.editor().text("return 0\n");
            window.loadScript(path);
            EXPECT_TRUE(errors.empty()) << errors.front().message;
            // A plain true or false check, so that a mismatch doesn't print two scripts of up to a
            // megabyte.
            EXPECT_TRUE(window.editor().text() == script) << "the loaded script differs";
        } else {
            ASSERT_EQ(errors.size(), 1u);
            EXPECT_EQ(errors.front().title, "Failed to write script");
            // The limit is spelled out as a number in the expected message, so changing
            // maxScriptFileSize means changing this text too.
            EXPECT_EQ(errors.front().message, "The script holds " + std::to_string(row.size) +
                                                  " bytes, more than the limit of 1048576 bytes of a script file");
            EXPECT_EQ(platform::readTextFile(path, 1000), "return 1 - t\n");
            EXPECT_TRUE(window.editor().text() == script) << "the script was changed";
        }
        EXPECT_EQ(window.lastDirectory(), folder.path());
    }
}

// A script runs while the window goes on; each way of leaving it ends its runner, which is
// reaped, and nothing of it is applied.
TEST_F(ScriptEditorWindowTest, AScriptStillRunningEndsWithANewApplyAClosedWindowOrAStop) {
    struct Row {
        std::string name;
        // What the row does while the endless script is running. The functions capture the fixture
        // and act on its shared window.
        std::function<void()> leave;
        // Whether the second script, which Apply started in place of the first, is applied.
        bool secondApplied;
    };
    const std::vector<Row> rows = {
        {"a new apply", [this] {
             window.editor().text("return 1 - t");
             window.applyScript();
         },
         true},
        {"the window closed", [this] { window.close(); }, false},
        {"stopped", [this] { window.stopScript(); }, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        sent.clear();
        // An earlier row may have closed the window, so it is opened again before each run.
        window.open();
        setScript(1, "while true do end");
        window.keyframeCount(1);
        window.applyScript();
        // A few frames show that the run outlasts its first updates and that update() doesn't wait
        // for it: with an endless script a blocking call would last until the time limit.
        for (int frame = 0; frame < 5; ++frame) {
            window.update();
        }
        ASSERT_TRUE(window.scriptRunning());
        // The process must really exist at this point; otherwise finding none at the end would
        // prove nothing.
        ASSERT_EQ(lumeditor::test::scriptRunnersLeft().size(), 1u);
        row.leave();
        window.update();
        if (row.secondApplied) {
            ASSERT_TRUE(lumeditor::test::runFramesUntilTheScriptEnds(window, [this] { window.update(); }).ended);
            // Exactly one event, from the second script: at its last keyframe 1 - t is 0. The
            // first script's run must add neither an event nor, as checked below, a marker.
            ASSERT_EQ(sent.size(), 1u);
            EXPECT_EQ(keyframesOf(sent.front().curve).back().value, std::vector<double>{0.0});
        } else {
            EXPECT_FALSE(window.scriptRunning());
            EXPECT_TRUE(sent.empty());
        }
        EXPECT_TRUE(lumeditor::test::scriptRunnersLeft().empty());
        EXPECT_TRUE(window.editor().errorMarkers().empty());
    }
}

TEST_F(ScriptEditorWindowTest, AWindowGoneWhileItsScriptRunsLeavesNoRunner) {
    {
        // A window of its own in an inner block, so that its destructor runs in the middle of the
        // test. No update() follows, which means the destructor itself has to end the runner and
        // collect it.
        ScriptEditorWindow gone({}, lumeditor::test::builtScriptRunner());
        gone.set(particleType, EffectPropertyId{45}, 1);
        gone.editor().text("while true do end");
        gone.applyScript();
        ASSERT_EQ(lumeditor::test::scriptRunnersLeft().size(), 1u);
    }
    EXPECT_TRUE(lumeditor::test::scriptRunnersLeft().empty());
    EXPECT_TRUE(sent.empty());
}

TEST_F(ScriptEditorWindowTest, ARunnerThatCanNotBeStartedBecomesAMarker) {
    emberlume::test::ScratchFolder folder{"script-runner"};
    const auto notProgram = folder.write("not-a-program", "text\n");
    struct Row {
        std::string name;
        std::filesystem::path runner;
    };
    const std::vector<Row> rows = {
        {"missing", folder / "missing"},
        {"not executable", notProgram},
        {"a folder", folder.path()},
        {"no path", {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ScriptEditorWindow broken({}, row.runner);
        broken.set(particleType, EffectPropertyId{45}, 1);
        // The failure is known when applyScript returns: the marker is there without an update(),
        // and no run counts as started.
        broken.applyScript();
        EXPECT_FALSE(broken.scriptRunning());
        const auto& markers = broken.editor().errorMarkers();
        ASSERT_EQ(markers.size(), 1u);
        EXPECT_EQ(markers.begin()->first, 0u);
        // Comparing the position with 0 makes this a check of how the message starts; what follows
        // the quoted path is left open.
        EXPECT_EQ(markers.begin()->second.find("Failed to start the script runner \"" + row.runner.string() + "\""), 0u)
            << markers.begin()->second;
    }
    EXPECT_TRUE(sent.empty());
    EXPECT_TRUE(lumeditor::test::scriptRunnersLeft().empty());
}

// The whole way: Apply, the property update controller and the node controller, one undo entry.
class ScriptEditorProjectTest : public controller::test::ControllerTest {
protected:
    ScriptEditorProjectTest() { window.open(); }

    // The controllers share the project state of the base fixture, which also supplies errors and
    // undoCount() here.
    controller::PropertyUpdateController updates{state};
    controller::NodeController nodes{state};
    controller::ParticleTypeController types{state};
    ScriptEditorWindow window{{}, lumeditor::test::builtScriptRunner()};
};

TEST_F(ScriptEditorProjectTest, ApplyBecomesOneUndoableKeyframeEdit) {
    // The whole asset as text, so that the comparison after undo also catches a change outside the
    // edited curve.
    const std::string before = controller::test::json(asset());
    window.set(EffectObjectId(controller::test::childGroup, EffectObjectType::node), EffectPropertyId::nodePosition, 3);
    window.editor().text("return t, 1 - t, 0.5");
    window.keyframeCount(4);
    lumeditor::test::applyAndWait(window);
    // Has the node controller work through what the apply led to; the asset and the undo count are
    // read after that.
    nodes.dispatch();
    ASSERT_TRUE(errors.empty()) << errors.front().title << ": " << errors.front().message;
    // Five keyframes arrive as one edit, so a single undo is enough to remove them.
    ASSERT_EQ(undoCount(), 1u);
    const auto& keyframes = asset().effect().sceneGraph().at(controller::test::childGroup).position().keyframes();
    ASSERT_EQ(keyframes.points().size(), 5u);
    // Exact comparison works here because quarters, and the values made from them, are exact in
    // binary.
    EXPECT_EQ(keyframes.points()[1].position, 0.25);
    EXPECT_EQ(keyframes.points()[1].value, glm::dvec3(0.25, 0.75, 0.5));
    EXPECT_EQ(keyframes.points()[4].value, glm::dvec3(1.0, 0.0, 0.5));
    project().undo();
    EXPECT_EQ(controller::test::json(asset()), before);
}

// A value a script gives is held to its property's range as a typed one is: a negative
// lifespan was stored (and the effect saved opened as an empty one), and a particle number far
// past its maximum of 1000 made every frame take seconds.
TEST_F(ScriptEditorProjectTest, ScriptedValuesAreStoredWithinThePropertysRange) {
    struct Row {
        std::string name;
        EffectPropertyId property;
        std::string script;
        double expected;
    };
    // With two steps the first script gives -1, -1.5 and -2, all held to 0, and 1e5 is held to
    // 1000. The rows within the range show that ordinary values pass unchanged.
    const std::vector<Row> rows = {
        {"negative lifespan", EffectPropertyId::particleLifespan, "return -1 - t", 0.0},
        {"lifespan within the range", EffectPropertyId::particleLifespan, "return 2.5", 2.5},
        {"particle number past its maximum", EffectPropertyId::particleNumber, "return 1e5", 1000.0},
        {"particle number within the range", EffectPropertyId::particleNumber, "return 40", 40.0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Opens the sample anew for each row, as the check for one undo entry counts from a fresh
        // project. The type's id is read after this, from the asset just opened.
        openSample();
        const emberlume::id_t type = asset().effect().particleTypes().begin()->id();
        window.set(EffectObjectId(type, EffectObjectType::particleType), row.property, 1);
        window.editor().text(row.script);
        window.keyframeCount(2);
        ASSERT_TRUE(lumeditor::test::applyAndWait(window).ended);
        types.dispatch();
        ASSERT_TRUE(errors.empty()) << errors.front().title << ": " << errors.front().message;
        ASSERT_EQ(undoCount(), 1u);
        const auto& particleType = asset().effect().particleTypes().at(type);
        // Picks the stored value that belongs to the row's property; the particle number is kept
        // under count().
        const auto& stored =
            row.property == EffectPropertyId::particleLifespan ? particleType.lifespan() : particleType.count();
        ASSERT_EQ(stored.keyframes().points().size(), 3u);
        // Checks all three keyframes, since a limit applied to the first alone would leave later
        // values out of range.
        for (const auto& point : stored.keyframes().points()) {
            EXPECT_EQ(point.value, row.expected);
        }
    }
}

}
}
