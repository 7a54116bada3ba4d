#include "editor/ui/InputEventQueue.h"

#include <algorithm>
#include <cstddef>

#include "editor/platform/Glfw.h"

namespace lumeditor::ui {

namespace {

bool validButton(int button) { return button >= 0 && button < InputEventQueue::buttonCount; }

bool changesState(int action) { return action == GLFW_PRESS || action == GLFW_RELEASE; }

// Shift, Ctrl, Alt and Super, left and right: the keys a chord is held with.
bool isModifier(int key) { return key >= GLFW_KEY_LEFT_SHIFT && key <= GLFW_KEY_RIGHT_SUPER; }

bool isShift(int key) { return key == GLFW_KEY_LEFT_SHIFT || key == GLFW_KEY_RIGHT_SHIFT; }

// Keys that type a character unless Ctrl, Alt or Super is held: the printable keys, the keypad's
// digits and operators, and keys the window system has no name for (a layout's own, or one that
// a typing tool maps for a character the layout lacks), which do nothing else.
bool typesCharacter(int key) {
    return key == GLFW_KEY_UNKNOWN || (key >= GLFW_KEY_SPACE && key <= GLFW_KEY_WORLD_2) ||
           (key >= GLFW_KEY_KP_0 && key <= GLFW_KEY_KP_EQUAL && key != GLFW_KEY_KP_ENTER);
}

InputEventQueue::PressSpacing spacingBetween(const InputEventQueue::ButtonTime& first,
                                             const InputEventQueue::ButtonTime& second) {
    // The window system's clock wraps after some seven weeks: across the wrap only the spans
    // of handing over tell.
    if (first.windowSystem && second.windowSystem && *second.windowSystem >= *first.windowSystem) {
        const double spacing = *second.windowSystem - *first.windowSystem;
        return {spacing, spacing};
    }
    // Each press was given somewhere in the span before it was handed over. Two presses handed
    // over together after a long stall may lie anywhere in it, however close they really were.
    const double shortest = std::max(0.0, second.earliest - first.handedOver);
    return {shortest, std::max(shortest, second.handedOver - first.earliest)};
}

}

bool InputEventQueue::FrameChanges::anyButton() const {
    return std::find(buttons.begin(), buttons.end(), true) != buttons.end();
}

void InputEventQueue::key(int key, int scanCode, int action, int mods) {
    add(Event{.kind = Kind::key, .code = key, .scanCode = scanCode, .action = action, .mods = mods});
}

void InputEventQueue::button(int button, int action, int mods, const ButtonTime& time) {
    add(Event{.kind = Kind::button, .code = button, .action = action, .mods = mods, .time = time});
}

void InputEventQueue::cursor(double x, double y) { add(Event{.kind = Kind::cursor, .x = x, .y = y}); }

void InputEventQueue::leave() { add(Event{.kind = Kind::leave}); }

void InputEventQueue::wheel(double x, double y) { add(Event{.kind = Kind::wheel, .x = x, .y = y}); }

void InputEventQueue::text(unsigned int codePoint) { add(Event{.kind = Kind::text, .codePoint = codePoint}); }

void InputEventQueue::awaitTextField() { textFieldFrames = textFieldWaitFrames; }

void InputEventQueue::awaitWindow() {
    if (windowFrames == 0) {
        windowFrames = windowWaitFrames;
    }
}

void InputEventQueue::frameEnded(bool textFieldActive, bool windowsShown) {
    changes = FrameChanges{};
    spacings.fill(std::nullopt);
    textFieldFrames = textFieldActive ? 0 : std::max(0, textFieldFrames - 1);
    windowFrames = windowsShown ? 0 : std::max(0, windowFrames - 1);
    textField = textFieldActive;
    while (!pending.empty() && !mustWait(pending.front())) {
        Event event = pending.front();
        pending.pop_front();
        deliver(event);
    }
}

bool InputEventQueue::buttonDown(int button) const { return validButton(button) && buttonsDown[button]; }

std::optional<InputEventQueue::PressSpacing> InputEventQueue::pressSpacing(int button) const {
    return validButton(button) ? spacings[button] : std::nullopt;
}

bool InputEventQueue::letGo(int key) const {
    auto next = std::find_if(pending.begin(), pending.end(), [key](const Event& event) {
        return event.kind == Kind::key && event.code == key && changesState(event.action);
    });
    return next != pending.end() && next->action == GLFW_RELEASE;
}

void InputEventQueue::add(const Event& event) {
    if (pending.empty() && !mustWait(event)) {
        deliver(event);
    } else {
        pending.push_back(event);
    }
}

bool InputEventQueue::mustWait(const Event& event) const {
    // A window on its way: what is given after it acts in it once it is there.
    if (windowFrames > 0 && changesAnything(event) && !letsGo(event)) {
        return true;
    }
    if (textField && changesAnything(event)) {
        // A text field takes the frame's characters first and its editing keys after them, so
        // a Backspace sharing a frame with the characters typed around it would delete the
        // last of them.
        if (typesText(event)) {
            return changes.other;
        }
        if (changes.typing) {
            return true;
        }
    }
    switch (event.kind) {
    case Kind::key:
        if (!changesState(event.action)) {
            return false;
        }
        // Pressed while a dialog's field is coming: typed into it, never a shortcut behind it.
        // Pressed after a click's release: seen once the click has done what it does.
        if (event.action == GLFW_PRESS && (textFieldFrames > 0 || changes.released)) {
            return true;
        }
        // Buttons act on their release too (ImGui::Button), with the modifiers of that frame, and
        // the wheel acts with them (Ctrl+wheel zooms, Shift+wheel scrolls across).
        return std::find(changes.keys.begin(), changes.keys.end(), event.code) != changes.keys.end() ||
               (isModifier(event.code) && (changes.pressed || changes.anyButton() || changes.wheel));
    case Kind::button:
        if (!validButton(event.code) || !changesState(event.action)) {
            return false;
        }
        return changes.buttons[static_cast<std::size_t>(event.code)] || changes.pointer || changes.wheel;
    case Kind::cursor:
    case Kind::leave:
        return movesPointer(event) && (changes.anyButton() || changes.wheel);
    case Kind::wheel:
        return changes.pointer || changes.anyButton();
    case Kind::text:
        return textFieldFrames > 0 || changes.released;
    }
    return false;
}

// Key repeats, a move to where the pointer already is and a second leave change nothing.
bool InputEventQueue::changesAnything(const Event& event) const {
    switch (event.kind) {
    case Kind::key:
        return changesState(event.action);
    case Kind::button:
        return validButton(event.code) && changesState(event.action);
    case Kind::cursor:
    case Kind::leave:
        return movesPointer(event);
    case Kind::wheel:
    case Kind::text:
        return true;
    }
    return false;
}

// Part of a run of typed characters: a character, or a key that types one or Shift, going down
// or up with no Ctrl, Alt or Super held.
bool InputEventQueue::typesText(const Event& event) {
    if (event.kind == Kind::text) {
        return true;
    }
    return event.kind == Kind::key && (event.mods & (GLFW_MOD_CONTROL | GLFW_MOD_ALT | GLFW_MOD_SUPER)) == 0 &&
           (typesCharacter(event.code) || isShift(event.code));
}

// A key or a mouse button let go of.
bool InputEventQueue::letsGo(const Event& event) {
    return (event.kind == Kind::key || event.kind == Kind::button) && event.action == GLFW_RELEASE;
}

// A move to where the pointer already is, or a second leave, changes nothing and never waits.
bool InputEventQueue::movesPointer(const Event& event) const {
    if (event.kind == Kind::leave) {
        return position.has_value();
    }
    return position != std::make_pair(event.x, event.y);
}

void InputEventQueue::deliver(const Event& event) {
    if (textField && changesAnything(event)) {
        (typesText(event) ? changes.typing : changes.other) = true;
    }
    switch (event.kind) {
    case Kind::key:
        deliverKey(event);
        break;
    case Kind::button:
        deliverButton(event);
        break;
    case Kind::cursor:
    case Kind::leave:
        if (movesPointer(event)) {
            changes.pointer = true;
            position = event.kind == Kind::leave ? std::nullopt : std::optional(std::make_pair(event.x, event.y));
        }
        break;
    case Kind::wheel:
        changes.wheel = true;
        forward.wheel(event.x, event.y);
        break;
    case Kind::text:
        forward.text(event.codePoint);
        break;
    }
}

void InputEventQueue::deliverKey(const Event& event) {
    if (changesState(event.action)) {
        changes.keys.push_back(event.code);
        changes.pressed = changes.pressed || (event.action == GLFW_PRESS && !isModifier(event.code));
    }
    forward.key(event.code, event.scanCode, event.action, event.mods);
}

void InputEventQueue::deliverButton(const Event& event) {
    if (validButton(event.code) && changesState(event.action)) {
        const auto button = static_cast<std::size_t>(event.code);
        changes.buttons[button] = true;
        buttonsDown[button] = event.action == GLFW_PRESS;
        changes.released = changes.released || event.action == GLFW_RELEASE;
        if (event.action == GLFW_PRESS) {
            changes.pressed = true;
            if (lastPress[button]) {
                spacings[button] = spacingBetween(*lastPress[button], event.time);
            }
            lastPress[button] = event.time;
        }
    }
    forward.button(event.code, event.action, event.mods);
}

}
