#pragma once

#include <stdexcept>
#include <string>

namespace emberlume {

// Thrown when base64 text holds a character outside the alphabet.
class DecodingException : public std::runtime_error {
public:
    explicit DecodingException(const char* message) : std::runtime_error(message) {}
    explicit DecodingException(const std::string& message) : std::runtime_error(message) {}
};

}
