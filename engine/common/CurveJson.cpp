/*
 * Converts interpolations and curve points to JSON, and interpolations back, with one name table
 * serving both directions.
 */
#include "engine/common/CurveJson.h"

#include <array>
#include <string_view>

#include <nlohmann/json.hpp>

namespace emberlume {

namespace {

// Order must match the CurveInterpolation values: writing indexes by the value and reading casts
// the index back, so "spline" at index 2 becomes CurveInterpolation::spline.
constexpr std::array<std::string_view, 4> interpolationNames = {"none", "linear", "spline", "bezier"};

template <typename Point>
void writePoint(nlohmann::ordered_json& j, const Point& point) {
    j = nlohmann::ordered_json::array({point.position, point.value});
}

}

void to_json(nlohmann::ordered_json& j, const Curve<double>::Point& point) { writePoint(j, point); }
void to_json(nlohmann::ordered_json& j, const Curve<glm::dvec2>::Point& point) { writePoint(j, point); }
void to_json(nlohmann::ordered_json& j, const Curve<glm::dvec3>::Point& point) { writePoint(j, point); }
void to_json(nlohmann::ordered_json& j, const Curve<glm::dvec4>::Point& point) { writePoint(j, point); }

void to_json(nlohmann::ordered_json& j, const CurveInterpolation& interpolation) {
    auto index = static_cast<std::int32_t>(interpolation);
    // Checked while still signed: -1 cast to std::size_t would index far past the table.
    if (index < 0 || index >= static_cast<std::int32_t>(interpolationNames.size())) {
        index = 0;
    }
    j = interpolationNames[static_cast<std::size_t>(index)];
}

void from_json(const nlohmann::ordered_json& j, CurveInterpolation& interpolation) {
    // Set first, so that a non-string or an unmatched name leaves none here instead of the
    // caller's earlier value.
    interpolation = CurveInterpolation::none;
    if (!j.is_string()) {
        return;
    }
    const auto& name = j.get_ref<const std::string&>();
    for (std::size_t i = 0; i < interpolationNames.size(); ++i) {
        if (name == interpolationNames[i]) {
            interpolation = static_cast<CurveInterpolation>(i);
            return;
        }
    }
}

}
