#pragma once

#include <cstdint>

#include "editor/graphics/GraphicsDeviceObject.h"

namespace lumeditor::graphics {

// A GPU timer. It cycles: finished (idle) -> start -> running -> check or wait ends the
// measurement -> waiting for the result -> finished once the result is read. A start while
// running or while a result is still outstanding is ignored. Results are nanoseconds.
class Query final : public GraphicsDeviceObject {
public:
    // Raises GraphicsDeviceException "Failed to create query" when the device refuses.
    explicit Query(GraphicsDevice& device);
    Query(Query&& other) noexcept;
    Query& operator=(Query&& other) noexcept;
    ~Query() override;

    void start();
    // The latest known result, without waiting: the previous measurement's while the new one
    // is not yet available.
    std::uint64_t check();
    // The result of the measurement, waiting for it.
    std::uint64_t wait();

private:
    void stop();
    std::uint64_t collect();

    bool running = false;
    bool finished = true;
    std::uint64_t result = 0;
};

}
