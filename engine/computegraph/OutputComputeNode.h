#pragma once

#include <string>
#include <vector>

#include "engine/computegraph/ComputeNodeBase.h"

namespace emberlume {

// Node 0 of every property's graph: evaluation starts here, and its one input is the
// graph's result, passed on without any cast.
class OutputComputeNode : public ComputeNodeBase<OutputComputeNode> {
public:
    static const std::string typeName;

    OutputComputeNode();

    std::vector<VariantValue> evaluate(const std::vector<VariantValue>& inputs) const override;
};

}
