/*
 * Fills the factory with the built-in node types and makes nodes from their type names. Each
 * registration pairs a type's name with a function that default-constructs the type, and create
 * looks the name up and runs that function. The built-in types must therefore be registered before
 * create can make one; until then it returns null for them.
 */
#include "engine/computegraph/ComputeNodeFactory.h"

#include "engine/computegraph/ColorComputeNodes.h"
#include "engine/computegraph/ComparisonComputeNodes.h"
#include "engine/computegraph/ConstantComputeNodes.h"
#include "engine/computegraph/LogicComputeNodes.h"
#include "engine/computegraph/MathComputeNodes.h"
#include "engine/computegraph/OutputComputeNode.h"
#include "engine/computegraph/UtilComputeNodes.h"

namespace emberlume {

// The order is the editor's menu order within each category; stored graphs do not depend
// on it.
void ComputeNodeFactory::registerBuiltInNodes() {
    // A class listed here needs a static typeName and a default constructor, since registerNode
    // uses both. Two classes with the same typeName do not raise an error: the second is ignored,
    // so a new type needs a name of its own. Calling this method again changes nothing for the
    // same reason.
    registerNode<OutputComputeNode>();
    registerNode<BooleanConstantComputeNode>();
    registerNode<IntegerConstantComputeNode>();
    registerNode<NumberConstantComputeNode>();
    registerNode<Vector2ConstantComputeNode>();
    registerNode<Vector3ConstantComputeNode>();
    registerNode<Vector4ConstantComputeNode>();
    registerNode<ColorConstantComputeNode>();
    registerNode<AddComputeNode>();
    registerNode<SubtractComputeNode>();
    registerNode<MultiplyComputeNode>();
    registerNode<DivideComputeNode>();
    registerNode<ModComputeNode>();
    registerNode<PowComputeNode>();
    registerNode<ExpComputeNode>();
    registerNode<LogComputeNode>();
    registerNode<SignComputeNode>();
    registerNode<AbsComputeNode>();
    registerNode<MinComputeNode>();
    registerNode<MaxComputeNode>();
    registerNode<ClampComputeNode>();
    registerNode<LerpComputeNode>();
    registerNode<FloorComputeNode>();
    registerNode<CeilComputeNode>();
    registerNode<RoundComputeNode>();
    registerNode<SqrtComputeNode>();
    registerNode<SinComputeNode>();
    registerNode<CosComputeNode>();
    registerNode<AsinComputeNode>();
    registerNode<AcosComputeNode>();
    registerNode<DotComputeNode>();
    registerNode<CrossComputeNode>();
    registerNode<NormalizeComputeNode>();
    registerNode<VectorLengthComputeNode>();
    registerNode<StepComputeNode>();
    registerNode<SmoothstepComputeNode>();
    registerNode<EqualComputeNode>();
    registerNode<NotEqualComputeNode>();
    registerNode<ApproxEqualComputeNode>();
    registerNode<LessComputeNode>();
    registerNode<LessOrEqualComputeNode>();
    registerNode<GreaterComputeNode>();
    registerNode<GreaterOrEqualComputeNode>();
    registerNode<NegateComputeNode>();
    registerNode<AndComputeNode>();
    registerNode<OrComputeNode>();
    registerNode<XorComputeNode>();
    registerNode<BranchComputeNode>();
    registerNode<BlendComputeNode>();
    registerNode<ColorRampComputeNode>();
    registerNode<BrightnessComputeNode>();
    registerNode<ExposureComputeNode>();
    registerNode<ContrastComputeNode>();
    registerNode<SaturationComputeNode>();
    registerNode<PosterizeComputeNode>();
    registerNode<CurveComputeNode>();
    registerNode<Split2ComputeNode>();
    registerNode<Split3ComputeNode>();
    registerNode<Split4ComputeNode>();
    registerNode<Merge2ComputeNode>();
    registerNode<Merge3ComputeNode>();
    registerNode<Merge4ComputeNode>();
}

// The name must match exactly, including case. An unknown name is an ordinary result rather than
// an exception, so callers must test for null before using the node.
std::unique_ptr<ComputeNode> ComputeNodeFactory::create(const std::string& type) const {
    auto found = creators.find(type);
    if (found == creators.end()) {
        return nullptr;
    }
    // The stored function returns a raw pointer from new; wrapping it at once passes ownership to
    // the caller. Each call makes a separate node holding its type's defaults, which from_json can
    // then fill with stored state.
    return std::unique_ptr<ComputeNode>(found->second());
}

}
