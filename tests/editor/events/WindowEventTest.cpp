/*
 * Tests how a window event stores a dropped path in storage of limited size, and how such events
 * pass through the event queue. The path tests work on a single event without the bus. The last
 * test subscribes a Drops listener, queues three events and dispatches them, so the fixture resets
 * the shared queues around each test.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "editor/events/EventChannel.h"
#include "editor/platform/WindowEvent.h"

namespace lumeditor::platform {
namespace {

struct Drops {
    std::vector<std::string> paths;
    // Other event types are skipped, and the path is copied into a string so that it outlives the
    // event.
    void onEvent(const WindowEvent& event) {
        if (event.type == WindowEvent::Type::fileDrop) {
            paths.emplace_back(event.droppedPath());
        }
    }
};

class WindowEventTest : public ::testing::Test {
protected:
    void SetUp() override { events::EventQueueRegistry::resetAll(); }
    void TearDown() override { events::EventQueueRegistry::resetAll(); }
};

TEST_F(WindowEventTest, DroppedPathsAreCutAtTheStorageAndZeroFilled) {
    struct Case {
        std::string name;
        std::string path;
        std::size_t expectedLength;
    };
    const Case cases[] = {
        {"empty", "", 0},
        {"short", "/home/artist/fire.emfx", 22},
        {"exactly the storage", std::string(4096, 'a'), 4096},
        {"longer than the storage", std::string(4096, 'b') + std::string(904, 'c'), 4096},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        WindowEvent event;
        event.type = WindowEvent::Type::fileDrop;
        // Fills the storage with x first, so bytes that the second call failed to clear would show
        // up in the loop below.
        event.setDroppedPath(std::string(5000, 'x'));
        event.setDroppedPath(row.path);

        EXPECT_EQ(event.fileDrop.pathLength, row.expectedLength);
        EXPECT_EQ(event.droppedPath(), std::string_view(row.path).substr(0, row.expectedLength));
        // Covers all 4096 bytes for the empty path and none for a full one, whose end is therefore
        // marked by the length and not by a zero.
        for (std::size_t i = row.expectedLength; i < WindowEvent::maxPathLength; ++i) {
            ASSERT_EQ(event.fileDrop.path[i], '\0') << "at " << i;
        }
    }
}

TEST_F(WindowEventTest, AnOversizedPathLengthNeverReadsPastTheStorage) {
    WindowEvent event;
    event.setDroppedPath(std::string(4096, 'p'));
    // Sets the length to 1048576 directly, bypassing setDroppedPath, so droppedPath itself has to
    // limit it.
    event.fileDrop.pathLength = 1u << 20;

    EXPECT_EQ(event.droppedPath().size(), WindowEvent::maxPathLength);
}

TEST_F(WindowEventTest, ANewEventHoldsNoStalePayload) {
    WindowEvent event;
    EXPECT_EQ(event.window, nullptr);
    EXPECT_EQ(event.fileDrop.pathLength, 0u);
    EXPECT_EQ(event.droppedPath(), "");

    event.type = WindowEvent::Type::focus;
    event.focus = WindowEvent::Focus{true};
    EXPECT_TRUE(event.focus.focused);
}

TEST_F(WindowEventTest, QueuedWindowEventsArriveInOrderWithTheirPayload) {
    Drops drops;
    events::EventChannel::subscribe<WindowEvent>(&drops);
    {
        WindowEvent first;
        first.type = WindowEvent::Type::fileDrop;
        first.setDroppedPath("/tmp/one.emfx");
        events::EventChannel::queue(first);
        // Reuses the event after queueing; the queued copy must keep the first path.
        first.setDroppedPath("/tmp/changed.emfx");

        WindowEvent key;
        key.type = WindowEvent::Type::keyDown;
        // Sits between the two drops to show that another event type does not disturb their order.
        key.key = WindowEvent::Key{65, 38, 2};
        events::EventChannel::queue(key);

        WindowEvent second;
        second.type = WindowEvent::Type::fileDrop;
        second.setDroppedPath("/tmp/two.emfx");
        events::EventChannel::queue(second);
    }
    // Queueing alone must not call the listener.
    EXPECT_TRUE(drops.paths.empty());

    events::EventChannel::dispatch<WindowEvent>();

    EXPECT_EQ(drops.paths, (std::vector<std::string>{"/tmp/one.emfx", "/tmp/two.emfx"}));
    events::EventChannel::unsubscribe<WindowEvent>(&drops);
}

}
}
