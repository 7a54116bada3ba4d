#pragma once

#include <string>

#include "engine/common/Id.h"
#include "engine/common/VariantValue.h"

// Requests to change the effect's inputs. All are queued with `EventChannel::queue` and
// applied by the effect input controller's next dispatch.
namespace lumeditor::ui {

// Adds an input holding the zero value of `valueType`, under the smallest free id.
struct EffectInputAddEvent {
    emberlume::VariantValue::Type valueType = emberlume::VariantValue::type_float;
};

struct EffectInputRemoveEvent {
    emberlume::id_t inputId;
};

// The name is taken as it comes: empty names and names of other inputs are allowed.
struct EffectInputNameEvent {
    emberlume::id_t inputId;
    std::string name;
};

struct EffectInputSetValueEvent {
    emberlume::id_t inputId;
    emberlume::VariantValue value;
};

}
