#pragma once

#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/computegraph/ComputeNode.h"

namespace emberlume {

// Makes compute nodes by type name. The process's one factory, `ComputeGraph::nodeFactory`,
// is filled once at start-up and only read afterwards, so reading it needs no lock.
class ComputeNodeFactory {
public:
    void registerBuiltInNodes();

    // The first registration of a name stands and keeps its place in the list.
    template <typename T>
    void registerNode() {
        if (creators.contains(T::typeName)) {
            return;
        }
        names.push_back(T::typeName);
        creators.emplace(T::typeName, []() -> ComputeNode* { return new T(); });
    }

    // Empty when no type is registered under the exact name.
    std::unique_ptr<ComputeNode> create(const std::string& type) const;

    std::vector<std::string> registeredTypes() const { return names; }

private:
    std::unordered_map<std::string, std::function<ComputeNode*()>> creators;
    std::vector<std::string> names;
};

}
