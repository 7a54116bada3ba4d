/*
 * Writes a keyframe curve as one line of text and reads such a line back. The line starts with the
 * component count, which is the index of the curve variant plus one, and that number decides which
 * value type the reader builds. Reading goes from cheap checks to costly ones: size, leading count
 * and nesting come before the JSON parser, array lengths before the curve is built, and positions
 * and values are tested on the finished curve.
 */
#include "editor/ui/graph/KeyframeClipboard.h"

#include <cmath>
#include <stdexcept>

#include <nlohmann/json.hpp>

#include "engine/common/BoundedJsonArray.h"
#include "engine/common/CurveJson.h"
#include "engine/common/Math.h"

namespace lumeditor::ui {

namespace {

// The result is a view into the given text, not a copy; read depends on that when it subtracts the
// data pointers to find where the token ends. A blank text gives an empty view.
std::string_view firstToken(std::string_view text) {
    std::size_t begin = text.find_first_not_of(" \t\r\n\f\v");
    if (begin == std::string_view::npos) {
        return {};
    }
    std::size_t end = text.find_first_of(" \t\r\n\f\v", begin);
    return text.substr(begin, end == std::string_view::npos ? std::string_view::npos : end - begin);
}

// The deepest nesting of arrays and objects in a JSON text, strings skipped.
int nesting(std::string_view text) {
    int depth = 0;
    int deepest = 0;
    bool inString = false;
    bool escaped = false;
    for (char c : text) {
        if (inString) {
            // The character after a backslash is passed over, so an escaped quote does not end the
            // string and a bracket behind it is still not counted.
            if (escaped) {
                escaped = false;
            } else if (c == '\\') {
                escaped = true;
            } else if (c == '"') {
                inString = false;
            }
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            deepest = std::max(deepest, ++depth);
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
    return deepest;
}

// Treats the value as a row of doubles: a glm::dvec3 has 24 / 8 = 3 of them. The index only serves
// the message.
template <typename T>
void requireFinite(const T& value, const char* what, std::size_t index) {
    const double* components = emberlume::valuePtr(value);
    for (std::size_t c = 0; c < sizeof(T) / sizeof(double); ++c) {
        if (!std::isfinite(components[c])) {
            throw std::runtime_error(std::string(what) + " " + std::to_string(index) + " is not a finite number");
        }
    }
}

template <typename T>
emberlume::Curve<T> readCurve(const nlohmann::ordered_json& json) {
    if (!json.is_object()) {
        throw std::runtime_error("The keyframes are not a JSON object");
    }
    emberlume::requireBoundedArray(json.at("points"), "points", KeyframeClipboard::maxKeyframes);
    auto controls = json.find("control_points");
    // A missing "control_points" passes this check; when present, it may hold two values per
    // keyframe.
    if (controls != json.end()) {
        emberlume::requireBoundedArray(*controls, "control_points", 2 * KeyframeClipboard::maxKeyframes);
    }
    emberlume::Curve<T> curve = json.get<emberlume::Curve<T>>();
    const auto& points = curve.points();
    for (std::size_t i = 0; i < points.size(); ++i) {
        // Written as a negated range test so that NaN, for which both comparisons are false, is
        // refused too.
        if (!(points[i].position >= 0.0 && points[i].position <= 1.0)) {
            throw std::runtime_error("Keyframe " + std::to_string(i) + " lies outside the positions 0 to 1");
        }
        requireFinite(points[i].value, "The value of keyframe", i);
    }
    for (std::size_t i = 0; i < curve.controlPoints().size(); ++i) {
        requireFinite(curve.controlPoints()[i], "Control value", i);
    }
    return curve;
}

}

std::string KeyframeClipboard::text(const property::KeyframeCurveVariant& curve) {
    return std::visit(
        [&curve](const auto& alternative) {
            nlohmann::ordered_json json = alternative;
            return std::to_string(curve.index() + 1) + " " + json.dump();
        },
        curve);
}

bool KeyframeClipboard::matches(std::string_view text, std::size_t componentCount) {
    // The count is compared as text, so "3" matches 3 but "03" and "3.0" do not.
    return componentCount >= 1 && firstToken(text) == std::to_string(componentCount);
}

property::KeyframeCurveVariant KeyframeClipboard::read(std::string_view text, std::size_t componentCount) {
    if (text.size() > maxTextSize) {
        throw std::runtime_error("The clipboard text of " + std::to_string(text.size()) +
                                 " bytes is larger than a copied curve can be (" + std::to_string(maxTextSize) + ")");
    }
    if (!matches(text, componentCount)) {
        throw std::runtime_error("The clipboard holds no curve of " + std::to_string(componentCount) + " components");
    }
    std::string_view token = firstToken(text);
    // With "  3 {...}" the token starts at 2 and is 1 long, so the rest starts at 3.
    std::string_view rest = text.substr(static_cast<std::size_t>(token.data() - text.data()) + token.size());
    if (nesting(rest) > maxNesting) {
        throw std::runtime_error("The clipboard text nests deeper than a curve");
    }
    try {
        auto json = nlohmann::ordered_json::parse(rest);
        switch (componentCount) {
        case 1:
            return readCurve<double>(json);
        case 2:
            return readCurve<glm::dvec2>(json);
        case 3:
            return readCurve<glm::dvec3>(json);
        default:
            return readCurve<glm::dvec4>(json);
        }
    } catch (const nlohmann::ordered_json::exception& error) {
        throw std::runtime_error(error.what());
    }
}

}
