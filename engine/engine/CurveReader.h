#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/common/Curve.h"
#include "engine/computegraph/AnimatedProperty.h"

namespace emberlume {

// Reads a curve's cache exactly as `Curve::at` does, with what that call works out every time
// (whether the cache is empty, its last index as a double) taken once before a particle loop.
// The index is converted through a signed integer: the clamped position keeps it within the
// cache, and the signed conversion is one instruction where the unsigned one branches.
template <typename T>
class CurveReader {
public:
    // Over a table laid out like a cache (one entry per cache entry).
    explicit CurveReader(const std::vector<T>& table)
        : values(table.data()),
          lastIndex(table.empty() ? 0.0 : static_cast<double>(table.size() - 1)),
          empty(table.empty()) {}
    explicit CurveReader(const Curve<T>& curve) : CurveReader(curve.cache()) {}
    explicit CurveReader(const AnimatedProperty<T>& property) : CurveReader(property.result()) {}

    // The position moved into [0, 1]; NaN reads as 0. Shared by the readers of one particle.
    static double clampPosition(double position) {
        if (!(position > 0.0)) {
            return 0.0;
        }
        return position > 1.0 ? 1.0 : position;
    }

    // The entry at a position already clamped by `clampPosition`.
    T atClamped(double clamped) const {
        if (empty) {
            return T(0);
        }
        return values[static_cast<std::int64_t>(clamped * lastIndex)];
    }

    T at(double position) const { return atClamped(clampPosition(position)); }

private:
    const T* values;
    double lastIndex;
    bool empty;
};

}
