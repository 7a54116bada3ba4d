#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include <glm/glm.hpp>
#include <nlohmann/json.hpp>

#include "engine/common/Curve.h"

namespace emberlume {

// A user-editable parameter of an engine object (compute node, shader node, material,
// image effect): name, default, minimum, maximum and, for enums, the option names. Nothing
// ties the three values together; editors use minimum and maximum as widget limits.
class VariantParameter {
public:
    // Fixed-size parameter value. Curves and gradients of up to 64 points are stored inline
    // in the table of doubles, so a value owns no heap memory besides its resource id.
    class Value {
    public:
        enum Type : std::int32_t {
            type_int = 0,
            type_float = 1,
            type_float2 = 2,
            type_float3 = 3,
            type_float4 = 4,
            type_bool = 5,
            type_enum = 6,
            type_color = 7,
            type_curve = 8,
            type_gradient = 9,
            type_resource_image = 10,
        };

        static constexpr std::size_t maxCurvePoints = 64;

        struct Data {
            std::int64_t intValue = 0;
            std::array<double, 256> floatValues{};
            std::string resourceId;

            bool operator==(const Data& other) const = default;
        };

        Value() = default;

        static Value IntValue(std::int64_t value);
        static Value FloatValue(double value);
        static Value Float2Value(const glm::dvec2& value);
        static Value Float3Value(const glm::dvec3& value);
        static Value Float4Value(const glm::dvec4& value);
        static Value BoolValue(bool value);
        static Value EnumValue(std::int64_t value);
        static Value ColorValue(const glm::dvec4& value);
        static Value CurveValue(const Curve<double>& curve);
        static Value GradientValue(const Curve<glm::dvec3>& gradient);
        static Value GradientValue(const Curve<glm::dvec4>& gradient);
        static Value ImageResourceValue(const std::string& resourceId);

        Type type() const { return kind; }
        const Data& data() const { return payload; }

        // Plain views of the storage; none of them checks the kind.
        std::int64_t valueInt() const { return payload.intValue; }
        std::int64_t valueEnum() const { return payload.intValue; }
        bool valueBool() const { return payload.intValue != 0; }
        double valueFloat() const { return payload.floatValues[0]; }
        glm::dvec2 valueFloat2() const;
        glm::dvec3 valueFloat3() const;
        glm::dvec4 valueFloat4() const;
        glm::dvec4 valueColor() const { return valueFloat4(); }
        std::string valueResourceId() const { return payload.resourceId; }

        // Curves rebuilt from the stored entries; the point list ends at the first negative
        // position. Control values are not stored; gradients keep no alpha.
        Curve<double> valueCurve() const;
        Curve<glm::dvec3> valueGradient() const;
        Curve<glm::dvec4> valueGradient4() const;

        bool operator==(const Value& other) const = default;

    private:
        explicit Value(Type type) : kind(type) {}

        Type kind = type_int;
        Data payload;
    };

    VariantParameter() = default;
    VariantParameter(const std::string& name, const Value& def, const Value& min, const Value& max,
                     const std::vector<std::string>& options);

    static VariantParameter IntParameter(const std::string& name, std::int64_t value, std::int64_t min, std::int64_t max);
    static VariantParameter FloatParameter(const std::string& name, double value, double min, double max);
    static VariantParameter Float2Parameter(const std::string& name, const glm::dvec2& value, const glm::dvec2& min,
                                            const glm::dvec2& max);
    static VariantParameter Float3Parameter(const std::string& name, const glm::dvec3& value, const glm::dvec3& min,
                                            const glm::dvec3& max);
    static VariantParameter Float4Parameter(const std::string& name, const glm::dvec4& value, const glm::dvec4& min,
                                            const glm::dvec4& max);
    static VariantParameter BoolParameter(const std::string& name, bool value);
    static VariantParameter ColorParameter(const std::string& name, const glm::dvec4& value);
    static VariantParameter ImageResourceParameter(const std::string& name);
    static VariantParameter CurveParameter(const std::string& name, const Curve<double>& curve);
    static VariantParameter GradientParameter(const std::string& name, const Curve<glm::dvec3>& gradient);
    static VariantParameter GradientParameter(const std::string& name, const Curve<glm::dvec4>& gradient);
    static VariantParameter EnumParameter(const std::string& name, std::int64_t value,
                                          const std::vector<std::string>& options);

    const std::string& name() const { return parameterName; }
    void name(const std::string& name) { parameterName = name; }
    const Value& def() const { return defaultValue; }
    void def(const Value& value) { defaultValue = value; }
    const Value& min() const { return minValue; }
    void min(const Value& value) { minValue = value; }
    const Value& max() const { return maxValue; }
    void max(const Value& value) { maxValue = value; }
    std::vector<std::string>& options() { return optionNames; }
    const std::vector<std::string>& options() const { return optionNames; }

    bool operator==(const VariantParameter& other) const = default;

private:
    std::string parameterName;
    Value defaultValue;
    Value minValue;
    Value maxValue;
    std::vector<std::string> optionNames;
};

void to_json(nlohmann::ordered_json& j, const VariantParameter::Value& value);
void from_json(const nlohmann::ordered_json& j, VariantParameter::Value& value);
void to_json(nlohmann::ordered_json& j, const VariantParameter& parameter);
void from_json(const nlohmann::ordered_json& j, VariantParameter& parameter);

}
