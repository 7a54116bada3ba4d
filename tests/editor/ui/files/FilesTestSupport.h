#pragma once

#include "editor/events/EventQueueRegistry.h"

namespace lumeditor::ui::test {

// The folder under the working directory that the screenshots of these windows go to.
inline constexpr const char* framesFolder = "files-frames";

// Clears the bus before the controller of a fixture subscribes to it.
struct FreshBus {
    FreshBus() { events::EventQueueRegistry::resetAll(); }
};

}
