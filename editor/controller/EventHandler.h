#pragma once

namespace lumeditor::controller {

// A controller: it subscribes to its event types when constructed, leaves their queues when
// destroyed and, once per frame, delivers what was queued for it. The application keeps its
// controllers as owners of this base and calls `dispatch()` of each in creation order.
class EventHandler {
public:
    EventHandler() = default;
    EventHandler(const EventHandler&) = delete;
    EventHandler& operator=(const EventHandler&) = delete;
    virtual ~EventHandler() = default;

    virtual void dispatch() = 0;
};

}
