#pragma once

#include <algorithm>
#include <list>
#include <utility>

#include "editor/events/EventBridge.h"
#include "editor/events/EventHandler.h"
#include "editor/events/EventQueueRegistry.h"

namespace lumeditor::events {

// The one delivery point of event type E: its subscribed handlers and its queued events.
// Events are either broadcast (delivered at once, never stored) or queued and delivered by
// the next drain. Subscriptions and unsubscriptions made while a pass of E runs take effect
// when the pass ends. The queue is used from the main thread only and has no locks.
//
// A handler that throws ends the pass: the queue's state is restored, events already handed
// out are dropped (never delivered twice) and later queued events wait for the next drain.
template <typename E>
class EventHandlerQueue {
public:
    static EventHandlerQueue& instance() {
        static EventHandlerQueue queue;
        return queue;
    }

    EventHandlerQueue(const EventHandlerQueue&) = delete;
    EventHandlerQueue& operator=(const EventHandlerQueue&) = delete;

    ~EventHandlerQueue() { reset(); }

    void queue(const E& event) { queuedEvents.push_back(event); }

    void broadcast(const E& event) {
        PassGuard guard(*this);
        for (const auto& entry : handlers) {
            if (!entry.withdrawn) {
                entry.handler->onEvent(event);
            }
        }
    }

    // Delivers every queued event, including those queued by handlers during this drain, to
    // the handlers subscribed when it began. A drain requested from inside a drain of the
    // same type does nothing: the running drain already delivers everything queued.
    void dispatch() {
        if (draining) {
            return;
        }
        draining = true;
        PassGuard guard(*this);
        auto current = queuedEvents.begin();
        try {
            for (; current != queuedEvents.end(); ++current) {
                for (const auto& entry : handlers) {
                    if (!entry.withdrawn) {
                        entry.handler->onEvent(*current);
                    }
                }
            }
        } catch (...) {
            queuedEvents.erase(queuedEvents.begin(), std::next(current));
            draining = false;
            throw;
        }
        queuedEvents.clear();
        draining = false;
    }

    template <typename H>
    void subscribe(H* handler) {
        Entry entry{new EventBridge<E, H>(handler), handler, false};
        if (passDepth > 0) {
            pendingAdditions.push_back(entry);
        } else {
            handlers.push_back(entry);
        }
    }

    template <typename H>
    void unsubscribe(H* handler) {
        const void* target = handler;
        // A bridge added during this pass is not in the handler list yet; withdraw it directly.
        removeAndDelete(pendingAdditions, [target](const Entry& entry) { return entry.target == target; });
        if (passDepth == 0) {
            removeAndDelete(handlers, [target](const Entry& entry) { return entry.target == target; });
            return;
        }
        for (const auto& entry : handlers) {
            bool alreadyPending = std::find(pendingRemovals.begin(), pendingRemovals.end(), entry.handler) !=
                                  pendingRemovals.end();
            if (entry.target == target && !alreadyPending) {
                pendingRemovals.push_back(entry.handler);
            }
        }
    }

    // Unsubscribes an object that is about to be destroyed. Unlike `unsubscribe`, a pass that
    // is running does not call it again: its bridges are skipped at once and deleted when the
    // pass ends, so a handler destroyed by an earlier handler of the same pass is never called.
    template <typename H>
    void withdraw(H* handler) {
        const void* target = handler;
        for (auto& entry : handlers) {
            if (entry.target == target) {
                entry.withdrawn = true;
            }
        }
        unsubscribe(handler);
    }

    void performPendingOperations() {
        handlers.splice(handlers.end(), pendingAdditions);
        for (auto* bridge : pendingRemovals) {
            removeAndDelete(handlers, [bridge](const Entry& entry) { return entry.handler == bridge; });
        }
        pendingRemovals.clear();
    }

    bool delivering() const { return passDepth > 0; }
    std::size_t handlerCount() const { return handlers.size(); }
    std::size_t queuedCount() const { return queuedEvents.size(); }

    // Drops every subscription and every queued event (test support and destruction).
    void reset() {
        passDepth = 0;
        draining = false;
        performPendingOperations();
        removeAndDelete(handlers, [](const Entry&) { return true; });
        queuedEvents.clear();
    }

private:
    EventHandlerQueue() {
        EventQueueRegistry::add([this] { reset(); });
    }

    // Marks a pass and ends it on every path, exceptions included. Passes of one type may
    // nest (a handler broadcasting its own type); deferred operations run when the outermost
    // pass ends, so no walk in progress loses an entry.
    class PassGuard {
    public:
        explicit PassGuard(EventHandlerQueue& queue) : queue(queue) { ++queue.passDepth; }
        ~PassGuard() {
            if (--queue.passDepth == 0) {
                queue.performPendingOperations();
            }
        }

    private:
        EventHandlerQueue& queue;
    };

    // A subscribed bridge and the handler object it forwards to, kept so that unsubscribing
    // can find every bridge of an object whatever its class.
    struct Entry {
        EventHandler<E>* handler;
        const void* target;
        // Set when the target is being destroyed during a pass: skipped until removed.
        bool withdrawn = false;
    };

    template <typename Predicate>
    static void removeAndDelete(std::list<Entry>& entries, Predicate predicate) {
        entries.remove_if([&predicate](const Entry& entry) {
            if (!predicate(entry)) {
                return false;
            }
            delete entry.handler;
            return true;
        });
    }

    std::list<Entry> handlers;
    std::list<Entry> pendingAdditions;
    std::list<EventHandler<E>*> pendingRemovals;
    std::list<E> queuedEvents;
    int passDepth = 0;
    bool draining = false;
};

}
