/*
 * Collects the queues' reset callbacks and runs them in registration order.
 */
#include "editor/events/EventQueueRegistry.h"

#include <vector>

namespace lumeditor::events {

namespace {

std::vector<std::function<void()>>& resets() {
    // Built on first use, so a queue can register even during static initialisation.
    static std::vector<std::function<void()>> list;
    return list;
}

}

void EventQueueRegistry::add(std::function<void()> reset) { resets().push_back(std::move(reset)); }

void EventQueueRegistry::resetAll() {
    for (const auto& reset : resets()) {
        reset();
    }
}

}
