#pragma once

#include <imgui.h>

#include "editor/events/EventHandlerQueue.h"

// What the title bar's and the tool bar's own code share.
namespace lumeditor::ui::mainbar {

// No scrollbar, no saved settings, menu bar, no navigation input or focus.
inline constexpr int barFlags = ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoSavedSettings |
                                ImGuiWindowFlags_MenuBar | ImGuiWindowFlags_NoNavInputs | ImGuiWindowFlags_NoNavFocus;

// The bars' requests are delivered at once, never queued.
template <typename E>
void broadcast(const E& event) {
    events::EventHandlerQueue<E>::instance().broadcast(event);
}

}
