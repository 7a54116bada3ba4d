/*
 * Declares the logic operations as node classes, each handing itself to ComputeNodeBase as the
 * template argument and overriding evaluate. None adds instance data, so evaluate works from its
 * inputs alone, which it reads by slot position.
 */
#pragma once

#include <string>
#include <vector>

#include "engine/computegraph/ComputeNodeBase.h"

namespace emberlume {

// The logic node types. Truth is judged with VariantValue::toBool whatever type
// arrives, so numbers and vectors count as true when their x component is non-zero.

class NegateComputeNode : public ComputeNodeBase<NegateComputeNode> {
public:
    static const std::string typeName;

    NegateComputeNode();

    std::vector<VariantValue> evaluate(const std::vector<VariantValue>& inputs) const override;
};

class AndComputeNode : public ComputeNodeBase<AndComputeNode> {
public:
    static const std::string typeName;

    AndComputeNode();

    std::vector<VariantValue> evaluate(const std::vector<VariantValue>& inputs) const override;
};

class OrComputeNode : public ComputeNodeBase<OrComputeNode> {
public:
    static const std::string typeName;

    OrComputeNode();

    std::vector<VariantValue> evaluate(const std::vector<VariantValue>& inputs) const override;
};

class XorComputeNode : public ComputeNodeBase<XorComputeNode> {
public:
    static const std::string typeName;

    XorComputeNode();

    std::vector<VariantValue> evaluate(const std::vector<VariantValue>& inputs) const override;
};

// Unlike the other four, its result need not be a bool. The predicate comes first, then the value
// for true, then the one for false; both values arrive ready, and evaluate only picks one.
class BranchComputeNode : public ComputeNodeBase<BranchComputeNode> {
public:
    static const std::string typeName;

    BranchComputeNode();

    std::vector<VariantValue> evaluate(const std::vector<VariantValue>& inputs) const override;
};

}
