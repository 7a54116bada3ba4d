#pragma once

#include <stdexcept>
#include <string>

namespace emberlume {

// Thrown when a binary payload cannot be decompressed, or decodes to another size than
// the one declared beside it.
class DecompressionException : public std::runtime_error {
public:
    explicit DecompressionException(const char* message) : std::runtime_error(message) {}
    explicit DecompressionException(const std::string& message) : std::runtime_error(message) {}
};

}
