#pragma once

#include <algorithm>
#include <cmath>

#include <glm/vec4.hpp>

// Inline because the colour modifier converts every particle twice per step.
namespace emberlume {

// RGBA to (hue in degrees [0, 360), saturation, value, alpha). Near-grey colours
// (max - min below 1e-5) and black get hue and saturation 0.
inline glm::dvec4 rgb2hsv(const glm::dvec4& rgba) {
    const double r = rgba.r;
    const double g = rgba.g;
    const double b = rgba.b;
    const double value = std::max({r, g, b});
    const double delta = value - std::min({r, g, b});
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
    if (hue < 0.0) {
        hue += 360.0;
    }
    return glm::dvec4(hue, delta / value, value, rgba.a);
}

// (hue in degrees, saturation, value, alpha) to RGBA; a hue of 360 or more reads as red. The
// sector is the hue / 60 truncated toward zero; hues outside the six sectors (negative ones
// beyond -60, NaN) take the formula of the last.
inline glm::dvec4 hsv2rgb(const glm::dvec4& hsva) {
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
    const double scaled = hue / 60.0;
    // Inside (-1, 6) the integer conversion is the truncation; outside it would not be defined.
    const bool inSector = scaled > -1.0 && scaled < 6.0;
    const int sector = inSector ? static_cast<int>(scaled) : 6;
    const double f = scaled - (inSector ? static_cast<double>(sector) : std::trunc(scaled));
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
