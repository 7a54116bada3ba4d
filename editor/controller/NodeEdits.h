#pragma once

#include <functional>
#include <string>

#include "editor/controller/FiniteNumbers.h"
#include "editor/controller/OpenProject.h"
#include "editor/project/CommandFlag.h"
#include "editor/project/EffectProjectState.h"
#include "editor/property/EffectPropertyId.h"
#include "engine/common/Id.h"
#include "engine/effect/Effect.h"

// The two shapes that nearly every editing handler of the scene's objects takes: one
// structural edit of the effect, or one property of one node. Both drop the event while no
// project is open.
namespace lumeditor::controller {

// The parent that an add request names when the scene holds it; otherwise none, so that the
// new node goes to the top of the scene.
inline emberlume::id_t parentInScene(const emberlume::Effect& effect, emberlume::id_t parentId) {
    return effect.sceneGraph().contains(parentId) ? parentId : emberlume::id_t();
}

inline void editEffect(const project::EffectProjectState& state, const std::string& actionKey,
                       const std::string& objectLabelKey, project::CommandFlags flags,
                       const std::function<void(project::EffectProject&, emberlume::Effect&)>& function) {
    project::EffectProject* project = openProject(state);
    if (project == nullptr) {
        return;
    }
    project->modifyEffect(actionKey, objectLabelKey, flags,
                          [&](emberlume::Effect& effect) { function(*project, effect); });
}

// "action_set" of one property of the node as a T. The project refuses a node of another
// class like a missing one, so a setter never sees a node it was not written for.
template <typename T>
void editNodeProperty(const project::EffectProjectState& state, emberlume::id_t nodeId,
                      property::EffectPropertyId propertyId, project::CommandFlags flags,
                      const std::function<void(T&)>& setter) {
    project::EffectProject* project = openProject(state);
    if (project == nullptr) {
        return;
    }
    project->modifyNodeProperty<T>("action_set", nodeId, propertyId, flags, setter);
}

// A property of the node replaced as a whole by the event's value, which is refused when it
// holds a number that is not finite.
template <typename T, typename Property>
void setNodeProperty(const project::EffectProjectState& state, emberlume::id_t nodeId,
                     property::EffectPropertyId propertyId, project::CommandFlags flags, Property& (T::*member)(),
                     const Property& value) {
    editNodeProperty<T>(state, nodeId, propertyId, flags, [&](T& node) {
        requireFinite(propertyName(propertyId), value);
        (node.*member)() = value;
    });
}

}
