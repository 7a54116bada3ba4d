/*
 * Hands errors to the event bus synchronously, so an exception from a handler reaches the raiser.
 */
#include "editor/events/ErrorEvent.h"

#include <utility>

#include "editor/events/EventHandlerQueue.h"

namespace lumeditor::ui {

void raiseError(std::string title, std::string message) {
    events::EventHandlerQueue<ErrorEvent>::instance().broadcast(ErrorEvent{std::move(title), std::move(message)});
}

}
