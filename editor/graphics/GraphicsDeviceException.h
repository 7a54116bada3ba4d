#pragma once

#include <stdexcept>
#include <string>

namespace lumeditor::graphics {

// Every failure that the graphics device or the device objects report in their own words.
// Handles that the device does not hold are programming errors and raise std::out_of_range
// instead.
class GraphicsDeviceException : public std::runtime_error {
public:
    explicit GraphicsDeviceException(const std::string& message) : std::runtime_error(message) {}
};

}
