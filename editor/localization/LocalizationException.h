#pragma once

#include <stdexcept>
#include <string>

namespace lumeditor::localization {

// A language the table does not hold was asked for, or a languages table exceeds the bounds
// of its size; callers report it and keep going with the languages as they were before.
class LocalizationException : public std::runtime_error {
public:
    explicit LocalizationException(const std::string& message) : std::runtime_error(message) {}
};

}
