/*
 * Declares the node types that compare two values and answer with one bool. Each is its own class
 * over ComputeNodeBase, with a name, a default constructor that sets up its slots and signatures,
 * and an evaluate that computes the answer from the inputs. The nodes keep no result between
 * calls.
 */
#pragma once

#include <string>
#include <vector>

#include "engine/computegraph/ComputeNodeBase.h"

namespace emberlume {

// The comparison node types. The exact ones use VariantValue's == and <, which order
// types before values, on the inputs as they arrive; ApproxEqual compares float forms.

class EqualComputeNode : public ComputeNodeBase<EqualComputeNode> {
public:
    // Defined in the source file and handed to the base by the constructor.
    static const std::string typeName;

    EqualComputeNode();

    // Expects a and b at indices 0 and 1 and returns a list with one bool.
    std::vector<VariantValue> evaluate(const std::vector<VariantValue>& inputs) const override;
};

class NotEqualComputeNode : public ComputeNodeBase<NotEqualComputeNode> {
public:
    static const std::string typeName;

    NotEqualComputeNode();

    std::vector<VariantValue> evaluate(const std::vector<VariantValue>& inputs) const override;
};

// Differs from its siblings in having a parameter, the largest difference that still counts as
// equal.
class ApproxEqualComputeNode : public ComputeNodeBase<ApproxEqualComputeNode> {
public:
    static const std::string typeName;

    ApproxEqualComputeNode();

    std::vector<VariantValue> evaluate(const std::vector<VariantValue>& inputs) const override;
};

// The reference for the other orderings, which swap its operands, negate its test or do both.
class LessComputeNode : public ComputeNodeBase<LessComputeNode> {
public:
    static const std::string typeName;

    LessComputeNode();

    std::vector<VariantValue> evaluate(const std::vector<VariantValue>& inputs) const override;
};

class LessOrEqualComputeNode : public ComputeNodeBase<LessOrEqualComputeNode> {
public:
    static const std::string typeName;

    LessOrEqualComputeNode();

    std::vector<VariantValue> evaluate(const std::vector<VariantValue>& inputs) const override;
};

class GreaterComputeNode : public ComputeNodeBase<GreaterComputeNode> {
public:
    static const std::string typeName;

    GreaterComputeNode();

    std::vector<VariantValue> evaluate(const std::vector<VariantValue>& inputs) const override;
};

class GreaterOrEqualComputeNode : public ComputeNodeBase<GreaterOrEqualComputeNode> {
public:
    static const std::string typeName;

    GreaterOrEqualComputeNode();

    std::vector<VariantValue> evaluate(const std::vector<VariantValue>& inputs) const override;
};

}
