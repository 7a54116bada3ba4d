/*
 * Declares node types for graphs, each a stateless calculation from input values to output values
 * apart from the curve node, which also reads a parameter. Every class passes itself to
 * `ComputeNodeBase` as the template argument, its constructor fixes the slots and signatures, and
 * `evaluate` returns the outputs in slot order.
 */
#pragma once

#include <string>
#include <vector>

#include "engine/computegraph/ComputeNodeBase.h"

namespace emberlume {

// The utility node types: a keyframe curve lookup, and the splitting and merging of
// vectors.

class CurveComputeNode : public ComputeNodeBase<CurveComputeNode> {
public:
    static const std::string typeName;

    CurveComputeNode();

    // The result depends on the node's current curve parameter as well as on the input, and comes
    // back as one float.
    std::vector<VariantValue> evaluate(const std::vector<VariantValue>& inputs) const override;
};

class Split2ComputeNode : public ComputeNodeBase<Split2ComputeNode> {
public:
    static const std::string typeName;

    Split2ComputeNode();

    // Expects one input and returns two floats, x before y.
    std::vector<VariantValue> evaluate(const std::vector<VariantValue>& inputs) const override;
};

class Split3ComputeNode : public ComputeNodeBase<Split3ComputeNode> {
public:
    static const std::string typeName;

    Split3ComputeNode();

    std::vector<VariantValue> evaluate(const std::vector<VariantValue>& inputs) const override;
};

class Split4ComputeNode : public ComputeNodeBase<Split4ComputeNode> {
public:
    static const std::string typeName;

    Split4ComputeNode();

    std::vector<VariantValue> evaluate(const std::vector<VariantValue>& inputs) const override;
};

class Merge2ComputeNode : public ComputeNodeBase<Merge2ComputeNode> {
public:
    static const std::string typeName;

    Merge2ComputeNode();

    // Expects two inputs, x before y, and returns a single vector; it undoes what
    // `Split2ComputeNode` does.
    std::vector<VariantValue> evaluate(const std::vector<VariantValue>& inputs) const override;
};

class Merge3ComputeNode : public ComputeNodeBase<Merge3ComputeNode> {
public:
    static const std::string typeName;

    Merge3ComputeNode();

    std::vector<VariantValue> evaluate(const std::vector<VariantValue>& inputs) const override;
};

class Merge4ComputeNode : public ComputeNodeBase<Merge4ComputeNode> {
public:
    static const std::string typeName;

    Merge4ComputeNode();

    std::vector<VariantValue> evaluate(const std::vector<VariantValue>& inputs) const override;
};

}
