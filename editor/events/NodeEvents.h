#pragma once

#include <string>

#include <glm/vec3.hpp>

#include "engine/common/Id.h"
#include "engine/computegraph/AnimatedProperty.h"

// Requests to change the scene's nodes in general. All are queued with
// `EventChannel::queue` and applied by the node controller's next dispatch; `UserInterface`
// also receives `NodeRemoveEvent`, before the controller, to clear the selection.
namespace lumeditor::ui {

// Adds a group node; a parent that is not in the scene (or none) makes it top-level.
struct NodeAddEvent {
    emberlume::id_t parentId;
};

struct NodeRemoveEvent {
    emberlume::id_t nodeId;
};

struct NodeDuplicateEvent {
    emberlume::id_t nodeId;
};

// The node's own children pass to its former parent; a null parent means top level.
struct NodeParentEvent {
    emberlume::id_t nodeId;
    emberlume::id_t parentId;
};

// Ignored by the handler when the name is empty or used by another node or particle type.
struct NodeNameEvent {
    emberlume::id_t nodeId;
    std::string name;
};

// Start, duration and repeat change together (seconds).
struct NodeLifetimeEvent {
    emberlume::id_t nodeId;
    double start = 0.0;
    double duration = 0.0;
    bool repeat = false;
};

// A null trigger id removes the trigger.
struct NodeStartTriggerEvent {
    emberlume::id_t nodeId;
    emberlume::id_t triggerId;
};

struct NodeStopTriggerEvent {
    emberlume::id_t nodeId;
    emberlume::id_t triggerId;
};

// Typed property events: the complete new property replaces the node's one as a whole.
// A position curve without keyframes is accepted; the handler then keeps the old position.
struct NodePositionEvent {
    emberlume::id_t objectId;
    emberlume::AnimatedProperty<glm::dvec3> property;
};

struct NodeRotationEvent {
    emberlume::id_t objectId;
    emberlume::AnimatedProperty<glm::dvec3> property;
};

struct NodeScaleEvent {
    emberlume::id_t objectId;
    emberlume::AnimatedProperty<glm::dvec3> property;
};

}
