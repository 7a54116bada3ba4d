#pragma once

namespace lumeditor::events {

// Receiver of events of type E.
template <typename E>
class EventHandler {
public:
    virtual ~EventHandler() = default;
    virtual void onEvent(const E& event) = 0;
};

}
