#pragma once

#include <imgui.h>

namespace lumeditor::dock {

// The dock layer's own colours: this ImGui version has no docking colours in its style.
struct DockStyle {
    // Where a dragged tab will land.
    ImVec4 previewColor{0.26f, 0.59f, 0.98f, 0.7f};
    // A dock space without any window.
    ImVec4 emptyBackgroundColor{0.2f, 0.2f, 0.2f, 1.0f};
};

// The style of every dock space of the program; themes write it on the main thread.
DockStyle& currentDockStyle();

}
