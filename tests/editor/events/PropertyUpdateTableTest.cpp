/*
 * Tests the table that decides which typed event answers a notification that the keyframes or the
 * compute graph of a property have changed. The first test looks up single routes by object, key
 * and notification, including lookups that must find nothing. The second walks the whole table for
 * duplicates, key ranges and counts. The third goes the other way, from the typed events to the
 * table, and uses the type of their property member to decide whether they should answer keyframe
 * changes.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <type_traits>
#include <typeinfo>
#include <utility>

#include "editor/events/ColliderEvents.h"
#include "editor/events/ForceFieldEvents.h"
#include "editor/events/LightSourceEvents.h"
#include "editor/events/NodeEvents.h"
#include "editor/events/ParticleEmitterEvents.h"
#include "editor/events/ParticleTypePropertyEvents.h"
#include "editor/events/PropertyUpdateTable.h"

namespace lumeditor::ui {
namespace {

using property::EffectObjectId;
using property::EffectObjectType;
using property::EffectPropertyId;

constexpr auto node = EffectObjectType::node;
constexpr auto particleType = EffectObjectType::particleType;
constexpr auto keyframes = PropertyNotification::keyframes;
constexpr auto graph = PropertyNotification::computeGraph;

// The id is the same in all cases, since they differ only in object type, key and notification.
EffectObjectId object(EffectObjectType type) { return EffectObjectId(emberlume::id_t(5), type); }

// One lookup and its expected answer. The key is a plain number so that a row can also ask for one
// beyond the table, such as 78.
struct RouteCase {
    std::string name;
    EffectObjectId object;
    std::uint32_t key;
    PropertyNotification notification;
    // Pointing at a type_info is fine for the whole run, because typeid refers to objects with
    // static storage duration.
    const std::type_info* expected;  // null: the notification is ignored
};

TEST(PropertyUpdateTableTest, AnswersEachNotificationWithTheEventOfItsKey) {
    // Rows often come in pairs to show the effect of the notification alone. Key 46 on a particle
    // type finds nothing after keyframes, but finds ParticleTypeLifespanVarianceEvent after a
    // graph edit. Key 3 on a node finds NodePositionEvent both times.
    const RouteCase cases[] = {
        // Animated properties answer both notifications.
        {"node position after keyframes", object(node), 3, keyframes, &typeid(NodePositionEvent)},
        {"node position after graph", object(node), 3, graph, &typeid(NodePositionEvent)},
        {"node scale", object(node), 5, keyframes, &typeid(NodeScaleEvent)},
        {"emitter direction", object(node), 11, keyframes, &typeid(ParticleEmitterDirectionEvent)},
        {"light colour", object(node), 40, keyframes, &typeid(LightSourceColorEvent)},
        {"light intensity, last node key", object(node), 41, graph, &typeid(LightSourceIntensityEvent)},
        {"motion path", object(particleType), 42, keyframes, &typeid(ParticleTypeMotionPathEvent)},
        {"rotation", object(particleType), 55, keyframes, &typeid(ParticleTypeRotationEvent)},
        {"angular velocity is the rotation property", object(particleType), 56, keyframes,
         &typeid(ParticleTypeRotationEvent)},
        {"angular velocity after graph", object(particleType), 56, graph, &typeid(ParticleTypeRotationEvent)},
        {"opacity", object(particleType), 76, keyframes, &typeid(ParticleTypeOpacityEvent)},
        // Static properties have no keyframes and answer graph edits only.
        {"lifespan variance after keyframes", object(particleType), 46, keyframes, nullptr},
        {"lifespan variance after graph", object(particleType), 46, graph, &typeid(ParticleTypeLifespanVarianceEvent)},
        {"noise octaves after keyframes", object(node), 23, keyframes, nullptr},
        {"noise octaves after graph", object(node), 23, graph, &typeid(ForceFieldNoiseOctavesEvent)},
        {"kill on contact after graph", object(node), 33, graph, &typeid(ColliderKillOnContactEvent)},
        {"opacity variance, last key", object(particleType), 77, graph, &typeid(ParticleTypeOpacityVarianceEvent)},
        // Settings that are not properties have no route.
        {"node lifetime", object(node), 0, graph, nullptr},
        {"emitter shape", object(node), 8, keyframes, nullptr},
        {"acceleration grid", object(node), 19, graph, nullptr},
        {"noise animated", object(node), 27, graph, nullptr},
        {"collider vertices", object(node), 36, keyframes, nullptr},
        {"rotation mode", object(particleType), 52, graph, nullptr},
        {"renderer", object(particleType), 68, graph, nullptr},
        {"beyond the table", object(particleType), 78, graph, nullptr},
        // A key belongs to one kind of object only.
        {"node key on a particle type", object(particleType), 3, keyframes, nullptr},
        {"particle type key on a node", object(node), 42, keyframes, nullptr},
        // Objects that name no kind are ignored whatever the key.
        {"object without type", EffectObjectId(), 3, keyframes, nullptr},
        {"unknown object type", object(static_cast<EffectObjectType>(2)), 3, keyframes, nullptr},
    };
    for (const auto& row : cases) {
        // Adds the row's name to failure messages, which would otherwise point to the same line
        // for all rows.
        SCOPED_TRACE(row.name);
        const auto* route = findPropertyUpdateRoute(row.object, EffectPropertyId{row.key}, row.notification);
        if (row.expected == nullptr) {
            EXPECT_EQ(route, nullptr);
            // Leaves before the route is dereferenced. It also keeps the row whose object has no
            // type away from the last check, which reads that type.
            continue;
        }
        ASSERT_NE(route, nullptr);
        // Compares the type_info objects and not their addresses, as the language does not promise
        // one address per type.
        EXPECT_EQ(*route->event, *row.expected);
        // Needed besides the event check because two keys can lead to one event. Keys 55 and 56
        // both give ParticleTypeRotationEvent, yet the route found must be the one for the key
        // that was asked for.
        EXPECT_EQ(route->propertyId, EffectPropertyId{row.key});
        EXPECT_EQ(route->objectType, *row.object.type);
    }
}

TEST(PropertyUpdateTableTest, RoutesAreUniqueAndCountTheAnimatedAndStaticKeys) {
    // Holds the type and key pairs met so far. Inserting a pair a second time returns false in
    // second, which is how a duplicate route is detected.
    std::set<std::pair<EffectObjectType, EffectPropertyId>> keys;
    int nodeAnimated = 0, nodeStatic = 0, particleAnimated = 0, particleStatic = 0;
    for (const auto& route : propertyUpdateRoutes()) {
        SCOPED_TRACE(static_cast<std::uint32_t>(route.propertyId));
        EXPECT_TRUE(keys.insert({route.objectType, route.propertyId}).second);
        // Holds for all routes, so afterKeyframes alone separates animated from static properties
        // in the counts below.
        EXPECT_TRUE(route.afterComputeGraph);
        auto key = static_cast<std::uint32_t>(route.propertyId);
        if (route.objectType == node) {
            // The key is unsigned, so an upper bound is enough for the node range of 0 to 41.
            EXPECT_LE(key, 41u);
            ++(route.afterKeyframes ? nodeAnimated : nodeStatic);
        } else {
            // Any type other than node is counted as a particle type, and the bounds 42 to 77
            // catch a route whose key does not fit that.
            EXPECT_GE(key, 42u);
            EXPECT_LE(key, 77u);
            ++(route.afterKeyframes ? particleAnimated : particleStatic);
        }
    }
    // The 25 typed node events and the emitter direction; the 29 typed particle type events,
    // rotation reached by two keys.
    EXPECT_EQ(nodeAnimated + nodeStatic, 26);
    EXPECT_EQ(nodeStatic, 6);
    EXPECT_EQ(particleAnimated, 21);
    // With the 21 animated routes this makes 30, which is the 29 events plus the second key for
    // rotation.
    EXPECT_EQ(particleStatic, 9);
}

// Tells the property kinds apart at compile time. Any type that is not an AnimatedProperty, such
// as a StaticProperty, falls to this false case.
template <typename P>
struct IsAnimated : std::false_type {};
template <typename T>
struct IsAnimated<emberlume::AnimatedProperty<T>> : std::true_type {};

// The keyframe answer must follow the kind of property the event carries: a static property
// has no curve to take new keyframes, and every animated one must be re-sent after them.
template <typename E>
void expectKeyframeAnswerMatchesPropertyKind(std::set<const std::type_info*>& seen) {
    // decltype yields the member's type exactly as declared, and the specialization matches only a
    // plain AnimatedProperty. A const or reference member would count as not animated.
    constexpr bool animated = IsAnimated<decltype(E::property)>::value;
    bool found = false;
    for (const auto& route : propertyUpdateRoutes()) {
        // The loop goes on after a match because several routes may carry the same event, as with
        // rotation, and all of them must agree with the property kind.
        if (*route.event == typeid(E)) {
            found = true;
            seen.insert(&typeid(E));
            EXPECT_EQ(route.afterKeyframes, animated) << typeid(E).name();
        }
    }
    // Without this an event that is missing from the table would pass unnoticed, since the check
    // inside the loop would never run for it.
    EXPECT_TRUE(found) << typeid(E).name();
}

// Runs the check for the listed events from left to right. The expectations inside are non-fatal,
// so one bad event does not hide the others.
template <typename... E>
void expectAll(std::set<const std::type_info*>& seen) {
    (expectKeyframeAnswerMatchesPropertyKind<E>(seen), ...);
}

TEST(PropertyUpdateTableTest, EveryTypedPropertyEventIsRoutedByTheKindOfItsProperty) {
    std::set<const std::type_info*> seen;
    expectAll<NodePositionEvent, NodeRotationEvent, NodeScaleEvent, ParticleEmitterSpreadEvent, ForceFieldStrengthEvent,
              ForceFieldAccelerationDirectionEvent, ForceFieldAccelerationDirectionVarianceEvent,
              ForceFieldAccelerationStrengthVarianceEvent, ForceFieldVectorFieldTightnessEvent,
              ForceFieldNoiseOctavesEvent, ForceFieldNoiseFrequencyEvent, ForceFieldNoisePersistenceEvent,
              ForceFieldNoiseLacunarityEvent, ForceFieldNoiseAnimationTimeScaleEvent,
              ForceFieldNoiseAnimationTimeBaseEvent, ForceFieldDragVelocityInfluenceEvent,
              ForceFieldDragSizeInfluenceEvent, ColliderKillOnContactEvent, ColliderBounceEvent, ColliderFrictionEvent,
              LightSourceAttenuationEvent, LightSourceSpotAngleEvent, LightSourceSpotAngleAttenuationEvent,
              LightSourceColorEvent, LightSourceIntensityEvent>(seen);
    expectAll<ParticleTypeMotionPathEvent, ParticleTypeMotionPathForceEvent, ParticleTypeParticleNumberEvent,
              ParticleTypeLifespanEvent, ParticleTypeLifespanVarianceEvent, ParticleTypeInitialVelocityEvent,
              ParticleTypeInheritedVelocityEvent, ParticleTypeVelocityVarianceEvent, ParticleTypeAccelerationEvent,
              ParticleTypeRadialAccelerationEvent, ParticleTypeInitialRotationEvent, ParticleTypeRotationEvent,
              ParticleTypeRotationBySpeedEvent, ParticleTypeRotationVarianceEvent,
              ParticleTypeAngularVelocityVarianceEvent, ParticleTypePivotEvent, ParticleTypePhysicalSizeEvent,
              ParticleTypeWeightEvent, ParticleTypeBounceEvent, ParticleTypeFrictionEvent,
              ParticleTypeInitialSizeEvent, ParticleTypeSizeEvent, ParticleTypeSizeVarianceEvent,
              ParticleTypeStretchEvent, ParticleTypeColorEvent, ParticleTypeColorVarianceEvent,
              ParticleTypeInitialOpacityEvent, ParticleTypeOpacityEvent, ParticleTypeOpacityVarianceEvent>(seen);
    // 25 node events and 29 particle type events. Rotation is inserted for both of its keys but
    // counts once in the set.
    EXPECT_EQ(seen.size(), 54u);

    // The emitter direction carries its property with the direction mode.
    const auto* direction = findPropertyUpdateRoute(object(node), EffectPropertyId{11}, keyframes);
    ASSERT_NE(direction, nullptr);
    EXPECT_EQ(*direction->event, typeid(ParticleEmitterDirectionEvent));
}

}
}
