#include "engine/computegraph/ComputeNodeFactory.h"

#include "engine/computegraph/OutputComputeNode.h"

namespace emberlume {

void ComputeNodeFactory::registerBuiltInNodes() { registerNode<OutputComputeNode>(); }

std::unique_ptr<ComputeNode> ComputeNodeFactory::create(const std::string& type) const {
    auto found = creators.find(type);
    if (found == creators.end()) {
        return nullptr;
    }
    return std::unique_ptr<ComputeNode>(found->second());
}

}
