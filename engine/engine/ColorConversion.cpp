/*
 * Converts colours between RGBA and hue, saturation and value, with alpha passed through both
 * ways. The two functions undo each other up to rounding for ordinary colours: (0.2, 0.4, 0.6)
 * becomes hue 210, saturation 2/3, value 0.6 and comes back the same.
 */
#include "engine/engine/ColorConversion.h"

#include <algorithm>
#include <cstdint>

#include "engine/common/NumberConversion.h"

namespace emberlume {

glm::dvec4 rgb2hsv(const glm::dvec4& rgba) {
    const double r = rgba.r;
    const double g = rgba.g;
    const double b = rgba.b;
    const double value = std::max({r, g, b});
    const double delta = value - std::min({r, g, b});
    // Returning here keeps the divisions by delta and by value below away from zero.
    if (delta < 1e-5 || value <= 0.0) {
        return glm::dvec4(0.0, 0.0, value, rgba.a);
    }
    double hue = 0.0;
    if (r >= value) {
        hue = (g - b) / delta;
    } else if (g >= value) {
        hue = 2.0 + (b - r) / delta;
    } else {
        hue = 4.0 + (r - g) / delta;
    }
    hue *= 60.0;
    // Only the red branch can go negative, when blue exceeds green: (1, 0, 0.5) gives -0.5, so
    // -30, which becomes 330.
    if (hue < 0.0) {
        hue += 360.0;
    }
    return glm::dvec4(hue, delta / value, value, rgba.a);
}

glm::dvec4 hsv2rgb(const glm::dvec4& hsva) {
    const double hue = hsva.x;
    const double saturation = hsva.y;
    const double value = hsva.z;
    const double alpha = hsva.w;
    if (saturation <= 0.0) {
        return glm::dvec4(value, value, value, alpha);
    }
    const double p = value * (1.0 - saturation);
    if (hue >= 360.0) {
        return glm::dvec4(value, p, p, alpha);
    }
    // A NaN or negative hue lands in the last sector rather than in an undefined conversion.
    const std::int64_t sector = truncateToInt(hue / 60.0);
    // The position within the sector: hue 210 gives sector 3 and f 0.5.
    const double f = hue / 60.0 - static_cast<double>(sector);
    const double q = value * (1.0 - saturation * f);
    const double t = value * (1.0 - saturation * (1.0 - f));
    switch (sector) {
        case 0:
            return glm::dvec4(value, t, p, alpha);
        case 1:
            return glm::dvec4(q, value, p, alpha);
        case 2:
            return glm::dvec4(p, value, t, alpha);
        case 3:
            return glm::dvec4(p, q, value, alpha);
        case 4:
            return glm::dvec4(t, p, value, alpha);
        default:
            return glm::dvec4(value, p, q, alpha);
    }
}

}
