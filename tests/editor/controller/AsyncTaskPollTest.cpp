/*
 * Checks what pollAsyncTasks makes of a job that throws: the completion callback is skipped, the
 * error is published as an event and logged, and the lock goes back only for a job queued as
 * holding it. The fixture subscribes itself to error events and flattens each to one string, while
 * the recording interface lists the calls made on it, so a row compares plain lists.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "editor/controller/AsyncTaskPoll.h"
#include "editor/events/ErrorEvent.h"
#include "editor/events/EventChannel.h"
#include "editor/events/EventQueueRegistry.h"
#include "tests/editor/controller/RecordingUserInterface.h"
#include "tests/support/LogCapture.h"

namespace lumeditor::controller {
namespace {

class AsyncTaskPollTest : public ::testing::Test {
public:
    void onEvent(const ui::ErrorEvent& event) { errors.push_back(event.title + ": " + event.message); }

protected:
    AsyncTaskPollTest() { events::EventChannel::subscribe<ui::ErrorEvent>(this); }
    ~AsyncTaskPollTest() override { events::EventQueueRegistry::resetAll(); }

    task::AsyncTaskQueue queue;
    test::RecordingUserInterface userInterface;
    emberlume::test::LogCapture log;
    std::vector<std::string> errors;
};

// A failed job gives back the busy lock only when its owner took it: a conversion takes none,
// and ending a lock it never took would end a running save's busy state.
TEST_F(AsyncTaskPollTest, AFailedJobIsReportedAndGivesBackOnlyALockItTook) {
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
        // The recorders are shared by the rows; without clearing them the second row would also
        // count the first row's error.
        userInterface.calls.clear();
        errors.clear();
        bool completed = false;
        queue.enqueue([]() -> int { throw std::runtime_error("conversion broke"); }, [&](const int&) { completed = true; },
                      row.lock);
        // One poll may come before the job has finished, so it repeats until the queue is empty.
        while (!queue.empty()) {
            pollAsyncTasks(queue, userInterface);
        }
        EXPECT_FALSE(completed);
        EXPECT_EQ(userInterface.calls, row.calls);
        EXPECT_EQ(errors, std::vector<std::string>{"Failed to execute task: conversion broke"});
        EXPECT_TRUE(log.contains("[error] Failed to execute task: conversion broke"));
    }
}

}
}
