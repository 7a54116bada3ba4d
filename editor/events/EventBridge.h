#pragma once

#include "editor/events/EventHandler.h"

namespace lumeditor::events {

// Adapts any object with an `onEvent(const E&)` method to the handler interface. The bridge
// does not own the object it forwards to.
template <typename E, typename H>
class EventBridge final : public EventHandler<E> {
public:
    explicit EventBridge(H* handler) : handler(handler) {}

    void onEvent(const E& event) override { handler->onEvent(event); }

private:
    H* handler;
};

}
