/*
 * Implements the math nodes as small rules over VariantValue inputs. A constructor hands the base
 * the node's name, category, slots, signatures and defaults, and evaluate turns the input vector
 * into a one-element result. Add, Subtract, Multiply and Divide rely on VariantValue's operators;
 * functions that work per component go through floatRule, with numericRule in front where a one-
 * or two-input function has a rule for ints. In those helpers input 0 picks the type of the result
 * and later inputs are converted to match.
 */
#include "engine/computegraph/MathComputeNodes.h"

#include <cmath>
#include <limits>

#include "engine/common/NumberConversion.h"
#include "engine/computegraph/ComputeNodeSlots.h"

namespace emberlume {

// The constructors read these strings and mathCategory, so no node may be built before this file's
// statics are initialized; the language does not fix that order across source files.
const std::string AddComputeNode::typeName = "compute_node_add";
const std::string SubtractComputeNode::typeName = "compute_node_subtract";
const std::string MultiplyComputeNode::typeName = "compute_node_multiply";
const std::string DivideComputeNode::typeName = "compute_node_divide";
const std::string ModComputeNode::typeName = "compute_node_mod";
const std::string PowComputeNode::typeName = "compute_node_pow";
const std::string ExpComputeNode::typeName = "compute_node_exp";
const std::string LogComputeNode::typeName = "compute_node_log";
const std::string SignComputeNode::typeName = "compute_node_sign";
const std::string AbsComputeNode::typeName = "compute_node_abs";
const std::string MinComputeNode::typeName = "compute_node_min";
const std::string MaxComputeNode::typeName = "compute_node_max";
const std::string ClampComputeNode::typeName = "compute_node_clamp";
const std::string LerpComputeNode::typeName = "compute_node_lerp";
const std::string FloorComputeNode::typeName = "compute_node_floor";
const std::string CeilComputeNode::typeName = "compute_node_ceil";
const std::string RoundComputeNode::typeName = "compute_node_round";
const std::string SqrtComputeNode::typeName = "compute_node_sqrt";
const std::string SinComputeNode::typeName = "compute_node_sin";
const std::string CosComputeNode::typeName = "compute_node_cos";
const std::string AsinComputeNode::typeName = "compute_node_asin";
const std::string AcosComputeNode::typeName = "compute_node_acos";
const std::string DotComputeNode::typeName = "compute_node_dot";
const std::string CrossComputeNode::typeName = "compute_node_cross";
const std::string NormalizeComputeNode::typeName = "compute_node_normalize";
const std::string VectorLengthComputeNode::typeName = "compute_node_vectorlength";
const std::string StepComputeNode::typeName = "compute_node_step";
const std::string SmoothstepComputeNode::typeName = "compute_node_smoothstep";

namespace {

using computenode::abSlots;
using computenode::resultSlot;
using computenode::vectorSlot;

using Type = VariantValue::Type;
using Signatures = std::vector<ComputeNode::Signature>;
using Slots = std::vector<std::string>;
using Defaults = std::vector<VariantValue>;

const std::string mathCategory = "compute_category_math";
const Slots valueSlot = {"compute_slot_value"};

constexpr std::int64_t lowestInt = std::numeric_limits<std::int64_t>::min();

// Every input and the output of one type, for each of `types`. An input listed in
// `scalarInputs` wants a float whatever the type.
Signatures uniformSignatures(std::initializer_list<Type> types, std::size_t inputs, std::size_t scalarInput = 99) {
    Signatures signatures;
    for (auto type : types) {
        ComputeNode::Signature signature{std::vector<Type>(inputs, type), {type}};
        // The default index 99 lies past the one to three inputs used here, so nothing is replaced
        // without an explicit index. Lerp passes 2 with three inputs, which turns (float3, float3,
        // float3) into (float3, float3, float) while the output stays float3.
        if (scalarInput < inputs) {
            signature.inputTypes[scalarInput] = Type::type_float;
        }
        signatures.push_back(signature);
    }
    return signatures;
}

Signatures allNumericSignatures(std::size_t inputs) {
    // A node that lists int here needs an integer rule of its own, since an int input 0 falls
    // through floatRule to none.
    return uniformSignatures(
        {Type::type_int, Type::type_float, Type::type_float2, Type::type_float3, Type::type_float4}, inputs);
}

Signatures floatSignatures(std::size_t inputs) {
    return uniformSignatures({Type::type_float, Type::type_float2, Type::type_float3, Type::type_float4}, inputs);
}

Signatures intAndFloatSignatures() {
    return uniformSignatures(
        {Type::type_int, Type::type_float, Type::type_float2, Type::type_float3, Type::type_float4}, 1);
}

// Vector inputs with a float result: Dot and VectorLength.
Signatures vectorToFloatSignatures(std::size_t inputs) {
    Signatures signatures;
    for (auto type : {Type::type_float2, Type::type_float3, Type::type_float4}) {
        // The inputs share a vector type but the output is one float: Dot gets (float3, float3) to
        // float, VectorLength gets float3 to float.
        signatures.push_back({std::vector<Type>(inputs, type), {Type::type_float}});
    }
    return signatures;
}

template <glm::length_t L, typename F>
glm::vec<L, double> componentwise(const glm::vec<L, double>& a, const glm::vec<L, double>& b,
                                  const glm::vec<L, double>& c, F f) {
    // The length is a template parameter, so one body serves two, three and four components. The
    // three vectors must agree in length, hence floatRule's conversions.
    glm::vec<L, double> result;
    for (glm::length_t i = 0; i < L; ++i) {
        result[i] = f(a[i], b[i], c[i]);
    }
    return result;
}

// Applies `f` per component for a float or vector input 0, with the further inputs converted
// to its type; any other type of input 0 gives none.
template <typename F>
VariantValue floatRule(const VariantValue& a, const VariantValue& b, const VariantValue& c, F f) {
    // Each case pairs the plain getter for a with converting getters for b and c, as only a's type
    // is known at that point.
    switch (a.type()) {
    case Type::type_float:
        return VariantValue::Float(f(a.valueFloat(), b.toFloat(), c.toFloat()));
    case Type::type_float2:
        return VariantValue::Float2(componentwise(a.valueFloat2(), b.toFloat2(), c.toFloat2(), f));
    case Type::type_float3:
        return VariantValue::Float3(componentwise(a.valueFloat3(), b.toFloat3(), c.toFloat3(), f));
    case Type::type_float4:
        return VariantValue::Float4(componentwise(a.valueFloat4(), b.toFloat4(), c.toFloat4(), f));
    default:
        // Ints and bools end up here too, so callers that support ints must branch off earlier, as
        // numericRule and Clamp do.
        return VariantValue();
    }
}

template <typename F>
VariantValue floatRule(const VariantValue& a, const VariantValue& b, F f) {
    // b fills the unused third place and the lambda drops it. Capturing f by reference works
    // because the lambda is not used after this function returns.
    return floatRule(a, b, b, [&f](double x, double y, double) { return f(x, y); });
}

template <typename F>
VariantValue floatRule(const VariantValue& a, F f) {
    // a fills all three places, and only its first copy reaches f.
    return floatRule(a, a, a, [&f](double x, double, double) { return f(x); });
}

// An int input 0 takes `intRule` with input 1 converted to int; the other types `f`.
template <typename I, typename F>
VariantValue numericRule(const VariantValue& a, const VariantValue& b, I intRule, F f) {
    // Input 0 alone decides: an int a with a float b uses the integer rule after b.toInt(), while
    // a float a with an int b uses f on floats. Swapping the inputs can therefore change the type
    // of the result.
    if (a.type() == Type::type_int) {
        return VariantValue::Int(intRule(a.valueInt(), b.toInt()));
    }
    return floatRule(a, b, f);
}

std::int64_t truncatingRemainder(std::int64_t a, std::int64_t b) {
    // Division by zero and the one overflowing quotient have no remainder of their own;
    // both give 0, like VariantValue's integer division by zero.
    if (b == 0 || (a == lowestInt && b == -1)) {
        return 0;
    }
    // C++ division cuts towards zero, so the remainder takes the sign of a: -7 % 3 is -1, where
    // flooredRemainder gives 2.
    return a % b;
}

// The quotient is rounded down, so the result normally takes the sign of b: for -7 and 3,
// floor(-2.33) is -3, and -7 + 9 gives 2. A zero b gives NaN, unlike the integer rule's 0.
double flooredRemainder(double a, double b) { return a - b * std::floor(a / b); }

// Works through doubles: 2 to the power of -1 is 0.5 and is cut to 0, and operands or results
// beyond 2^53 can lose their low digits.
std::int64_t integerPower(std::int64_t a, std::int64_t b) {
    // Out-of-range, infinite and NaN powers saturate or give 0 instead of reaching an
    // undefined integer conversion.
    return truncateToInt(std::pow(static_cast<double>(a), static_cast<double>(b)));
}

// Each comparison counts as 0 or 1: 5 gives 1 - 0, -5 gives 0 - 1, and 0 gives 0 - 0.
std::int64_t integerSign(std::int64_t a) { return (a > 0) - (a < 0); }

std::int64_t integerAbs(std::int64_t a) {
    // The lowest value has no positive counterpart; the nearest one stands in for it.
    if (a == lowestInt) {
        return std::numeric_limits<std::int64_t>::max();
    }
    return a < 0 ? -a : a;
}

// Callers must check isVector first, because the default case reads any other type as a float4.
// The terms are added in the same pairs as in Dot. Components near 1e200 overflow to infinity when
// squared.
double sumOfSquares(const VariantValue& v) {
    switch (v.type()) {
    case Type::type_float2: {
        auto x = v.valueFloat2();
        return x.x * x.x + x.y * x.y;
    }
    case Type::type_float3: {
        auto x = v.valueFloat3();
        return (x.x * x.x + x.y * x.y) + x.z * x.z;
    }
    default: {
        auto x = v.valueFloat4();
        return (x.x * x.x + x.y * x.y) + (x.z * x.z + x.w * x.w);
    }
    }
}

bool isVector(Type type) { return type == Type::type_float2 || type == Type::type_float3 || type == Type::type_float4; }

}

// --- two-input arithmetic ---

AddComputeNode::AddComputeNode()
    : ComputeNodeBase(typeName, mathCategory, abSlots, resultSlot, allNumericSignatures(2),
                      Defaults{VariantValue::Int(0), VariantValue::Int(0)}, std::vector<VariantParameter>{}) {}

std::vector<VariantValue> AddComputeNode::evaluate(const std::vector<VariantValue>& inputs) const {
    // The inputs go to the operator as they come, so VariantValue settles the result type.
    // Indexing has no bounds check: the caller must supply one value per slot, here and in the
    // other evaluate methods of this file.
    return {inputs[0] + inputs[1]};
}

SubtractComputeNode::SubtractComputeNode()
    : ComputeNodeBase(typeName, mathCategory, abSlots, resultSlot, allNumericSignatures(2),
                      Defaults{VariantValue::Int(0), VariantValue::Int(0)}, std::vector<VariantParameter>{}) {}

std::vector<VariantValue> SubtractComputeNode::evaluate(const std::vector<VariantValue>& inputs) const {
    return {inputs[0] - inputs[1]};
}

// The defaults are 1 rather than 0, the value that leaves the other factor unchanged.
MultiplyComputeNode::MultiplyComputeNode()
    : ComputeNodeBase(typeName, mathCategory, abSlots, resultSlot, allNumericSignatures(2),
                      Defaults{VariantValue::Int(1), VariantValue::Int(1)}, std::vector<VariantParameter>{}) {}

std::vector<VariantValue> MultiplyComputeNode::evaluate(const std::vector<VariantValue>& inputs) const {
    return {inputs[0] * inputs[1]};
}

DivideComputeNode::DivideComputeNode()
    : ComputeNodeBase(typeName, mathCategory, abSlots, resultSlot, allNumericSignatures(2),
                      Defaults{VariantValue::Int(1), VariantValue::Int(1)}, std::vector<VariantParameter>{}) {}

std::vector<VariantValue> DivideComputeNode::evaluate(const std::vector<VariantValue>& inputs) const {
    return {inputs[0] / inputs[1]};
}

// Input 0 defaults to none, for which evaluate has no rule and gives none. With the default b of
// 1, a float keeps its fraction, 2.75 giving 0.75, and an int gives 0.
ModComputeNode::ModComputeNode()
    : ComputeNodeBase(typeName, mathCategory, abSlots, resultSlot, allNumericSignatures(2),
                      Defaults{VariantValue(), VariantValue::Int(1)}, std::vector<VariantParameter>{}) {}

std::vector<VariantValue> ModComputeNode::evaluate(const std::vector<VariantValue>& inputs) const {
    return {numericRule(inputs[0], inputs[1], truncatingRemainder, flooredRemainder)};
}

// The exponent defaults to 1.0, which returns the base as it is; it is a float, but an int base
// converts it with toInt.
PowComputeNode::PowComputeNode()
    : ComputeNodeBase(typeName, mathCategory, abSlots, resultSlot, allNumericSignatures(2),
                      Defaults{VariantValue(), VariantValue::Float(1.0)}, std::vector<VariantParameter>{}) {}

std::vector<VariantValue> PowComputeNode::evaluate(const std::vector<VariantValue>& inputs) const {
    // A fractional exponent such as 0.5 needs a float base, since an int base converts the
    // exponent to int before the power is taken.
    return {numericRule(inputs[0], inputs[1], integerPower, [](double a, double b) { return std::pow(a, b); })};
}

// --- one-input functions ---

ExpComputeNode::ExpComputeNode()
    : ComputeNodeBase(typeName, mathCategory, valueSlot, resultSlot, floatSignatures(1), Defaults{VariantValue()},
                      std::vector<VariantParameter>{}) {}

std::vector<VariantValue> ExpComputeNode::evaluate(const std::vector<VariantValue>& inputs) const {
    return {floatRule(inputs[0], [](double x) { return std::exp(x); })};
}

LogComputeNode::LogComputeNode()
    : ComputeNodeBase(typeName, mathCategory, valueSlot, resultSlot, floatSignatures(1), Defaults{VariantValue()},
                      std::vector<VariantParameter>{}) {}

std::vector<VariantValue> LogComputeNode::evaluate(const std::vector<VariantValue>& inputs) const {
    return {floatRule(inputs[0], [](double x) { return std::log(x); })};
}

SignComputeNode::SignComputeNode()
    : ComputeNodeBase(typeName, mathCategory, valueSlot, resultSlot, intAndFloatSignatures(), Defaults{VariantValue()},
                      std::vector<VariantParameter>{}) {}

std::vector<VariantValue> SignComputeNode::evaluate(const std::vector<VariantValue>& inputs) const {
    // inputs[0] is passed twice only to fill numericRule's second place; both lambdas ignore it. A
    // NaN fails both comparisons and gives 0, as zero does.
    return {numericRule(inputs[0], inputs[0], [](std::int64_t a, std::int64_t) { return integerSign(a); },
                        [](double x, double) { return static_cast<double>((x > 0.0) - (x < 0.0)); })};
}

AbsComputeNode::AbsComputeNode()
    : ComputeNodeBase(typeName, mathCategory, valueSlot, resultSlot, intAndFloatSignatures(), Defaults{VariantValue()},
                      std::vector<VariantParameter>{}) {}

std::vector<VariantValue> AbsComputeNode::evaluate(const std::vector<VariantValue>& inputs) const {
    // An int goes through integerAbs and stays an int. A float of -0.0 passes x >= 0.0 and keeps
    // its sign.
    return {numericRule(inputs[0], inputs[0], [](std::int64_t a, std::int64_t) { return integerAbs(a); },
                        [](double x, double) { return x >= 0.0 ? x : -x; })};
}

FloorComputeNode::FloorComputeNode()
    : ComputeNodeBase(typeName, mathCategory, valueSlot, resultSlot, floatSignatures(1), Defaults{VariantValue()},
                      std::vector<VariantParameter>{}) {}

std::vector<VariantValue> FloorComputeNode::evaluate(const std::vector<VariantValue>& inputs) const {
    return {floatRule(inputs[0], [](double x) { return std::floor(x); })};
}

CeilComputeNode::CeilComputeNode()
    : ComputeNodeBase(typeName, mathCategory, valueSlot, resultSlot, floatSignatures(1), Defaults{VariantValue()},
                      std::vector<VariantParameter>{}) {}

std::vector<VariantValue> CeilComputeNode::evaluate(const std::vector<VariantValue>& inputs) const {
    return {floatRule(inputs[0], [](double x) { return std::ceil(x); })};
}

RoundComputeNode::RoundComputeNode()
    : ComputeNodeBase(typeName, mathCategory, valueSlot, resultSlot, floatSignatures(1), Defaults{VariantValue()},
                      std::vector<VariantParameter>{}) {}

std::vector<VariantValue> RoundComputeNode::evaluate(const std::vector<VariantValue>& inputs) const {
    return {floatRule(inputs[0], [](double x) { return std::round(x); })};
}

SqrtComputeNode::SqrtComputeNode()
    : ComputeNodeBase(typeName, mathCategory, valueSlot, resultSlot, floatSignatures(1), Defaults{VariantValue()},
                      std::vector<VariantParameter>{}) {}

std::vector<VariantValue> SqrtComputeNode::evaluate(const std::vector<VariantValue>& inputs) const {
    return {floatRule(inputs[0], [](double x) { return std::sqrt(x); })};
}

SinComputeNode::SinComputeNode()
    : ComputeNodeBase(typeName, mathCategory, valueSlot, resultSlot, floatSignatures(1), Defaults{VariantValue()},
                      std::vector<VariantParameter>{}) {}

std::vector<VariantValue> SinComputeNode::evaluate(const std::vector<VariantValue>& inputs) const {
    return {floatRule(inputs[0], [](double x) { return std::sin(x); })};
}

CosComputeNode::CosComputeNode()
    : ComputeNodeBase(typeName, mathCategory, valueSlot, resultSlot, floatSignatures(1), Defaults{VariantValue()},
                      std::vector<VariantParameter>{}) {}

std::vector<VariantValue> CosComputeNode::evaluate(const std::vector<VariantValue>& inputs) const {
    return {floatRule(inputs[0], [](double x) { return std::cos(x); })};
}

AsinComputeNode::AsinComputeNode()
    : ComputeNodeBase(typeName, mathCategory, valueSlot, resultSlot, floatSignatures(1), Defaults{VariantValue()},
                      std::vector<VariantParameter>{}) {}

std::vector<VariantValue> AsinComputeNode::evaluate(const std::vector<VariantValue>& inputs) const {
    return {floatRule(inputs[0], [](double x) { return std::asin(x); })};
}

AcosComputeNode::AcosComputeNode()
    : ComputeNodeBase(typeName, mathCategory, valueSlot, resultSlot, floatSignatures(1), Defaults{VariantValue()},
                      std::vector<VariantParameter>{}) {}

std::vector<VariantValue> AcosComputeNode::evaluate(const std::vector<VariantValue>& inputs) const {
    return {floatRule(inputs[0], [](double x) { return std::acos(x); })};
}

// --- ranges and interpolation ---

MinComputeNode::MinComputeNode()
    : ComputeNodeBase(typeName, mathCategory, abSlots, resultSlot, allNumericSignatures(2),
                      Defaults{VariantValue(), VariantValue()}, std::vector<VariantParameter>{}) {}

std::vector<VariantValue> MinComputeNode::evaluate(const std::vector<VariantValue>& inputs) const {
    // In the float rule a comparison with NaN is false and a is kept, so a NaN in b is ignored
    // while one in a comes through.
    return {numericRule(inputs[0], inputs[1], [](std::int64_t a, std::int64_t b) { return (b <= a) ? b : a; },
                        [](double a, double b) { return (b < a) ? b : a; })};
}

MaxComputeNode::MaxComputeNode()
    : ComputeNodeBase(typeName, mathCategory, abSlots, resultSlot, allNumericSignatures(2),
                      Defaults{VariantValue(), VariantValue()}, std::vector<VariantParameter>{}) {}

std::vector<VariantValue> MaxComputeNode::evaluate(const std::vector<VariantValue>& inputs) const {
    // Mirrors Min, NaN included. Components are chosen one by one: (1, 5) and (3, 2) give (3, 5),
    // a mix of both inputs.
    return {numericRule(inputs[0], inputs[1], [](std::int64_t a, std::int64_t b) { return (b >= a) ? b : a; },
                        [](double a, double b) { return (b > a) ? b : a; })};
}

ClampComputeNode::ClampComputeNode()
    : ComputeNodeBase(typeName, mathCategory, Slots{"compute_slot_value", "compute_slot_min", "compute_slot_max"},
                      resultSlot, allNumericSignatures(3),
                      Defaults{VariantValue(), VariantValue::Float(0.0), VariantValue::Float(1.0)},
                      std::vector<VariantParameter>{}) {}

std::vector<VariantValue> ClampComputeNode::evaluate(const std::vector<VariantValue>& inputs) const {
    const auto& value = inputs[0];
    // Three inputs do not fit numericRule, so ints get their own branch. The bounds are converted
    // to int before the comparisons, and the result stays an int.
    if (value.type() == Type::type_int) {
        auto lo = inputs[1].toInt();
        auto hi = inputs[2].toInt();
        auto raised = (lo < value.valueInt()) ? value.valueInt() : lo;
        // The upper bound is applied last, so it wins when the bounds are crossed: value 5 with lo
        // 10 and hi 3 is raised to 10, then cut to 3.
        return {VariantValue::Int((raised <= hi) ? raised : hi)};
    }
    return {floatRule(value, inputs[1], inputs[2], [](double v, double lo, double hi) {
        // A NaN bound fails its comparison and has no effect, while a NaN value passes through
        // both steps.
        double raised = (lo > v) ? lo : v;
        return (hi < raised) ? hi : raised;
    })};
}

LerpComputeNode::LerpComputeNode()
    : ComputeNodeBase(typeName, mathCategory, Slots{"compute_slot_a", "compute_slot_b", "compute_slot_factor"}, resultSlot,
                      uniformSignatures({Type::type_float, Type::type_float2, Type::type_float3, Type::type_float4}, 3,
                                        2),
                      Defaults{VariantValue(), VariantValue(), VariantValue::Float(0.5)},
                      std::vector<VariantParameter>{}) {}

std::vector<VariantValue> LerpComputeNode::evaluate(const std::vector<VariantValue>& inputs) const {
    // The factor is one scalar for every component.
    double t = inputs[2].toFloat();
    // t is not limited to [0, 1]. With a = 2 and b = 10, t = 0.25 gives 1.5 + 2.5 = 4, and t = 2
    // gives -2 + 20 = 18. For finite inputs, t = 0 returns a and t = 1 returns b.
    return {floatRule(inputs[0], inputs[1], [t](double a, double b) { return a * (1.0 - t) + b * t; })};
}

StepComputeNode::StepComputeNode()
    : ComputeNodeBase(typeName, mathCategory, Slots{"compute_slot_value", "compute_slot_edge"}, resultSlot,
                      floatSignatures(2), Defaults{VariantValue(), VariantValue::Float(0.0)},
                      std::vector<VariantParameter>{}) {}

std::vector<VariantValue> StepComputeNode::evaluate(const std::vector<VariantValue>& inputs) const {
    return {floatRule(inputs[0], inputs[1], [](double a, double edge) { return a < edge ? 0.0 : 1.0; })};
}

SmoothstepComputeNode::SmoothstepComputeNode()
    : ComputeNodeBase(typeName, mathCategory, Slots{"compute_slot_value", "compute_slot_edge1", "compute_slot_edge2"},
                      resultSlot, floatSignatures(3),
                      Defaults{VariantValue(), VariantValue::Float(0.0), VariantValue::Float(1.0)},
                      std::vector<VariantParameter>{}) {}

std::vector<VariantValue> SmoothstepComputeNode::evaluate(const std::vector<VariantValue>& inputs) const {
    return {floatRule(inputs[0], inputs[1], inputs[2], [](double a, double edge1, double edge2) {
        // Maps edge1 to 0 and edge2 to 1. With edge1 the larger, the curve runs the other way:
        // edges 1 and 0 with a = 0.25 give -0.75 / -1 = 0.75.
        double t = (a - edge1) / (edge2 - edge1);
        if (t < 0.0) {
            return 0.0;
        }
        if (t > 1.0) {
            return 1.0;
        }
        // This is 3t^2 - 2t^3, whose slope is zero at both ends, so it meets the constant parts
        // without a kink. For t = 0.25 it is 2.5 * 0.0625 = 0.15625.
        return (3.0 - (t + t)) * (t * t);
    })};
}

// --- vectors ---

DotComputeNode::DotComputeNode()
    : ComputeNodeBase(typeName, mathCategory, abSlots, resultSlot, vectorToFloatSignatures(2),
                      Defaults{VariantValue(), VariantValue()}, std::vector<VariantParameter>{}) {}

std::vector<VariantValue> DotComputeNode::evaluate(const std::vector<VariantValue>& inputs) const {
    const auto& a = inputs[0];
    const auto& b = inputs[1];
    // The type of a fixes how many components take part, and b is converted to that width. A plain
    // float or int in a gives none.
    switch (a.type()) {
    case Type::type_float2: {
        auto x = a.valueFloat2();
        auto y = b.toFloat2();
        return {VariantValue::Float(x.x * y.x + x.y * y.y)};
    }
    case Type::type_float3: {
        auto x = a.valueFloat3();
        auto y = b.toFloat3();
        return {VariantValue::Float((x.x * y.x + x.y * y.y) + x.z * y.z)};
    }
    case Type::type_float4: {
        auto x = a.valueFloat4();
        auto y = b.toFloat4();
        return {VariantValue::Float((x.x * y.x + x.y * y.y) + (x.z * y.z + x.w * y.w))};
    }
    default:
        return {VariantValue()};
    }
}

CrossComputeNode::CrossComputeNode()
    : ComputeNodeBase(typeName, mathCategory, abSlots, resultSlot,
                      Signatures{{{Type::type_float3, Type::type_float3}, {Type::type_float3}}},
                      Defaults{VariantValue(), VariantValue()}, std::vector<VariantParameter>{}) {}

std::vector<VariantValue> CrossComputeNode::evaluate(const std::vector<VariantValue>& inputs) const {
    // a is converted as well, with no look at its type, so other types are not turned away with a
    // none result as in Dot.
    auto a = inputs[0].toFloat3();
    auto b = inputs[1].toFloat3();
    // Each component is built from the other two axes: (1, 0, 0) and (0, 1, 0) give (0, 0, 1).
    // Swapping the inputs flips the sign.
    return {VariantValue::Float3({a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x})};
}

NormalizeComputeNode::NormalizeComputeNode()
    : ComputeNodeBase(typeName, mathCategory, vectorSlot, resultSlot,
                      uniformSignatures({Type::type_float2, Type::type_float3, Type::type_float4}, 1),
                      Defaults{VariantValue()}, std::vector<VariantParameter>{}) {}

std::vector<VariantValue> NormalizeComputeNode::evaluate(const std::vector<VariantValue>& inputs) const {
    const auto& v = inputs[0];
    // floatRule would accept a plain float, but sumOfSquares has no case for one, so it must be
    // turned away here.
    if (!isVector(v.type())) {
        return {VariantValue()};
    }
    // The scale is worked out once from the whole vector, because the function given to floatRule
    // sees one component at a time. For (3, 4) it is 1 / 5, giving (0.6, 0.8).
    double scale = 1.0 / std::sqrt(sumOfSquares(v));
    return {floatRule(v, [scale](double x) { return x * scale; })};
}

VectorLengthComputeNode::VectorLengthComputeNode()
    : ComputeNodeBase(typeName, mathCategory, vectorSlot, resultSlot, vectorToFloatSignatures(1),
                      Defaults{VariantValue()}, std::vector<VariantParameter>{}) {}

std::vector<VariantValue> VectorLengthComputeNode::evaluate(const std::vector<VariantValue>& inputs) const {
    const auto& v = inputs[0];
    if (!isVector(v.type())) {
        return {VariantValue()};
    }
    // For (3, 4) this is sqrt(9 + 16) = 5. The result joins all components into one float, which
    // floatRule cannot do.
    return {VariantValue::Float(std::sqrt(sumOfSquares(v)))};
}

}
