#pragma once

#include <optional>

#include "editor/property/EffectObjectType.h"
#include "engine/common/Id.h"

namespace lumeditor::property {

// Names a node or a particle type. Node ids and particle type ids are counted separately, so
// the id alone is ambiguous; without a type the value names nothing (no selection).
struct EffectObjectId {
    EffectObjectId() = default;
    EffectObjectId(emberlume::id_t id, EffectObjectType type) : id(id), type(type) {}

    // True when the value names an object: a valid id with a type.
    explicit operator bool() const { return id.valid() && type.has_value(); }

    bool operator==(const EffectObjectId& other) const = default;

    emberlume::id_t id;
    std::optional<EffectObjectType> type;
};

}
