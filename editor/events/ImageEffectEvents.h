#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/common/VariantParameter.h"

// Requests to change the effect's image effect list, addressed by list position. All are
// queued with `EventChannel::queue` and applied by the image effect controller's next
// dispatch; a position that names no image effect fails the edit.
namespace lumeditor::ui {

// Appends an image effect of a type of the built-in catalogue, with its default parameters.
struct ImageEffectAddEvent {
    std::string imageEffectType;
};

struct ImageEffectRemoveEvent {
    std::uint32_t index = 0;
};

// The image effects at the two positions trade places.
struct ImageEffectMoveEvent {
    std::uint32_t index = 0;
    std::uint32_t otherIndex = 0;
};

// The complete new parameter values of one image effect.
struct ImageEffectParameterEvent {
    std::uint32_t index = 0;
    std::vector<emberlume::VariantParameter::Value> parameters;
};

struct ImageEffectVisibilityEvent {
    std::uint32_t index = 0;
    bool visible = true;
};

}
