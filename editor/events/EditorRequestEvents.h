#pragma once

#include <cstdint>
#include <string>

#include "editor/property/EffectObjectType.h"
#include "engine/common/Id.h"

// Requests for the script editor, the motion path tools and the material editor. All are
// handled by `UserInterface` and delivered at once with
// `EventHandlerQueue<E>::instance().broadcast`, never queued.
namespace lumeditor::ui {

// Opens the script editor on the selected property's curve of 1 to 4 components.
struct ScriptEditorOpenEvent {
    std::uint64_t componentCount = 1;
};

// A clicked motion path point; its index is the index of its keyframe.
struct MotionPathSelectionEvent {
    std::uint64_t pointIndex = 0;
};

// Starts drawing the motion path of a node or particle type, or ends a drawing in progress.
// `clearPath` starts from an empty path instead of the object's current one.
struct MotionPathDrawEvent {
    property::EffectObjectType objectType = property::EffectObjectType::node;
    emberlume::id_t objectId;
    bool clearPath = true;
};

// Opens the material editor on the material resource with this key; ignored when the effect
// has no such material.
struct MaterialEditRequestEvent {
    std::string materialId;
};

}
