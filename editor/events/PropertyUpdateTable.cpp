/*
 * Maps an edited property, given as object type and property key, to the typed event that has to
 * be queued in answer. The table is a constant array built on the first call of
 * `propertyUpdateRoutes` and shared by later calls. `findPropertyUpdateRoute` searches it and then
 * checks that the route answers the kind of edit reported. This code only names event types; it
 * neither creates nor queues an event. A new property needs a row here, or its curve and graph
 * edits find no route and are ignored.
 */
#include "editor/events/PropertyUpdateTable.h"

#include <algorithm>
#include <array>
#include <cstdint>

#include "editor/events/ColliderEvents.h"
#include "editor/events/ForceFieldEvents.h"
#include "editor/events/LightSourceEvents.h"
#include "editor/events/NodeEvents.h"
#include "editor/events/ParticleEmitterEvents.h"
#include "editor/events/ParticleTypePropertyEvents.h"

namespace lumeditor::ui {

namespace {

using property::EffectObjectType;
using property::EffectPropertyId;

// The two kinds of row, so that the table reads as words instead of a bare true or false. The
// choice affects `afterKeyframes` only.
enum class Answers {
    animated,
    staticOnly,
};

constexpr Answers animated = Answers::animated;
constexpr Answers staticOnly = Answers::staticOnly;

// Keeps the address of `event`, which works because a `type_info` object lives until the program
// ends. Compare routes by the objects with `==` rather than by pointer, since C++ does not promise
// one address per type. The last flag is always true, as graph edits are answered for both kinds:
// `staticOnly` gives false, true and `animated` gives true, true.
PropertyUpdateRoute route(EffectObjectType objectType, std::uint32_t key, const std::type_info& event,
                          Answers answers) {
    return PropertyUpdateRoute{objectType, EffectPropertyId{key}, &event, answers == Answers::animated, true};
}

PropertyUpdateRoute nodeRoute(std::uint32_t key, const std::type_info& event, Answers answers) {
    return route(EffectObjectType::node, key, event, answers);
}

PropertyUpdateRoute particleTypeRoute(std::uint32_t key, const std::type_info& event, Answers answers) {
    return route(EffectObjectType::particleType, key, event, answers);
}

// Picks the flag that belongs to the notification. Whatever is not `keyframes` counts as a graph
// edit, so a third notification would need its own case here.
bool answers(const PropertyUpdateRoute& route, PropertyNotification notification) {
    return notification == PropertyNotification::keyframes ? route.afterKeyframes : route.afterComputeGraph;
}

}

// The span and pointers into it stay valid until the program ends, because the array is a
// function-local static; C++ makes its first initialisation thread-safe.
std::span<const PropertyUpdateRoute> propertyUpdateRoutes() {
    // The array's length is deduced from the rows, so adding one needs no count. Keep each pair of
    // object type and key unique: the search stops at the first match and would never reach a
    // second row.
    static const std::array routes{
        nodeRoute(3, typeid(NodePositionEvent), animated),
        nodeRoute(4, typeid(NodeRotationEvent), animated),
        nodeRoute(5, typeid(NodeScaleEvent), animated),
        nodeRoute(11, typeid(ParticleEmitterDirectionEvent), animated),
        nodeRoute(12, typeid(ParticleEmitterSpreadEvent), animated),
        nodeRoute(15, typeid(ForceFieldStrengthEvent), animated),
        nodeRoute(16, typeid(ForceFieldAccelerationDirectionEvent), animated),
        nodeRoute(17, typeid(ForceFieldAccelerationDirectionVarianceEvent), animated),
        nodeRoute(18, typeid(ForceFieldAccelerationStrengthVarianceEvent), animated),
        nodeRoute(22, typeid(ForceFieldVectorFieldTightnessEvent), animated),
        nodeRoute(23, typeid(ForceFieldNoiseOctavesEvent), staticOnly),
        nodeRoute(24, typeid(ForceFieldNoiseFrequencyEvent), animated),
        nodeRoute(25, typeid(ForceFieldNoisePersistenceEvent), animated),
        nodeRoute(26, typeid(ForceFieldNoiseLacunarityEvent), animated),
        nodeRoute(28, typeid(ForceFieldNoiseAnimationTimeScaleEvent), staticOnly),
        nodeRoute(29, typeid(ForceFieldNoiseAnimationTimeBaseEvent), staticOnly),
        nodeRoute(30, typeid(ForceFieldDragVelocityInfluenceEvent), staticOnly),
        nodeRoute(31, typeid(ForceFieldDragSizeInfluenceEvent), staticOnly),
        nodeRoute(33, typeid(ColliderKillOnContactEvent), staticOnly),
        nodeRoute(34, typeid(ColliderBounceEvent), animated),
        nodeRoute(35, typeid(ColliderFrictionEvent), animated),
        nodeRoute(37, typeid(LightSourceAttenuationEvent), animated),
        nodeRoute(38, typeid(LightSourceSpotAngleEvent), animated),
        nodeRoute(39, typeid(LightSourceSpotAngleAttenuationEvent), animated),
        nodeRoute(40, typeid(LightSourceColorEvent), animated),
        nodeRoute(41, typeid(LightSourceIntensityEvent), animated),
        particleTypeRoute(42, typeid(ParticleTypeMotionPathEvent), animated),
        particleTypeRoute(43, typeid(ParticleTypeMotionPathForceEvent), staticOnly),
        particleTypeRoute(44, typeid(ParticleTypeParticleNumberEvent), animated),
        particleTypeRoute(45, typeid(ParticleTypeLifespanEvent), animated),
        particleTypeRoute(46, typeid(ParticleTypeLifespanVarianceEvent), staticOnly),
        particleTypeRoute(47, typeid(ParticleTypeInitialVelocityEvent), animated),
        particleTypeRoute(48, typeid(ParticleTypeInheritedVelocityEvent), animated),
        particleTypeRoute(49, typeid(ParticleTypeVelocityVarianceEvent), staticOnly),
        particleTypeRoute(50, typeid(ParticleTypeAccelerationEvent), animated),
        particleTypeRoute(51, typeid(ParticleTypeRadialAccelerationEvent), animated),
        particleTypeRoute(54, typeid(ParticleTypeInitialRotationEvent), animated),
        particleTypeRoute(55, typeid(ParticleTypeRotationEvent), animated),
        // 56 is the rotation property shown as angular velocity.
        particleTypeRoute(56, typeid(ParticleTypeRotationEvent), animated),
        particleTypeRoute(57, typeid(ParticleTypeRotationBySpeedEvent), animated),
        particleTypeRoute(58, typeid(ParticleTypeRotationVarianceEvent), staticOnly),
        particleTypeRoute(59, typeid(ParticleTypeAngularVelocityVarianceEvent), staticOnly),
        particleTypeRoute(60, typeid(ParticleTypePivotEvent), staticOnly),
        particleTypeRoute(61, typeid(ParticleTypePhysicalSizeEvent), animated),
        particleTypeRoute(62, typeid(ParticleTypeWeightEvent), animated),
        particleTypeRoute(63, typeid(ParticleTypeBounceEvent), animated),
        particleTypeRoute(64, typeid(ParticleTypeFrictionEvent), animated),
        particleTypeRoute(69, typeid(ParticleTypeInitialSizeEvent), animated),
        particleTypeRoute(70, typeid(ParticleTypeSizeEvent), animated),
        particleTypeRoute(71, typeid(ParticleTypeSizeVarianceEvent), staticOnly),
        particleTypeRoute(72, typeid(ParticleTypeStretchEvent), animated),
        particleTypeRoute(73, typeid(ParticleTypeColorEvent), animated),
        particleTypeRoute(74, typeid(ParticleTypeColorVarianceEvent), staticOnly),
        particleTypeRoute(75, typeid(ParticleTypeInitialOpacityEvent), animated),
        particleTypeRoute(76, typeid(ParticleTypeOpacityEvent), animated),
        particleTypeRoute(77, typeid(ParticleTypeOpacityVarianceEvent), staticOnly),
    };
    return routes;
}

const PropertyUpdateRoute* findPropertyUpdateRoute(const property::EffectObjectId& object, EffectPropertyId propertyId,
                                                   PropertyNotification notification) {
    // Must come before the search, which dereferences `object.type`.
    if (!object.type) {
        return nullptr;
    }
    auto routes = propertyUpdateRoutes();
    // Both parts must match: key 42 has a row for particle types only, so asking for it on a node
    // finds nothing.
    auto found = std::find_if(routes.begin(), routes.end(), [&](const PropertyUpdateRoute& route) {
        return route.objectType == *object.type && route.propertyId == propertyId;
    });
    // The end test comes first because `found` may not be dereferenced there. For key 43 of a
    // particle type the row is found, but `keyframes` gives null and `computeGraph` gives the
    // route.
    if (found == routes.end() || !answers(*found, notification)) {
        return nullptr;
    }
    return &*found;
}

}
