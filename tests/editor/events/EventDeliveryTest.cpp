#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "editor/events/ErrorEvent.h"
#include "editor/events/EventChannel.h"
#include "editor/events/NodeEvents.h"
#include "editor/events/ParticleEmitterEvents.h"
#include "editor/events/PropertyNotificationEvents.h"

namespace lumeditor::ui {
namespace {

using emberlume::id_t;
using events::EventChannel;
using events::EventHandlerQueue;

// A controller as the editor builds them: it subscribes its types when constructed, drains
// them in a fixed order of its own once per frame and unsubscribes when destroyed.
class NodeControllerStandIn {
public:
    // Subscribes its own address, so the object must stay where it is until its destructor removes
    // the same three subscriptions.
    explicit NodeControllerStandIn(std::vector<std::string>& log) : log(log) {
        EventChannel::subscribe<NodeRemoveEvent>(this);
        EventChannel::subscribe<NodeNameEvent>(this);
        EventChannel::subscribe<NodePositionEvent>(this);
    }
    ~NodeControllerStandIn() {
        EventChannel::unsubscribe<NodeRemoveEvent>(this);
        EventChannel::unsubscribe<NodeNameEvent>(this);
        EventChannel::unsubscribe<NodePositionEvent>(this);
    }

    // Each call empties one type, so a removal comes before names and positions however they were
    // queued. Changing the order of these lines changes what a frame does.
    void dispatch() {
        EventChannel::dispatch<NodeRemoveEvent>();
        EventChannel::dispatch<NodeNameEvent>();
        EventChannel::dispatch<NodePositionEvent>();
    }

    void onEvent(const NodeRemoveEvent& event) { log.push_back("controller remove " + std::to_string(event.nodeId)); }
    void onEvent(const NodeNameEvent& event) { log.push_back("controller name " + event.name); }
    void onEvent(const NodePositionEvent& event) {
        // The x value at time 0 tells the events apart in the log; to_string writes a double with
        // six decimals, so 1.0 reads as 1.000000.
        log.push_back("controller position " + std::to_string(event.property.at(0.0).x));
        // A failing edit reports itself at once while the drain goes on.
        if (event.objectId == id_t(99)) {
            // The error's handlers run inside this call, in the middle of the position drain, so
            // their entries come before the next position.
            raiseError("Failed to apply action", "no node 99");
        }
    }

private:
    std::vector<std::string>& log;
};

// The user-interface root subscribes before any controller.
struct UserInterfaceStandIn {
    std::vector<std::string>& log;
    void onEvent(const NodeRemoveEvent&) { log.push_back("ui clear selection"); }
    void onEvent(const ErrorEvent& event) { log.push_back("ui dialog " + event.title + " / " + event.message); }
};

struct ApplicationStandIn {
    std::vector<std::string>& log;
    void onEvent(const ErrorEvent& event) { log.push_back("log " + event.title + ": " + event.message); }
};

struct EmitterHandler {
    std::vector<emberlume::ParticleEmitter::Shape> shapes;
    void onEvent(const ParticleEmitterShapeEvent& event) { shapes.push_back(event.shape); }
};

// The queues are shared by the whole program, so they are reset on both sides of each test, even
// if a test stops before it unsubscribes.
class EventDeliveryTest : public ::testing::Test {
protected:
    void SetUp() override { events::EventQueueRegistry::resetAll(); }
    void TearDown() override { events::EventQueueRegistry::resetAll(); }

    // Builds a request with a constant property, where only x varies, so that a test can recognise
    // it in the log.
    static NodePositionEvent position(id_t node, double x) {
        return NodePositionEvent{node, emberlume::AnimatedProperty<glm::dvec3>(glm::dvec3(x, 0.0, 0.0))};
    }

    std::vector<std::string> log;
};

TEST_F(EventDeliveryTest, RequestsSentDuringAFrameAreAppliedByTheNextDispatchInTheControllersOrder) {
    UserInterfaceStandIn ui{log};
    // Subscribed before the controller is built, which is why the selection is cleared before the
    // controller handles the same removal.
    EventChannel::subscribe<NodeRemoveEvent>(&ui);
    NodeControllerStandIn controller(log);

    // Sent while the user interface draws: positions first, the removal last.
    EventChannel::queue(position(id_t(1), 1.0));
    EventChannel::queue(NodeNameEvent{id_t(1), "spark"});
    EventChannel::queue(position(id_t(1), 2.0));
    EventChannel::queue(NodeRemoveEvent{id_t(1)});
    EXPECT_TRUE(log.empty());

    controller.dispatch();

    // The removal was queued last and comes out first, because its type is drained first. The two
    // positions keep their order, since they share a queue.
    EXPECT_EQ(log, (std::vector<std::string>{"ui clear selection", "controller remove 1", "controller name spark",
                                             "controller position 1.000000", "controller position 2.000000"}));
    log.clear();
    // A second frame without new requests must deliver nothing; the first one emptied all three
    // queues.
    controller.dispatch();
    EXPECT_TRUE(log.empty());
    EventChannel::unsubscribe<NodeRemoveEvent>(&ui);
}

TEST_F(EventDeliveryTest, ErrorsRaisedDuringADrainReachTheDialogThenTheLogAtOnce) {
    UserInterfaceStandIn ui{log};
    ApplicationStandIn application{log};
    EventChannel::subscribe<ErrorEvent>(&ui);
    EventChannel::subscribe<ErrorEvent>(&application);
    NodeControllerStandIn controller(log);

    EventChannel::queue(position(id_t(99), 1.0));
    EventChannel::queue(position(id_t(2), 3.0));
    controller.dispatch();

    // Both error entries stand between the two positions, the dialog first because it subscribed
    // first.
    EXPECT_EQ(log, (std::vector<std::string>{"controller position 1.000000",
                                             "ui dialog Failed to apply action / no node 99",
                                             "log Failed to apply action: no node 99", "controller position 3.000000"}));
    EXPECT_EQ(EventHandlerQueue<ErrorEvent>::instance().queuedCount(), 0u);
    EventChannel::unsubscribe<ErrorEvent>(&ui);
    EventChannel::unsubscribe<ErrorEvent>(&application);
}

TEST_F(EventDeliveryTest, AnErrorRaisedWithoutHandlersIsLostRatherThanKept) {
    // Sent before there is a handler, so it is gone at once; the dispatch below finds nothing to
    // deliver to the late subscriber.
    raiseError("Failed to set font", "");

    ApplicationStandIn application{log};
    EventChannel::subscribe<ErrorEvent>(&application);
    EventChannel::dispatch<ErrorEvent>();
    EXPECT_TRUE(log.empty());

    raiseError("Failed to set font", "");
    raiseError("Failed to set font", "again");
    // Two errors with the same title are both delivered, with no dispatch in between; they are not
    // merged.
    EXPECT_EQ(log, (std::vector<std::string>{"log Failed to set font: ", "log Failed to set font: again"}));
    EventChannel::unsubscribe<ErrorEvent>(&application);
}

// The emitter shape is the one type sent both ways: queued from the property page, at once
// from the path reset and the viewport.
TEST_F(EventDeliveryTest, ShapeEventsReachTheSameHandlerQueuedOrAtOnce) {
    using Shape = emberlume::ParticleEmitter::Shape;
    EmitterHandler handler;
    EventChannel::subscribe<ParticleEmitterShapeEvent>(&handler);

    EventChannel::queue(ParticleEmitterShapeEvent{id_t(0), Shape::ellipse, {}});
    // Sent second but delivered first, since the ellipse is still waiting in the queue.
    EventHandlerQueue<ParticleEmitterShapeEvent>::instance().broadcast(
        ParticleEmitterShapeEvent{id_t(0), Shape::path, emberlume::Curve<glm::dvec3>()});
    EXPECT_EQ(handler.shapes, (std::vector<Shape>{Shape::path}));

    EventChannel::dispatch<ParticleEmitterShapeEvent>();
    // The queued ellipse arrives last and so would be the shape in force, although the path was
    // sent after it.
    EXPECT_EQ(handler.shapes, (std::vector<Shape>{Shape::path, Shape::ellipse}));
    EventChannel::unsubscribe<ParticleEmitterShapeEvent>(&handler);
}

TEST_F(EventDeliveryTest, BroadcastNotificationsAreDeliveredToHandlersInSubscriptionOrderAndNeverStored) {
    // Two windows of one type tell themselves apart by name, and the flag carried by the event
    // shows up as "refresh" or "keep".
    struct Window {
        std::string name;
        std::vector<std::string>& log;
        void onEvent(const KeyframesUpdatedEvent& event) {
            log.push_back(name + (event.refreshProperty ? " refresh" : " keep"));
        }
    };
    Window propertyWindow{"property window", log};
    Window propertyUpdate{"property update", log};
    EventChannel::subscribe<KeyframesUpdatedEvent>(&propertyWindow);
    EventChannel::subscribe<KeyframesUpdatedEvent>(&propertyUpdate);

    KeyframesUpdatedEvent event;
    event.refreshProperty = true;
    EventHandlerQueue<KeyframesUpdatedEvent>::instance().broadcast(event);

    EXPECT_EQ(log, (std::vector<std::string>{"property window refresh", "property update refresh"}));
    // A broadcast must leave nothing behind, or a later dispatch of this type would deliver the
    // notification twice.
    EXPECT_EQ(EventHandlerQueue<KeyframesUpdatedEvent>::instance().queuedCount(), 0u);
    EventChannel::unsubscribe<KeyframesUpdatedEvent>(&propertyWindow);
    EventChannel::unsubscribe<KeyframesUpdatedEvent>(&propertyUpdate);
}

}
}
