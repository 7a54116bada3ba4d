#pragma once

namespace lumeditor::ui {

// Modifier keys of a chord; a chord matches only with exactly these held.
enum KeyModifier : int {
    modifierNone = 0,
    modifierCtrl = 1 << 0,
    modifierShift = 1 << 1,
    modifierAlt = 1 << 2,
    modifierSuper = 1 << 3,
};

// A key (a GLFW key code, as the window back end fills io.KeysDown) with its modifiers.
struct KeyChord {
    int key = 0;
    int modifiers = modifierNone;

    bool operator==(const KeyChord&) const = default;
};

// Who a shortcut belongs to. A focused window's shortcut fires only while the window being
// drawn has focus and claims the chord for the rest of the frame; the global route has the
// lowest priority and fires only when nobody claimed the chord this frame.
enum class ShortcutRoute { focused, global };

// Whether the chord was pressed this frame, for the given route. Fires once on the press (no
// key repeat) with exactly the chord's modifiers, and never while a text field is edited, a
// widget is active or a modal popup is open (the focused route inside the topmost modal
// itself still fires, so dialogs answer their own keys). Call between NewFrame and Render.
bool shortcut(KeyChord chord, ShortcutRoute route = ShortcutRoute::global);

// Takes the chord away from the global route for the rest of this frame without testing it,
// e.g. for a panel that handles the key itself.
void claimShortcut(KeyChord chord);

// The modifiers held this frame, as a KeyModifier mask.
int heldModifiers();

}
