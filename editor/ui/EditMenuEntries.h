#pragma once

#include <string>

namespace lumeditor::ui {

// The entries that the node and particle type edit menus share. Each is true in the frame in
// which the user chose it.

// The "##name" field, ten font sizes wide, and the apply button beside it.
bool displayNameInput(std::string& name);
// Glyph only in icons-only mode (the tool bar), otherwise label, glyph and the shortcut's text.
bool displayDuplicateItem(bool iconsOnly, bool enabled);
bool displayRemoveItem(bool iconsOnly, bool enabled);

// The context menu of a named entry (an input, a trigger): its name field with the apply
// button, then the remove entry. Apply closes the popup.
enum class NamedEntryChoice { none, apply, remove };
NamedEntryChoice displayNamedEntryMenu(std::string& name);

}
