#pragma once

#include <vector>

#include <nlohmann/json.hpp>

#include "engine/common/Curve.h"
#include "engine/common/VectorJson.h"

namespace emberlume {

// Interpolations are written by lower-case name; an unknown value writes "none", and any
// JSON value matching no name reads as none.
void to_json(nlohmann::ordered_json& j, const CurveInterpolation& interpolation);
void from_json(const nlohmann::ordered_json& j, CurveInterpolation& interpolation);

// A point is the two-item array [position, value], as the curve writes its points.
void to_json(nlohmann::ordered_json& j, const Curve<double>::Point& point);
void to_json(nlohmann::ordered_json& j, const Curve<glm::dvec2>::Point& point);
void to_json(nlohmann::ordered_json& j, const Curve<glm::dvec3>::Point& point);
void to_json(nlohmann::ordered_json& j, const Curve<glm::dvec4>::Point& point);

// {"interpolation": name, "points": [[position, value], ...], "control_points": [...]},
// points in stored order.
// The cache and its adaptive flag are not written.
template <typename T>
void to_json(nlohmann::ordered_json& j, const Curve<T>& curve) {
    nlohmann::ordered_json points = nlohmann::ordered_json::array();
    for (const auto& point : curve.points()) {
        points.push_back(point);
    }
    nlohmann::ordered_json controls = nlohmann::ordered_json::array();
    for (const auto& control : curve.controlPoints()) {
        controls.push_back(control);
    }
    j = nlohmann::ordered_json::object();
    j["interpolation"] = curve.interpolation();
    j["points"] = std::move(points);
    j["control_points"] = std::move(controls);
}

// "points" is required; a missing interpolation reads as linear and missing control values
// as zero. The curve is built whole before it replaces the target.
template <typename T>
void from_json(const nlohmann::ordered_json& j, Curve<T>& curve) {
    const auto& pointsJson = j.at("points");
    std::vector<typename Curve<T>::Point> points;
    auto readPoint = [&points](const nlohmann::ordered_json& element) {
        if (!element.is_array()) {
            throw nlohmann::ordered_json::type_error::create(
                302, std::string("type must be array, but is ") + element.type_name(), &element);
        }
        typename Curve<T>::Point point;
        point.position = element.at(0).template get<double>();
        point.value = element.at(1).template get<T>();
        points.push_back(point);
    };
    if (pointsJson.is_array() || pointsJson.is_object()) {
        for (const auto& element : pointsJson) {
            readPoint(element);
        }
    } else if (!pointsJson.is_null()) {
        readPoint(pointsJson);
    }
    auto interpolation = j.value("interpolation", CurveInterpolation::linear);
    std::vector<T> controls;
    auto controlsJson = j.find("control_points");
    if (controlsJson != j.end()) {
        if (!controlsJson->is_array()) {
            throw nlohmann::ordered_json::type_error::create(
                302, std::string("type must be array, but is ") + controlsJson->type_name(), &*controlsJson);
        }
        for (const auto& element : *controlsJson) {
            controls.push_back(element.template get<T>());
        }
    }
    curve = Curve<T>(points, controls, interpolation);
}

}
