/*
 * Declares one class per math operation, each supplying its own typeName, constructor and evaluate
 * to the shared base template. The constructors describe a node's slots, signatures and defaults;
 * evaluate is const and computes one result from the input vector. The classes add no instance
 * data, so a result depends on the inputs alone, which are read by position in slot order.
 */
#pragma once

#include <string>
#include <vector>

#include "engine/computegraph/ComputeNodeBase.h"

namespace emberlume {

// The math node types: arithmetic, functions, ranges, interpolation and vector operations.
// Each decides by the runtime type of its input 0, since the graph hands inputs over
// unconverted, and gives a none value for a type it has no rule for.

class AddComputeNode : public ComputeNodeBase<AddComputeNode> {
public:
    static const std::string typeName;

    AddComputeNode();

    std::vector<VariantValue> evaluate(const std::vector<VariantValue>& inputs) const override;
};

class SubtractComputeNode : public ComputeNodeBase<SubtractComputeNode> {
public:
    static const std::string typeName;

    SubtractComputeNode();

    std::vector<VariantValue> evaluate(const std::vector<VariantValue>& inputs) const override;
};

class MultiplyComputeNode : public ComputeNodeBase<MultiplyComputeNode> {
public:
    static const std::string typeName;

    MultiplyComputeNode();

    std::vector<VariantValue> evaluate(const std::vector<VariantValue>& inputs) const override;
};

class DivideComputeNode : public ComputeNodeBase<DivideComputeNode> {
public:
    static const std::string typeName;

    DivideComputeNode();

    std::vector<VariantValue> evaluate(const std::vector<VariantValue>& inputs) const override;
};

// Ints and floats follow different sign rules for negative input, so changing input 0 from int to
// float can change more than the result's type.
class ModComputeNode : public ComputeNodeBase<ModComputeNode> {
public:
    static const std::string typeName;

    ModComputeNode();

    std::vector<VariantValue> evaluate(const std::vector<VariantValue>& inputs) const override;
};

// An int base gives an int result, even for a negative exponent; a negative float base with a
// fractional exponent gives NaN.
class PowComputeNode : public ComputeNodeBase<PowComputeNode> {
public:
    static const std::string typeName;

    PowComputeNode();

    std::vector<VariantValue> evaluate(const std::vector<VariantValue>& inputs) const override;
};

// The base is e. The result becomes infinity once a component passes about 709.78, the limit of a
// double.
class ExpComputeNode : public ComputeNodeBase<ExpComputeNode> {
public:
    static const std::string typeName;

    ExpComputeNode();

    std::vector<VariantValue> evaluate(const std::vector<VariantValue>& inputs) const override;
};

// Natural logarithm: a component of 0 gives minus infinity and a negative one gives NaN.
class LogComputeNode : public ComputeNodeBase<LogComputeNode> {
public:
    static const std::string typeName;

    LogComputeNode();

    std::vector<VariantValue> evaluate(const std::vector<VariantValue>& inputs) const override;
};

class SignComputeNode : public ComputeNodeBase<SignComputeNode> {
public:
    static const std::string typeName;

    SignComputeNode();

    std::vector<VariantValue> evaluate(const std::vector<VariantValue>& inputs) const override;
};

class AbsComputeNode : public ComputeNodeBase<AbsComputeNode> {
public:
    static const std::string typeName;

    AbsComputeNode();

    std::vector<VariantValue> evaluate(const std::vector<VariantValue>& inputs) const override;
};

class MinComputeNode : public ComputeNodeBase<MinComputeNode> {
public:
    static const std::string typeName;

    MinComputeNode();

    std::vector<VariantValue> evaluate(const std::vector<VariantValue>& inputs) const override;
};

class MaxComputeNode : public ComputeNodeBase<MaxComputeNode> {
public:
    static const std::string typeName;

    MaxComputeNode();

    std::vector<VariantValue> evaluate(const std::vector<VariantValue>& inputs) const override;
};

// Takes the value first, then the lower and the upper bound. For a vector, the bounds are
// converted to its type and applied per component.
class ClampComputeNode : public ComputeNodeBase<ClampComputeNode> {
public:
    static const std::string typeName;

    ClampComputeNode();

    std::vector<VariantValue> evaluate(const std::vector<VariantValue>& inputs) const override;
};

// The third input is one float factor shared by all components, unlike the bounds of Clamp. Input
// 0 must be a float or a vector; an int gives none.
class LerpComputeNode : public ComputeNodeBase<LerpComputeNode> {
public:
    static const std::string typeName;

    LerpComputeNode();

    std::vector<VariantValue> evaluate(const std::vector<VariantValue>& inputs) const override;
};

// Rounds towards minus infinity, -1.5 giving -2; the result stays a float.
class FloorComputeNode : public ComputeNodeBase<FloorComputeNode> {
public:
    static const std::string typeName;

    FloorComputeNode();

    std::vector<VariantValue> evaluate(const std::vector<VariantValue>& inputs) const override;
};

// Rounds towards plus infinity, so -1.5 gives -1 and 1.2 gives 2.
class CeilComputeNode : public ComputeNodeBase<CeilComputeNode> {
public:
    static const std::string typeName;

    CeilComputeNode();

    std::vector<VariantValue> evaluate(const std::vector<VariantValue>& inputs) const override;
};

// Halves go away from zero: 2.5 gives 3 and -2.5 gives -3.
class RoundComputeNode : public ComputeNodeBase<RoundComputeNode> {
public:
    static const std::string typeName;

    RoundComputeNode();

    std::vector<VariantValue> evaluate(const std::vector<VariantValue>& inputs) const override;
};

// A negative component gives NaN in its own place and leaves the other components alone.
class SqrtComputeNode : public ComputeNodeBase<SqrtComputeNode> {
public:
    static const std::string typeName;

    SqrtComputeNode();

    std::vector<VariantValue> evaluate(const std::vector<VariantValue>& inputs) const override;
};

// The input is in radians, as it is for CosComputeNode.
class SinComputeNode : public ComputeNodeBase<SinComputeNode> {
public:
    static const std::string typeName;

    SinComputeNode();

    std::vector<VariantValue> evaluate(const std::vector<VariantValue>& inputs) const override;
};

class CosComputeNode : public ComputeNodeBase<CosComputeNode> {
public:
    static const std::string typeName;

    CosComputeNode();

    std::vector<VariantValue> evaluate(const std::vector<VariantValue>& inputs) const override;
};

// Components outside [-1, 1] give NaN; the angle lies between -pi/2 and pi/2.
class AsinComputeNode : public ComputeNodeBase<AsinComputeNode> {
public:
    static const std::string typeName;

    AsinComputeNode();

    std::vector<VariantValue> evaluate(const std::vector<VariantValue>& inputs) const override;
};

// Takes the same range as AsinComputeNode, but the angle runs from 0 for an input of 1 to pi for
// -1.
class AcosComputeNode : public ComputeNodeBase<AcosComputeNode> {
public:
    static const std::string typeName;

    AcosComputeNode();

    std::vector<VariantValue> evaluate(const std::vector<VariantValue>& inputs) const override;
};

class DotComputeNode : public ComputeNodeBase<DotComputeNode> {
public:
    static const std::string typeName;

    DotComputeNode();

    std::vector<VariantValue> evaluate(const std::vector<VariantValue>& inputs) const override;
};

class CrossComputeNode : public ComputeNodeBase<CrossComputeNode> {
public:
    static const std::string typeName;

    CrossComputeNode();

    std::vector<VariantValue> evaluate(const std::vector<VariantValue>& inputs) const override;
};

class NormalizeComputeNode : public ComputeNodeBase<NormalizeComputeNode> {
public:
    static const std::string typeName;

    NormalizeComputeNode();

    std::vector<VariantValue> evaluate(const std::vector<VariantValue>& inputs) const override;
};

// Shares its squared sum with NormalizeComputeNode, but returns a float instead of a vector.
class VectorLengthComputeNode : public ComputeNodeBase<VectorLengthComputeNode> {
public:
    static const std::string typeName;

    VectorLengthComputeNode();

    std::vector<VariantValue> evaluate(const std::vector<VariantValue>& inputs) const override;
};

// The value comes before the edge. A value equal to the edge gives 1, and so does a NaN on either
// side, because only "below" gives 0.
class StepComputeNode : public ComputeNodeBase<StepComputeNode> {
public:
    static const std::string typeName;

    StepComputeNode();

    std::vector<VariantValue> evaluate(const std::vector<VariantValue>& inputs) const override;
};

// The value comes first, then the two edges, which for a vector are applied per component. Results
// stay at 0 before the first edge and at 1 past the second.
class SmoothstepComputeNode : public ComputeNodeBase<SmoothstepComputeNode> {
public:
    static const std::string typeName;

    SmoothstepComputeNode();

    std::vector<VariantValue> evaluate(const std::vector<VariantValue>& inputs) const override;
};

}
