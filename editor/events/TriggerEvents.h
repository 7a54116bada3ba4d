#pragma once

#include <string>

#include "engine/common/Id.h"

// Trigger requests, handled by the trigger controller. All are queued with
// `EventChannel::queue` and applied in its next dispatch. Activation acts on the running
// scene and is not an edit of the project.
namespace lumeditor::ui {

struct TriggerAddEvent {};

struct TriggerRemoveEvent {
    emberlume::id_t triggerId;
};

// The name is taken as it comes, empty or not.
struct TriggerNameEvent {
    emberlume::id_t triggerId;
    std::string name;
};

struct TriggerActivateEvent {
    emberlume::id_t triggerId;
};

}
