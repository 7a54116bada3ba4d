#include <gtest/gtest.h>

#include <chrono>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "editor/controller/SyncTaskSlice.h"
#include "editor/events/ErrorEvent.h"
#include "editor/events/EventChannel.h"
#include "editor/events/EventQueueRegistry.h"
#include "tests/support/LogCapture.h"
#include "tests/editor/controller/RecordingUserInterface.h"

namespace lumeditor::controller {
namespace {

using namespace std::chrono_literals;

class SyncTaskSliceTest : public ::testing::Test {
public:
    void onEvent(const ui::ErrorEvent& event) { errors.push_back(event.title + ": " + event.message); }

protected:
    SyncTaskSliceTest() { events::EventChannel::subscribe<ui::ErrorEvent>(this); }
    ~SyncTaskSliceTest() override { events::EventQueueRegistry::resetAll(); }

    task::SyncTaskQueue queue;
    test::RecordingUserInterface userInterface;
    emberlume::test::LogCapture log;
    std::vector<std::string> errors;
};

TEST_F(SyncTaskSliceTest, ALongTaskIsCalledOnceAFrameAndShortOnesShareTheFrame) {
    int longCalls = 0;
    // Its first call outlasts the slice; its second finishes at once.
    queue.enqueue([&] {
        if (++longCalls == 1) {
            std::this_thread::sleep_for(80ms);
        }
        return longCalls == 2;
    });
    std::vector<int> shortCalls(3, 0);
    for (int& calls : shortCalls) {
        queue.enqueue([&calls] {
            ++calls;
            return true;
        });
    }
    runSyncTaskSlice(queue, userInterface);
    EXPECT_EQ(longCalls, 1);
    EXPECT_EQ(shortCalls, (std::vector<int>{0, 0, 0}));

    // The long task completes at the start of this frame's slice; the short ones follow in it.
    runSyncTaskSlice(queue, userInterface);
    EXPECT_EQ(longCalls, 2);
    EXPECT_EQ(shortCalls, (std::vector<int>{1, 1, 1}));
    EXPECT_TRUE(queue.empty());
    EXPECT_TRUE(errors.empty());
}

// The busy lock is counted: a failed task gives back only a lock it took. A preview or export
// takes none, and ending one it never took would end a save's busy state while the save runs.
TEST_F(SyncTaskSliceTest, AFailingTaskIsDroppedReportedAndGivesBackOnlyALockItTook) {
    struct Row {
        const char* name;
        task::BusyLock lock;
        std::vector<std::string> calls;
    };
    const Row rows[] = {
        {"took no lock", task::BusyLock::notTaken, {}},
        {"took the lock", task::BusyLock::taken, {"unlock"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        userInterface.calls.clear();
        errors.clear();
        int failingCalls = 0;
        queue.enqueue(
            [&]() -> bool {
                ++failingCalls;
                throw std::runtime_error("export broke");
            },
            row.lock);
        int nextCalls = 0;
        queue.enqueue([&] {
            ++nextCalls;
            return true;
        });
        runSyncTaskSlice(queue, userInterface);
        EXPECT_EQ(failingCalls, 1);
        EXPECT_EQ(nextCalls, 0);
        EXPECT_EQ(queue.size(), 1u);
        EXPECT_EQ(userInterface.calls, row.calls);
        EXPECT_EQ(errors, std::vector<std::string>{"Failed to execute task: export broke"});
        EXPECT_TRUE(log.contains("[error] Failed to execute task: export broke"));

        runSyncTaskSlice(queue, userInterface);
        EXPECT_EQ(failingCalls, 1);
        EXPECT_EQ(nextCalls, 1);
        EXPECT_EQ(userInterface.calls, row.calls);
    }
}

}
}
