#pragma once

#include "editor/events/EventHandlerQueue.h"

namespace lumeditor::events {

// Front end of the event bus for senders and handler classes. The event type selects its
// queue; there is no central registry of types.
class EventChannel {
public:
    // Stores a copy of the event for the next drain of its type.
    template <typename E>
    static void queue(const E& event) {
        EventHandlerQueue<E>::instance().queue(event);
    }

    // Delivers every queued event of type E to the handlers of E.
    template <typename E>
    static void dispatch() {
        EventHandlerQueue<E>::instance().dispatch();
    }

    template <typename E, typename H>
    static void subscribe(H* handler) {
        EventHandlerQueue<E>::instance().subscribe(handler);
    }

    template <typename E, typename H>
    static void unsubscribe(H* handler) {
        EventHandlerQueue<E>::instance().unsubscribe(handler);
    }

    // For destructors: unsubscribes and is not called again, even by a pass that is running.
    template <typename E, typename H>
    static void withdraw(H* handler) {
        EventHandlerQueue<E>::instance().withdraw(handler);
    }
};

}
