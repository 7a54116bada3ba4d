#pragma once

#include <memory>
#include <utility>

namespace emberlume {

// A value that copies share until one of them asks for it mutably. The editor keeps hundreds
// of whole effect snapshots in its undo history, and the large arrays of a resource or a node
// (mesh vertices, vector-field cells, acceleration grids) almost never change between them.
//
// A reference from `mutate()` is good for writing only until the holder is next copied; copy
// and write one holder on one thread at a time (readers of const holders may run anywhere).
template <typename T>
class CopyOnWrite {
public:
    CopyOnWrite() = default;
    explicit CopyOnWrite(T value) : shared(std::make_shared<T>(std::move(value))) {}

    // A moved-from holder reads as a default value.
    const T& get() const { return shared ? *shared : emptyValue(); }

    // Gives this holder a value of its own first when copies share it.
    T& mutate() {
        if (!shared) {
            shared = std::make_shared<T>();
        } else if (shared.use_count() > 1) {
            shared = std::make_shared<T>(*shared);
        }
        return *shared;
    }

    // Whether two holders hold the very same value (copies not yet written to).
    bool sharesWith(const CopyOnWrite& other) const { return shared != nullptr && shared == other.shared; }

    bool operator==(const CopyOnWrite& other) const { return shared == other.shared || get() == other.get(); }

private:
    static const T& emptyValue() {
        static const T empty{};
        return empty;
    }

    std::shared_ptr<T> shared;
};

}
