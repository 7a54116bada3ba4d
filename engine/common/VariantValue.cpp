/*
 * Implements a tagged value that is nothing, a bool, an integer, a float or a vector of two to
 * four floats. The makers set the tag and payload together, and the to* conversions read the
 * payload by tag. Arithmetic lets the left operand choose the result type and converts the right
 * one to it. Comparisons convert nothing across types: equality needs equal tags, and ordering
 * puts the tag first. JSON carries the type name beside the value, with null for nothing.
 */
#include "engine/common/VariantValue.h"

#include <array>
#include <cmath>
#include <limits>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "engine/common/NumberConversion.h"
#include "engine/common/VectorJson.h"

namespace emberlume {

namespace {

// Links a type to its JSON name; both lookup functions scan the same list, so writing and reading
// cannot disagree.
struct TypeName {
    VariantValue::Type type;
    std::string_view name;
};

// none is written as the JSON null value, so it has no name here.
constexpr std::array<TypeName, 6> valueTypeNames = {{
    {VariantValue::type_bool, "bool"},
    {VariantValue::type_int, "int"},
    {VariantValue::type_float, "float"},
    {VariantValue::type_float2, "float2"},
    {VariantValue::type_float3, "float3"},
    {VariantValue::type_float4, "float4"},
}};

enum class Operation { add, subtract, multiply, divide };

// Add, subtract and multiply wrap modulo 2^64, so the largest integer plus 1 gives the smallest.
// Division truncates toward zero, -7 / 2 giving -3, and has two special divisors.
std::int64_t integerOperation(std::int64_t a, std::int64_t b, Operation operation) {
    // Wrap-around arithmetic is done on unsigned values, where it is defined.
    auto ua = static_cast<std::uint64_t>(a);
    auto ub = static_cast<std::uint64_t>(b);
    switch (operation) {
    case Operation::add:
        return static_cast<std::int64_t>(ua + ub);
    case Operation::subtract:
        return static_cast<std::int64_t>(ua - ub);
    case Operation::multiply:
        return static_cast<std::int64_t>(ua * ub);
    case Operation::divide:
        // Integer division by zero is undefined in C++, so it is defined here as 0.
        if (b == 0) {
            return 0;
        }
        // The smallest integer divided by -1 does not fit the signed range and is undefined as a
        // plain division. Negating in unsigned arithmetic wraps it back to itself and gives the
        // usual result for other values.
        if (b == -1) {
            return static_cast<std::int64_t>(std::uint64_t(0) - ua);
        }
        return a / b;
    }
    return 0;
}

template <typename T>
T floatOperation(const T& a, const T& b, Operation operation) {
    switch (operation) {
    case Operation::add:
        return a + b;
    case Operation::subtract:
        return a - b;
    case Operation::multiply:
        return a * b;
    case Operation::divide:
        return a / b;
    }
    return a;
}

// The left type decides, so swapping operands can change the result: Int(1) + Float(2.9) truncates
// the right side and gives Int(3), while Float(2.9) + Int(1) gives Float(3.9). A scalar on the
// right is spread over the components of a vector on the left.
VariantValue arithmetic(const VariantValue& a, const VariantValue& b, Operation operation) {
    // Checked first because the conversions would turn nothing into 0 and let the operation go on
    // as if a number had been given.
    if (b.type() == VariantValue::type_none) {
        return VariantValue();
    }
    switch (a.type()) {
    case VariantValue::type_int:
        return VariantValue::Int(integerOperation(a.valueInt(), b.toInt(), operation));
    case VariantValue::type_float:
        return VariantValue::Float(floatOperation(a.valueFloat(), b.toFloat(), operation));
    case VariantValue::type_float2:
        return VariantValue::Float2(floatOperation(a.valueFloat2(), b.toFloat2(), operation));
    case VariantValue::type_float3:
        return VariantValue::Float3(floatOperation(a.valueFloat3(), b.toFloat3(), operation));
    case VariantValue::type_float4:
        return VariantValue::Float4(floatOperation(a.valueFloat4(), b.toFloat4(), operation));
    // A bool or nothing on the left has no arithmetic, so the result is nothing, even when the
    // right side is a number.
    case VariantValue::type_none:
    case VariantValue::type_bool:
    default:
        return VariantValue();
    }
}


}

// A number outside the enum range becomes type_none, so the switches on the tag meet known types.
VariantValue::VariantValue(Type type) : tag(type) {
    if (type < type_none || type > type_float4) {
        tag = type_none;
    }
}

VariantValue VariantValue::Bool(bool value) {
    VariantValue result(type_bool);
    result.payload.i = value ? 1 : 0;
    return result;
}

VariantValue VariantValue::Int(std::int64_t value) {
    VariantValue result(type_int);
    result.payload.i = value;
    return result;
}

VariantValue VariantValue::Float(double value) {
    VariantValue result(type_float);
    result.payload.f = value;
    return result;
}

VariantValue VariantValue::Float2(const glm::dvec2& value) {
    VariantValue result(type_float2);
    result.payload.v[0] = value.x;
    result.payload.v[1] = value.y;
    return result;
}

VariantValue VariantValue::Float3(const glm::dvec3& value) {
    VariantValue result(type_float3);
    result.payload.v[0] = value.x;
    result.payload.v[1] = value.y;
    result.payload.v[2] = value.z;
    return result;
}

VariantValue VariantValue::Float4(const glm::dvec4& value) {
    VariantValue result(type_float4);
    result.payload.v[0] = value.x;
    result.payload.v[1] = value.y;
    result.payload.v[2] = value.z;
    result.payload.v[3] = value.w;
    return result;
}

// Vectors are judged by their first component alone: (0, 5) is false. A NaN is true, since it
// differs from 0.0.
bool VariantValue::toBool() const {
    switch (tag) {
    case type_bool:
    case type_int:
        return payload.i != 0;
    case type_float:
        return payload.f != 0.0;
    case type_float2:
    case type_float3:
    case type_float4:
        return payload.v[0] != 0.0;
    default:
        return false;
    }
}

// Floats go through truncateToInt because a plain cast of NaN or an out-of-range double is
// undefined. Vectors give their first component, so (2.7, 9) becomes 2.
std::int64_t VariantValue::toInt() const {
    switch (tag) {
    case type_bool:
        return payload.i != 0 ? 1 : 0;
    case type_int:
        return payload.i;
    case type_float:
        return truncateToInt(payload.f);
    case type_float2:
    case type_float3:
    case type_float4:
        return truncateToInt(payload.v[0]);
    default:
        return 0;
    }
}

double VariantValue::toFloat() const {
    switch (tag) {
    case type_bool:
        return payload.i != 0 ? 1.0 : 0.0;
    case type_int:
        // Doubles hold integers exactly up to 2^53; beyond that the result is rounded, so a trip
        // through float may change a large integer.
        return static_cast<double>(payload.i);
    case type_float:
        return payload.f;
    case type_float2:
    case type_float3:
    case type_float4:
        return payload.v[0];
    default:
        return 0.0;
    }
}

// Longer vectors lose their tail, while scalars fill both components: 3.0 becomes (3, 3). Nothing
// becomes (0, 0).
glm::dvec2 VariantValue::toFloat2() const {
    switch (tag) {
    case type_float2:
    case type_float3:
    case type_float4:
        return glm::dvec2(payload.v[0], payload.v[1]);
    default:
        return glm::dvec2(toFloat());
    }
}

// A float2 is too short to copy and takes the scalar path, which repeats its first component: (5,
// 6) becomes (5, 5, 5).
glm::dvec3 VariantValue::toFloat3() const {
    switch (tag) {
    case type_float3:
    case type_float4:
        return glm::dvec3(payload.v[0], payload.v[1], payload.v[2]);
    default:
        return glm::dvec3(toFloat());
    }
}

// Shorter vectors are not padded: the float3 (1, 2, 3) becomes (1, 1, 1, 1), the fourth component
// included.
glm::dvec4 VariantValue::toFloat4() const {
    if (tag == type_float4) {
        return valueFloat4();
    }
    return glm::dvec4(toFloat());
}

// Converts through the matching to* function and tags the result anew. Casting nothing to a type
// gives that type's zero, and casting to type_none discards the value. Narrowing is not undone by
// casting back: Int(5) to bool and back gives Int(1).
VariantValue VariantValue::cast(Type type) const {
    switch (type) {
    case type_bool:
        return Bool(toBool());
    case type_int:
        return Int(toInt());
    case type_float:
        return Float(toFloat());
    case type_float2:
        return Float2(toFloat2());
    case type_float3:
        return Float3(toFloat3());
    case type_float4:
        return Float4(toFloat4());
    default:
        return VariantValue();
    }
}

VariantValue operator+(const VariantValue& a, const VariantValue& b) { return arithmetic(a, b, Operation::add); }
VariantValue operator-(const VariantValue& a, const VariantValue& b) { return arithmetic(a, b, Operation::subtract); }
VariantValue operator*(const VariantValue& a, const VariantValue& b) { return arithmetic(a, b, Operation::multiply); }
VariantValue operator/(const VariantValue& a, const VariantValue& b) { return arithmetic(a, b, Operation::divide); }

// Int(1) and Float(1.0) are unequal because their tags differ. Two values holding nothing are
// equal, and one with a NaN is unequal to itself.
bool operator==(const VariantValue& a, const VariantValue& b) {
    if (a.type() != b.type()) {
        return false;
    }
    switch (a.type()) {
    case VariantValue::type_bool:
        return a.valueBool() == b.valueBool();
    case VariantValue::type_int:
        return a.valueInt() == b.valueInt();
    case VariantValue::type_float:
        return a.valueFloat() == b.valueFloat();
    case VariantValue::type_float2:
        return a.valueFloat2() == b.valueFloat2();
    case VariantValue::type_float3:
        return a.valueFloat3() == b.valueFloat3();
    case VariantValue::type_float4:
        return a.valueFloat4() == b.valueFloat4();
    default:
        return true;
    }
}

bool operator!=(const VariantValue& a, const VariantValue& b) { return !(a == b); }

// Orders by type number first, then by value. Vectors compare by their first component alone, so
// (1, 2) and (1, 9) are neither less nor greater although == tells them apart; a sorted container
// using this order would treat them as the same key.
bool operator<(const VariantValue& a, const VariantValue& b) {
    if (a.type() != b.type()) {
        return a.type() < b.type();
    }
    switch (a.type()) {
    case VariantValue::type_bool:
    case VariantValue::type_int:
        return a.toInt() < b.toInt();
    case VariantValue::type_float:
    case VariantValue::type_float2:
    case VariantValue::type_float3:
    case VariantValue::type_float4:
        return a.toFloat() < b.toFloat();
    default:
        return false;
    }
}

bool operator>(const VariantValue& a, const VariantValue& b) { return b < a; }
// Derived by negating <, so <= does not imply "less or equal" in the sense of ==: for (1, 2) and
// (1, 9) both <= and >= hold. A comparison of two floats with a NaN also gives true.
bool operator<=(const VariantValue& a, const VariantValue& b) { return !(b < a); }
bool operator>=(const VariantValue& a, const VariantValue& b) { return !(a < b); }

// Gives an empty view for type_none, which to_json takes as the sign to write null. The views
// point at string literals and stay valid for the whole run.
std::string_view variantTypeName(VariantValue::Type type) {
    for (const auto& entry : valueTypeNames) {
        if (entry.type == type) {
            return entry.name;
        }
    }
    return {};
}

// The match is exact, case included; an unknown name gives type_none instead of an error.
VariantValue::Type variantTypeFromName(std::string_view name) {
    for (const auto& entry : valueTypeNames) {
        if (entry.name == name) {
            return entry.type;
        }
    }
    return VariantValue::type_none;
}

void to_json(nlohmann::ordered_json& j, const VariantValue& value) {
    j = nlohmann::ordered_json::object();
    const std::string_view name = variantTypeName(value.type());
    if (name.empty()) {
        j["type"] = nullptr;
    } else {
        j["type"] = std::string(name);
    }
    switch (value.type()) {
    case VariantValue::type_bool:
        j["value"] = value.valueBool();
        break;
    case VariantValue::type_int:
        j["value"] = value.valueInt();
        break;
    case VariantValue::type_float:
        j["value"] = value.valueFloat();
        break;
    case VariantValue::type_float2:
        j["value"] = value.valueFloat2();
        break;
    case VariantValue::type_float3:
        j["value"] = value.valueFloat3();
        break;
    case VariantValue::type_float4:
        j["value"] = value.valueFloat4();
        break;
    // Nothing still gets a "value" key, so both keys are present for every type.
    default:
        j["value"] = nullptr;
        break;
    }
}

// Requires "type", but reads "value" only for a known type. A null, non-string or unknown type
// gives nothing, even if "value" is absent.
void from_json(const nlohmann::ordered_json& j, VariantValue& value) {
    const auto& typeJson = j.at("type");
    const VariantValue::Type type = typeJson.is_string()
                                        ? variantTypeFromName(typeJson.get_ref<const std::string&>())
                                        : VariantValue::type_none;
    if (type == VariantValue::type_none) {
        value = VariantValue();
        return;
    }
    const auto& valueJson = j.at("value");
    switch (type) {
    case VariantValue::type_bool:
        // Accepts only JSON true or false; a number here raises the library's type error, unlike
        // the bool of a VariantParameter, which is stored as a number.
        value = VariantValue::Bool(valueJson.get<bool>());
        break;
    case VariantValue::type_int:
        value = VariantValue::Int(readTruncatedInt(valueJson));
        break;
    case VariantValue::type_float:
        value = VariantValue::Float(valueJson.get<double>());
        break;
    case VariantValue::type_float2:
        value = VariantValue::Float2(valueJson.get<glm::dvec2>());
        break;
    case VariantValue::type_float3:
        value = VariantValue::Float3(valueJson.get<glm::dvec3>());
        break;
    case VariantValue::type_float4:
        value = VariantValue::Float4(valueJson.get<glm::dvec4>());
        break;
    default:
        value = VariantValue();
        break;
    }
}

}
