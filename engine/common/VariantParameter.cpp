/*
 * Stores typed parameter values and converts them to and from JSON. Integers, booleans and enum
 * indices live in intValue, scalars, vectors and curve points in a FloatTable, image ids in
 * resourceId; a curve also keeps its interpolation in intValue. The static makers fill this
 * payload through vectorTable or entryTable, and the value views read it back, curves through
 * rebuildCurve. Those two curve helpers must agree on the stride and on the negative position that
 * ends the list. The JSON functions use the same makers and views, so a new kind needs a name and
 * a case in both switches.
 */
#include "engine/common/VariantParameter.h"

#include <algorithm>
#include <initializer_list>

#include <nlohmann/json.hpp>

#include "engine/common/CurveJson.h"
#include "engine/common/NumberConversion.h"
#include "engine/common/VectorJson.h"

namespace emberlume {

namespace {

using Value = VariantParameter::Value;

// Indexed by the numeric value of Value::Type, so the order here must follow the enum: type_curve
// is 8 and "curve" stands at index 8.
constexpr std::array<const char*, 11> parameterTypeNames = {
    "int", "float", "float2", "float3", "float4", "bool", "enum", "color", "curve", "gradient", "resource_image",
};

// Reads entries of Stride doubles, the position first and the value behind it. With stride 4,
// entry 2 has its position at index 8 and its colour at 9 to 11. A table without the -1.0 filler
// has no end mark: an int value's table is all zeros and would give 64 points at position 0.
template <typename T, std::size_t Stride>
Curve<T> rebuildCurve(const Value::Data& data, auto makeValue) {
    std::vector<typename Curve<T>::Point> points;
    for (std::size_t entry = 0; entry < Value::maxCurvePoints; ++entry) {
        double position = data.floatValues[entry * Stride];
        // The filler written by entryTable lands here as -1.0. A full list of 64 points has no
        // filler behind it and ends through the loop bound instead.
        if (position < 0.0) {
            break;
        }
        points.push_back({position, makeValue(data.floatValues, entry * Stride + 1)});
    }
    // The table holds no control values, so the curve gets two zero ones per point to keep the
    // lists matched in size.
    std::vector<T> controls(points.size() * 2, T(0));
    // The curve makers put the interpolation number in intValue, and it comes back unchecked.
    auto interpolation = static_cast<CurveInterpolation>(static_cast<std::int32_t>(data.intValue));
    return Curve<T>(points, controls, interpolation);
}

// A filler end of 0 means no filler, so components that were not given read as 0.0: a float2 read
// as a float4 is (x, y, 0, 0).
Value::FloatTable vectorTable(std::initializer_list<double> components) {
    return Value::FloatTable(components.begin(), components.size(), 0.0, 0);
}

// Entries past the last point read as -1.0 through the table's filler, so only the points
// themselves are stored.
template <typename T, std::size_t Stride>
Value::FloatTable entryTable(const std::vector<typename Curve<T>::Point>& points, auto storeValue) {
    // Points past the 64th are dropped here. At stride 4 the limit fills the table exactly, 64 * 4
    // = 256 doubles, so a larger limit would also need a larger table.
    std::size_t count = std::min(points.size(), Value::maxCurvePoints);
    std::vector<double> stored;
    stored.reserve(count * Stride);
    for (std::size_t entry = 0; entry < count; ++entry) {
        stored.push_back(points[entry].position);
        storeValue(points[entry].value, stored);
    }
    // The filler has to reach the end of the last possible entry, or a short list would be
    // followed by zeros that read as points. Three points at stride 2 store 6 doubles; indices 6
    // to 127 then read -1.0 and those from 128 on read 0.0.
    return Value::FloatTable(stored.data(), stored.size(), -1.0, Value::maxCurvePoints * Stride);
}

}

// The cut to 256 comes before the narrowing to 16 bits, so no count can wrap. The test below must
// match the one in operator[], which uses the stored count alone to choose between the inline
// array and the shared block.
Value::FloatTable::FloatTable(const double* stored, std::size_t count, double filler, std::size_t fillerEnd)
    : storedCount(static_cast<std::uint16_t>(std::min(count, tableSize))),
      fillerEnd(static_cast<std::uint16_t>(std::min(fillerEnd, tableSize))),
      filler(filler) {
    if (storedCount <= inlineCapacity) {
        std::copy_n(stored, storedCount, inlineValues.begin());
        return;
    }
    // The block starts uninitialised, which is fine because the copy fills all of it before it is
    // published as const. After that, copies of the table share it without copying doubles.
    auto block = std::make_shared_for_overwrite<double[]>(storedCount);
    std::copy_n(stored, storedCount, block.get());
    sharedValues = std::move(block);
}

// Compares what the tables read as, not how they are stored. A table storing a single 0.0 equals
// an empty one, and two curves with the same points are equal although they own different blocks.
bool Value::FloatTable::operator==(const FloatTable& other) const {
    for (std::size_t index = 0; index < tableSize; ++index) {
        // Double comparison, as a plain table of doubles compares: NaN unequal, -0.0 equal to 0.0.
        if (!((*this)[index] == other[index])) {
            return false;
        }
    }
    return true;
}

Value Value::IntValue(std::int64_t value) {
    Value result(type_int);
    result.payload.intValue = value;
    return result;
}

Value Value::FloatValue(double value) {
    Value result(type_float);
    result.payload.floatValues = vectorTable({value});
    return result;
}

Value Value::Float2Value(const glm::dvec2& value) {
    Value result(type_float2);
    result.payload.floatValues = vectorTable({value.x, value.y});
    return result;
}

Value Value::Float3Value(const glm::dvec3& value) {
    Value result(type_float3);
    result.payload.floatValues = vectorTable({value.x, value.y, value.z});
    return result;
}

Value Value::Float4Value(const glm::dvec4& value) {
    Value result(type_float4);
    result.payload.floatValues = vectorTable({value.x, value.y, value.z, value.w});
    return result;
}

Value Value::BoolValue(bool value) {
    Value result(type_bool);
    result.payload.intValue = value ? 1 : 0;
    return result;
}

// Shares intValue with int and bool, so only the kind separates enum 1 from int 1; comparing the
// two values gives false.
Value Value::EnumValue(std::int64_t value) {
    Value result(type_enum);
    result.payload.intValue = value;
    return result;
}

// Same storage as a float4 with another kind, so valueFloat4() reads both, yet a colour and a
// float4 with equal components compare unequal.
Value Value::ColorValue(const glm::dvec4& value) {
    Value result = Float4Value(value);
    result.kind = type_color;
    return result;
}

// Keeps the positions, the values and the interpolation. Control values are lost, and points from
// the first negative position on are stored but not returned by valueCurve().
Value Value::CurveValue(const Curve<double>& curve) {
    Value result(type_curve);
    result.payload.intValue = static_cast<std::int64_t>(curve.interpolation());
    result.payload.floatValues = entryTable<double, 2>(
        curve.points(), [](double value, std::vector<double>& stored) { stored.push_back(value); });
    return result;
}

Value Value::GradientValue(const Curve<glm::dvec3>& gradient) {
    Value result(type_gradient);
    result.payload.intValue = static_cast<std::int64_t>(gradient.interpolation());
    result.payload.floatValues =
        entryTable<glm::dvec3, 4>(gradient.points(), [](const glm::dvec3& value, std::vector<double>& stored) {
            stored.insert(stored.end(), {value.r, value.g, value.b});
        });
    return result;
}

// Goes through an rgb curve so that both gradient forms end in the same layout of position, r, g,
// b. Alpha is dropped here.
Value Value::GradientValue(const Curve<glm::dvec4>& gradient) {
    std::vector<Curve<glm::dvec3>::Point> points;
    // entryTable would cut to the same limit later; cutting first avoids copying points that would
    // not be stored.
    std::size_t count = std::min(gradient.points().size(), maxCurvePoints);
    for (std::size_t entry = 0; entry < count; ++entry) {
        const auto& point = gradient.points()[entry];
        points.push_back({point.position, glm::dvec3(point.value)});
    }
    Curve<glm::dvec3> rgb(gradient.interpolation());
    rgb.points() = points;
    return GradientValue(rgb);
}

Value Value::ImageResourceValue(const std::string& resourceId) {
    Value result(type_resource_image);
    result.payload.resourceId = resourceId;
    return result;
}

// These readers do not look at the kind. Missing components come from the table as 0.0, and a
// curve would give its first position as x and the start of its first value as y.
glm::dvec2 Value::valueFloat2() const { return glm::dvec2(payload.floatValues[0], payload.floatValues[1]); }

glm::dvec3 Value::valueFloat3() const {
    return glm::dvec3(payload.floatValues[0], payload.floatValues[1], payload.floatValues[2]);
}

glm::dvec4 Value::valueFloat4() const {
    return glm::dvec4(payload.floatValues[0], payload.floatValues[1], payload.floatValues[2], payload.floatValues[3]);
}

Curve<double> Value::valueCurve() const {
    return rebuildCurve<double, 2>(payload,
                                   [](const FloatTable& table, std::size_t first) { return table[first]; });
}

Curve<glm::dvec3> Value::valueGradient() const {
    return rebuildCurve<glm::dvec3, 4>(payload, [](const FloatTable& table, std::size_t first) {
        return glm::dvec3(table[first], table[first + 1], table[first + 2]);
    });
}

// No alpha is stored, so each point gets 1.0: a point put in with alpha 0.5 comes back opaque.
Curve<glm::dvec4> Value::valueGradient4() const {
    return rebuildCurve<glm::dvec4, 4>(payload, [](const FloatTable& table, std::size_t first) {
        return glm::dvec4(table[first], table[first + 1], table[first + 2], 1.0);
    });
}

// Takes the values as they are: the kinds of default, minimum and maximum may differ, and the
// default is not clamped to the limits.
VariantParameter::VariantParameter(const std::string& name, const Value& def, const Value& min, const Value& max,
                                   const std::vector<std::string>& options)
    : parameterName(name), defaultValue(def), minValue(min), maxValue(max), optionNames(options) {}

VariantParameter VariantParameter::IntParameter(const std::string& name, std::int64_t value, std::int64_t min,
                                                std::int64_t max) {
    return VariantParameter(name, Value::IntValue(value), Value::IntValue(min), Value::IntValue(max), {});
}

VariantParameter VariantParameter::FloatParameter(const std::string& name, double value, double min, double max) {
    return VariantParameter(name, Value::FloatValue(value), Value::FloatValue(min), Value::FloatValue(max), {});
}

VariantParameter VariantParameter::Float2Parameter(const std::string& name, const glm::dvec2& value,
                                                   const glm::dvec2& min, const glm::dvec2& max) {
    return VariantParameter(name, Value::Float2Value(value), Value::Float2Value(min), Value::Float2Value(max), {});
}

VariantParameter VariantParameter::Float3Parameter(const std::string& name, const glm::dvec3& value,
                                                   const glm::dvec3& min, const glm::dvec3& max) {
    return VariantParameter(name, Value::Float3Value(value), Value::Float3Value(min), Value::Float3Value(max), {});
}

VariantParameter VariantParameter::Float4Parameter(const std::string& name, const glm::dvec4& value,
                                                   const glm::dvec4& min, const glm::dvec4& max) {
    return VariantParameter(name, Value::Float4Value(value), Value::Float4Value(min), Value::Float4Value(max), {});
}

VariantParameter VariantParameter::BoolParameter(const std::string& name, bool value) {
    return VariantParameter(name, Value::BoolValue(value), Value::BoolValue(false), Value::BoolValue(true), {});
}

// The limits are 0 and 1 for all four components, alpha included, but a default outside them is
// kept as given.
VariantParameter VariantParameter::ColorParameter(const std::string& name, const glm::dvec4& value) {
    return VariantParameter(name, Value::ColorValue(value), Value::ColorValue(glm::dvec4(0.0)),
                            Value::ColorValue(glm::dvec4(1.0)), {});
}

VariantParameter VariantParameter::ImageResourceParameter(const std::string& name) {
    Value empty = Value::ImageResourceValue("");
    return VariantParameter(name, empty, empty, empty, {});
}

// A curve has no meaningful range, so both limits are curves without points; they still carry the
// curve kind, which keeps the three values alike in JSON.
VariantParameter VariantParameter::CurveParameter(const std::string& name, const Curve<double>& curve) {
    Value empty = Value::CurveValue(Curve<double>());
    return VariantParameter(name, Value::CurveValue(curve), empty, empty, {});
}

VariantParameter VariantParameter::GradientParameter(const std::string& name, const Curve<glm::dvec3>& gradient) {
    Value empty = Value::GradientValue(Curve<glm::dvec3>());
    return VariantParameter(name, Value::GradientValue(gradient), empty, empty, {});
}

VariantParameter VariantParameter::GradientParameter(const std::string& name, const Curve<glm::dvec4>& gradient) {
    Value empty = Value::GradientValue(Curve<glm::dvec4>());
    return VariantParameter(name, Value::GradientValue(gradient), empty, empty, {});
}

// The value is an index into the options. A negative one becomes 0, while one past the end is
// kept: with three options the maximum is 2, and a value of 7 stays 7.
VariantParameter VariantParameter::EnumParameter(const std::string& name, std::int64_t value,
                                                 const std::vector<std::string>& options) {
    // Without options the maximum is 0 rather than -1, so it does not fall below the minimum.
    auto last = options.empty() ? std::int64_t(0) : static_cast<std::int64_t>(options.size()) - 1;
    return VariantParameter(name, Value::EnumValue(value < 0 ? 0 : value), Value::EnumValue(0), Value::EnumValue(last),
                            options);
}

// Writes an object with the kind's name and a value whose JSON form depends on that kind. Whatever
// was there before is replaced.
void to_json(nlohmann::ordered_json& j, const VariantParameter::Value& value) {
    auto typeIndex = static_cast<std::size_t>(value.type());
    j = nlohmann::ordered_json::object();
    // A kind outside the name table is written as "int", matching the default case below that
    // writes intValue. A negative kind turns into a huge index and takes the same path.
    j["type"] = typeIndex < parameterTypeNames.size() ? parameterTypeNames[typeIndex] : parameterTypeNames[0];
    switch (value.type()) {
    case Value::type_float:
        j["value"] = value.valueFloat();
        break;
    case Value::type_float2:
        j["value"] = value.valueFloat2();
        break;
    case Value::type_float3:
        j["value"] = value.valueFloat3();
        break;
    case Value::type_float4:
    case Value::type_color:
        j["value"] = value.valueFloat4();
        break;
    case Value::type_curve:
        j["value"] = value.valueCurve();
        break;
    case Value::type_gradient:
        j["value"] = value.valueGradient();
        break;
    case Value::type_resource_image:
        j["value"] = value.valueResourceId();
        break;
    // Booleans and enums are written as plain numbers, so true becomes 1 and an enum its index,
    // not its option name.
    case Value::type_int:
    case Value::type_bool:
    case Value::type_enum:
    default:
        j["value"] = value.valueInt();
        break;
    }
}

// Both "type" and "value" must be present, or at() throws. The new value is built in full before
// the assignment, so an exception leaves the target as it was.
void from_json(const nlohmann::ordered_json& j, VariantParameter::Value& value) {
    const auto& typeJson = j.at("type");
    // An unknown name, or a type that is not a string, matches nothing and stays int, so the value
    // must then be a number.
    auto type = Value::type_int;
    for (std::size_t i = 0; i < parameterTypeNames.size(); ++i) {
        if (typeJson == parameterTypeNames[i]) {
            type = static_cast<Value::Type>(i);
            break;
        }
    }
    const auto& valueJson = j.at("value");
    switch (type) {
    case Value::type_bool:
        // Reads the 0 or 1 that to_json writes; other nonzero integers also count as true.
        value = Value::BoolValue(readTruncatedInt(valueJson) != 0);
        break;
    case Value::type_enum:
        value = Value::EnumValue(readTruncatedInt(valueJson));
        break;
    case Value::type_float:
        value = Value::FloatValue(valueJson.get<double>());
        break;
    case Value::type_float2:
        value = Value::Float2Value(valueJson.get<glm::dvec2>());
        break;
    case Value::type_float3:
        value = Value::Float3Value(valueJson.get<glm::dvec3>());
        break;
    case Value::type_float4:
        value = Value::Float4Value(valueJson.get<glm::dvec4>());
        break;
    case Value::type_color:
        value = Value::ColorValue(valueJson.get<glm::dvec4>());
        break;
    case Value::type_curve:
        value = Value::CurveValue(valueJson.get<Curve<double>>());
        break;
    case Value::type_gradient:
        // Read as rgb, the form to_json writes through valueGradient().
        value = Value::GradientValue(valueJson.get<Curve<glm::dvec3>>());
        break;
    case Value::type_resource_image:
        value = Value::ImageResourceValue(valueJson.get<std::string>());
        break;
    case Value::type_int:
    default:
        value = Value::IntValue(readTruncatedInt(valueJson));
        break;
    }
}

// The ordered object keeps this sequence of keys in the output. The three values go through the
// Value overload above.
void to_json(nlohmann::ordered_json& j, const VariantParameter& parameter) {
    j = nlohmann::ordered_json::object();
    j["name"] = parameter.name();
    j["default_value"] = parameter.def();
    j["min_value"] = parameter.min();
    j["max_value"] = parameter.max();
    j["value_names"] = parameter.options();
}

// Only the name is required. An absent limit or default becomes Value(), an int 0, whatever kind
// the other values have. All reads come before the assignment, so a missing name or a malformed
// entry throws without changing the parameter.
void from_json(const nlohmann::ordered_json& j, VariantParameter& parameter) {
    auto options = j.value("value_names", std::vector<std::string>());
    auto max = j.value("max_value", Value());
    auto min = j.value("min_value", Value());
    auto def = j.value("default_value", Value());
    auto name = j.at("name").get<std::string>();
    parameter = VariantParameter(name, def, min, max, options);
}

}
