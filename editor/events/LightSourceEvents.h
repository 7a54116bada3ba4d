#pragma once

#include <glm/vec4.hpp>

#include "engine/common/Id.h"
#include "engine/computegraph/AnimatedProperty.h"
#include "engine/effect/LightSource.h"

// Requests to change light sources. All are queued with `EventChannel::queue` and applied by
// the light source controller's next dispatch.
namespace lumeditor::ui {

// A parent that is not in the scene gives a top-level light.
struct LightSourceAddEvent {
    emberlume::LightSourceType type = emberlume::LightSourceType::directional;
    emberlume::id_t parentId;
};

// Replaces the node by a light of another type.
struct LightSourceTypeEvent {
    emberlume::id_t lightSourceId;
    emberlume::LightSourceType type = emberlume::LightSourceType::directional;
};

// Typed property events: the complete new property replaces the light's one as a whole.

struct LightSourceAttenuationEvent {
    emberlume::id_t objectId;
    emberlume::AnimatedProperty<double> property;
};

struct LightSourceSpotAngleEvent {
    emberlume::id_t objectId;
    emberlume::AnimatedProperty<double> property;
};

struct LightSourceSpotAngleAttenuationEvent {
    emberlume::id_t objectId;
    emberlume::AnimatedProperty<double> property;
};

struct LightSourceColorEvent {
    emberlume::id_t objectId;
    emberlume::AnimatedProperty<glm::dvec4> property;
};

struct LightSourceIntensityEvent {
    emberlume::id_t objectId;
    emberlume::AnimatedProperty<double> property;
};

}
