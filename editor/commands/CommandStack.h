#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <initializer_list>
#include <string>
#include <utility>

#include "editor/commands/CommandClock.h"

namespace lumeditor::commands {

// Undo and redo history of one editable asset, kept as whole snapshots rather than inverse
// operations: undo and redo assign a stored copy to the live asset and keep a copy of the
// state they leave. Besides the snapshots the stack tracks how many steps lead back (undo
// side) or forward (redo side) to the last saved state, so that unsaved changes can be told,
// and the same for the state a save that is still running writes.
template <typename T>
class CommandStack {
public:
    struct Command {
        // Undo side: the state before the change. Redo side: the state after it.
        T asset;
        // Display name and merge key; the user interface shows it up to the first '#'.
        std::string name;
        std::chrono::system_clock::time_point time;
    };

    CommandStack() = default;
    explicit CommandStack(CommandClock clock) : clock(std::move(clock)) {}

    // Records a change whose previous state is `before`; the caller has already changed its
    // live asset. A mergeable change of the same name within the merge window extends the
    // newest command instead, which keeps the state from before its first change.
    void add(const std::string& name, const T& before, bool mergeable) { record(name, before, mergeable); }
    // The same, taking over a snapshot the caller no longer needs instead of copying it.
    void add(const std::string& name, T&& before, bool mergeable) { record(name, std::move(before), mergeable); }
    void undo(T& asset, bool recordRedo);
    void redo(T& asset, bool recordUndo);

    const std::deque<Command>& undoCommands() const { return undoSide; }
    const std::deque<Command>& redoCommands() const { return redoSide; }

    std::uint64_t maxSize() const { return maximum; }
    void maxSize(std::uint64_t size) { maximum = size; }
    double mergeTime() const { return mergeWindow; }
    void mergeTime(double seconds) { mergeWindow = seconds; }

    std::int64_t savedUndoDistance() const { return saved.undo; }
    std::int64_t savedRedoDistance() const { return saved.redo; }
    void markSaved() { saved = Mark::here(); }
    bool hasUnsavedChanges() const { return !saved.current(); }
    // A save writes the state that is current when it starts, and changes may follow while it
    // runs: markWriting() marks that state, and markWritten() makes it the saved one once it is
    // on disk. The current state then counts as saved only when it is still, or again, the
    // state that was written, found without comparing the asset itself.
    void markWriting() { writing = Mark::here(); }
    void markWritten() { saved = writing; }

private:
    // How many steps lead back (undo side) or forward (redo side) from the current state to a
    // marked one; -1 where it can not be reached.
    struct Mark {
        std::int64_t undo = -1;
        std::int64_t redo = -1;
        static Mark here() { return Mark{0, 0}; }
        bool current() const { return undo == 0 || redo == 0; }
    };

    template <typename Snapshot>
    void record(const std::string& name, Snapshot&& before, bool mergeable);
    bool mergesWithNewest(const std::string& name, bool mergeable, std::chrono::system_clock::time_point now) const;
    // Moves the newest command of `from` onto `to` after restoring its snapshot, updating the
    // distances of both marks: the `toSide` distance grows, the `fromSide` one shrinks.
    void transfer(T& asset, std::deque<Command>& from, std::deque<Command>& to, bool record,
                  std::int64_t Mark::*fromSide, std::int64_t Mark::*toSide);
    static void stepAway(std::int64_t& ownDistance, std::int64_t otherDistance);

    std::deque<Command> undoSide;
    std::deque<Command> redoSide;
    std::uint64_t maximum = 100;
    double mergeWindow = 0.0;
    Mark saved;
    Mark writing;
    CommandClock clock = systemCommandClock();
};

template <typename T>
template <typename Snapshot>
void CommandStack<T>::record(const std::string& name, Snapshot&& before, bool mergeable) {
    redoSide.clear();
    auto now = clock();
    if (mergesWithNewest(name, mergeable, now)) {
        undoSide.front().time = now;
        for (Mark* mark : {&saved, &writing}) {
            mark->redo = -1;
            if (mark->undo == 0) {
                mark->undo = -1;
            }
        }
        return;
    }
    // Only the deque's allocation can fail here, and it happens before the snapshot is moved
    // in, so a failed add leaves the caller's snapshot intact (the name is copied first).
    std::string commandName = name;
    undoSide.emplace_front(std::forward<Snapshot>(before), std::move(commandName), now);
    if (undoSide.size() > maximum) {
        undoSide.pop_back();
    }
    for (Mark* mark : {&saved, &writing}) {
        stepAway(mark->undo, mark->redo);
        mark->redo = -1;
    }
}

template <typename T>
bool CommandStack<T>::mergesWithNewest(const std::string& name, bool mergeable,
                                       std::chrono::system_clock::time_point now) const {
    if (!mergeable || undoSide.empty() || undoSide.front().name != name) {
        return false;
    }
    auto age = std::chrono::duration_cast<std::chrono::microseconds>(now - undoSide.front().time);
    return static_cast<double>(age.count()) * 1e-6 <= mergeWindow;
}

template <typename T>
void CommandStack<T>::undo(T& asset, bool recordRedo) {
    transfer(asset, undoSide, redoSide, recordRedo, &Mark::undo, &Mark::redo);
}

template <typename T>
void CommandStack<T>::redo(T& asset, bool recordUndo) {
    transfer(asset, redoSide, undoSide, recordUndo, &Mark::redo, &Mark::undo);
}

template <typename T>
void CommandStack<T>::transfer(T& asset, std::deque<Command>& from, std::deque<Command>& to, bool record,
                               std::int64_t Mark::*fromSide, std::int64_t Mark::*toSide) {
    if (from.empty()) {
        return;
    }
    T left = asset;
    asset = from.front().asset;
    if (record) {
        to.push_front(Command{std::move(left), from.front().name, from.front().time});
    }
    from.pop_front();
    for (Mark* mark : {&saved, &writing}) {
        if (record) {
            stepAway(mark->*toSide, mark->*fromSide);
        }
        if (mark->*fromSide >= 0) {
            --(mark->*fromSide);
        }
    }
}

// One more step now separates the saved state from the current one on this side: a known
// distance grows, and a saved state that was current (on either side) is one step away.
template <typename T>
void CommandStack<T>::stepAway(std::int64_t& ownDistance, std::int64_t otherDistance) {
    if (ownDistance > 0) {
        ++ownDistance;
    } else if (ownDistance == 0 || otherDistance == 0) {
        ownDistance = 1;
    }
}

}
