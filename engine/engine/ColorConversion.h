#pragma once

#include <glm/glm.hpp>

namespace emberlume {

// RGBA to (hue in degrees [0, 360), saturation, value, alpha). Near-grey colours
// (max - min below 1e-5) and black get hue and saturation 0.
glm::dvec4 rgb2hsv(const glm::dvec4& rgba);
// (hue in degrees, saturation, value, alpha) to RGBA; a hue of 360 or more reads as red.
glm::dvec4 hsv2rgb(const glm::dvec4& hsva);

}
