#pragma once

#include "editor/events/EventChannel.h"

namespace lumeditor::controller {

// The event types of one controller, in its fixed order: subscription, unsubscription and
// delivery all walk the types in this order, so every event of one type is applied before
// any event of the next, whatever the order in which they were posted.
template <typename... E>
struct EventTypeList {
    template <typename C>
    static void subscribe(C* controller) {
        (events::EventChannel::subscribe<E>(controller), ...);
    }

    // Called from the controller's destructor, possibly by a handler of a pass of one of these
    // types: the pass must not call the destroyed controller again.
    template <typename C>
    static void unsubscribe(C* controller) {
        (events::EventChannel::withdraw<E>(controller), ...);
    }

    static void dispatch() { (events::EventChannel::dispatch<E>(), ...); }
};

}
