/*
 * Pins down how events reach handlers: queued ones wait for a dispatch of their type, while a
 * broadcast arrives at once. Most of the tests change subscriptions, queue more events or throw
 * from inside a handler, and then read the order of delivery from one shared log. Each event type
 * has its own queue, reached through a single instance, so state would carry over between tests
 * without the fixture's resets.
 */
#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "editor/events/EventChannel.h"

namespace lumeditor::events {
namespace {

struct Ping {
    int value = 0;
};

// A second type with its own queue, used to show that draining one type leaves the other waiting.
struct Pong {
    std::string text;
};

// Records what it receives in a log shared by all recorders of a test, so the order of
// delivery across handlers is visible.
struct Recorder {
    std::string name;
    std::vector<std::string>* log;
    // Optional action, run after the event is logged, so the log shows a delivery even if the
    // action throws or starts another one.
    std::function<void(const Ping&)> onPing;

    void onEvent(const Ping& event) {
        log->push_back(name + ":" + std::to_string(event.value));
        if (onPing) {
            onPing(event);
        }
    }
    void onEvent(const Pong& event) { log->push_back(name + ":" + event.text); }
};

// The queues outlive each test, whereas the recorders are locals of the test body and are gone by
// TearDown. Resetting at both ends keeps handlers and events of one test, even a failed one, out
// of the next.
class EventBusTest : public ::testing::Test {
protected:
    void SetUp() override { EventQueueRegistry::resetAll(); }
    void TearDown() override { EventQueueRegistry::resetAll(); }

    std::vector<std::string> log;
};

TEST_F(EventBusTest, QueuedEventsReachEveryHandlerInOrderAtTheNextDrain) {
    Recorder a{"a", &log, {}};
    Recorder b{"b", &log, {}};
    EventChannel::subscribe<Ping>(&a);
    EventChannel::subscribe<Ping>(&b);

    EventChannel::queue(Ping{1});
    EventChannel::queue(Ping{2});
    EXPECT_TRUE(log.empty());

    EventChannel::dispatch<Ping>();
    // The first event goes to both handlers before the second event starts; the order is by event,
    // then by subscription.
    EXPECT_EQ(log, (std::vector<std::string>{"a:1", "b:1", "a:2", "b:2"}));
    EXPECT_EQ(EventHandlerQueue<Ping>::instance().queuedCount(), 0u);

    EventChannel::dispatch<Ping>();
    EXPECT_EQ(log.size(), 4u);
}

// The broadcast overtakes Ping 1, which was queued earlier, and neither delivers it nor drops it.
TEST_F(EventBusTest, BroadcastDeliversAtOnceAndLeavesQueuedEventsAlone) {
    Recorder a{"a", &log, {}};
    EventChannel::subscribe<Ping>(&a);
    EventChannel::queue(Ping{1});

    EventHandlerQueue<Ping>::instance().broadcast(Ping{7});
    EXPECT_EQ(log, (std::vector<std::string>{"a:7"}));

    EventChannel::dispatch<Ping>();
    EXPECT_EQ(log, (std::vector<std::string>{"a:7", "a:1"}));
}

TEST_F(EventBusTest, EventQueuedDuringItsOwnDrainIsDeliveredInThatDrainAfterEarlierOnes) {
    Recorder a{"a", &log, {}};
    a.onPing = [](const Ping& event) {
        if (event.value == 1) {
            // Goes to the end of the queue being drained, behind Ping 2, so 3 is logged last but
            // in the same dispatch. A handler that always queued its own type again would keep the
            // drain from ending.
            EventChannel::queue(Ping{3});
            EventChannel::queue(Pong{"later"});
        }
    };
    Recorder b{"b", &log, {}};
    EventChannel::subscribe<Ping>(&a);
    EventChannel::subscribe<Ping>(&b);
    EventChannel::subscribe<Pong>(&b);

    EventChannel::queue(Ping{1});
    EventChannel::queue(Ping{2});
    EventChannel::dispatch<Ping>();
    // No Pong appears here although it was queued during this drain: the dispatch covers Ping
    // alone.
    EXPECT_EQ(log, (std::vector<std::string>{"a:1", "b:1", "a:2", "b:2", "a:3", "b:3"}));

    EventChannel::dispatch<Pong>();
    EXPECT_EQ(log.back(), "b:later");
}

TEST_F(EventBusTest, HandlerSubscribedDuringAPassWaitsForTheNextPass) {
    Recorder late{"late", &log, {}};
    Recorder a{"a", &log, {}};
    a.onPing = [&late](const Ping& event) {
        if (event.value == 1) {
            EventChannel::subscribe<Ping>(&late);
        }
    };
    EventChannel::subscribe<Ping>(&a);

    EventChannel::queue(Ping{1});
    EventChannel::queue(Ping{2});
    EventChannel::dispatch<Ping>();
    // The whole drain is one pass, not one pass for each event: late joins during Ping 1 and still
    // misses Ping 2.
    EXPECT_EQ(log, (std::vector<std::string>{"a:1", "a:2"}));

    EventHandlerQueue<Ping>::instance().broadcast(Ping{5});
    EXPECT_EQ(log, (std::vector<std::string>{"a:1", "a:2", "a:5", "late:5"}));
}

TEST_F(EventBusTest, HandlerUnsubscribedDuringAPassIsStillCalledInItThenGone) {
    Recorder b{"b", &log, {}};
    Recorder a{"a", &log, {}};
    // Runs again on the second broadcast, when b is already gone, and must then change nothing.
    a.onPing = [&b](const Ping&) { EventChannel::unsubscribe<Ping>(&b); };
    EventChannel::subscribe<Ping>(&a);
    EventChannel::subscribe<Ping>(&b);

    EventHandlerQueue<Ping>::instance().broadcast(Ping{1});
    // The removal is held back until the pass ends, so b still gets Ping 1, and only then does the
    // count drop to 1.
    EXPECT_EQ(log, (std::vector<std::string>{"a:1", "b:1"}));
    EXPECT_EQ(EventHandlerQueue<Ping>::instance().handlerCount(), 1u);

    EventHandlerQueue<Ping>::instance().broadcast(Ping{2});
    EXPECT_EQ(log.back(), "a:2");
}

// Unlike unsubscribe, withdraw takes effect in the middle of a pass: b misses even Ping 1, which a
// is still handling. The entry is gone from the count after the pass.
TEST_F(EventBusTest, HandlerWithdrawnDuringAPassIsNotCalledAgainInIt) {
    Recorder b{"b", &log, {}};
    Recorder a{"a", &log, {}};
    a.onPing = [&b](const Ping& event) {
        if (event.value == 1) {
            EventChannel::withdraw<Ping>(&b);
        }
    };
    EventChannel::subscribe<Ping>(&a);
    EventChannel::subscribe<Ping>(&b);

    EventChannel::queue(Ping{1});
    EventChannel::queue(Ping{2});
    EventChannel::dispatch<Ping>();
    EXPECT_EQ(log, (std::vector<std::string>{"a:1", "a:2"}));
    EXPECT_EQ(EventHandlerQueue<Ping>::instance().handlerCount(), 1u);

    EventChannel::withdraw<Ping>(&a);
    EXPECT_EQ(EventHandlerQueue<Ping>::instance().handlerCount(), 0u);
}

// Changes asked for during a pass must be applied in the order they were made: one subscription,
// its removal, and a second removal that finds nothing. The one handler left is a.
TEST_F(EventBusTest, SubscribeThenUnsubscribeWithinOnePassLeavesNoHandler) {
    Recorder late{"late", &log, {}};
    Recorder a{"a", &log, {}};
    a.onPing = [&late](const Ping&) {
        EventChannel::subscribe<Ping>(&late);
        EventChannel::unsubscribe<Ping>(&late);
        EventChannel::unsubscribe<Ping>(&late);
    };
    EventChannel::subscribe<Ping>(&a);
    EventHandlerQueue<Ping>::instance().broadcast(Ping{1});
    EXPECT_EQ(EventHandlerQueue<Ping>::instance().handlerCount(), 1u);
}

TEST_F(EventBusTest, UnsubscribingAnUnknownObjectOrTwiceChangesNothing) {
    Recorder a{"a", &log, {}};
    Recorder stranger{"s", &log, {}};
    EventChannel::subscribe<Ping>(&a);
    EventChannel::unsubscribe<Ping>(&stranger);
    EXPECT_EQ(EventHandlerQueue<Ping>::instance().handlerCount(), 1u);
    EventChannel::unsubscribe<Ping>(&a);
    EventChannel::unsubscribe<Ping>(&a);
    EXPECT_EQ(EventHandlerQueue<Ping>::instance().handlerCount(), 0u);
}

// The first dispatch uses up the event although nobody listens, so a handler that subscribes later
// does not receive it.
TEST_F(EventBusTest, EventsWithoutHandlersAreDroppedAtTheDrain) {
    EventChannel::queue(Ping{1});
    EventChannel::dispatch<Ping>();
    Recorder a{"a", &log, {}};
    EventChannel::subscribe<Ping>(&a);
    EventChannel::dispatch<Ping>();
    EXPECT_TRUE(log.empty());
}

TEST_F(EventBusTest, ThrowingHandlerRestoresTheQueueAndNeverRedeliversAnEvent) {
    Recorder a{"a", &log, {}};
    Recorder late{"late", &log, {}};
    a.onPing = [&late](const Ping& event) {
        if (event.value == 2) {
            EventChannel::subscribe<Ping>(&late);
            throw std::runtime_error("handler failed");
        }
    };
    EventChannel::subscribe<Ping>(&a);
    EventChannel::queue(Ping{1});
    EventChannel::queue(Ping{2});
    EventChannel::queue(Ping{3});

    // Ping 2 leaves the queue before its handler fails, so only Ping 3 remains. The subscription
    // made just before the throw still takes effect, which gives two handlers.
    EXPECT_THROW(EventChannel::dispatch<Ping>(), std::runtime_error);
    auto& queue = EventHandlerQueue<Ping>::instance();
    EXPECT_FALSE(queue.delivering());
    EXPECT_EQ(queue.handlerCount(), 2u);
    EXPECT_EQ(queue.queuedCount(), 1u);

    log.clear();
    EventChannel::dispatch<Ping>();
    // Delivery resumes with Ping 3; Ping 2 is not sent again, not even to late, which never saw
    // it.
    EXPECT_EQ(log, (std::vector<std::string>{"a:3", "late:3"}));

    a.onPing = [](const Ping&) { throw std::runtime_error("again"); };
    // A broadcast must also clear the delivering state on a throw, or later subscription changes
    // would go on being deferred.
    EXPECT_THROW(queue.broadcast(Ping{4}), std::runtime_error);
    EXPECT_FALSE(queue.delivering());
}

TEST_F(EventBusTest, NestedBroadcastOfTheSameTypeKeepsDeferralUntilTheOuterPassEnds) {
    Recorder b{"b", &log, {}};
    Recorder a{"a", &log, {}};
    a.onPing = [&b](const Ping& event) {
        if (event.value == 1) {
            // The inner pass runs to its end while a is still handling Ping 1, which puts a:2 and
            // b:2 before b:1.
            EventHandlerQueue<Ping>::instance().broadcast(Ping{2});
            EventChannel::unsubscribe<Ping>(&b);
        }
    };
    EventChannel::subscribe<Ping>(&a);
    EventChannel::subscribe<Ping>(&b);
    EventHandlerQueue<Ping>::instance().broadcast(Ping{1});
    // The b:1 at the end shows that the end of the inner pass did not end the deferral: b was
    // unsubscribed after it, yet the outer pass still calls b.
    EXPECT_EQ(log, (std::vector<std::string>{"a:1", "a:2", "b:2", "b:1"}));
    EXPECT_EQ(EventHandlerQueue<Ping>::instance().handlerCount(), 1u);
}

}
}
