#pragma once

#include <stdexcept>
#include <string>

namespace emberlume {

// Thrown when an asset cannot be written.
class SerializationException : public std::runtime_error {
public:
    explicit SerializationException(const char* message) : std::runtime_error(message) {}
    explicit SerializationException(const std::string& message) : std::runtime_error(message) {}
};

}
