#pragma once

#include <cstdint>

namespace lumeditor::ui {

// How a graph window draws one node type: with a title bar (`titled`), with its name between its
// pins (`compactWithName`), or with only its icon there (`compact`); and the type's icon, a UTF-8
// glyph of the icon font, or null for none. The values are those the node tables are written in.
struct NodeDisplayMetadata {
    enum class DisplayMethod : std::uint32_t { titled = 0, compactWithName = 1, compact = 2 };

    NodeDisplayMetadata() = default;
    NodeDisplayMetadata(DisplayMethod displayMethod, const char* icon) : displayMethod(displayMethod), icon(icon) {}

    DisplayMethod displayMethod = DisplayMethod::titled;
    const char* icon = nullptr;
};

}
