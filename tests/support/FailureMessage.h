#pragma once

#include <exception>
#include <filesystem>
#include <stdexcept>
#include <string>

namespace emberlume::test {

// The message of the std::runtime_error (or derived error) that `call` raises, or
// "no failure" when it returns, so that tables of refusals can compare whole messages.
template <typename Call>
std::string runtimeErrorOf(Call&& call) {
    try {
        call();
    } catch (const std::runtime_error& error) {
        return error.what();
    }
    return "no failure";
}

// The same for any std::exception, for calls whose refusals come from libraries too (the JSON
// reader's errors are not runtime errors).
template <typename Call>
std::string errorMessageOf(Call&& call) {
    try {
        call();
    } catch (const std::exception& error) {
        return error.what();
    }
    return "no failure";
}

// The path in double quotes, as messages that name a file end.
inline std::string quoted(const std::filesystem::path& path) {
    return "\"" + path.string() + "\"";
}

}
