#pragma once

#include <functional>

namespace lumeditor::events {

// Every per-type event queue registers a reset operation here when it is created, so tests
// can bring the process-wide bus back to its initial state between cases.
class EventQueueRegistry {
public:
    static void add(std::function<void()> reset);

    // Drops every subscription and every queued event of every event type.
    static void resetAll();
};

}
