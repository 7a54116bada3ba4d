#pragma once

namespace lumeditor::ui {

// How a graph window draws one node type: with a title bar (`full`), with its name between its
// pins (`compact`), or with only its icon there (`iconOnly`); and the type's icon, a UTF-8 glyph
// of the icon font, or null for none.
struct NodeDisplayMetadata {
    enum class DisplayMethod { full = 0, compact = 1, iconOnly = 2 };

    NodeDisplayMetadata() = default;
    NodeDisplayMetadata(DisplayMethod displayMethod, const char* icon) : displayMethod(displayMethod), icon(icon) {}

    DisplayMethod displayMethod = DisplayMethod::full;
    const char* icon = nullptr;
};

}
