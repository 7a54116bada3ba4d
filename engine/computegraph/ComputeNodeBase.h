#pragma once

#include <memory>
#include <utility>

#include "engine/computegraph/ComputeNode.h"

namespace emberlume {

// Gives every node type T its `cloneImpl`: a fresh, default-constructed T.
template <typename T>
class ComputeNodeBase : public ComputeNode {
public:
    template <typename... Args>
    explicit ComputeNodeBase(Args&&... args) : ComputeNode(std::forward<Args>(args)...) {}

    std::unique_ptr<ComputeNode> cloneImpl() const override { return std::make_unique<T>(); }
};

}
