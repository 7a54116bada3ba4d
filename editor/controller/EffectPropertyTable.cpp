/*
 * Links an object type and property id to two functions: one reads a copy of that property out of
 * an effect, the other queues the event that carries an edited copy back. The rows are built by
 * nodeRow, directionRow and particleTypeRow, and findEffectPropertyAccess picks one of them.
 * Reading gives no value when the object is missing or of the wrong class. Writing never changes
 * the effect here; that is left to the handler of the queued event.
 */
#include "editor/controller/EffectPropertyTable.h"

#include <algorithm>
#include <type_traits>
#include <vector>

#include "editor/events/ColliderEvents.h"
#include "editor/events/EventChannel.h"
#include "editor/events/ForceFieldEvents.h"
#include "editor/events/LightSourceEvents.h"
#include "editor/events/NodeEvents.h"
#include "editor/events/ParticleEmitterEvents.h"
#include "editor/events/ParticleTypePropertyEvents.h"
#include "engine/effect/AccelerationField.h"
#include "engine/effect/Collider.h"
#include "engine/effect/DragField.h"
#include "engine/effect/Effect.h"
#include "engine/effect/ForceField.h"
#include "engine/effect/LightSource.h"
#include "engine/effect/NoiseField.h"
#include "engine/effect/ParticleEmitter.h"
#include "engine/effect/SpotLightSource.h"
#include "engine/effect/VectorField.h"

namespace lumeditor::controller {

using emberlume::AnimatedProperty;
using emberlume::Effect;
using emberlume::ParticleType;
using emberlume::StaticProperty;
using property::EffectObjectType;
using property::EffectPropertyId;

namespace {

// Wraps the property twice: the inner variant records its value type, the outer one that it is
// animated. The result is a full copy, so it stays usable when the effect changes or the object is
// removed.
template <typename T>
PropertyCopy copyOf(const AnimatedProperty<T>& property) {
    return PropertyCopy(property::AnimatedPropertyVariant(property));
}

// The counterpart for static properties. Overload resolution chooses between the two from the type
// the getter returns, so a row never states which kind its property is.
template <typename T>
PropertyCopy copyOf(const StaticProperty<T>& property) {
    return PropertyCopy(property::StaticPropertyVariant(property));
}

// std::bad_variant_access for a copy of another value type than the row's property.
template <typename P>
const P& propertyIn(const PropertyCopy& copy) {
    // Decides at compile time which outer alternative to open: a type the animated variant can be
    // built from is animated, any other is taken as static. It must be if constexpr, because
    // std::get<P> does not compile for a variant that lacks P. The result refers into `copy` and
    // must not outlive it.
    if constexpr (std::is_constructible_v<property::AnimatedPropertyVariant, P>) {
        return std::get<P>(std::get<property::AnimatedPropertyVariant>(copy));
    } else {
        return std::get<P>(std::get<property::StaticPropertyVariant>(copy));
    }
}

// Looks the id up before calling at(), so an unknown id becomes a null pointer. The pointer leads
// into the effect itself, so it is only good for immediate use.
const emberlume::Node* findNode(const Effect& effect, emberlume::id_t id) {
    return effect.sceneGraph().contains(id) ? &effect.sceneGraph().at(id) : nullptr;
}

// A node of another class than the row's reads like a missing node.
template <typename NodeClass, typename Getter>
auto nodeRead(Getter getter) {
    // The getter is captured by value because the returned function is stored in the table and
    // outlives this call.
    return [getter](const Effect& effect, emberlume::id_t id) -> std::optional<PropertyCopy> {
        // A dynamic_cast of a null pointer is null again, so the one test below covers both a
        // missing id and a node of another class. A row for a base class also reads nodes of
        // classes derived from it; the rows for Node accept any node.
        const auto* node = dynamic_cast<const NodeClass*>(findNode(effect, id));
        if (node == nullptr) {
            return std::nullopt;
        }
        return copyOf(getter(*node));
    };
}

// Builds the row for a property of a scene node. The class decides which nodes can be read, the
// getter which property, and the event how an edit travels back. For example, key 3 reads
// position() of any node and writes by queueing a NodePositionEvent with the node's id and the
// edited property.
template <typename NodeClass, typename Event, typename Getter>
EffectPropertyAccess nodeRow(std::uint32_t key, Getter getter) {
    using Property = std::decay_t<decltype(getter(std::declval<const NodeClass&>()))>;
    // Nothing checks that the key belongs to the getter and the event; the compiler only notices
    // when the event can not be built from the getter's property type. The three have to be kept
    // in step by hand.
    return EffectPropertyAccess{EffectObjectType::node, EffectPropertyId{key}, nodeRead<NodeClass>(getter),
                                [](const Effect&, emberlume::id_t id, const PropertyCopy& edited) {
                                    // A copy of the wrong type throws in propertyIn while the
                                    // event is being built, so nothing is queued in that case.
                                    events::EventChannel::queue(Event{id, propertyIn<Property>(edited)});
                                }};
}

// Applying the direction also sets the direction mode, so the event carries the current one.
EffectPropertyAccess directionRow() {
    // Written out because nodeRow builds its events from the id and the property alone, while this
    // one needs a third value taken from the effect.
    return EffectPropertyAccess{
        EffectObjectType::node, EffectPropertyId::emitterDirection,
        nodeRead<emberlume::ParticleEmitter>(
            [](const emberlume::ParticleEmitter& n) -> const auto& { return n.direction(); }),
        [](const Effect& effect, emberlume::id_t id, const PropertyCopy& edited) {
            // Unlike the read side, this does not tolerate a wrong object: a cast to a reference
            // throws std::bad_cast when the node is no emitter. Write only with an id that the
            // read function has just answered for in the same effect.
            const auto& emitter = dynamic_cast<const emberlume::ParticleEmitter&>(effect.sceneGraph().at(id));
            events::EventChannel::queue(ui::ParticleEmitterDirectionEvent{
                id, emitter.directionMode(), propertyIn<AnimatedProperty<glm::dvec3>>(edited)});
        }};
}

// The counterpart of nodeRow for particle types. They are looked up in the effect's own particle
// type map and not in the scene graph, and no class test is needed, so an unknown id is the only
// case without a value.
template <typename Event, typename Getter>
EffectPropertyAccess particleTypeRow(std::uint32_t key, Getter getter) {
    using Property = std::decay_t<decltype(getter(std::declval<const ParticleType&>()))>;
    return EffectPropertyAccess{
        EffectObjectType::particleType, EffectPropertyId{key},
        [getter](const Effect& effect, emberlume::id_t id) -> std::optional<PropertyCopy> {
            // The id may belong to a type that is no longer in the effect; asking first keeps at()
            // from being called with it.
            if (!effect.particleTypes().contains(id)) {
                return std::nullopt;
            }
            return copyOf(getter(effect.particleTypes().at(id)));
        },
        [](const Effect&, emberlume::id_t id, const PropertyCopy& edited) {
            // As with nodes, only the event is queued, so reading the property again straight away
            // still gives the old value.
            events::EventChannel::queue(Event{id, propertyIn<Property>(edited)});
        }};
}

}

std::span<const EffectPropertyAccess> effectPropertyAccesses() {
    // Built on the first call and constant afterwards, so spans and row pointers handed out stay
    // valid while the program runs. The getters spell out `const auto&` because a plain lambda
    // would return the property by value and copy it once more. Choose the class of a new row with
    // care: key 37 reads the attenuation of any LightSource, while key 38 gives no value for a
    // light that is not a SpotLightSource.
    static const std::vector<EffectPropertyAccess> table = {
        nodeRow<emberlume::Node, ui::NodePositionEvent>(3, [](const emberlume::Node& n) -> const auto& { return n.position(); }),
        nodeRow<emberlume::Node, ui::NodeRotationEvent>(4, [](const emberlume::Node& n) -> const auto& { return n.rotation(); }),
        nodeRow<emberlume::Node, ui::NodeScaleEvent>(5, [](const emberlume::Node& n) -> const auto& { return n.scale(); }),
        directionRow(),
        nodeRow<emberlume::ParticleEmitter, ui::ParticleEmitterSpreadEvent>(12, [](const emberlume::ParticleEmitter& n) -> const auto& { return n.spread(); }),
        nodeRow<emberlume::ForceField, ui::ForceFieldStrengthEvent>(15, [](const emberlume::ForceField& n) -> const auto& { return n.strength(); }),
        nodeRow<emberlume::AccelerationField, ui::ForceFieldAccelerationDirectionEvent>(16, [](const emberlume::AccelerationField& n) -> const auto& { return n.accelerationDirection(); }),
        nodeRow<emberlume::AccelerationField, ui::ForceFieldAccelerationDirectionVarianceEvent>(17, [](const emberlume::AccelerationField& n) -> const auto& { return n.accelerationDirectionVariance(); }),
        nodeRow<emberlume::AccelerationField, ui::ForceFieldAccelerationStrengthVarianceEvent>(18, [](const emberlume::AccelerationField& n) -> const auto& { return n.accelerationStrengthVariance(); }),
        nodeRow<emberlume::VectorField, ui::ForceFieldVectorFieldTightnessEvent>(22, [](const emberlume::VectorField& n) -> const auto& { return n.tightness(); }),
        nodeRow<emberlume::NoiseField, ui::ForceFieldNoiseOctavesEvent>(23, [](const emberlume::NoiseField& n) -> const auto& { return n.noiseOctaves(); }),
        nodeRow<emberlume::NoiseField, ui::ForceFieldNoiseFrequencyEvent>(24, [](const emberlume::NoiseField& n) -> const auto& { return n.noiseFrequency(); }),
        nodeRow<emberlume::NoiseField, ui::ForceFieldNoisePersistenceEvent>(25, [](const emberlume::NoiseField& n) -> const auto& { return n.noisePersistence(); }),
        nodeRow<emberlume::NoiseField, ui::ForceFieldNoiseLacunarityEvent>(26, [](const emberlume::NoiseField& n) -> const auto& { return n.noiseLacunarity(); }),
        nodeRow<emberlume::NoiseField, ui::ForceFieldNoiseAnimationTimeScaleEvent>(28, [](const emberlume::NoiseField& n) -> const auto& { return n.noiseAnimationTimeScale(); }),
        nodeRow<emberlume::NoiseField, ui::ForceFieldNoiseAnimationTimeBaseEvent>(29, [](const emberlume::NoiseField& n) -> const auto& { return n.noiseAnimationTimeBase(); }),
        nodeRow<emberlume::DragField, ui::ForceFieldDragVelocityInfluenceEvent>(30, [](const emberlume::DragField& n) -> const auto& { return n.velocityInfluence(); }),
        nodeRow<emberlume::DragField, ui::ForceFieldDragSizeInfluenceEvent>(31, [](const emberlume::DragField& n) -> const auto& { return n.sizeInfluence(); }),
        nodeRow<emberlume::Collider, ui::ColliderKillOnContactEvent>(33, [](const emberlume::Collider& n) -> const auto& { return n.killOnContact(); }),
        nodeRow<emberlume::Collider, ui::ColliderBounceEvent>(34, [](const emberlume::Collider& n) -> const auto& { return n.bounce(); }),
        nodeRow<emberlume::Collider, ui::ColliderFrictionEvent>(35, [](const emberlume::Collider& n) -> const auto& { return n.friction(); }),
        nodeRow<emberlume::LightSource, ui::LightSourceAttenuationEvent>(37, [](const emberlume::LightSource& n) -> const auto& { return n.attenuation(); }),
        nodeRow<emberlume::SpotLightSource, ui::LightSourceSpotAngleEvent>(38, [](const emberlume::SpotLightSource& n) -> const auto& { return n.spotAngle(); }),
        nodeRow<emberlume::SpotLightSource, ui::LightSourceSpotAngleAttenuationEvent>(39, [](const emberlume::SpotLightSource& n) -> const auto& { return n.spotAngleAttenuation(); }),
        nodeRow<emberlume::LightSource, ui::LightSourceColorEvent>(40, [](const emberlume::LightSource& n) -> const auto& { return n.color(); }),
        nodeRow<emberlume::LightSource, ui::LightSourceIntensityEvent>(41, [](const emberlume::LightSource& n) -> const auto& { return n.intensity(); }),
        particleTypeRow<ui::ParticleTypeMotionPathEvent>(42, [](const ParticleType& t) -> const auto& { return t.motionPath(); }),
        particleTypeRow<ui::ParticleTypeMotionPathForceEvent>(43, [](const ParticleType& t) -> const auto& { return t.motionPathForce(); }),
        particleTypeRow<ui::ParticleTypeParticleNumberEvent>(44, [](const ParticleType& t) -> const auto& { return t.count(); }),
        particleTypeRow<ui::ParticleTypeLifespanEvent>(45, [](const ParticleType& t) -> const auto& { return t.lifespan(); }),
        particleTypeRow<ui::ParticleTypeLifespanVarianceEvent>(46, [](const ParticleType& t) -> const auto& { return t.lifespanVariance(); }),
        particleTypeRow<ui::ParticleTypeInitialVelocityEvent>(47, [](const ParticleType& t) -> const auto& { return t.initialVelocity(); }),
        particleTypeRow<ui::ParticleTypeInheritedVelocityEvent>(48, [](const ParticleType& t) -> const auto& { return t.inheritedVelocity(); }),
        particleTypeRow<ui::ParticleTypeVelocityVarianceEvent>(49, [](const ParticleType& t) -> const auto& { return t.velocityVariance(); }),
        particleTypeRow<ui::ParticleTypeAccelerationEvent>(50, [](const ParticleType& t) -> const auto& { return t.acceleration(); }),
        particleTypeRow<ui::ParticleTypeRadialAccelerationEvent>(51, [](const ParticleType& t) -> const auto& { return t.radialAcceleration(); }),
        particleTypeRow<ui::ParticleTypeInitialRotationEvent>(54, [](const ParticleType& t) -> const auto& { return t.initialRotation(); }),
        particleTypeRow<ui::ParticleTypeRotationEvent>(55, [](const ParticleType& t) -> const auto& { return t.rotation(); }),
        particleTypeRow<ui::ParticleTypeRotationEvent>(56, [](const ParticleType& t) -> const auto& { return t.rotation(); }),
        particleTypeRow<ui::ParticleTypeRotationBySpeedEvent>(57, [](const ParticleType& t) -> const auto& { return t.rotationBySpeed(); }),
        particleTypeRow<ui::ParticleTypeRotationVarianceEvent>(58, [](const ParticleType& t) -> const auto& { return t.rotationVariance(); }),
        particleTypeRow<ui::ParticleTypeAngularVelocityVarianceEvent>(59, [](const ParticleType& t) -> const auto& { return t.angularVelocityVariance(); }),
        particleTypeRow<ui::ParticleTypePivotEvent>(60, [](const ParticleType& t) -> const auto& { return t.pivot(); }),
        particleTypeRow<ui::ParticleTypePhysicalSizeEvent>(61, [](const ParticleType& t) -> const auto& { return t.physicalSize(); }),
        particleTypeRow<ui::ParticleTypeWeightEvent>(62, [](const ParticleType& t) -> const auto& { return t.weight(); }),
        particleTypeRow<ui::ParticleTypeBounceEvent>(63, [](const ParticleType& t) -> const auto& { return t.bounce(); }),
        particleTypeRow<ui::ParticleTypeFrictionEvent>(64, [](const ParticleType& t) -> const auto& { return t.friction(); }),
        particleTypeRow<ui::ParticleTypeInitialSizeEvent>(69, [](const ParticleType& t) -> const auto& { return t.initialSize(); }),
        particleTypeRow<ui::ParticleTypeSizeEvent>(70, [](const ParticleType& t) -> const auto& { return t.size(); }),
        particleTypeRow<ui::ParticleTypeSizeVarianceEvent>(71, [](const ParticleType& t) -> const auto& { return t.sizeVariance(); }),
        particleTypeRow<ui::ParticleTypeStretchEvent>(72, [](const ParticleType& t) -> const auto& { return t.stretch(); }),
        particleTypeRow<ui::ParticleTypeColorEvent>(73, [](const ParticleType& t) -> const auto& { return t.color(); }),
        particleTypeRow<ui::ParticleTypeColorVarianceEvent>(74, [](const ParticleType& t) -> const auto& { return t.colorVariance(); }),
        particleTypeRow<ui::ParticleTypeInitialOpacityEvent>(75, [](const ParticleType& t) -> const auto& { return t.initialOpacity(); }),
        particleTypeRow<ui::ParticleTypeOpacityEvent>(76, [](const ParticleType& t) -> const auto& { return t.opacity(); }),
        particleTypeRow<ui::ParticleTypeOpacityVarianceEvent>(77, [](const ParticleType& t) -> const auto& { return t.opacityVariance(); }),
    };
    return table;
}

// Finds the row for a property of a kind of object, or null when the table has none, which callers
// have to expect. The returned pointer leads into the shared table and is not the caller's to
// free.
const EffectPropertyAccess* findEffectPropertyAccess(EffectObjectType objectType, EffectPropertyId propertyId) {
    auto rows = effectPropertyAccesses();
    // Both parts must match: key 42 is a particle type row, so asking for it with the node type
    // finds nothing. The scan does not depend on the order of the rows, and if a pair were listed
    // twice the first row would win.
    auto found = std::find_if(rows.begin(), rows.end(), [&](const EffectPropertyAccess& row) {
        return row.objectType == objectType && row.propertyId == propertyId;
    });
    // The end test has to come first, since the end iterator must not be dereferenced. `&*` turns
    // the span's iterator into a plain pointer.
    return found == rows.end() ? nullptr : &*found;
}

}
