/*
 * Checks how generic compute graph and keyframe notifications become the typed event that a
 * property's route names. A test broadcasts a notification, the controller queues its typed event
 * during that call, and deliver() then flushes the typed queues into a recorder whose list is
 * compared. The channel is reached through static calls, so the order broadcast, deliver, inspect
 * matters, and loops clear the recorder between steps. Notifications without a matching route must
 * vanish silently, while a route whose object or curve does not fit must produce an error event.
 * The project itself is expected to stay unchanged throughout.
 */
#include <gtest/gtest.h>

#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <typeindex>

#include "editor/controller/PropertyUpdateController.h"
#include "editor/events/ColliderEvents.h"
#include "editor/events/EventChannel.h"
#include "editor/events/EventHandlerQueue.h"
#include "editor/events/ForceFieldEvents.h"
#include "editor/events/LightSourceEvents.h"
#include "editor/events/NodeEvents.h"
#include "editor/events/ParticleEmitterEvents.h"
#include "editor/events/ParticleTypePropertyEvents.h"
#include "editor/events/PropertyUpdateTable.h"
#include "tests/support/ControllerTestSupport.h"

namespace lumeditor::controller {
namespace {

using emberlume::ComputeGraph;
using emberlume::ComputeOutputOperation;
using events::EventChannel;
using property::EffectObjectId;
using property::EffectObjectType;
using property::EffectPropertyId;
using property::KeyframeCurveVariant;

// Each function folds over the pack with the comma operator, so one call handles the listed types
// from left to right. A type missing from the pack is neither subscribed nor dispatched: an event
// queued for it would stay unseen, and the checks for one recorded event would find none.
template <typename... E>
struct TypedEvents {
    template <typename H>
    static void subscribe(H* handler) {
        (EventChannel::subscribe<E>(handler), ...);
    }
    template <typename H>
    static void unsubscribe(H* handler) {
        (EventChannel::unsubscribe<E>(handler), ...);
    }
    static void dispatch() { (EventChannel::dispatch<E>(), ...); }
};

// Every typed event that the controller may queue.
using AllTypedEvents = TypedEvents<ui::NodePositionEvent,
                             ui::NodeRotationEvent,
                             ui::NodeScaleEvent,
                             ui::ParticleEmitterDirectionEvent,
                             ui::ParticleEmitterSpreadEvent,
                             ui::ForceFieldStrengthEvent,
                             ui::ForceFieldAccelerationDirectionEvent,
                             ui::ForceFieldAccelerationDirectionVarianceEvent,
                             ui::ForceFieldAccelerationStrengthVarianceEvent,
                             ui::ForceFieldVectorFieldTightnessEvent,
                             ui::ForceFieldNoiseOctavesEvent,
                             ui::ForceFieldNoiseFrequencyEvent,
                             ui::ForceFieldNoisePersistenceEvent,
                             ui::ForceFieldNoiseLacunarityEvent,
                             ui::ForceFieldNoiseAnimationTimeScaleEvent,
                             ui::ForceFieldNoiseAnimationTimeBaseEvent,
                             ui::ForceFieldDragVelocityInfluenceEvent,
                             ui::ForceFieldDragSizeInfluenceEvent,
                             ui::ColliderKillOnContactEvent,
                             ui::ColliderBounceEvent,
                             ui::ColliderFrictionEvent,
                             ui::LightSourceAttenuationEvent,
                             ui::LightSourceSpotAngleEvent,
                             ui::LightSourceSpotAngleAttenuationEvent,
                             ui::LightSourceColorEvent,
                             ui::LightSourceIntensityEvent,
                             ui::ParticleTypeMotionPathEvent,
                             ui::ParticleTypeMotionPathForceEvent,
                             ui::ParticleTypeParticleNumberEvent,
                             ui::ParticleTypeLifespanEvent,
                             ui::ParticleTypeLifespanVarianceEvent,
                             ui::ParticleTypeInitialVelocityEvent,
                             ui::ParticleTypeInheritedVelocityEvent,
                             ui::ParticleTypeVelocityVarianceEvent,
                             ui::ParticleTypeAccelerationEvent,
                             ui::ParticleTypeRadialAccelerationEvent,
                             ui::ParticleTypeInitialRotationEvent,
                             ui::ParticleTypeRotationEvent,
                             ui::ParticleTypeRotationBySpeedEvent,
                             ui::ParticleTypeRotationVarianceEvent,
                             ui::ParticleTypeAngularVelocityVarianceEvent,
                             ui::ParticleTypePivotEvent,
                             ui::ParticleTypePhysicalSizeEvent,
                             ui::ParticleTypeWeightEvent,
                             ui::ParticleTypeBounceEvent,
                             ui::ParticleTypeFrictionEvent,
                             ui::ParticleTypeInitialSizeEvent,
                             ui::ParticleTypeSizeEvent,
                             ui::ParticleTypeSizeVarianceEvent,
                             ui::ParticleTypeStretchEvent,
                             ui::ParticleTypeColorEvent,
                             ui::ParticleTypeColorVarianceEvent,
                             ui::ParticleTypeInitialOpacityEvent,
                             ui::ParticleTypeOpacityEvent,
                             ui::ParticleTypeOpacityVarianceEvent>;

// What one queued typed event carried.
struct Queued {
    std::type_index type;
    emberlume::id_t objectId;
    // Held as JSON so that graphs can be compared by content and printed when they differ.
    nlohmann::ordered_json graph;
    ComputeOutputOperation operation;
    // Empty when the event's property type has no keyframes(), so has_value() also tells whether
    // the property can be animated.
    std::optional<KeyframeCurveVariant> keyframes;
    // Filled for ParticleEmitterDirectionEvent alone, the one event that carries a third member.
    std::optional<emberlume::ParticleEmitter::DirectionMode> directionMode;
};

// Appends whatever arrives, in delivery order, for as long as it lives. The channel is handed a
// plain pointer to this object, so the destructor has to unsubscribe; otherwise a dispatch in a
// later test could call into a destroyed recorder.
class Recorder {
public:
    Recorder() { AllTypedEvents::subscribe(this); }
    ~Recorder() { AllTypedEvents::unsubscribe(this); }

    template <typename E>
    void onEvent(const E& event) {
        // The branch not taken is discarded at compile time. That is needed because the two-name
        // binding below does not compile for the direction event, which has three members.
        if constexpr (std::is_same_v<E, ui::ParticleEmitterDirectionEvent>) {
            record(typeid(E), event.emitterId, event.direction, event.directionMode);
        } else {
            // Binds by position, so it does not matter what an event calls its id and value
            // members. An event that gains a third member stops compiling here until it gets a
            // branch of its own.
            const auto& [id, value] = event;
            record(typeid(E), id, value, std::nullopt);
        }
    }

    std::vector<Queued> events;

private:
    // Copies out what the tests compare, because the event reference need not stay valid after the
    // callback returns.
    template <typename P>
    void record(const std::type_info& type, emberlume::id_t id, const P& value,
                std::optional<emberlume::ParticleEmitter::DirectionMode> mode) {
        nlohmann::ordered_json graph;
        emberlume::to_json(graph, value.computeGraph());
        std::optional<KeyframeCurveVariant> keys;
        // Checked per property type, so types without keyframes() still compile and leave the
        // optional empty.
        if constexpr (requires { value.keyframes(); }) {
            keys = KeyframeCurveVariant(value.keyframes());
        }
        events.push_back(Queued{type, id, graph, value.computeOutputOperation(), keys, mode});
    }
};

// The sample object that holds each node property.
emberlume::id_t nodeFor(std::uint32_t key) {
    // A node property can be read only from an object of a fitting kind, hence this table: key 24
    // leads to the noise force field, key 38 to the spot light. at() throws std::out_of_range for
    // an unlisted key, so a new node route needs an entry here before the loops over the route
    // table can pass.
    static const std::map<std::uint32_t, unsigned> objects = {
        {3, test::childGroup},    {4, test::emitter},         {5, test::pointLight},    {11, test::emitter},
        {12, test::emitter},      {15, test::attraction},     {16, test::acceleration}, {17, test::acceleration},
        {18, test::acceleration}, {22, test::vectorField},    {23, test::noise},        {24, test::noise},
        {25, test::noise},        {26, test::noise},          {28, test::noise},        {29, test::noise},
        {30, test::drag},         {31, test::drag},           {33, test::lineCollider}, {34, test::planeCollider},
        {35, test::lineCollider}, {37, test::pointLight},     {38, test::spotLight},    {39, test::spotLight},
        {40, test::spotLight},    {41, test::pointLight},
    };
    return objects.at(key);
}

// As the editor windows send both notifications: delivered at once, never queued.
template <typename E>
void immediately(const E& event) {
    events::EventHandlerQueue<E>::instance().broadcast(event);
}

// Builds the same two unconnected nodes on every call, so a test can send one instance and compare
// the outcome with a freshly built one.
ComputeGraph sampleGraph() {
    ComputeGraph graph;
    graph.addNode("compute_node_merge4");
    graph.addNode("compute_node_merge4");
    return graph;
}

// Uses the same conversion as Recorder::record, which keeps expected and recorded graphs
// comparable.
nlohmann::ordered_json graphJson(const ComputeGraph& graph) {
    nlohmann::ordered_json json;
    emberlume::to_json(json, graph);
    return json;
}

class PropertyUpdateControllerTest : public test::ControllerTest {
protected:
    // Finds an object from which the route's property can be read. Particle type routes use id 0,
    // node routes look up their object by property id. The conditional evaluates nodeFor for nodes
    // only, so particle type keys, which its table lacks, do not throw.
    EffectObjectId objectFor(const ui::PropertyUpdateRoute& route) {
        EffectObjectId object;
        object.type = route.objectType;
        object.id = route.objectType == EffectObjectType::node ? nodeFor(static_cast<std::uint32_t>(route.propertyId))
                                                               : emberlume::id_t(0u);
        return object;
    }
    // Delivers what the controller queued, as the owning controllers' next dispatch would.
    void deliver() { AllTypedEvents::dispatch(); }

    // Declared before the recorder, so it is built first and destroyed last; the recorder has
    // unsubscribed by the time the controller goes away.
    PropertyUpdateController controller{state};
    Recorder recorder;
};

TEST_F(PropertyUpdateControllerTest, EveryRouteQueuesItsTypedEventWithTheNewGraph) {
    // Pins the table size: adding or dropping a route fails here, and an empty table cannot let
    // the loop below pass without checking anything.
    ASSERT_EQ(ui::propertyUpdateRoutes().size(), 56u);
    std::string before = test::json(asset());
    for (const auto& route : ui::propertyUpdateRoutes()) {
        SCOPED_TRACE(std::to_string(static_cast<std::uint32_t>(route.propertyId)));
        recorder.events.clear();
        EffectObjectId object = objectFor(route);
        immediately(ui::ComputeGraphUpdatedEvent{object, route.propertyId, sampleGraph(),
                                                              ComputeOutputOperation::multiply, std::nullopt});
        deliver();
        // ASSERT stops the test at this point, since front() on an empty vector would be undefined
        // behaviour.
        ASSERT_EQ(recorder.events.size(), 1u);
        const Queued& queued = recorder.events.front();
        EXPECT_EQ(queued.type, std::type_index(*route.event));
        EXPECT_EQ(queued.objectId, object.id);
        EXPECT_EQ(queued.graph, graphJson(sampleGraph()));
        EXPECT_EQ(queued.operation, ComputeOutputOperation::multiply);
        // The notification brings no curve, so keyframes found here come from the property itself.
        // They must be present exactly for the routes that have afterKeyframes set.
        EXPECT_EQ(queued.keyframes.has_value(), route.afterKeyframes);
        // Queueing a typed event is not an edit yet, so no command may be on the undo stack.
        EXPECT_EQ(undoCount(), 0u);
    }
    EXPECT_EQ(test::json(asset()), before) << "the controller only reads the project";
    EXPECT_TRUE(errors.empty());
}

TEST_F(PropertyUpdateControllerTest, KeyframeEditsReplaceTheCurveOfAnimatedPropertiesOnly) {
    for (const auto& route : ui::propertyUpdateRoutes()) {
        SCOPED_TRACE(std::to_string(static_cast<std::uint32_t>(route.propertyId)));
        EffectObjectId object = objectFor(route);
        // The property as it is, read back through an edit that keeps its own graph.
        recorder.events.clear();
        // Sends an empty graph and no operation. The queued event then holds that empty graph,
        // while its operation and curve are the property's own, which gives a starting point for
        // the edit below without code for each property type.
        immediately(
            ui::ComputeGraphUpdatedEvent{object, route.propertyId, ComputeGraph(), std::nullopt, std::nullopt});
        deliver();
        ASSERT_EQ(recorder.events.size(), 1u);
        const Queued current = recorder.events.front();

        // Properties without keyframes still need some curve to send, so they get an empty one of
        // doubles; for them the content does not matter, as nothing may be queued.
        KeyframeCurveVariant curve = current.keyframes.value_or(KeyframeCurveVariant(emberlume::Curve<double>()));
        // The value type is taken from what at() returns, so the same line adds a point of 0.25 at
        // 0.37 to a scalar, vector or other curve the variant holds. The added point is what makes
        // the sent curve differ from the one read back.
        std::visit([](auto& c) { c.addPoint(0.37, std::decay_t<decltype(c.at(0.0))>(0.25)); }, curve);
        recorder.events.clear();
        immediately(ui::KeyframesUpdatedEvent{object, route.propertyId, curve, false});
        deliver();
        if (!route.afterKeyframes) {
            // A curve for a property that cannot be animated is dropped without an error, as the
            // check after the loop confirms.
            EXPECT_TRUE(recorder.events.empty());
            continue;
        }
        ASSERT_EQ(recorder.events.size(), 1u);
        EXPECT_EQ(recorder.events.front().type, std::type_index(*route.event));
        EXPECT_EQ(recorder.events.front().keyframes, curve);
        // The graph stays the property's own, whatever the earlier notification carried.
        if (route.propertyId == EffectPropertyId{3}) {
            EXPECT_EQ(recorder.events.front().graph,
                      graphJson(asset().effect().sceneGraph().at(test::childGroup).position().computeGraph()));
        }
        // The first pass recorded the empty graph it had sent. Finding it again here would mean
        // the controller had kept that graph instead of reading the property's own.
        EXPECT_NE(recorder.events.front().graph, current.graph);
        EXPECT_EQ(recorder.events.front().operation, current.operation);
    }
    EXPECT_TRUE(errors.empty());
}

TEST_F(PropertyUpdateControllerTest, TheDirectionEventKeepsTheEmittersDirectionMode) {
    using Mode = emberlume::ParticleEmitter::DirectionMode;
    project().effectAsset().effect().sceneGraph().at(test::emitter);
    // Casting to a reference throws std::bad_cast if the sample object is no emitter, so a changed
    // sample fails here and not in a later check.
    auto& emitter = dynamic_cast<emberlume::ParticleEmitter&>(project().effectAsset().effect().sceneGraph().at(test::emitter));
    emitter.directionMode(Mode::outwards);
    EffectObjectId object;
    object.id = test::emitter;
    object.type = EffectObjectType::node;
    // The notification has no field for a direction mode, so the mode in the typed event can only
    // come from the emitter.
    immediately(
        ui::ComputeGraphUpdatedEvent{object, EffectPropertyId{11}, sampleGraph(), std::nullopt, std::nullopt});
    deliver();
    ASSERT_EQ(recorder.events.size(), 1u);
    EXPECT_EQ(recorder.events.front().directionMode, Mode::outwards);
}

TEST_F(PropertyUpdateControllerTest, NotificationsWithoutARouteQueueNothingAndReportNothing) {
    struct Row {
        std::string name;
        // Optional, so that a row can describe an object that has no kind at all.
        std::optional<EffectObjectType> type;
        unsigned id;
        std::uint32_t key;
    };
    // Keys 3 and 70 do have routes, but each is paired here with the wrong kind of object. That
    // shows the lookup depends on kind and key together.
    const std::vector<Row> rows = {
        {"no object kind", std::nullopt, test::emitter, 3},
        {"node key on a particle type", EffectObjectType::particleType, 0, 3},
        {"particle type key on a node", EffectObjectType::node, test::emitter, 70},
        {"property without graph", EffectObjectType::node, test::emitter, 0},
        {"material of a particle type", EffectObjectType::particleType, 0, 67},
        {"key beyond the table", EffectObjectType::node, test::emitter, 500},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        recorder.events.clear();
        EffectObjectId object;
        object.id = row.id;
        object.type = row.type;
        // Both kinds of notification are sent before a single delivery, so an event queued by
        // either one fails the row.
        immediately(
            ui::ComputeGraphUpdatedEvent{object, EffectPropertyId{row.key}, sampleGraph(), std::nullopt, std::nullopt});
        immediately(
            ui::KeyframesUpdatedEvent{object, EffectPropertyId{row.key}, emberlume::Curve<double>(), false});
        deliver();
        EXPECT_TRUE(recorder.events.empty());
    }
    EXPECT_TRUE(errors.empty());
}

// The notifications are delivered inside the user interface's broadcast: a failure is turned
// into an error event there and then, and nothing is queued or changed.
TEST_F(PropertyUpdateControllerTest, FailuresNeverEscapeIntoTheBroadcast) {
    struct Row {
        std::string name;
        // Kept as a function so the broadcast happens inside the loop, after the sample has been
        // opened anew.
        std::function<void()> post;
    };
    auto node = [](unsigned id) {
        EffectObjectId object;
        object.id = id;
        object.type = EffectObjectType::node;
        return object;
    };
    auto particleType = [](unsigned id) {
        EffectObjectId object;
        object.id = id;
        object.type = EffectObjectType::particleType;
        return object;
    };
    const std::vector<Row> rows = {
        {"missing node",
         [&] {
             // Key 3 has a route for nodes, so the lookup succeeds and the failure comes from the
             // object that does not exist. This is what separates these rows from the silently
             // ignored ones above.
             immediately(ui::ComputeGraphUpdatedEvent{node(test::missingNode), EffectPropertyId{3},
                                                                  sampleGraph(), std::nullopt, std::nullopt});
         }},
        {"missing particle type",
         [&] {
             immediately(ui::KeyframesUpdatedEvent{particleType(9), EffectPropertyId{45},
                                                               emberlume::Curve<double>(), false});
         }},
        {"force field key on a light",
         [&] {
             // Key 24 belongs to the noise force field in nodeFor. The kind is still node, so the
             // route matches and the mismatch shows only when the property is read from the light.
             immediately(ui::ComputeGraphUpdatedEvent{node(test::pointLight), EffectPropertyId{24},
                                                                  sampleGraph(), std::nullopt, std::nullopt});
         }},
        {"curve of the wrong value type",
         [&] {
             // Particle type 0 exists and key 70 has a route, so the curve of doubles is the one
             // thing that does not fit.
             immediately(ui::KeyframesUpdatedEvent{particleType(0), EffectPropertyId{70},
                                                               emberlume::Curve<double>(), false});
         }},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        openSample();
        recorder.events.clear();
        // Taken after the sample is opened, so it describes the state just before the
        // notification.
        std::string before = test::json(asset());
        // The broadcast runs the controller on the sender's stack, so an exception leaving the
        // handler would surface in this very call.
        EXPECT_NO_THROW(row.post());
        deliver();
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_EQ(errors.front().title, PropertyUpdateController::failureTitle);
        EXPECT_FALSE(errors.front().message.empty());
        EXPECT_TRUE(recorder.events.empty());
        EXPECT_EQ(test::json(asset()), before);
        EXPECT_EQ(undoCount(), 0u);
    }
}

TEST_F(PropertyUpdateControllerTest, DispatchDeliversNothingItself) {
    EffectObjectId object;
    object.id = 0;
    object.type = EffectObjectType::particleType;
    // Queued on purpose, unlike the broadcasts elsewhere: the notification now waits in the
    // channel until its own type is dispatched.
    EventChannel::queue(ui::ComputeGraphUpdatedEvent{object, EffectPropertyId{45}, sampleGraph(), std::nullopt,
                                                     std::nullopt});
    controller.dispatch();
    // Flushes the typed events only. ComputeGraphUpdatedEvent is not in that list, so the waiting
    // notification stays where it is.
    deliver();
    EXPECT_TRUE(recorder.events.empty()) << "both notifications are delivered at once by their senders";
    // Now the notification reaches the controller, which queues the typed event; the second
    // deliver() is needed to bring that event to the recorder.
    EventChannel::dispatch<ui::ComputeGraphUpdatedEvent>();
    deliver();
    EXPECT_EQ(recorder.events.size(), 1u);
}

}
}
