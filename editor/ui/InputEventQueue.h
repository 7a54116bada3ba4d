#pragma once

#include <array>
#include <deque>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

namespace lumeditor::ui {

// Hands the window's input to ImGui so that every event acts as it was given. Dear ImGui 1.86
// reads keys, mouse buttons and the pointer as state once per frame, so a key or button that
// goes down and up again between two frames (a quick tap or click, or any during a slow frame)
// would never be seen, a modifier let go together with a tapped key would turn Ctrl+E into E,
// and a drag given within one frame would end where it began. Like the input queue of later
// ImGui versions, the events trickle into the frames in the order given: each key and button
// changes at most once per frame, a change of the pointer and a change of a button never land
// in one frame, the wheel never shares a frame with either, and a modifier does not change in a
// frame after another key went down, a button changed or the wheel turned in it (a press, a
// button's release, on which buttons act, and a wheel step are seen with the modifiers held when
// they were given), and a key press or typed text never shares a frame with a button's release
// before it: the click has ended (a popup closed, a window's move over, the keyboard focus
// settled) before any key is seen, however many of them were given at once. The event that
// would break one of these waits for the next frame, and every event after it waits behind it.
//
// Typed text goes faster where it is typed: in a frame after one in which a text field had the
// keyboard, a run of typed characters (their keys going down and up without Ctrl, Alt or Super,
// Shift, and the characters) goes through together, however long. A text field takes the
// frame's characters before the keys it edits with, so anything else (Backspace, Enter, an
// arrow, a chord, the mouse) never shares a frame with such a run, and order is kept.
//
// What follows an event that opens a window, a dialog, a popup or a menu waits until that window
// has been drawn, and with it the keyboard focus it takes: the keys and clicks given with the
// shortcut, the button or the menu entry that opened it act in it, and none acts behind it in the
// frames before it appears, however many of them were given at once.
class InputEventQueue {
public:
    // Where events go once their frame has come: ImGui's GLFW back end.
    struct Forward {
        // Key, scan code, GLFW action, modifiers.
        std::function<void(int, int, int, int)> key;
        // Button, GLFW action, modifiers.
        std::function<void(int, int, int)> button;
        // Horizontal and vertical wheel steps.
        std::function<void(double, double)> wheel;
        // A typed character.
        std::function<void(unsigned int)> text;
    };

    // When a mouse button event was given, in seconds: the window system's own time of the event
    // where it told it, and in any case the span in which the event was handed over (given
    // after `earliest`, the poll before, and handed over at `handedOver`). The two clocks are
    // never compared with each other.
    struct ButtonTime {
        std::optional<double> windowSystem;
        double earliest = 0.0;
        double handedOver = 0.0;
    };

    // What is known of the time between two presses of a button: at least `shortest` and at
    // most `longest` seconds. Both are the same when the window system told the times.
    struct PressSpacing {
        double shortest = 0.0;
        double longest = 0.0;
    };

    // GLFW's mouse buttons.
    static constexpr int buttonCount = 8;
    // How many frames what is typed waits for the text field that was announced to take the
    // keyboard (a dialog's field takes it two or three frames after the dialog was asked for).
    static constexpr int textFieldWaitFrames = 5;
    // How many frames what follows waits for a window that is opening: a dialog is drawn two or
    // three frames after it was asked for.
    static constexpr int windowWaitFrames = 5;

    explicit InputEventQueue(Forward forward) : forward(std::move(forward)) {}

    // A key event from the window (GLFW_PRESS, GLFW_REPEAT or GLFW_RELEASE).
    void key(int key, int scanCode, int action, int mods);
    // A mouse button event from the window.
    void button(int button, int action, int mods, const ButtonTime& time);
    // The pointer moved, in window coordinates.
    void cursor(double x, double y);
    // The pointer left the window: where it is is not known until it moves over the window again.
    void leave();
    // The wheel turned.
    void wheel(double x, double y);
    // A character was typed.
    void text(unsigned int codePoint);
    // A text field is about to take the keyboard (a dialog with one is opening): typed text and
    // every key pressed from now on, with everything given after them, wait until a text field
    // has it, for at most textFieldWaitFrames frames, so that what is typed at once lands in the
    // field and no letter of it acts as a shortcut before the dialog is open. Keys let go of pass
    // at once: the chord that opened the dialog is let go as it was.
    void awaitTextField();
    // A window, dialog, popup or menu is opening: every event from now on waits until a frame has
    // shown it, for at most windowWaitFrames frames, except keys and buttons let go of (the chord
    // or the click that opened it is let go as it was). A wait already running is not lengthened.
    void awaitWindow();
    // After a frame: the events waiting for the next one go through, as far as they may.
    // `textFieldActive` tells whether a text field had the keyboard in the frame: then the next
    // frame takes a run of typed characters at once. `windowsShown` tells whether every window
    // that was opening had been drawn by the end of the frame.
    void frameEnded(bool textFieldActive = false, bool windowsShown = true);

    // The state the next frame sees: what has been handed on so far.
    bool buttonDown(int button) const;
    // Where the pointer is, unless it has left the window since it last moved over it.
    std::optional<std::pair<double, double>> cursorPosition() const { return position; }
    // For a button pressed for the next frame after an earlier press: the time between the two
    // presses as they were given, which decides a double click however late the frame comes.
    std::optional<PressSpacing> pressSpacing(int button) const;
    // Whether the key's next change waiting is its release: a key the next frame sees held was
    // let go of already, and is held only until the events given before its release have had
    // their frames.
    bool letGo(int key) const;
    bool waiting() const { return !pending.empty(); }

private:
    enum class Kind { key, button, cursor, leave, wheel, text };
    struct Event {
        Kind kind = Kind::key;
        int code = 0;
        int scanCode = 0;
        int action = 0;
        int mods = 0;
        double x = 0.0;
        double y = 0.0;
        ButtonTime time{};
        unsigned int codePoint = 0;
    };
    // What changed for the next frame.
    struct FrameChanges {
        std::vector<int> keys;
        std::array<bool, buttonCount> buttons{};
        // A key other than a modifier, or a mouse button, went down.
        bool pressed = false;
        // A mouse button went up.
        bool released = false;
        // The pointer moved or left.
        bool pointer = false;
        bool wheel = false;
        // In a frame of a text field: typed characters went through, or something else did.
        bool typing = false;
        bool other = false;

        bool anyButton() const;
    };

    void add(const Event& event);
    bool mustWait(const Event& event) const;
    bool changesAnything(const Event& event) const;
    static bool typesText(const Event& event);
    static bool letsGo(const Event& event);
    bool movesPointer(const Event& event) const;
    void deliver(const Event& event);
    void deliverKey(const Event& event);
    void deliverButton(const Event& event);

    Forward forward;
    std::deque<Event> pending;
    FrameChanges changes;
    std::array<std::optional<PressSpacing>, buttonCount> spacings{};
    // Frames left for which typed text and pressed keys wait for a text field; 0 when they do
    // not wait.
    int textFieldFrames = 0;
    // Frames left for which events wait for an opening window to be drawn; 0 when they do not.
    int windowFrames = 0;
    // A text field had the keyboard in the last frame: the next one takes typing in runs.
    bool textField = false;
    // The state handed on.
    std::array<bool, buttonCount> buttonsDown{};
    std::array<std::optional<ButtonTime>, buttonCount> lastPress{};
    std::optional<std::pair<double, double>> position;
};

}
