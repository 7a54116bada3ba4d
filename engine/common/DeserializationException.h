#pragma once

#include <stdexcept>
#include <string>

namespace emberlume {

// Thrown when an asset cannot be read: unsupported version, a value out of bounds, a
// broken reference.
class DeserializationException : public std::runtime_error {
public:
    explicit DeserializationException(const char* message) : std::runtime_error(message) {}
    explicit DeserializationException(const std::string& message) : std::runtime_error(message) {}
};

}
