#pragma once

#include <stdexcept>
#include <string>

namespace emberlume {

// Thrown when a binary payload cannot be compressed and encoded.
class CompressionException : public std::runtime_error {
public:
    explicit CompressionException(const char* message) : std::runtime_error(message) {}
    explicit CompressionException(const std::string& message) : std::runtime_error(message) {}
};

}
