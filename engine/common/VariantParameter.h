#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>
#include <nlohmann/json_fwd.hpp>

#include "engine/common/Curve.h"

namespace emberlume {

// A user-editable parameter of an engine object (compute node, shader node, material,
// image effect): name, default, minimum, maximum and, for enums, the option names. Nothing
// ties the three values together; editors use minimum and maximum as widget limits.
class VariantParameter {
public:
    // Parameter value. Curves and gradients of up to 64 points are laid out in a table of
    // 256 doubles; the table keeps only the doubles a value uses, so a scalar, vector or
    // colour owns no heap memory and the point entries of a curve are shared between copies.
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

        // A read-only table of 256 doubles laid out as: the doubles a value stores, then
        // `filler` up to a given end, then zeros. The stored doubles of a scalar, vector or
        // colour sit inline; longer ones (curve entries) are held in one block that copies
        // share, which is safe because nothing writes to a table once it is built.
        class FloatTable {
        public:
            static constexpr std::size_t tableSize = 256;

            FloatTable() = default;
            // `stored` leading doubles, then `filler` up to `fillerEnd`; both ends are cut
            // to the table size.
            FloatTable(const double* stored, std::size_t count, double filler, std::size_t fillerEnd);

            // Indices past the table read as zero.
            double operator[](std::size_t index) const {
                if (index < storedCount) {
                    return storedCount <= inlineCapacity ? inlineValues[index] : sharedValues[index];
                }
                return index < fillerEnd ? filler : 0.0;
            }
            static constexpr std::size_t size() { return tableSize; }

            // Compares all 256 doubles, whatever the layout.
            bool operator==(const FloatTable& other) const;

        private:
            static constexpr std::size_t inlineCapacity = 4;

            std::array<double, inlineCapacity> inlineValues{};
            std::shared_ptr<const double[]> sharedValues;
            std::uint16_t storedCount = 0;
            std::uint16_t fillerEnd = 0;
            double filler = 0.0;
        };

        struct Data {
            std::int64_t intValue = 0;
            FloatTable floatValues;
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
