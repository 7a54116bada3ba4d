/*
 * Declares the nodes that feed fixed values into a compute graph. Each class passes itself to
 * ComputeNodeBase, which uses that type to supply cloneImpl, and adds its type name, its
 * description through the default constructor, and its evaluation.
 */
#pragma once

#include <string>
#include <vector>

#include "engine/computegraph/ComputeNodeBase.h"

namespace emberlume {

// The constant node types: each hands on the value of its one parameter, unchanged.

class BooleanConstantComputeNode : public ComputeNodeBase<BooleanConstantComputeNode> {
public:
    // Public because the factory's registerNode reads it as T::typeName.
    static const std::string typeName;

    // Must stay callable without arguments: both cloneImpl and the factory default-construct the
    // type.
    BooleanConstantComputeNode();

    // Returns exactly one element, matching the single output slot. The parameter value is read on
    // each call, so an edit shows in the next evaluation.
    std::vector<VariantValue> evaluate(const std::vector<VariantValue>& inputs) const override;
};

class IntegerConstantComputeNode : public ComputeNodeBase<IntegerConstantComputeNode> {
public:
    static const std::string typeName;

    IntegerConstantComputeNode();

    std::vector<VariantValue> evaluate(const std::vector<VariantValue>& inputs) const override;
};

class NumberConstantComputeNode : public ComputeNodeBase<NumberConstantComputeNode> {
public:
    static const std::string typeName;

    NumberConstantComputeNode();

    std::vector<VariantValue> evaluate(const std::vector<VariantValue>& inputs) const override;
};

class Vector2ConstantComputeNode : public ComputeNodeBase<Vector2ConstantComputeNode> {
public:
    static const std::string typeName;

    Vector2ConstantComputeNode();

    std::vector<VariantValue> evaluate(const std::vector<VariantValue>& inputs) const override;
};

class Vector3ConstantComputeNode : public ComputeNodeBase<Vector3ConstantComputeNode> {
public:
    static const std::string typeName;

    Vector3ConstantComputeNode();

    std::vector<VariantValue> evaluate(const std::vector<VariantValue>& inputs) const override;
};

class Vector4ConstantComputeNode : public ComputeNodeBase<Vector4ConstantComputeNode> {
public:
    static const std::string typeName;

    Vector4ConstantComputeNode();

    std::vector<VariantValue> evaluate(const std::vector<VariantValue>& inputs) const override;
};

// Kept apart from the four-component vector by its own type name, so a stored color node is
// recreated as a color node although both output float4.
class ColorConstantComputeNode : public ComputeNodeBase<ColorConstantComputeNode> {
public:
    static const std::string typeName;

    ColorConstantComputeNode();

    std::vector<VariantValue> evaluate(const std::vector<VariantValue>& inputs) const override;
};

}
