/*
 * Times GPU work through one device query, with two flags that keep the device calls in order.
 * start needs running false and finished true; check and wait both end a running measurement
 * before they ask for its result. Reading that result in collect is what lets the next start
 * through.
 */
#include "editor/graphics/Query.h"

#include <utility>

namespace lumeditor::graphics {

Query::Query(GraphicsDevice& device) : GraphicsDeviceObject(device) {
    handle = device.createQuery();
    if (handle == invalidHandle) {
        throw GraphicsDeviceException("Failed to create query");
    }
}

Query::Query(Query&& other) noexcept
    : GraphicsDeviceObject(std::move(other)),
      running(std::exchange(other.running, false)),
      finished(std::exchange(other.finished, true)),
      result(std::exchange(other.result, 0)) {}

Query& Query::operator=(Query&& other) noexcept {
    if (this != &other) {
        takeOver(other, &GraphicsDevice::destroyQuery);
        running = std::exchange(other.running, false);
        finished = std::exchange(other.finished, true);
        result = std::exchange(other.result, 0);
    }
    return *this;
}

Query::~Query() {
    release(&GraphicsDevice::destroyQuery);
}

void Query::start() {
    if (running || !finished) {
        return;
    }
    device->beginQuery(handle);
    running = true;
    finished = false;
}

void Query::stop() {
    if (running) {
        device->endQuery();
        running = false;
    }
}

std::uint64_t Query::collect() {
    result = device->getQueryResult(handle);
    finished = true;
    return result;
}

std::uint64_t Query::check() {
    stop();
    if (!device->isQueryResultReady(handle)) {
        // finished stays false here, so start does nothing until a later check or wait reaches
        // collect.
        return result;
    }
    return collect();
}

std::uint64_t Query::wait() {
    stop();
    return collect();
}

}
