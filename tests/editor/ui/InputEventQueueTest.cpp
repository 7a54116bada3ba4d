/*
 * Checks how InputEventQueue spreads keys, text, buttons, wheel steps and pointer moves over
 * frames, so that ImGui can see each change. The fixture's callbacks write down whatever the queue
 * forwards, prefixed with the current frame number, while the pointer is read from the queue and
 * noted when it changes. Most tests are tables: a row gives its events between two frames through
 * framesSeeing, and the resulting log is compared with the expected one in exact order. One queue
 * lives through all rows of a test, so rows settle held keys, pointer position and pending waits
 * between them. The remaining tests ask the queue directly about held buttons, let-go keys and
 * press spacing.
 */
#include "editor/ui/InputEventQueue.h"

#include "editor/platform/Glfw.h"
#include <gtest/gtest.h>

#include <cctype>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace lumeditor::ui {
namespace {

std::string keyName(int key) {
    switch (key) {
    case GLFW_KEY_LEFT_CONTROL:
        return "ctrl";
    case GLFW_KEY_LEFT_SHIFT:
        return "shift";
    case GLFW_KEY_SPACE:
        return "space";
    case GLFW_KEY_ENTER:
        return "enter";
    case GLFW_KEY_BACKSPACE:
        return "backspace";
    case GLFW_KEY_TAB:
        return "tab";
    case GLFW_KEY_DELETE:
        return "delete";
    default:
        // GLFW numbers letters and digits by their upper-case ASCII codes, so 'S' prints as "S".
        // Keys such as Enter lie above 255 and would lose bits in the cast, which is why they have
        // cases of their own.
        return std::string(1, static_cast<char>(key));
    }
}

std::string actionName(int action) {
    return action == GLFW_PRESS ? "down" : action == GLFW_RELEASE ? "up" : "repeat";
}

// A time the window system told for a button event.
InputEventQueue::ButtonTime toldAt(double seconds) { return InputEventQueue::ButtonTime{seconds, 0.0, 0.0}; }

// What reaches ImGui's back end, and where the queue lets the pointer be, written down with the
// frame that sees it.
class InputEventQueueTest : public ::testing::Test {
public:
    // The number put before each note. An event forwarded as soon as it is given carries the
    // current number; one that waits carries the number of the frame it is released into.
    int frame = 0;
    std::vector<std::string> seen;
    // The last position noted, kept so that an unchanged pointer adds no line to the log.
    std::optional<std::pair<double, double>> pointer;
    // The callbacks capture `this` and write into `seen` and `frame`, so they work only while the
    // fixture lives. Wheel steps are cut to whole numbers and code points to one char, which is
    // enough for the whole steps and ASCII text given here.
    InputEventQueue input{InputEventQueue::Forward{
        [this](int key, int, int action, int) { note(keyName(key) + " " + actionName(action)); },
        [this](int button, int action, int) { note("button " + std::to_string(button) + " " + actionName(action)); },
        [this](double, double y) { note("wheel " + std::to_string(static_cast<int>(y))); },
        [this](unsigned int codePoint) { note("text " + std::string(1, static_cast<char>(codePoint))); }}};

    void note(const std::string& what) { seen.push_back(std::to_string(frame) + ": " + what); }
    // The queue has no callback for the pointer, so its position is polled, after each frame's end
    // and after each move or leave. A move the queue holds back therefore adds nothing until a
    // later frame shows it.
    void notePointer() {
        if (input.cursorPosition() == pointer) {
            return;
        }
        pointer = input.cursorPosition();
        note(pointer ? "pointer " + std::to_string(static_cast<int>(pointer->first)) + " " +
                           std::to_string(static_cast<int>(pointer->second))
                     : "pointer gone");
    }

    // Whether every window on its way had been drawn by the end of a frame.
    std::function<bool(int)> windowsShownIn = [](int) { return true; };

    // Frames as the editor runs them: each ends, then the queue hears that it did (whether a text
    // field had the keyboard in it, and whether the windows on their way were drawn) and hands on
    // what the next frame is to see.
    void runFrames(int count, const std::function<bool(int)>& textFieldIn = [](int) { return false; }) {
        for (int step = 0; step < count; ++step) {
            // Both answers are about the frame that is ending, so they are taken before the number
            // goes up. With a text field from frame 3 on, the end of frame 3 is the first to
            // report it, and the waiting text is logged under 4.
            const bool textField = textFieldIn(frame);
            const bool windowsShown = windowsShownIn(frame);
            // Must come before frameEnded, which forwards waiting events from inside the call:
            // they belong to the next frame and have to carry its number.
            ++frame;
            input.frameEnded(textField, windowsShown);
            notePointer();
        }
    }

    // What the frames saw of the events given between the first two of them, counted from 1.
    std::vector<std::string> framesSeeing(const std::function<void(InputEventQueueTest&)>& give,
                                          int frameCount = 6,
                                          const std::function<bool(int)>& textFieldIn = [](int) { return false; }) {
        // Ending frame 0 makes the current frame 1, so what the queue forwards at once is logged
        // under 1, what waits for one frame's end under 2, and so on.
        frame = 0;
        runFrames(1, textFieldIn);
        // Drops the notes of the set-up, such as the presses of keys held beforehand, so that a
        // row lists only its own events.
        seen.clear();
        give(*this);
        runFrames(frameCount, textFieldIn);
        // A row needs enough frames to drain the queue. Anything still waiting would also turn up
        // in the next row's log.
        EXPECT_FALSE(input.waiting());
        return seen;
    }

    // Down and up with no frame between them, which is the case where a plain forward would let
    // ImGui miss the press.
    void tap(int key, int mods = 0) {
        input.key(key, 0, GLFW_PRESS, mods);
        input.key(key, 0, GLFW_RELEASE, mods);
    }
    // A character as the window system gives a typed one: its key goes down, the character
    // comes, the key goes up, with the modifiers held.
    void type(const std::string& text, int mods = 0) {
        for (char character : text) {
            // The cast keeps std::toupper within its allowed range, since a plain char may be
            // negative. 'a' gives key 'A' and text 'a'; a digit gives the same value for both.
            const int key = std::toupper(static_cast<unsigned char>(character));
            input.key(key, 0, GLFW_PRESS, mods);
            input.text(static_cast<unsigned char>(character));
            input.key(key, 0, GLFW_RELEASE, mods);
        }
    }
    // Without a time, the button event carries nothing told by the window system and zero spans.
    // That will do for tests that don't look at press spacing.
    void press(const InputEventQueue::ButtonTime& time = {}) { input.button(0, GLFW_PRESS, 0, time); }
    void release() { input.button(0, GLFW_RELEASE, 0, {}); }
    // Notes the pointer straight away, because a move that nothing holds back takes effect in the
    // current frame and must be logged before the events given after it.
    void moveTo(double x, double y) {
        input.cursor(x, y);
        notePointer();
    }
    void leave() {
        input.leave();
        notePointer();
    }
};

// Outside a text field a key changes at most once a frame, and an event that has to wait makes
// later ones that could overtake it wait too. Modifiers follow further rules, since a press, a
// button or the wheel is read together with the modifiers of its own frame.
TEST_F(InputEventQueueTest, EveryKeyEventReachesTheFrameItBelongsToInOrder) {
    const int ctrl = GLFW_KEY_LEFT_CONTROL;
    const int shift = GLFW_KEY_LEFT_SHIFT;
    struct Row {
        const char* name;
        // Given before the first frame: keys that are already held since an earlier one.
        std::vector<int> heldBefore;
        // Then given between two frames.
        std::function<void(InputEventQueueTest&)> give;
        std::vector<std::string> expected;
    };
    const Row rows[] = {
        {"a tap inside one frame stays down for that frame",
         {},
         [](InputEventQueueTest& t) { t.tap('S'); },
         {"1: S down", "2: S up"}},
        {"ctrl held over a frame and let go with the tapped E",
         {ctrl},
         [ctrl](InputEventQueueTest& t) {
             // Ctrl has been down since an earlier frame, but its release must not overtake E's.
             // Both arrive in frame 2, and E is seen going down with Ctrl held in frame 1.
             t.tap('E');
             t.input.key(ctrl, 0, GLFW_RELEASE, 0);
         },
         {"1: E down", "2: E up", "2: ctrl up"}},
        {"shift held over a frame and let go with the tapped space",
         {shift},
         [shift](InputEventQueueTest& t) {
             t.tap(GLFW_KEY_SPACE);
             t.input.key(shift, 0, GLFW_RELEASE, 0);
         },
         {"1: space down", "2: space up", "2: shift up"}},
        {"two taps of Z inside one frame are two presses",
         {ctrl},
         [](InputEventQueueTest& t) {
             // Four changes of the same key need four frames. Merged into fewer, the two presses
             // would look like one and a second undo, say, would be lost.
             t.tap('Z');
             t.tap('Z');
         },
         {"1: Z down", "2: Z up", "3: Z down", "4: Z up"}},
        {"a held key let go and pressed again goes up, then down",
         {'W'},
         [](InputEventQueueTest& t) {
             // The mirror case: the key was down already, so its release can go at once and the
             // new press is what waits.
             t.input.key('W', 0, GLFW_RELEASE, 0);
             t.input.key('W', 0, GLFW_PRESS, 0);
         },
         {"1: W up", "2: W down"}},
        {"a modifier pressed behind a waiting release waits too",
         {},
         [ctrl](InputEventQueueTest& t) {
             // Ctrl could go down in frame 1 as far as its own state is concerned, but then E's
             // frame would show Ctrl held. It stays behind E's release, and Z follows it into the
             // same frame.
             t.tap('E');
             t.input.key(ctrl, 0, GLFW_PRESS, 0);
             t.tap('Z');
         },
         {"1: E down", "2: E up", "2: ctrl down", "2: Z down", "3: Z up"}},
        {"ctrl held over a frame and let go before the tapped E is, as xdotool gives a chord",
         {ctrl},
         [ctrl](InputEventQueueTest& t) {
             // Ctrl's release waits although nothing is queued before it: E went down in this
             // frame, and letting go of Ctrl now would turn the chord into a plain E.
             t.input.key('E', 0, GLFW_PRESS, 0);
             t.input.key(ctrl, 0, GLFW_RELEASE, 0);
             t.input.key('E', 0, GLFW_RELEASE, 0);
         },
         {"1: E down", "2: ctrl up", "2: E up"}},
        {"ctrl pressed after E does not join it",
         {},
         [ctrl](InputEventQueueTest& t) {
             // The same protection for a modifier that is pressed: Ctrl going down in E's frame
             // would make a chord nobody typed. Its own release then needs a third frame.
             t.input.key('E', 0, GLFW_PRESS, 0);
             t.input.key(ctrl, 0, GLFW_PRESS, 0);
             t.input.key('E', 0, GLFW_RELEASE, 0);
             t.input.key(ctrl, 0, GLFW_RELEASE, 0);
         },
         {"1: E down", "2: ctrl down", "2: E up", "3: ctrl up"}},
        {"ctrl held for a click and let go before the button is",
         {ctrl},
         [ctrl](InputEventQueueTest& t) {
             // A button's press guards the modifiers like a key's press, so Ctrl is still held in
             // frame 1, where the click lands.
             t.press();
             t.input.key(ctrl, 0, GLFW_RELEASE, 0);
             t.release();
         },
         {"1: button 0 down", "2: ctrl up", "2: button 0 up"}},
        // A button acts on its release (ImGui::Button), and reads the modifiers there.
        {"shift held for a click and let go after the button is",
         {shift},
         [shift](InputEventQueueTest& t) {
             // The release goes in frame 2 and Shift's in frame 3, so the frame in which the
             // button acts still has Shift held.
             t.press();
             t.release();
             t.input.key(shift, 0, GLFW_RELEASE, 0);
         },
         {"1: button 0 down", "2: button 0 up", "3: shift up"}},
        {"shift pressed and let go around a click",
         {},
         [shift](InputEventQueueTest& t) {
             // Shift going down before the press may share its frame, because the press is meant
             // to be read with Shift. Only changes after the click have to wait.
             t.input.key(shift, 0, GLFW_PRESS, 0);
             t.press();
             t.release();
             t.input.key(shift, 0, GLFW_RELEASE, GLFW_MOD_SHIFT);
         },
         {"1: shift down", "1: button 0 down", "2: button 0 up", "3: shift up"}},
        {"ctrl pressed after a button was let go",
         {},
         [ctrl](InputEventQueueTest& t) {
             // Ctrl came after the button was let go, so it must not be seen in frame 2, where the
             // click takes effect.
             t.press();
             t.release();
             t.input.key(ctrl, 0, GLFW_PRESS, 0);
         },
         {"1: button 0 down", "2: button 0 up", "3: ctrl down"}},
        // Ctrl+wheel zooms a listing, Shift+wheel scrolls across: the wheel reads the modifiers
        // of its frame.
        {"ctrl held over a frame and let go after two wheel steps",
         {ctrl},
         [ctrl](InputEventQueueTest& t) {
             t.input.wheel(0.0, 1.0);
             t.input.wheel(0.0, 1.0);
             t.input.key(ctrl, 0, GLFW_RELEASE, GLFW_MOD_CONTROL);
         },
         {"1: wheel 1", "1: wheel 1", "2: ctrl up"}},
        {"shift pressed and let go around the second of two wheel steps",
         {},
         [shift](InputEventQueueTest& t) {
             // The first step has to be read without Shift and the second with it, so the steps
             // can't share a frame: step in 1, Shift and step in 2, Shift up in 3.
             t.input.wheel(0.0, -1.0);
             t.input.key(shift, 0, GLFW_PRESS, 0);
             t.input.wheel(0.0, -1.0);
             t.input.key(shift, 0, GLFW_RELEASE, GLFW_MOD_SHIFT);
         },
         {"1: wheel -1", "2: shift down", "2: wheel -1", "3: shift up"}},
        {"typed text keeps its place among the keys",
         {},
         [](InputEventQueueTest& t) {
             // Two rounds take frames 1 to 4, as two taps do. Each 'a' comes in the frame of its
             // own key press, and the last 'b' waits behind A's second release instead of
             // overtaking it.
             for (int round = 0; round < 2; ++round) {
                 t.input.key('A', 0, GLFW_PRESS, 0);
                 t.input.text('a');
                 t.input.key('A', 0, GLFW_RELEASE, 0);
             }
             t.input.text('b');
         },
         {"1: A down", "1: text a", "2: A up", "3: A down", "3: text a", "4: A up", "4: text b"}},
        {"a click inside one frame is down for that frame",
         {},
         [](InputEventQueueTest& t) {
             t.press();
             t.release();
         },
         {"1: button 0 down", "2: button 0 up"}},
        {"a double click inside one frame is two presses",
         {},
         [](InputEventQueueTest& t) {
             t.press();
             t.release();
             t.press();
             t.release();
         },
         {"1: button 0 down", "2: button 0 up", "3: button 0 down", "4: button 0 up"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // These presses come before framesSeeing ends its first frame, so the keys have been held
        // over a whole frame by the time the row's events are given.
        for (int key : row.heldBefore) {
            input.key(key, 0, GLFW_PRESS, 0);
        }
        EXPECT_EQ(framesSeeing(row.give), row.expected);
        // Whatever is left held is let go for the next row.
        for (int key : row.heldBefore) {
            // The W row, for one, ends with its key pressed again, which would otherwise stay down
            // for the rows after it.
            input.key(key, 0, GLFW_RELEASE, 0);
        }
        runFrames(1);
    }
}

// A key pressed or a character typed after a button's release waits for the frame after the
// release's, so that the click has done what it does (a popup closed, the keyboard focus
// settled) before any key is seen, however many of them came at once.
TEST_F(InputEventQueueTest, KeysPressedAfterAButtonsReleaseWaitForTheFrameAfterIt) {
    const int tab = GLFW_KEY_TAB;
    struct Row {
        const char* name;
        // Held since an earlier frame.
        std::vector<int> heldBefore;
        std::function<void(InputEventQueueTest&)> give;
        std::vector<std::string> expected;
        // A text field has the keyboard in every frame.
        bool textField;
    };
    const Row rows[] = {
        {"a click, Tab and a typed 3",
         {},
         [tab](InputEventQueueTest& t) {
             // The click takes frames 1 and 2, so Tab goes down in 3. The typed 3 waits behind
             // Tab's release, and both land in frame 4, leaving the release of 3 for frame 5.
             t.press();
             t.release();
             t.tap(tab);
             t.type("3");
         },
         {"1: button 0 down", "2: button 0 up", "3: tab down", "4: tab up", "4: 3 down", "4: text 3", "5: 3 up"},
         false},
        {"a character alone after a click",
         {},
         [](InputEventQueueTest& t) {
             // Text without a key press waits as well, so a character can't reach whatever had the
             // keyboard before the click.
             t.press();
             t.release();
             t.input.text('x');
         },
         {"1: button 0 down", "2: button 0 up", "3: text x"},
         false},
        {"a double click and a key",
         {},
         [](InputEventQueueTest& t) {
             // The key waits for the last release, in frame 4, not for the first one in frame 2.
             t.press();
             t.release();
             t.press();
             t.release();
             t.tap('S');
         },
         {"1: button 0 down", "2: button 0 up", "3: button 0 down", "4: button 0 up", "5: S down", "6: S up"},
         false},
        // As before: keys pressed while the button is held go with its press, and keys let go
        // of and held keys repeating go with its release.
        {"a key tapped while the button is held",
         {},
         [](InputEventQueueTest& t) {
             // No button has been released when S goes down, so it shares the press's frame. S's
             // release needs the next frame anyway, and the button's follows it there.
             t.press();
             t.tap('S');
             t.release();
         },
         {"1: button 0 down", "1: S down", "2: S up", "2: button 0 up"},
         false},
        {"a held Tab repeating through a click and let go",
         {tab},
         [tab](InputEventQueueTest& t) {
             // Tab was pressed before the click, so its repeat and its release are not new input
             // for whatever the click brings up. They go in frame 2, beside the button's release.
             t.press();
             t.release();
             t.input.key(tab, 0, GLFW_REPEAT, 0);
             t.input.key(tab, 0, GLFW_RELEASE, 0);
         },
         {"1: button 0 down", "2: button 0 up", "2: tab repeat", "2: tab up"},
         false},
        {"a click into a text field and what is typed into it",
         {},
         [](InputEventQueueTest& t) {
             // Once the click is over, the field can take the whole run in frame 3, the key
             // releases included. Without a text field, A's release would wait for a frame of its
             // own.
             t.press();
             t.release();
             t.type("ab");
         },
         {"1: button 0 down", "2: button 0 up", "3: A down", "3: text a", "3: A up", "3: B down", "3: text b",
          "3: B up"},
         true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        for (int key : row.heldBefore) {
            input.key(key, 0, GLFW_PRESS, 0);
        }
        runFrames(1);
        // Rows release the keys they hold beforehand themselves, so this loop has no clean-up for
        // them, unlike the test above.
        EXPECT_EQ(framesSeeing(row.give, 6, [&row](int) { return row.textField; }), row.expected);
        runFrames(1);
    }
}

// The counterpart of a tap: the press has already been seen for a frame, so waiting would only add
// delay. No frame ends between the release and the check, so the note must have been written
// inside key() itself.
TEST_F(InputEventQueueTest, AKeyHeldOverAFrameIsReleasedAtOnce) {
    input.key(GLFW_KEY_SPACE, 0, GLFW_PRESS, 0);
    runFrames(1);
    input.key(GLFW_KEY_SPACE, 0, GLFW_RELEASE, 0);
    EXPECT_EQ(seen, (std::vector<std::string>{"0: space down", "1: space up"}));
    EXPECT_FALSE(input.waiting());
}

// A chord let go of modifier first, as xdotool gives it: the key's release waits behind the
// modifier's, which has a frame of its own, so the key is seen held for one more frame though it
// was let go.
TEST_F(InputEventQueueTest, AKeyWhoseReleaseWaitsBehindEarlierEventsIsKnownAsLetGo) {
    // letGo tells that a key ImGui still sees as down has its release waiting in the queue. It is
    // false before the key's press has been handed on and false again once the release has been.
    const int ctrl = GLFW_KEY_LEFT_CONTROL;
    input.key(ctrl, 0, GLFW_PRESS, 0);
    runFrames(1);
    input.key('E', 0, GLFW_PRESS, GLFW_MOD_CONTROL);
    input.key(ctrl, 0, GLFW_RELEASE, GLFW_MOD_CONTROL);
    input.key('E', 0, GLFW_RELEASE, 0);
    input.key('Z', 0, GLFW_PRESS, 0);
    input.key('Z', 0, GLFW_REPEAT, 0);
    input.key('Z', 0, GLFW_RELEASE, 0);
    // The answers expected in each frame. Z is false in the first one although its release is
    // already queued, because its press is still waiting too; it turns true in the second, when Z
    // is down and its release is left.
    struct Frame {
        bool ctrl;
        bool e;
        bool z;
    };
    // E goes down for the first frame, Ctrl and E up and Z down for the second, Z up for the third.
    const Frame frames[] = {{true, true, false}, {false, false, true}, {false, false, false}};
    for (const Frame& expected : frames) {
        SCOPED_TRACE(frame);
        EXPECT_EQ(input.letGo(ctrl), expected.ctrl);
        EXPECT_EQ(input.letGo('E'), expected.e);
        EXPECT_EQ(input.letGo('Z'), expected.z);
        // A key that was never pressed has no release to wait for.
        EXPECT_FALSE(input.letGo('Q'));
        runFrames(1);
    }
    EXPECT_FALSE(input.waiting());
}

// The pointer, a button and the wheel each need a frame apart from the others, so that a press or
// a wheel step is judged at a position ImGui has already had a frame to settle on. Neighbouring
// moves merge into the last one, and neighbouring wheel steps share a frame.
TEST_F(InputEventQueueTest, ThePointerAButtonAndTheWheelNeverChangeInOneFrame) {
    struct Row {
        const char* name;
        // Given between two frames, with the pointer at (0, 0) since an earlier one.
        std::function<void(InputEventQueueTest&)> give;
        std::vector<std::string> expected;
    };
    const Row rows[] = {
        {"a drag inside one frame: the moves wait for the press's frame, the release for theirs",
         [](InputEventQueueTest& t) {
             // The first move takes effect at once and the press follows in frame 2. The two later
             // moves wait for frame 3, where just the last position, 360, is seen, and the release
             // comes after it in 4. Letting go earlier would end the drag at 20.
             t.moveTo(20.0, 10.0);
             t.press();
             t.moveTo(100.0, 10.0);
             t.moveTo(360.0, 10.0);
             t.release();
         },
         {"1: pointer 20 10", "2: button 0 down", "3: pointer 360 10", "4: button 0 up"}},
        {"a move onto a row and a press on it",
         [](InputEventQueueTest& t) {
             // ImGui works out what is hovered from the pointer, so the row gets frame 1 to be
             // hovered before the press arrives in frame 2.
             t.moveTo(50.0, 30.0);
             t.press();
             t.release();
         },
         {"1: pointer 50 30", "2: button 0 down", "3: button 0 up"}},
        {"a click, a move to another panel and a wheel step",
         [](InputEventQueueTest& t) {
             // If the move overtook the release, the click would end on the other panel. The wheel
             // step then waits one frame more, so that it turns the panel at 300 and not the one
             // left behind.
             t.press();
             t.release();
             t.moveTo(300.0, 10.0);
             t.input.wheel(0.0, -1.0);
         },
         {"1: button 0 down", "2: button 0 up", "3: pointer 300 10", "4: wheel -1"}},
        {"a wheel step, a move and a wheel step",
         [](InputEventQueueTest& t) {
             t.input.wheel(0.0, -1.0);
             t.moveTo(40.0, 40.0);
             t.input.wheel(0.0, -1.0);
         },
         {"1: wheel -1", "2: pointer 40 40", "3: wheel -1"}},
        {"wheel steps one after the other turn it in one frame",
         [](InputEventQueueTest& t) {
             t.input.wheel(0.0, -1.0);
             t.input.wheel(0.0, -1.0);
         },
         {"1: wheel -1", "1: wheel -1"}},
        {"the pointer leaving the window after a click",
         [](InputEventQueueTest& t) {
             // Leaving counts as a move: in frame 2 the button must still be released over the
             // spot where it was pressed.
             t.press();
             t.release();
             t.leave();
         },
         {"1: button 0 down", "2: button 0 up", "3: pointer gone"}},
        {"a move to where the pointer already is holds no press back",
         [](InputEventQueueTest& t) {
             // No change of position means no frame to wait for, so the press goes in frame 1 and
             // not in frame 2, as it would after a real move.
             t.moveTo(0.0, 0.0);
             t.press();
             t.release();
         },
         {"1: button 0 down", "2: button 0 up"}},
        {"keys go with a move",
         [](InputEventQueueTest& t) {
             // Keys don't depend on the pointer's place here, so A shares the move's frame.
             t.moveTo(60.0, 60.0);
             t.tap('A');
         },
         {"1: pointer 60 60", "1: A down", "2: A up"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Rows leave the pointer in different places, or outside the window. It is put back and
        // given frames to settle, or the row that moves to (0, 0) would be a real move.
        moveTo(0.0, 0.0);
        runFrames(2);
        EXPECT_EQ(framesSeeing(row.give), row.expected);
    }
}

// After awaitTextField, newly pressed keys and typed text stay in the queue until a frame ends
// with a text field holding the keyboard, or until textFieldWaitFrames frames have ended. Releases
// of keys held from before go through.
TEST_F(InputEventQueueTest, TypedTextWaitsForTheTextFieldAboutToTakeTheKeyboard) {
    // Events are given in frame 1, so after textFieldWaitFrames frame ends the number is that
    // count plus 1. That is where the wait gives up; the release of Enter needs one frame more.
    const std::string noField = std::to_string(InputEventQueue::textFieldWaitFrames + 1);
    const std::string afterNoField = std::to_string(InputEventQueue::textFieldWaitFrames + 2);
    const int ctrl = GLFW_KEY_LEFT_CONTROL;
    struct Row {
        const char* name;
        // Held since an earlier frame, before the field is announced.
        std::vector<int> heldBefore;
        bool announced;
        // The first frame in which a text field has the keyboard; none when negative.
        int fieldFrom;
        std::function<void(InputEventQueueTest&)> give;
        std::vector<std::string> expected;
    };
    // How Enter is spaced shows which way the wait ended: it comes a frame after the text when a
    // field has the keyboard, and together with the text when none does.
    auto typeAndConfirm = [](InputEventQueueTest& t) {
        t.input.text('a');
        t.input.text('b');
        t.tap(GLFW_KEY_ENTER);
    };
    const Row rows[] = {
        // The field takes the characters first and Enter in the frame after them.
        {"the field takes the keyboard in the third frame",
         {},
         true,
         3,
         typeAndConfirm,
         {"4: text a", "4: text b", "5: enter down", "6: enter up"}},
        {"no field ever comes",
         {},
         true,
         -1,
         typeAndConfirm,
         {noField + ": text a", noField + ": text b", noField + ": enter down", afterNoField + ": enter up"}},
        {"nothing announced",
         {},
         false,
         -1,
         typeAndConfirm,
         {"1: text a", "1: text b", "1: enter down", "2: enter up"}},
        // A letter's key going down before the dialog is open would act as a scene shortcut.
        {"keys pressed after the announcement wait with the text",
         {},
         true,
         3,
         [](InputEventQueueTest& t) {
             // Both key events and the text arrive together in frame 4, since the field has the
             // keyboard by then and a run of typing needn't be spread out.
             t.tap('A');
             t.input.text('a');
         },
         {"4: A down", "4: A up", "4: text a"}},
        {"the chord that opened the dialog is let go at once, the name typed after it waits",
         {ctrl, 'S'},
         true,
         3,
         [ctrl](InputEventQueueTest& t) {
             // S and Ctrl went down before the announcement. Holding back their releases would
             // leave them seen as down while the dialog opens, so they go in frame 1, ahead of the
             // waiting W.
             t.input.key('S', 0, GLFW_RELEASE, GLFW_MOD_CONTROL);
             t.input.key(ctrl, 0, GLFW_RELEASE, GLFW_MOD_CONTROL);
             t.type("w");
         },
         {"1: S up", "1: ctrl up", "4: W down", "4: text w", "4: W up"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Longer than the longest wait, so that one begun in the row before can't reach into this
        // one.
        runFrames(InputEventQueue::textFieldWaitFrames + 1);
        for (int key : row.heldBefore) {
            input.key(key, 0, GLFW_PRESS, 0);
            // A frame for each held key, so that Ctrl is seen down before S and neither press is
            // still queued when the row begins.
            runFrames(1);
        }
        auto announceAndGive = [&row](InputEventQueueTest& t) {
            if (row.announced) {
                // Comes before the row's events, because the wait applies to what is given after
                // the announcement.
                t.input.awaitTextField();
            }
            row.give(t);
        };
        auto textField = [&row](int frameNumber) { return row.fieldFrom >= 0 && frameNumber >= row.fieldFrom; };
        // Four frames more than the longest wait leave room for the text, Enter and its release
        // even when no field comes.
        EXPECT_EQ(framesSeeing(announceAndGive, InputEventQueue::textFieldWaitFrames + 4, textField), row.expected);
    }
}

// Ctrl+N in one frame opens a dialog, which is measured in the next frame and drawn from the one
// after; everything given after the shortcut is seen once the dialog is there.
TEST_F(InputEventQueueTest, WhatFollowsAnOpeningWindowWaitsUntilItIsDrawn) {
    const std::string noWindow = std::to_string(InputEventQueue::windowWaitFrames + 1);
    const std::string afterNoWindow = std::to_string(InputEventQueue::windowWaitFrames + 2);
    const int ctrl = GLFW_KEY_LEFT_CONTROL;
    struct Row {
        const char* name;
        // The window is opened by a click whose button is let go of after it, not by Ctrl+N.
        bool byClick;
        // Without the announcement nothing is held, even though this row also reports windows as
        // not drawn.
        bool announced;
        // The first frame by whose end the window has been drawn; none when negative.
        int shownFrom;
        std::function<void(InputEventQueueTest&)> give;
        std::vector<std::string> expected;
    };
    auto letGoOfChordAndDelete = [ctrl](InputEventQueueTest& t) {
        // N and Ctrl have been seen down in earlier frames, so their releases go in frame 1.
        // Delete is a new press: with the window drawn by the end of frame 2, it goes down in 3.
        t.input.key('N', 0, GLFW_RELEASE, GLFW_MOD_CONTROL);
        t.input.key(ctrl, 0, GLFW_RELEASE, GLFW_MOD_CONTROL);
        t.tap(GLFW_KEY_DELETE);
    };
    const Row rows[] = {
        {"the chord is let go at once, Delete waits for the dialog",
         false,
         true,
         2,
         letGoOfChordAndDelete,
         {"1: N up", "1: ctrl up", "3: delete down", "4: delete up"}},
        {"a dialog that never comes holds nothing for ever",
         false,
         true,
         -1,
         letGoOfChordAndDelete,
         {"1: N up", "1: ctrl up", noWindow + ": delete down", afterNoWindow + ": delete up"}},
        {"nothing opening",
         false,
         false,
         -1,
         letGoOfChordAndDelete,
         {"1: N up", "1: ctrl up", "1: delete down", "2: delete up"}},
        // The pointer, the click and the wheel are all meant for the dialog.
        {"a click and a wheel step on the dialog",
         false,
         true,
         2,
         [](InputEventQueueTest& t) {
             // The move itself waits for frame 3, so the log has no pointer line at the time it is
             // given. From there the usual spacing holds: press in 4, release in 5, wheel step in
             // 6.
             t.moveTo(40, 30);
             t.press();
             t.release();
             t.input.wheel(0, 1);
         },
         {"3: pointer 40 30", "4: button 0 down", "5: button 0 up", "6: wheel 1"}},
        // The click on a menu entry that opened the dialog ends as it was given.
        {"the button that opened it is let go at once, what is typed waits",
         true,
         true,
         2,
         [](InputEventQueueTest& t) {
             // The press was seen before the window was announced, so its release finishes the
             // click in frame 1. The 7 is new and waits for the dialog; with no text field, its
             // release takes a frame of its own.
             t.release();
             t.type("7");
         },
         {"1: button 0 up", "3: 7 down", "3: text 7", "4: 7 up"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Outlasts a wait left by the row before. windowsShownIn is back to true here, so these
        // frames and those of the set-up count as drawn.
        runFrames(InputEventQueue::windowWaitFrames + 1);
        if (row.byClick) {
            moveTo(10, 10);
            runFrames(1);
            press();
        } else {
            input.key(ctrl, 0, GLFW_PRESS, 0);
            runFrames(1);
            input.key('N', 0, GLFW_PRESS, GLFW_MOD_CONTROL);
        }
        // Hands the opening press to ImGui before the row starts, which makes its release an event
        // of a key or button already seen down.
        runFrames(1);
        auto openAndGive = [&row](InputEventQueueTest& t) {
            if (row.announced) {
                t.input.awaitWindow();
            }
            row.give(t);
        };
        // Set after the set-up, since it goes by the frame numbers framesSeeing counts from 0. It
        // refers to the current row, so it is replaced again as soon as the row is done.
        windowsShownIn = [&row](int frameNumber) { return row.shownFrom >= 0 && frameNumber >= row.shownFrom; };
        EXPECT_EQ(framesSeeing(openAndGive, InputEventQueue::windowWaitFrames + 4), row.expected);
        windowsShownIn = [](int) { return true; };
    }
}

// With a text field holding the keyboard, ordinary typing isn't held to one change per key and
// frame, or long input would trail behind the typist. Keys that edit or confirm, chords and clicks
// still get frames of their own, so that they act on the text typed before them and not after.
TEST_F(InputEventQueueTest, TypingIntoATextFieldGoesThroughInRunsInOrder) {
    const int ctrl = GLFW_KEY_LEFT_CONTROL;
    const int shift = GLFW_KEY_LEFT_SHIFT;
    // The string ends with a to d again, so these four keys go down twice within the one frame.
    const std::string forty = "abcdefghijklmnopqrstuvwxyz0123456789abcd";
    std::vector<std::string> fortyInOneFrame;
    for (char character : forty) {
        const std::string key(1, static_cast<char>(std::toupper(static_cast<unsigned char>(character))));
        // Three notes for a character, in the order type() gives them, makes 120 for the whole
        // string, all under frame 1.
        fortyInOneFrame.insert(fortyInOneFrame.end(),
                               {"1: " + key + " down", "1: text " + std::string(1, character), "1: " + key + " up"});
    }
    struct Row {
        const char* name;
        // Whether a text field has the keyboard in every frame.
        bool textField;
        std::function<void(InputEventQueueTest&)> give;
        std::vector<std::string> expected;
    };
    const Row rows[] = {
        {"forty characters in one frame", true, [&forty](InputEventQueueTest& t) { t.type(forty); }, fortyInOneFrame},
        {"capitals typed with shift",
         true,
         [shift](InputEventQueueTest& t) {
             // Shift belongs to typing, so it neither splits the run nor delays what follows: its
             // release and the small i share frame 1 with the capital.
             t.input.key(shift, 0, GLFW_PRESS, 0);
             t.type("H", GLFW_MOD_SHIFT);
             t.input.key(shift, 0, GLFW_RELEASE, GLFW_MOD_SHIFT);
             t.type("i");
         },
         {"1: shift down", "1: H down", "1: text H", "1: H up", "1: shift up", "1: I down", "1: text i",
          "1: I up"}},
        // The field would take c before the Backspace and delete it instead of b.
        {"backspace in a frame after the characters, and what follows in one after it",
         true,
         [](InputEventQueueTest& t) {
             // "ab" takes frame 1, Backspace goes down in 2 and up in 3, and c waits until 4.
             t.type("ab");
             t.tap(GLFW_KEY_BACKSPACE);
             t.type("c");
         },
         {"1: A down", "1: text a", "1: A up", "1: B down", "1: text b", "1: B up", "2: backspace down",
          "3: backspace up", "4: C down", "4: text c", "4: C up"}},
        {"enter after the name",
         true,
         [](InputEventQueueTest& t) {
             // Enter waits for frame 2, so the field has taken the a before it is confirmed.
             t.type("a");
             t.tap(GLFW_KEY_ENTER);
         },
         {"1: A down", "1: text a", "1: A up", "2: enter down", "3: enter up"}},
        {"a chord between characters",
         true,
         [ctrl](InputEventQueueTest& t) {
             // Ctrl ends the run, unlike Shift. The chord gets frames 2 and 3, so its A is not
             // mixed up with the typed a before it, and b comes after both keys are up.
             t.type("a");
             t.input.key(ctrl, 0, GLFW_PRESS, 0);
             t.tap('A', GLFW_MOD_CONTROL);
             t.input.key(ctrl, 0, GLFW_RELEASE, GLFW_MOD_CONTROL);
             t.type("b");
         },
         {"1: A down", "1: text a", "1: A up", "2: ctrl down", "2: A down", "3: A up", "3: ctrl up",
          "4: B down", "4: text b", "4: B up"}},
        {"a click between characters",
         true,
         [](InputEventQueueTest& t) {
             // The click may move the caret or take the keyboard elsewhere, so a must be in before
             // it and b may not come until the frame after its release.
             t.type("a");
             t.press();
             t.release();
             t.type("b");
         },
         {"1: A down", "1: text a", "1: A up", "2: button 0 down", "3: button 0 up", "4: B down", "4: text b",
          "4: B up"}},
        {"outside a text field every key changes once a frame",
         false,
         [](InputEventQueueTest& t) { t.type("ab"); },
         {"1: A down", "1: text a", "2: A up", "2: B down", "2: text b", "3: B up"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        auto textField = [&row](int) { return row.textField; };
        runFrames(1, textField);
        EXPECT_EQ(framesSeeing(row.give, 6, textField), row.expected);
    }
}

// Asks for the queue's state frame by frame, as a reader polling it would see it, and not for the
// forwarded events. Two clicks given at once are spread over six frames, yet their spacing stays
// the one their times tell.
TEST_F(InputEventQueueTest, AClickActsWhereItWasGivenAndADoubleClickKeepsItsTiming) {
    input.cursor(10.0, 20.0);
    press(toldAt(5.0));
    release();
    input.cursor(300.0, 200.0);
    press(toldAt(5.2));
    release();
    // Spacing is there only in the frame of the second press. The first press has none before it
    // to measure from, and the second gives 5.2 - 5.0 = 0.2, though it is seen three frames after
    // the first.
    struct Frame {
        bool down;
        std::pair<double, double> position;
        std::optional<double> spacing;
    };
    // The press waits for the frame after the move, the next move for the frame after the
    // release.
    const Frame frames[] = {
        {false, {10.0, 20.0}, std::nullopt},
        {true, {10.0, 20.0}, std::nullopt},
        {false, {10.0, 20.0}, std::nullopt},
        {false, {300.0, 200.0}, std::nullopt},
        {true, {300.0, 200.0}, 0.2},
        {false, {300.0, 200.0}, std::nullopt},
    };
    for (const Frame& expected : frames) {
        SCOPED_TRACE(frame);
        EXPECT_EQ(input.buttonDown(0), expected.down);
        ASSERT_TRUE(input.cursorPosition().has_value());
        EXPECT_EQ(*input.cursorPosition(), expected.position);
        // Has to be an ASSERT: the values below are read through the optional, so a missing one
        // must end the test here.
        ASSERT_EQ(input.pressSpacing(0).has_value(), expected.spacing.has_value());
        if (expected.spacing) {
            EXPECT_NEAR(input.pressSpacing(0)->shortest, *expected.spacing, 1e-9);
            EXPECT_NEAR(input.pressSpacing(0)->longest, *expected.spacing, 1e-9);
        }
        runFrames(1);
    }
    EXPECT_FALSE(input.waiting());
}

// When the window system gave a time for both presses, the spacing is their exact difference.
// Otherwise it is a range from the spans in which the events were handed over: the shortest is the
// second span's start minus the first's end, not below 0, and the longest is the second's end
// minus the first's start.
TEST_F(InputEventQueueTest, PressSpacingIsTheWindowSystemsOrWhatTheSpansOfHandingOverTell) {
    using Time = InputEventQueue::ButtonTime;
    struct Row {
        const char* name;
        Time first;
        Time second;
        double shortest;
        double longest;
    };
    // For two polls in a row that is 11.0 - 11.0 = 0 and 11.02 - 10.98 = 0.04. After the stall, 10
    // - 11 is negative and becomes 0, and the longest is 11 - 10 = 1. In the last row the told
    // times run backwards, from 4294967.0 to 0.1, so the spans are used there as well.
    const Row rows[] = {
        {"both times told by the window system", toldAt(100.0), toldAt(100.15), 0.15, 0.15},
        {"handed over together after a stall", {std::nullopt, 10.0, 11.0}, {std::nullopt, 10.0, 11.0}, 0.0, 1.0},
        {"handed over together at once", {std::nullopt, 10.98, 11.0}, {std::nullopt, 10.98, 11.0}, 0.0, 0.02},
        {"handed over in two polls in a row", {std::nullopt, 10.98, 11.0}, {std::nullopt, 11.0, 11.02}, 0.0, 0.04},
        {"handed over a second apart", {std::nullopt, 9.98, 10.0}, {std::nullopt, 11.0, 11.02}, 1.0, 1.04},
        {"only the second told by the window system", {std::nullopt, 10.98, 11.0}, {20.0, 11.0, 11.02}, 0.0, 0.04},
        {"the window system's clock wrapped between them", {4294967.0, 10.98, 11.0}, {0.1, 11.0, 11.02}, 0.0, 0.04},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        press(row.first);
        release();
        // Lets the first click drain, so that the second press is handed on as soon as it is given
        // and its spacing can be read without ending another frame.
        runFrames(2);
        press(row.second);
        ASSERT_TRUE(input.pressSpacing(0).has_value());
        EXPECT_NEAR(input.pressSpacing(0)->shortest, row.shortest, 1e-9);
        EXPECT_NEAR(input.pressSpacing(0)->longest, row.longest, 1e-9);
        release();
        runFrames(2);
    }
}

// The indexes just below and just above the range must not reach the per-button state: asking
// about them gives "not down" and "no spacing". The events themselves still pass, both in the same
// frame, as the two notes show.
TEST_F(InputEventQueueTest, ButtonsOutsideTheRangeAreHandedOnWithoutState) {
    input.button(-1, GLFW_PRESS, 0, {});
    input.button(InputEventQueue::buttonCount, GLFW_PRESS, 0, {});
    EXPECT_FALSE(input.buttonDown(-1));
    EXPECT_FALSE(input.buttonDown(InputEventQueue::buttonCount));
    EXPECT_FALSE(input.pressSpacing(-1).has_value());
    EXPECT_EQ(seen.size(), 2u);
}

}
}
