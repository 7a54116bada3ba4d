#pragma once

#include <cstdint>
#include <string_view>
#include <type_traits>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include <nlohmann/json_fwd.hpp>

namespace emberlume {

struct BoolTag {};
struct IntTag {};
struct FloatTag {};
struct Float2Tag {};
struct Float3Tag {};
struct Float4Tag {};

// The small dynamically typed value that flows along compute graph links: none, a bool, a
// signed 64-bit integer, a double or a double vector of two to four components.
//
// Conversions follow fixed rules that differ from the usual ones: a vector converts to a
// scalar through x alone, narrowing keeps the leading components, and widening does not
// extend (float2 (x, y) read as float3 is (x, x, x)). Arithmetic takes the kind of the left
// operand; comparisons order kinds before values.
class VariantValue {
public:
    enum Type : std::int32_t {
        type_none = -1,
        type_bool = 0,
        type_int = 1,
        type_float = 2,
        type_float2 = 3,
        type_float3 = 4,
        type_float4 = 5,
    };

    VariantValue() = default;
    explicit VariantValue(Type type);

    static VariantValue Bool(bool value);
    static VariantValue Int(std::int64_t value);
    static VariantValue Float(double value);
    static VariantValue Float2(const glm::dvec2& value);
    static VariantValue Float3(const glm::dvec3& value);
    static VariantValue Float4(const glm::dvec4& value);

    Type type() const { return tag; }

    // Payload as stored, without checking the tag.
    bool valueBool() const { return payload.i != 0; }
    std::int64_t valueInt() const { return payload.i; }
    double valueFloat() const { return payload.f; }
    glm::dvec2 valueFloat2() const { return glm::dvec2(payload.v[0], payload.v[1]); }
    glm::dvec3 valueFloat3() const { return glm::dvec3(payload.v[0], payload.v[1], payload.v[2]); }
    glm::dvec4 valueFloat4() const { return glm::dvec4(payload.v[0], payload.v[1], payload.v[2], payload.v[3]); }

    bool toBool() const;
    std::int64_t toInt() const;
    double toFloat() const;
    glm::dvec2 toFloat2() const;
    glm::dvec3 toFloat3() const;
    glm::dvec4 toFloat4() const;

    bool value(BoolTag) const { return toBool(); }
    std::int64_t value(IntTag) const { return toInt(); }
    double value(FloatTag) const { return toFloat(); }
    glm::dvec2 value(Float2Tag) const { return toFloat2(); }
    glm::dvec3 value(Float3Tag) const { return toFloat3(); }
    glm::dvec4 value(Float4Tag) const { return toFloat4(); }

    VariantValue cast(Type type) const;

private:
    // A bool is kept in the integer slot as 0 or 1, so reading it never meets an invalid
    // bool representation.
    union Payload {
        std::int64_t i;
        double f;
        double v[4];
    };

    Type tag = type_none;
    Payload payload = {.v = {0.0, 0.0, 0.0, 0.0}};
};

static_assert(std::is_trivially_copyable_v<VariantValue>);

VariantValue operator+(const VariantValue& a, const VariantValue& b);
VariantValue operator-(const VariantValue& a, const VariantValue& b);
VariantValue operator*(const VariantValue& a, const VariantValue& b);
VariantValue operator/(const VariantValue& a, const VariantValue& b);

bool operator==(const VariantValue& a, const VariantValue& b);
bool operator!=(const VariantValue& a, const VariantValue& b);
bool operator<(const VariantValue& a, const VariantValue& b);
bool operator>(const VariantValue& a, const VariantValue& b);
bool operator<=(const VariantValue& a, const VariantValue& b);
bool operator>=(const VariantValue& a, const VariantValue& b);

// The name a value type is written with ("bool", "int", "float", "float2", "float3", "float4");
// none has no name (it is written as null) and gives an empty view.
std::string_view variantTypeName(VariantValue::Type type);
// The type of a name, none for any other text.
VariantValue::Type variantTypeFromName(std::string_view name);

// {"type": name or null, "value": ...}; bools as JSON booleans.
void to_json(nlohmann::ordered_json& j, const VariantValue& value);
void from_json(const nlohmann::ordered_json& j, VariantValue& value);

}
