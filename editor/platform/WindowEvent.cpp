/*
 * Copies a dropped path into the event's fixed array and reads it back, with the length clamped
 * both ways.
 */
#include "editor/platform/WindowEvent.h"

#include <algorithm>

namespace lumeditor::platform {

void WindowEvent::setDroppedPath(std::string_view path) {
    FileDrop drop{};
    drop.pathLength = std::min(path.size(), maxPathLength);
    std::copy_n(path.data(), drop.pathLength, drop.path);
    fileDrop = drop;
}

std::string_view WindowEvent::droppedPath() const {
    // The length alone bounds the view, so a path that fills the array needs no terminator.
    auto length = std::min<std::uint64_t>(fileDrop.pathLength, maxPathLength);
    return std::string_view(fileDrop.path, static_cast<std::size_t>(length));
}

}
