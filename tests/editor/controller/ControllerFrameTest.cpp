/*
 * Tests how controllers take part in the event queues, whatever the edit: joining and leaving
 * them, the order of delivery within a dispatch, destruction in the middle of a pass, and a
 * project closed or replaced between events. Each event type has one global queue, so the tests
 * read subscriber and pending counts straight from it and unsubscribe their own probes. A probe
 * acts from inside a pass by running an action on its first event.
 */
#include <gtest/gtest.h>

#include <memory>

#include "editor/controller/ColliderController.h"
#include "editor/controller/ForceFieldController.h"
#include "editor/controller/LightSourceController.h"
#include "editor/controller/NodeController.h"
#include "editor/controller/ParticleEmitterController.h"
#include "editor/events/EventChannel.h"
#include "tests/support/ControllerTestSupport.h"
#include "tests/editor/controller/RecordingUserInterface.h"

namespace lumeditor::controller {
namespace {

using emberlume::AnimatedProperty;
using events::EventChannel;
using events::EventHandlerQueue;

// The number of subscribers of each type of a controller's list, in the list's order.
template <typename... E>
std::vector<std::size_t> subscriberCounts(EventTypeList<E...>*) {
    // The parameter serves only to deduce the event types. Expansion inside braces runs left to
    // right, which keeps the counts in list order.
    return {EventHandlerQueue<E>::instance().handlerCount()...};
}

template <typename C>
std::vector<std::size_t> subscriberCounts() {
    // A null pointer of the list type is enough to pick the overload above, as it is never read;
    // no list has to be constructed.
    return subscriberCounts(static_cast<typename C::Events*>(nullptr));
}

class ControllerFrameTest : public test::ControllerTest {
protected:
    // The emitter controller needs a loader to be constructed, but no test here loads a preset, so
    // a load that happened anyway would throw.
    assets::CachedAssetLoader<emberlume::EffectAsset> presets{
        [](const std::filesystem::path&) -> emberlume::EffectAsset { throw std::runtime_error("no presets"); }};
};

// Counts calls and, on the first event it sees, runs an action inside the pass.
template <typename E>
struct PassProbe {
    std::function<void()> onFirst;
    int calls = 0;
    void onEvent(const E&) {
        // The count goes up before the action runs, so events posted by the action cannot start it
        // a second time. An empty onFirst leaves a plain counter.
        if (calls++ == 0 && onFirst) {
            onFirst();
        }
    }
};

TEST_F(ControllerFrameTest, EveryControllerJoinsEachOfItsQueuesOnceAndLeavesThemAll) {
    struct Case {
        std::string name;
        std::function<std::unique_ptr<EventHandler>()> create;
        std::function<std::vector<std::size_t>()> counts;
        // The length of the controller's event list. The vectors are compared whole, so a type
        // added to or removed from a controller's list needs this number changed as well.
        std::size_t types;
    };
    const Case cases[] = {
        {"node", [this] { return std::make_unique<NodeController>(state); }, [] { return subscriberCounts<NodeController>(); }, 11},
        {"emitter", [this] { return std::make_unique<ParticleEmitterController>(state, presets); },
         [] { return subscriberCounts<ParticleEmitterController>(); }, 9},
        {"force field", [this] { return std::make_unique<ForceFieldController>(state); },
         [] { return subscriberCounts<ForceFieldController>(); }, 22},
        {"collider", [this] { return std::make_unique<ColliderController>(state); },
         [] { return subscriberCounts<ColliderController>(); }, 7},
        {"light source", [this] { return std::make_unique<LightSourceController>(state); },
         [] { return subscriberCounts<LightSourceController>(); }, 7},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        // Without a zero start, a subscriber left by something else would be mistaken for the
        // controller.
        ASSERT_EQ(row.counts(), std::vector<std::size_t>(row.types, 0));
        auto controller = row.create();
        // A 0 here would be a type the controller lists but does not subscribe to, and a 2 a type
        // it joined twice.
        EXPECT_EQ(row.counts(), std::vector<std::size_t>(row.types, 1));
        controller.reset();
        EXPECT_EQ(row.counts(), std::vector<std::size_t>(row.types, 0));
    }
}

TEST_F(ControllerFrameTest, AControllerDestroyedDuringAPassOfItsOwnTypeIsNotCalledAgain) {
    auto controller = std::make_unique<NodeController>(state);
    PassProbe<ui::NodeAddEvent> destroyer;
    // Destroying the controller makes it leave the queue while that queue is still delivering, so
    // a pass has to cope with its handlers changing.
    destroyer.onFirst = [&controller] { controller.reset(); };
    EventChannel::subscribe<ui::NodeAddEvent>(&destroyer);

    EventChannel::queue(ui::NodeAddEvent{test::rootGroup});
    EventChannel::queue(ui::NodeAddEvent{test::rootGroup});
    // Dispatched through the channel, because a call to the controller's own dispatch would still
    // be running inside it when the probe destroys it.
    EventChannel::dispatch<ui::NodeAddEvent>();

    // The controller subscribed first and applies event one before the probe destroys it. Event
    // two then reaches the probe alone, which gives two calls but one undo entry.
    EXPECT_EQ(destroyer.calls, 2);
    EXPECT_EQ(undoCount(), 1u) << "only the event delivered before the destruction is applied";
    // The subscriber left is the probe.
    EXPECT_EQ(EventHandlerQueue<ui::NodeAddEvent>::instance().handlerCount(), 1u);
    EventChannel::unsubscribe<ui::NodeAddEvent>(&destroyer);
}

TEST_F(ControllerFrameTest, DispatchDeliversTypeByTypeAndLatePostsByWhereTheirPassStands) {
    NodeController controller(state);
    // Subscribed after the controller, so it sees each lifetime event after it was applied.
    PassProbe<ui::NodeLifetimeEvent> poster;
    // Runs while the lifetime pass is under way: the first event joins the queue being delivered,
    // the second a queue whose pass is already over.
    poster.onFirst = [] {
        EventChannel::queue(ui::NodeLifetimeEvent{test::drag, 1.0, 1.0, true});
        EventChannel::queue(ui::NodeAddEvent{test::rootGroup});
    };
    EventChannel::subscribe<ui::NodeLifetimeEvent>(&poster);

    // Posted as scale, lifetime, add but applied as add, lifetime, scale: the controller's order
    // of types decides, not the order of posting. The late lifetime event for the drag field, #6,
    // therefore still comes before the scale.
    EventChannel::queue(ui::NodeScaleEvent{test::emitter, AnimatedProperty<glm::dvec3>(glm::dvec3(2))});
    EventChannel::queue(ui::NodeLifetimeEvent{test::emitter, 0.0, 3.0, true});
    EventChannel::queue(ui::NodeAddEvent{test::rootGroup});
    controller.dispatch();

    std::vector<std::string> names;
    for (const auto& command : project().effectCommandStack().undoCommands()) {
        // The stack lists the newest command first, so inserting at the front restores the order
        // in which they ran.
        names.insert(names.begin(), command.name);
    }
    EXPECT_EQ(names, (std::vector<std::string>{"action_add (label_node)", "action_set property_node_lifetime (label_node)#1",
                                               "action_set property_node_lifetime (label_node)#6",
                                               "action_set property_node_scale (label_node)#1"}));
    EXPECT_EQ(poster.calls, 2) << "a lifetime event posted in its own pass is delivered in that pass";
    EXPECT_EQ(EventHandlerQueue<ui::NodeAddEvent>::instance().queuedCount(), 1u)
        << "an add posted after the add pass waits for the next frame";
    controller.dispatch();
    // The first add took id 12, so 13 proves that the waiting add was applied by this second
    // dispatch.
    EXPECT_TRUE(asset().effect().sceneGraph().contains(13));
    EXPECT_TRUE(errors.empty());
    EventChannel::unsubscribe<ui::NodeLifetimeEvent>(&poster);
}

TEST_F(ControllerFrameTest, EventsArrivingWhileNoProjectIsOpenAreDropped) {
    LightSourceController lights(state);
    NodeController nodes(state);
    ForceFieldController fields(state);
    state.project.reset();
    EventChannel::queue(ui::LightSourceAddEvent{emberlume::LightSourceType::point, emberlume::id_t()});
    EventChannel::queue(ui::NodeNameEvent{test::drag, "Brake"});
    EventChannel::queue(ui::ForceFieldVectorFieldResourceEvent{test::vectorField, "missing.fga"});
    lights.dispatch();
    nodes.dispatch();
    fields.dispatch();
    EXPECT_TRUE(errors.empty());
    // Dropped means taken off the queue, not held back; an event left waiting would be applied to
    // whichever project is opened next.
    EXPECT_EQ(EventHandlerQueue<ui::NodeNameEvent>::instance().queuedCount(), 0u);
}

// The controller is built once on the shared state and must look the project up for each event.
// Had it kept the first one, the second light would go to a project no longer open.
TEST_F(ControllerFrameTest, EachEventFindsTheProjectOpenWhenItIsHandled) {
    LightSourceController lights(state);
    EventChannel::queue(ui::LightSourceAddEvent{emberlume::LightSourceType::point, emberlume::id_t()});
    lights.dispatch();
    // Kept only to compare addresses; it must not be dereferenced once openSample has replaced the
    // project.
    auto* first = &project();
    openSample();
    EventChannel::queue(ui::LightSourceAddEvent{emberlume::LightSourceType::spot, emberlume::id_t()});
    lights.dispatch();
    EXPECT_NE(&project(), first);
    // One and not two, since the first add went onto the stack of the earlier project. For the
    // same reason id 12 is free again for the spot light.
    EXPECT_EQ(undoCount(), 1u);
    EXPECT_EQ(test::nodeAs<emberlume::LightSource>(asset(), 12).lightSourceType(), emberlume::LightSourceType::spot);
}

}
}
